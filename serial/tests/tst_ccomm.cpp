// SPDX-License-Identifier: GPL-3.0-or-later
// The serial object against the scripted driver, with virtual time: driver call sequences,
// results, and receive timing tick by tick.
#include <QSignalSpy>
#include <QTest>
#include <climits>

#include "ccomm.h"
#include "fakedriver.h"
#include "global.h"
#include "virtualtime.h"

using namespace kvt;

namespace {

// One serial object with its poll timer, as the window sets it up.
struct Rig {
    // Declaration order matters: the timer and the serial object take the clock and driver
    // declared above them, and members are destroyed in reverse, so the serial object goes while
    // the poll timer it stops still exists.
    FakeDriver driver;
    VirtualTime time;
    ManualTimer poll{time};
    cComm comm{driver, time};
    std::vector<std::int32_t> commTicks;  // the clock's reading at each OnComm

    // The start value sets only the clock's reading. Tests near INT_MAX or below zero pass it to
    // put the counter's wrap at a chosen moment.
    explicit Rig(std::int32_t start = 0) {
        time.setNow(start);
        comm.InitObject(&poll);
        QObject::connect(&comm, &cComm::OnComm, [this] { commTicks.push_back(time.now()); });
    }

    // Opens with one stop bit and no parity, then forgets the driver calls made by the open, so
    // that a test compares only what it causes itself.
    void open(int port = 3, int rate = 9600) {
        driver.addPort(port);
        QCOMPARE(comm.OpenComm(port, rate, 0, 0), 0);
        driver.clearCalls();
    }
    // Advances to `ms` after the rig's start.
    void at(std::int64_t ms) { time.advance(static_cast<int>(ms - time.elapsed())); }
};

// Makes consecutive byte values that wrap at 256: Run(3, 254) gives FE FF 00.
Bytes Run(int size, int first) {
    Bytes bytes(size);
    for (int i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// The calls of a complete open in order, without the closing read. The refusal rows cut a prefix
// from it. In sio_ioctl, 12 is the table index of 9600 and 31 is 3 + 4 + 24: the part common to
// the modes tested here, the stop code and the parity code.
const QStringList kOpen3At9600TwoStopEven = {
    "sio_open(3)",   "sio_ioctl(3, 12, 31)", "sio_flowctrl(3, 0)",          "sio_DTR(3, 1)",
    "sio_RTS(3, 1)", "sio_getbaud(3)",       "sio_SetWriteTimeouts(3, 100)"};

}  // namespace

// QtTest runs the private slots in the order they are declared, which is what keeps the first test
// first. A slot named X_data supplies the rows for X, and QFETCH finds the columns by name.
class TestCComm : public QObject {
    Q_OBJECT

private slots:
    // Runs first: no serial object exists yet in this process.
    void baudTableFilledOnceByFirstObject() {
        QVERIFY(!CommTablesFilled());
        // With the table still empty even a common rate is unknown, so the lookup does not fill
        // the table by itself.
        QCOMPARE(GetBaudCode(9600), -1);
        FakeDriver driver;
        {
            cComm first(driver);
            QVERIFY(CommTablesFilled());
        }
        const std::string saved = BaudTable[12].rate;
        // The altered entry acts as a marker: a second object that filled the table again would
        // put 9600 back, and looking up 9601 would give -1 instead of 12.
        BaudTable[12].rate = "9601";
        cComm second(driver);
        QCOMPARE(GetBaudCode(9601), 12);
        // The table is shared by the whole process, and the tests below expect 9600 at index 12.
        BaudTable[12].rate = saved;
    }

    void baudTable() {
        // Fills the table here too, so this test also passes when it is run alone.
        InitCommTables();
        const int rates[kBaudTableSize] = {50,    75,    110,    134,    150,    300,   600,
                                           1200,  1800,  2400,   4800,   7200,   9600,  19200,
                                           38400, 57600, 115200, 230400, 460800, 921600};
        // The index in the table is itself the code handed to the driver, so the order of the
        // rates is part of what is checked, in both directions.
        for (int i = 0; i < kBaudTableSize; ++i) {
            QCOMPARE(BaudTable[i].rate, std::to_string(rates[i]));
            QCOMPARE(BaudTable[i].code, i);
            QCOMPARE(GetBaudCode(rates[i]), i);
            QCOMPARE(BaudRateOfCode(i), rates[i]);
        }
        // Only exact matches count: 9599 is not rounded to 9600, and zero and negative rates get
        // -1 as well.
        for (const int rate : {43000, 56000, 0, -9600, 9599}) {
            QCOMPARE(GetBaudCode(rate), -1);
        }
        // The table has 20 entries, so 20 is the first code past its end.
        QCOMPARE(BaudRateOfCode(20), -1);
        QCOMPARE(BaudRateOfCode(-1), -1);
    }

    // Results of OpenComm used in these rows: 0 for opened, 1 for a refusal by the driver and 3
    // for a rate outside the table. Result 2, already open, has its own test below.
    void openComm_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<QString>("failing");  // driver operation scripted to fail, or empty
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("calls");

        // An open ends with the read of what the port held already.
        QTest::newRow("9600, two stop bits, even")
            << 3 << 9600 << 1 << 2 << "" << 0
            << kOpen3At9600TwoStopEven + QStringList{"sio_read(3, 1024)"};
        // Here the mode is 11, made of 3 + 0 + 8: one stop bit adds nothing and odd parity adds 8.
        // The code 5 is the table index of 300.
        QTest::newRow("300, one stop bit, odd")
            << 3 << 300 << 0 << 1 << "" << 0 << QStringList{"sio_open(3)",
                                                            "sio_ioctl(3, 5, 11)",
                                                            "sio_flowctrl(3, 0)",
                                                            "sio_DTR(3, 1)",
                                                            "sio_RTS(3, 1)",
                                                            "sio_getbaud(3)",
                                                            "sio_SetWriteTimeouts(3, 100)",
                                                            "sio_read(3, 1024)"};
        // The rate is checked before the driver is touched, hence the empty call list.
        QTest::newRow("rate not in the table") << 5 << 56000 << 0 << 0 << "" << 3 << QStringList();
        QTest::newRow("43000") << 3 << 43000 << 0 << 0 << "" << 3 << QStringList();
        // A close follows even when sio_open itself failed.
        QTest::newRow("no such port")
            << 4 << 9600 << 0 << 0 << "" << 1 << QStringList{"sio_open(4)", "sio_close(4)"};
        QTest::newRow("open refused")
            << 3 << 9600 << 0 << 0 << "sio_open" << 1 << QStringList{"sio_open(3)", "sio_close(3)"};
        // mid(0, 2) keeps the calls up to and including the refused one. The open gives up there
        // and closes the port, and each row below moves that point one call further on.
        QTest::newRow("line settings refused")
            << 3 << 9600 << 1 << 2 << "sio_ioctl" << 1
            << kOpen3At9600TwoStopEven.mid(0, 2) + QStringList{"sio_close(3)"};
        QTest::newRow("handshake refused")
            << 3 << 9600 << 1 << 2 << "sio_flowctrl" << 1
            << kOpen3At9600TwoStopEven.mid(0, 3) + QStringList{"sio_close(3)"};
        QTest::newRow("DTR refused")
            << 3 << 9600 << 1 << 2 << "sio_DTR" << 1
            << kOpen3At9600TwoStopEven.mid(0, 4) + QStringList{"sio_close(3)"};
        QTest::newRow("RTS refused")
            << 3 << 9600 << 1 << 2 << "sio_RTS" << 1
            << kOpen3At9600TwoStopEven.mid(0, 5) + QStringList{"sio_close(3)"};
    }

    void openComm() {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(QString, failing);
        QFETCH(int, result);
        QFETCH(QStringList, calls);
        Rig rig;
        rig.driver.addPort(3);
        if (!failing.isEmpty()) {
            // Any result other than success would do. SIO_UNSUPPORTED differs from the
            // SIO_NODEVICE of a missing port, so LastOpenError() shows that the driver's own code
            // came through.
            rig.driver.setResult(failing, SIO_UNSUPPORTED);
        }
        rig.poll.start();  // still running from an earlier port

        QCOMPARE(rig.comm.OpenComm(port, rate, stopBit, parity), result);
        QCOMPARE(rig.driver.calls(), calls);
        QCOMPARE(rig.comm.PortOpen(), result == 0);
        // The port number is recorded on failure too, so it says nothing about whether the port is
        // open; PortOpen() does.
        QCOMPARE(rig.comm.PortNo(), port);
        // Only an open starts the poll; only a rate outside the table leaves it as it was.
        QCOMPARE(rig.poll.isActive(), result == 0 || result == 3);
        QCOMPARE(rig.comm.BaudCode(), static_cast<std::int16_t>(GetBaudCode(rate)));
        // A rate outside the table leaves SIO_OK, because no driver call has failed at that point.
        const int expectedError =
            result != 1 ? SIO_OK : (failing.isEmpty() ? SIO_NODEVICE : SIO_UNSUPPORTED);
        QCOMPARE(rig.comm.LastOpenError(), expectedError);
        if (result == 0) {
            QCOMPARE(rig.driver.writeTimeout(port), 100);
        }
    }

    // Port 7 exists and 300 is a table rate, so being open already is the only ground for refusal.
    // Comparing all four settings shows that the check comes before anything is recorded.
    void openCommOnOpenObjectChangesNothing() {
        Rig rig;
        rig.driver.addPort(7);
        rig.open(3);
        QCOMPARE(rig.comm.OpenComm(7, 300, 1, 1), 2);
        QVERIFY(rig.driver.calls().isEmpty());
        QCOMPARE(rig.comm.PortNo(), 3);
        QCOMPARE(rig.comm.BaudCode(), 12);
        QCOMPARE(rig.comm.StopBitsCode(), 0);
        QCOMPARE(rig.comm.ParityCode(), 0);
        QVERIFY(rig.comm.PortOpen());
    }

    void unknownStopAndParityChoicesKeepThePreviousCodes() {
        Rig rig;
        rig.driver.addPort(2);
        rig.driver.addPort(3);
        // Choices 7 and 9 are unknown and a new object has both codes at 0, which leaves the plain
        // mode 3.
        QCOMPARE(rig.comm.OpenComm(2, 9600, 7, 9), 0);
        QCOMPARE(rig.driver.calls().at(1), "sio_ioctl(2, 12, 3)");
        rig.comm.CloseComm();
        QCOMPARE(rig.comm.OpenComm(3, 9600, 1, 2), 0);
        rig.comm.CloseComm();
        rig.driver.clearCalls();
        // The choices -1 and 3 are unknown, so the stop code 4 and parity code 24 of the previous
        // open stay, even though that was another port: 3 + 4 + 24 = 31. The first figure, 3, is
        // the index of 134.
        QCOMPARE(rig.comm.OpenComm(2, 134, -1, 3), 0);
        QCOMPARE(rig.driver.calls().at(1), "sio_ioctl(2, 3, 31)");
    }

    void failedRateCheckStillRecordsThePort() {
        Rig rig;
        // Port, stop code and parity code are stored before the rate is refused. CloseComm then
        // goes by the stored number and closes port 5, which was never opened.
        QCOMPARE(rig.comm.OpenComm(5, 56000, 1, 1), 3);
        QCOMPARE(rig.comm.PortNo(), 5);
        QCOMPARE(rig.comm.BaudCode(), -1);
        QCOMPARE(rig.comm.StopBitsCode(), 4);
        QCOMPARE(rig.comm.ParityCode(), 8);
        rig.comm.CloseComm();
        QCOMPARE(rig.driver.calls(), QStringList{"sio_close(5)"});
    }

    // The expected values are three times the rounded 1000 / rate, but at least 100. For rate 50
    // that is 20 * 3 = 60, raised to 100; for rate 16 it is 62 * 3 = 186, where rounding a half
    // upwards would have given 189.
    void restingWriteTimeout_data() {
        QTest::addColumn<int>("reportedRate");
        QTest::addColumn<int>("timeout");
        QTest::newRow("table rate") << 50 << 100;
        QTest::newRow("1000/16 = 62.5 goes to the even 62") << 16 << 186;
        QTest::newRow("1000/8 = 125") << 8 << 375;
        QTest::newRow("rate unknown") << 0 << 100;
        QTest::newRow("driver error") << int(SIO_FAILED) << 100;
    }

    void restingWriteTimeout() {
        QFETCH(int, reportedRate);
        QFETCH(int, timeout);
        Rig rig;
        rig.driver.addPort(3);
        // The timeout follows the rate the driver reports, not the one requested, which stays at
        // 50 in all rows.
        rig.driver.setResult("sio_getbaud", reportedRate);
        QCOMPARE(rig.comm.OpenComm(3, 50, 0, 0), 0);
        QCOMPARE(rig.driver.writeTimeout(3), timeout);
    }

    void getComPortList_data() {
        QTest::addColumn<std::vector<int>>("present");
        QTest::newRow("ports 1 and 3") << std::vector<int>{1, 3};
        QTest::newRow("no ports") << std::vector<int>{};
        QTest::newRow("first and last number") << std::vector<int>{1, 100};
    }

    void getComPortList() {
        QFETCH(std::vector<int>, present);
        Rig rig;
        for (const int port : present) {
            rig.driver.addPort(port);
        }
        // The list starts with a foreign value to show that old contents are replaced and not
        // appended to.
        std::vector<std::int32_t> list{42};
        QCOMPARE(rig.comm.GetComPortList(list), static_cast<std::int32_t>(present.size()));
        // The list has 100 entries whatever is found: the ports present come first in ascending
        // order and zeros fill the rest. The return value tells how many entries count.
        std::vector<std::int32_t> expected(100, 0);
        std::copy(present.begin(), present.end(), expected.begin());
        QCOMPARE(list, expected);
        QStringList calls;
        // Every number is probed by opening it, and is closed again whether or not the open
        // succeeded.
        for (int n = 1; n <= 100; ++n) {
            calls << QString("sio_open(%1)").arg(n) << QString("sio_close(%1)").arg(n);
        }
        QCOMPARE(rig.driver.calls(), calls);
        for (const int port : present) {
            QVERIFY(!rig.driver.isOpen(port));
        }
    }

    // A new object holds port number 1, and CloseComm calls the driver without asking whether the
    // port is open.
    void closeCommOnNewObjectClosesPortOne() {
        Rig rig;
        rig.comm.CloseComm();
        QCOMPARE(rig.driver.calls(), QStringList{"sio_close(1)"});
        QVERIFY(!rig.comm.PortOpen());
    }

    void initObjectStopsTheTimerAndAdoptingAnotherReleasesIt() {
        Rig rig;
        ManualTimer other(rig.time);
        other.setInterval(300);
        other.start();
        // Adopting a timer stops it and replaces its interval, 300 here, with the 50 ms of the
        // poll.
        rig.comm.InitObject(&other);
        QVERIFY(!other.isActive());
        QCOMPARE(other.interval(), 50);
        // Both timers run with the same interval, so a first timer that was still connected would
        // add a second sio_read at 50 ms.
        rig.poll.start();
        other.start();
        rig.time.advance(50);
        QCOMPARE(rig.driver.calls(), QStringList{"sio_read(1, 1024)"});
    }

    void destructionStopsThePollAndClosesThePort() {
        // Driver, clock and timer are built outside the block so that they outlive the serial
        // object and can be examined after its destructor has run.
        FakeDriver driver;
        VirtualTime time;
        ManualTimer poll(time);
        driver.addPort(3);
        {
            cComm comm(driver, time);
            comm.InitObject(&poll);
            QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 0);
            driver.clearCalls();
        }
        QVERIFY(!poll.isActive());
        QCOMPARE(driver.calls(), QStringList{"sio_close(3)"});
        QVERIFY(!driver.isOpen(3));
    }

