// SPDX-License-Identifier: GPL-3.0-or-later
// The serial object over QSerialPort on pseudo-terminal pairs: the slave is mapped as a port
// number in a settings store of the test's own (system devices off), the master plays the
// module. The machine's serial devices are never opened.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "ccomm.h"
#include "portmapping.h"
#include "ptypair.h"
#include "qtserialdriver.h"

using namespace kvt;

namespace {

const Bytes kFrame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
const Bytes kReply{0x01, 0x03, 0x02, 0x00, 0xEB, 0xF8, 0x0B};

}  // namespace

class TestPtyPort : public QObject {
    Q_OBJECT

private slots:
    void openWriteAndReceive_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<speed_t>("lineSpeed");
        QTest::newRow("9600, one stop bit, no parity") << 9600 << 0 << 0 << speed_t(B9600);
        QTest::newRow("115200, two stop bits, even parity") << 115200 << 1 << 2 << speed_t(B115200);
    }

    void openWriteAndReceive() {
        QFETCH(int, rate);
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(speed_t, lineSpeed);
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(7, pty.slavePath);
        QtSerialDriver driver;
        const std::unique_ptr<Timer> poll(EventLoopTimers().create(nullptr));
        cComm comm(driver);
        comm.InitObject(poll.get());

        QCOMPARE(comm.OpenComm(7, rate, stopBit, parity), 0);
        QVERIFY(comm.PortOpen());
        QVERIFY(poll->isActive());
        QCOMPARE(driver.sio_getbaud(7), rate);
        int timeout = 0;
        QCOMPARE(driver.sio_GetWriteTimeouts(7, timeout), int(SIO_OK));
        QCOMPARE(timeout, 100);
        termios line{};
        QCOMPARE(tcgetattr(pty.master, &line), 0);
        QCOMPARE(cfgetospeed(&line), lineSpeed);

        QSignalSpy sent(&comm, &cComm::OnSend);
        QVERIFY(comm.SendData(kFrame));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(pty.receive(kFrame.size()), kFrame);

        QSignalSpy ended(&comm, &cComm::OnComm);
        pty.send(Bytes(kReply.begin(), kReply.begin() + 3));
        pty.send(Bytes(kReply.begin() + 3, kReply.end()));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 5000));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(comm.GetData(), kReply);

        comm.CloseComm();
        QVERIFY(!comm.PortOpen());
        QCOMPARE(driver.sio_getbaud(7), int(SIO_NOTOPEN));
    }

    // Bytes the device held before the open (an answer to someone else's request) are the first
    // read's, at once, and the device keeps nothing of them to hand over later.
    void bytesHeldBeforeTheOpenAreTheFirstReadAndNoMore() {
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(7, pty.slavePath);
        termios raw{};
        QCOMPARE(tcgetattr(pty.slave, &raw), 0);
        cfmakeraw(&raw);
        QCOMPARE(tcsetattr(pty.slave, TCSANOW, &raw), 0);
        pty.send(kReply);
        QVERIFY(pty.waitUnread(static_cast<int>(kReply.size())));
        QtSerialDriver driver;
        QCOMPARE(driver.sio_open(7), int(SIO_OK));
        QCOMPARE(pty.unread(), 0);
        char buf[64];
        QCOMPARE(driver.sio_read(7, buf, sizeof buf), int(kReply.size()));
        QCOMPARE(Bytes(buf, buf + kReply.size()), kReply);
        QTest::qWait(50);
        QCOMPARE(driver.sio_read(7, buf, sizeof buf), 0);
        driver.sio_close(7);
    }

    void everyTableRateOpensOnAPseudoTerminal() {
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(1, pty.slavePath);
        QtSerialDriver driver;
        cComm comm(driver);
        for (const int rate : {50, 7200, 921600}) {
            QCOMPARE(comm.OpenComm(1, rate, 1, 1), 0);
            QCOMPARE(driver.sio_getbaud(1), rate);
            comm.CloseComm();
        }
    }

    // The other end going away is noticed from the driver's first error: the port is closed
    // and the loss signalled once, and the event loop is not flooded with errors afterwards.
    void otherEndVanishingWhileOpen() {
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(4, pty.slavePath);
        QtSerialDriver driver;
        const std::unique_ptr<Timer> poll(EventLoopTimers().create(nullptr));
        cComm comm(driver);
        comm.InitObject(poll.get());
        QCOMPARE(comm.OpenComm(4, 9600, 0, 0), 0);
        QSignalSpy lost(&comm, &cComm::OnPortLost);
        QSignalSpy ended(&comm, &cComm::OnComm);

        // The last words before the other end goes: Qt has read them, the poll not yet.
        poll->stop();
        pty.send(kReply);
        QVERIFY(pty.waitUnread(int(kReply.size())));
        QVERIFY(QTest::qWaitFor([&] { return pty.unread() == 0; }, 5000));
        pty.closeMaster();
        poll->start();
        QVERIFY(QTest::qWaitFor([&] { return lost.count() > 0; }, 5000));
        QCOMPARE(lost.at(0).at(0).toInt(), 4);
        QVERIFY(!comm.PortOpen());
        QCOMPARE(driver.sio_getbaud(4), int(SIO_NOTOPEN));  // closed inside the driver too

        int ticks = 0;
        connect(poll.get(), &Timer::timeout, this, [&ticks] { ++ticks; });
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 4; }, 5000));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(comm.GetData(), kReply);
        QVERIFY(!comm.SendData(kFrame));
        QCOMPARE(comm.LastSendError(), int(SIO_NOTOPEN));
    }

    void openFailures() {
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(2, pty.slavePath);
        ports.map(3, ports.configHome() + "/no-such-device");
        QtSerialDriver driver;
        QtSerialDriver otherProgram;
        cComm comm(driver);

        QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), int(SIO_NODEVICE));
        QCOMPARE(comm.OpenComm(9, 9600, 0, 0), 1);  // no entry, system devices off
        QCOMPARE(comm.LastOpenError(), int(SIO_NODEVICE));

        QCOMPARE(otherProgram.sio_open(2), int(SIO_OK));
        QCOMPARE(comm.OpenComm(2, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), int(SIO_BUSY));
        otherProgram.sio_close(2);
        QCOMPARE(comm.OpenComm(2, 9600, 0, 0), 0);
        QCOMPARE(driver.sio_open(2), int(SIO_BUSY));  // already open through this driver
    }

    void portListFindsTheMappedPorts() {
        PtyPair first;
        PtyPair second;
        QVERIFY(first.ok() && second.ok());
        PortMapping ports;
        ports.map(2, first.slavePath);
        ports.map(5, second.slavePath);
        ports.map(6, ports.configHome() + "/gone");
        QtSerialDriver driver;
        cComm comm(driver);
        std::vector<std::int32_t> list;
        QCOMPARE(comm.GetComPortList(list), 2);
        QCOMPARE(list.at(0), 2);
        QCOMPARE(list.at(1), 5);
        QCOMPARE(list.at(2), 0);
        QCOMPARE(driver.sio_getbaud(2), int(SIO_NOTOPEN));
    }

    // Nobody reads the master, so the pseudo-terminal's buffer fills: the write gives up at its
    // time-out and tells how much went out.
    void writeGivesUpAtItsTimeout() {
        PtyPair pty;
        QVERIFY(pty.ok());
        PortMapping ports;
        ports.map(1, pty.slavePath);
        QtSerialDriver driver;
        QCOMPARE(driver.sio_open(1), int(SIO_OK));
        QCOMPARE(driver.sio_SetWriteTimeouts(1, 100), int(SIO_OK));
        const QByteArray big(1 << 20, 'x');
        const int written = driver.sio_write(1, big.constData(), big.size());
        QVERIFY2(written >= 0 && written < big.size(), qPrintable(QString::number(written)));
        QCOMPARE(driver.sio_write(1, "ab", 2), 2);  // what was given up does not block the next
    }
};

QTEST_GUILESS_MAIN(TestPtyPort)
#include "tst_ptyport.moc"