    // For the 8-byte frame the expected values agree with 512000 / rate, with 512 as the lowest:
    // 1706.7 becomes 1707 at 300, 853.3 becomes 853 at 600, and 426.7 at 1200 is raised to 512.
    void sendData_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("timeout");
        QTest::newRow("300") << 300 << 1707;
        QTest::newRow("600") << 600 << 853;
        QTest::newRow("1200") << 1200 << 512;
        QTest::newRow("9600") << 9600 << 512;
        QTest::newRow("921600") << 921600 << 512;
    }

    void sendData() {
        QFETCH(int, rate);
        QFETCH(int, timeout);
        Rig rig;
        rig.open(3, rate);
        QSignalSpy sent(&rig.comm, &cComm::OnSend);
        const Bytes frame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};

        QVERIFY(rig.comm.SendData(frame));
        // The timeout is raised for this one write and then put back to the resting 100 ms. The
        // rate is asked from the driver again on each send.
        QCOMPARE(
            rig.driver.calls(),
            (QStringList{"sio_GetWriteTimeouts(3)", "sio_getbaud(3)",
                         QString("sio_SetWriteTimeouts(3, %1)").arg(timeout),
                         "sio_write(3, 01 03 00 28 00 01 04 02)", "sio_SetWriteTimeouts(3, 100)"}));
        QCOMPARE(rig.driver.writeTimeoutsUsed(), std::vector<int>{timeout});
        QCOMPARE(rig.driver.writeTimeout(3), 100);
        QCOMPARE(rig.driver.writes(3), std::vector<Bytes>{frame});
        QCOMPARE(sent.count(), 1);
        // OnSend carries the bytes that were written, once per successful send.
        QCOMPARE(sent.at(0).at(0).value<Bytes>(), frame);
        QCOMPARE(rig.comm.LastSendError(), int(SIO_OK));
    }

    // A failed or short write is reported to the caller, not passed off as sent.
    void sendDataFailure_data() {
        QTest::addColumn<int>("writeResult");
        QTest::addColumn<int>("error");
        QTest::newRow("write failed") << int(SIO_FAILED) << int(SIO_FAILED);
        QTest::newRow("timed out") << int(SIO_TIMEOUT) << int(SIO_TIMEOUT);
        // Three of eight bytes, or none at all, is not a driver error code, so it is turned into
        // SIO_TIMEOUT. The error codes in the rows above pass through unchanged.
        QTest::newRow("short write") << 3 << int(SIO_TIMEOUT);
        QTest::newRow("nothing written") << 0 << int(SIO_TIMEOUT);
    }

    void sendDataFailure() {
        QFETCH(int, writeResult);
        QFETCH(int, error);
        Rig rig;
        rig.open(3, 300);
        rig.driver.setResult("sio_write", writeResult);
        QSignalSpy sent(&rig.comm, &cComm::OnSend);

        QVERIFY(!rig.comm.SendData(Bytes{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02}));
        QCOMPARE(rig.comm.LastSendError(), error);
        QCOMPARE(sent.count(), 0);
        // The resting timeout must come back after a failed write as well, or the raised one would
        // stay in force.
        QCOMPARE(rig.driver.writeTimeout(3), 100);

        // A later success resets the error, so LastSendError() speaks of the latest send only.
        rig.driver.clearResults();
        QVERIFY(rig.comm.SendData(Bytes{0x01}));
        QCOMPARE(rig.comm.LastSendError(), int(SIO_OK));
    }

    // --- receiving, ticks 50 ms apart from the open on -----------------------------------

    void replyAcrossTwoTicksGivesOneOnComm() {
        Rig rig;
        rig.open();
        const Bytes reply{0x01, 0x03, 0x02, 0x00, 0xEB, 0xF8, 0x0B};
        rig.driver.deliver(3, Bytes(reply.begin(), reply.begin() + 4));
        rig.at(50);
        // From the first bytes read until OnComm the object counts as receiving.
        QVERIFY(!rig.comm.RecvIdle());
        rig.driver.deliver(3, Bytes(reply.begin() + 4, reply.end()));
        rig.at(100);
        QCOMPARE(rig.comm.DataLen(), 7);
        rig.at(200);  // 100 ms of silence is not enough
        QVERIFY(rig.commTicks.empty());
        rig.at(1000);
        // Silence is counted from the tick that read the last bytes, 100 here. The tick at 200
        // sees 100 ms, which is too little, and the one at 250 sees 150 ms and ends the reply.
        QCOMPARE(rig.commTicks, std::vector<std::int32_t>{250});
        QVERIFY(rig.comm.RecvIdle());
        QCOMPARE(rig.comm.GetData(), reply);
        QCOMPARE(rig.comm.DataLen(), 0);
    }

    void repliesSixtyMsApartGiveOneOnComm() {
        Rig rig;
        rig.open();
        rig.driver.deliver(3, {0x01, 0x06});
        rig.at(50);
        // The second pair arrives at 110 but is read at the tick at 150, so OnComm comes at 150 +
        // 150 = 300. The pause between the two reads is 100 ms, too short to split them.
        rig.at(110);
        rig.driver.deliver(3, {0x02, 0x06});
        rig.at(1000);
        QCOMPARE(rig.commTicks, std::vector<std::int32_t>{300});
        QCOMPARE(rig.comm.GetData(), (Bytes{0x01, 0x06, 0x02, 0x06}));
    }

    void byteEveryEightyMsRaisesNone() {
        Rig rig;
        rig.open();
        // Thirteen bytes arrive, at 0, 80 and so on up to 960. The ticks that read them are 50 or
        // 100 ms apart, so the silence never gets long enough. The last byte is read at 1000,
        // which puts OnComm at 1150.
        for (int ms = 0; ms < 1000; ms += 80) {
            rig.at(ms);
            rig.driver.deliver(3, {static_cast<std::uint8_t>(ms / 80)});
        }
        rig.at(1000);
        QVERIFY(rig.commTicks.empty());
        QCOMPARE(rig.comm.DataLen(), 13);
        rig.at(2000);
        QCOMPARE(rig.commTicks, std::vector<std::int32_t>{1150});
    }

    void getDataWithNothingNewReturnsTheStaleFirstByte() {
        Rig rig;
        // With nothing received GetData still returns one byte, the first of the buffer, which is
        // zero in a new object. DataLen() is what tells that there is no data.
        QCOMPARE(rig.comm.GetData(), Bytes{0x00});
        rig.open();
        rig.driver.deliver(3, {0x11, 0x22, 0x33});
        rig.at(50);
        QCOMPARE(rig.comm.GetData(), (Bytes{0x11, 0x22, 0x33}));
        QCOMPARE(rig.comm.GetData(), Bytes{0x11});
        QCOMPARE(rig.comm.DataLen(), 0);
        // Taking the data starts the buffer afresh, so the new byte replaces the stale 0x11 at the
        // front.
        rig.driver.deliver(3, {0x44});
        rig.at(100);
        QCOMPARE(rig.comm.GetData(), Bytes{0x44});
    }

    void silenceAcrossTheCounterWrap_data() {
        QTest::addColumn<int>("start");
        // The byte is read at 50 and the reply ends at 200. INT_MAX - 20 wraps at 21 ms, before
        // the read; INT_MAX - 120 wraps at 121 ms, between the two; -120 reaches zero at 120 ms,
        // which is the wrap when the counter is read as unsigned.
        QTest::newRow("signed wrap before the bytes") << INT_MAX - 20;
        QTest::newRow("signed wrap during the silence") << INT_MAX - 120;
        QTest::newRow("unsigned wrap during the silence") << -120;
        QTest::newRow("no wrap") << 1000;
    }

    void silenceAcrossTheCounterWrap() {
        QFETCH(int, start);
        Rig rig(start);
        rig.open();
        rig.driver.deliver(3, {0x01});
        rig.at(50);
        rig.at(150);
        QVERIFY(rig.commTicks.empty());
        rig.at(200);
        QCOMPARE(rig.commTicks.size(), size_t(1));
        // A plain comparison of the readings would fail across the wrap, so the distance is taken
        // with ElapsedMs.
        QCOMPARE(ElapsedMs(start, rig.commTicks[0]), 200);
    }

    // A full buffer drops what does not fit instead of writing past it, counts the dropped
    // bytes and goes on receiving once GetData made room.
    void overflowDropsTheExcess() {
        Rig rig;
        rig.open();
        Bytes sent;
        // Each chunk of 1000 bytes fits into one read, and one arrives per tick, so no silence
        // ends the reply early. The shifting start value makes a lost or misplaced chunk visible
        // in the comparison.
        for (int chunk = 0; chunk < 21; ++chunk) {
            const Bytes bytes = Run(1000, chunk * 7);
            sent.insert(sent.end(), bytes.begin(), bytes.end());
            rig.driver.deliver(3, bytes);
            rig.at(50 * (chunk + 1));
        }
        QCOMPARE(rig.comm.DataLen(), cComm::kDataBufSize);
        // The 21 chunks bring 21000 bytes for 20480 places, so 520 are dropped, all from the end:
        // the buffer keeps the earliest bytes.
        QCOMPARE(rig.comm.DroppedBytes(), std::int64_t(21000 - 20480));
        rig.at(50 * 21 + 150);
        QCOMPARE(rig.commTicks.size(), size_t(1));
        QCOMPARE(rig.comm.GetData(), Bytes(sent.begin(), sent.begin() + cComm::kDataBufSize));

        rig.driver.deliver(3, {0xAA, 0xBB});
        rig.at(rig.time.elapsed() + 50);
        QCOMPARE(rig.comm.GetData(), (Bytes{0xAA, 0xBB}));
    }

    void oneReadTakesAtMost1024Bytes() {
        Rig rig;
        rig.open();
        rig.driver.deliver(3, Run(1500, 0));
        rig.at(50);
        // The other 476 bytes wait in the driver for the next tick.
        QCOMPARE(rig.comm.DataLen(), 1024);
        rig.at(100);
        QCOMPARE(rig.comm.DataLen(), 1500);
    }

    void bytesOutliveCloseAndReopen() {
        Rig rig;
        rig.open();
        rig.driver.deliver(3, {0x01, 0x03});
        rig.at(50);
        rig.comm.CloseComm();
        // CloseComm leaves the poll running. Without it the silence would not be noticed and the
        // bytes read at 50 would get no OnComm at 200.
        QVERIFY(rig.poll.isActive());
        rig.at(1000);  // the reply in progress still ends after its silence
        QCOMPARE(rig.commTicks, std::vector<std::int32_t>{200});
        rig.open();
        // Opening drops what the driver still holds, but not the bytes already received into the
        // object's own buffer.
        QCOMPARE(rig.comm.GetData(), (Bytes{0x01, 0x03}));
    }

    // What the port held before the open answers no request: read at the open and dropped,
    // kept for the window to name; the next open of a clean port has none.
    void leftoversAtOpenAreReadAndDropped() {
        Rig rig;
        rig.driver.addPort(3);
        // The first delivery fills a whole 1024-byte read, so the open has to read again to get
        // the remaining three bytes.
        rig.driver.deliver(3, Run(1024, 0));
        rig.driver.deliver(3, {0x01, 0x03, 0x02});
        QCOMPARE(rig.comm.OpenComm(3, 9600, 0, 0), 0);
        Bytes both = Run(1024, 0);
        both.insert(both.end(), {0x01, 0x03, 0x02});
        QCOMPARE(rig.comm.OpenLeftovers(), both);
        QCOMPARE(rig.driver.undelivered(3), 0);
        QCOMPARE(rig.comm.DataLen(), 0);
        rig.at(500);
        QVERIFY(rig.commTicks.empty());
        rig.comm.CloseComm();
        QCOMPARE(rig.comm.OpenComm(3, 9600, 0, 0), 0);
        QVERIFY(rig.comm.OpenLeftovers().empty());
        // A port that goes away while its leftovers are read did not open.
        rig.comm.CloseComm();
        rig.driver.setResult("sio_read", SIO_LOST, 3);
        QCOMPARE(rig.comm.OpenComm(3, 9600, 0, 0), 1);
        QVERIFY(!rig.comm.PortOpen());
        // The loss is reported as SIO_NODEVICE, the same code as for a port that was not there to
        // begin with.
        QCOMPARE(rig.comm.LastOpenError(), int(SIO_NODEVICE));
    }

    void closedPortTicksDoNothing() {
        Rig rig;
        rig.open();
        rig.comm.CloseComm();
        rig.driver.clearCalls();
        rig.at(500);
        // The ticks still ask the driver after the close: 500 ms at 50 ms each makes 10 reads.
        // They lead to no other call, no data and no signal.
        QCOMPARE(rig.driver.calls().size(), 10);
        QCOMPARE(rig.driver.callsExcept({"sio_read"}), QStringList());
        QVERIFY(rig.commTicks.empty());
        QCOMPARE(rig.comm.DataLen(), 0);
    }

    // The device going away while open closes the port and is signalled once; nothing is
    // written to it afterwards.
    void portLostWhileOpen() {
        Rig rig;
        rig.open(3);
        QSignalSpy lost(&rig.comm, &cComm::OnPortLost);
        rig.driver.deliver(3, {0x01, 0x03});
        rig.at(50);
        rig.driver.deliver(3, {0x05});  // came just before the adapter was pulled
        rig.driver.losePort(3);
        rig.at(100);
        // The tick at 100 still gets the last byte, and only the next one, at 150, meets the loss.
        // Bytes that came before the loss are therefore kept.
        QVERIFY(rig.comm.PortOpen());
        rig.at(150);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toInt(), 3);
        QVERIFY(!rig.comm.PortOpen());
        QVERIFY(rig.driver.callsExcept({"sio_read"}).contains("sio_close(3)"));
        rig.at(1000);
        QCOMPARE(lost.count(), 1);
        // Losing the port does not discard the reply in progress: its last byte was read at 100,
        // so it ends at 250 as usual.
        QCOMPARE(rig.commTicks, std::vector<std::int32_t>{250});
        QCOMPARE(rig.comm.GetData(), (Bytes{0x01, 0x03, 0x05}));

        QVERIFY(!rig.comm.SendData({0x01}));
        // With the port closed SendData refuses by itself, and no write reaches the driver.
        QCOMPARE(rig.comm.LastSendError(), int(SIO_NOTOPEN));
        QVERIFY(rig.driver.writes(3).empty());

        // The adapter comes back: it opens again like any port.
        rig.driver.addPort(3);
        QCOMPARE(rig.comm.OpenComm(3, 9600, 0, 0), 0);
    }

    // Another reader owns the input meanwhile: the poll sleeps, and what that reader leaves on
    // the line is dropped when the line comes back, never taken for a reply.
    void heldLineIsNotPolledAndItsLeftoversAreDropped() {
        Rig rig;
        rig.open(3);
        rig.comm.HoldLine(true);
        QVERIFY(!rig.poll.isActive());
        rig.driver.deliver(3, {0x01, 0x03, 0x02});
        rig.at(500);
        // undelivered() counts deliveries and not bytes: the three bytes came in one.
        QCOMPARE(rig.driver.undelivered(3), 1);
        rig.comm.HoldLine(false);
        QVERIFY(rig.poll.isActive());
        QCOMPARE(rig.driver.undelivered(3), 0);
        rig.at(1000);
        QVERIFY(rig.commTicks.empty());
    }

    void lossOfAPortNotHeldOpenIsNotSignalled() {
        Rig rig;
        rig.open(3);
        rig.comm.CloseComm();
        QSignalSpy lost(&rig.comm, &cComm::OnPortLost);
        // The ticks up to 200 each meet the loss, but the port was closed on purpose and nobody is
        // waiting on it.
        rig.driver.setResult("sio_read", SIO_LOST);
        rig.at(200);
        QCOMPARE(lost.count(), 0);
    }

    void lostPortHandlerMayReopen() {
        Rig rig;
        rig.open(3);
        rig.driver.addPort(4);
        // The signal has to come after the object has closed the lost port, or OpenComm would
        // return 2 here. Nothing done after the signal may close the port or stop the poll, since
        // both may already belong to the new port.
        QObject::connect(&rig.comm, &cComm::OnPortLost,
                         [&rig] { QCOMPARE(rig.comm.OpenComm(4, 9600, 0, 0), 0); });
        rig.driver.losePort(3);
        rig.at(50);
        QVERIFY(rig.comm.PortOpen());
        QCOMPARE(rig.comm.PortNo(), 4);
        QVERIFY(rig.poll.isActive());
    }
};

// A core application is enough: nothing here needs a window, and the ticks come from the virtual
// clock.
QTEST_GUILESS_MAIN(TestCComm)
#include "tst_ccomm.moc"
