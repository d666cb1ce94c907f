// SPDX-License-Identifier: GPL-3.0-or-later
// Ports on serial device servers, on loopback only: the port text, the serial object over raw
// TCP and Modbus TCP against a server of the test's own that speaks in literal bytes, refused,
// malformed and silent servers, a dropped connection, and what the ports' tooltips say.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <vector>

#include "ccomm.h"
#include "portdriver.h"
#include "portmapping.h"
#include "settings.h"
#include "silentport.h"

using namespace kvt;

namespace {

const Bytes kFrame{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
const Bytes kReply{0x01, 0x03, 0x02, 0x00, 0xEB, 0xF8, 0x0B};

QByteArray HexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A server on loopback that the test speaks for.
struct Server {
    QTcpServer listener;
    QTcpSocket* peer = nullptr;

    Server() { listener.listen(QHostAddress::LocalHost, 0); }
    QString url(const char* scheme) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(listener.serverPort());
    }
    bool accept() {
        if (!listener.hasPendingConnections() && !listener.waitForNewConnection(5000)) {
            return false;
        }
        peer = listener.nextPendingConnection();
        return peer != nullptr;
    }
    // What the driver sent, once `count` bytes have come.
    QByteArray receive(int count) {
        QByteArray got;
        while (got.size() < count && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(5000))) {
            got += peer->readAll();
        }
        return got;
    }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        peer->flush();
    }
};

// The serial object over the program's driver on port `number`, mapped to a server of the
// test's own; opened at 9600 baud, the server has taken the connection.
struct ServerLine {
    Server server;
    PortMapping ports;
    std::unique_ptr<PortDriver> driver;
    const std::unique_ptr<Timer> poll{EventLoopTimers().create(nullptr)};
    std::unique_ptr<cComm> comm;

    ServerLine(int number, const char* scheme) {
        ports.map(number, server.url(scheme));
        driver = std::make_unique<PortDriver>();
        comm = std::make_unique<cComm>(*driver);
        comm->InitObject(poll.get());
    }
    bool open(int number) { return comm->OpenComm(number, 9600, 0, 0) == 0 && server.accept(); }
};

quint16 ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace

class TestTcpDriver : public QObject {
    Q_OBJECT

private slots:
    void portText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        const int ok = int(PortTextStatus::Ok);
        const int raw = int(PortKind::RawTcp);
        const int modbus = int(PortKind::ModbusTcp);
        const int device = int(PortKind::Device);
        QTest::newRow("device") << "/dev/ttyUSB0" << ok << device << "" << 0;
        QTest::newRow("by-id device")
            << "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0" << ok << device << "" << 0;
        QTest::newRow("raw IPv4") << "tcp://192.168.1.20:4001" << ok << raw << "192.168.1.20"
                                  << 4001;
        QTest::newRow("modbus name")
            << "modbus-tcp://gw-3.plant.example:502" << ok << modbus << "gw-3.plant.example" << 502;
        QTest::newRow("scheme in capitals") << "TCP://host:1" << ok << raw << "host" << 1;
        QTest::newRow("IPv6") << "modbus-tcp://[fe80::1:2]:65535" << ok << modbus << "fe80::1:2"
                              << 65535;
        QTest::newRow("IPv6 loopback") << "tcp://[::1]:502" << ok << raw << "::1" << 502;
        QTest::newRow("IPv6 with IPv4 tail")
            << "tcp://[::ffff:10.0.0.1]:502" << ok << raw << "::ffff:10.0.0.1" << 502;
        QTest::newRow("IPv6 full")
            << "tcp://[1:2:3:4:5:6:7:8]:9" << ok << raw << "1:2:3:4:5:6:7:8" << 9;
        const auto bad = [](const char* name, const char* text, PortTextStatus status) {
            QTest::newRow(name) << text << int(status) << -1 << "" << 0;
        };
        bad("unknown scheme", "rfc2217://host:4001", PortTextStatus::BadScheme);
        bad("no slashes", "tcp:host:4001", PortTextStatus::BadScheme);
        bad("no host", "tcp://:4001", PortTextStatus::NoHost);
        bad("empty brackets", "tcp://[]:4001", PortTextStatus::NoHost);
        bad("no port", "tcp://host", PortTextStatus::NoPort);
        bad("colon, no port", "tcp://host:", PortTextStatus::NoPort);
        bad("port 0", "tcp://host:0", PortTextStatus::BadPort);
        bad("port 65536", "tcp://host:65536", PortTextStatus::BadPort);
        bad("port of six digits", "tcp://host:000502", PortTextStatus::BadPort);
        bad("port not a number", "tcp://host:http", PortTextStatus::BadPort);
        bad("path after the port", "tcp://host:502/x", PortTextStatus::Trailing);
        bad("blank after the port", "tcp://host:502 ", PortTextStatus::Trailing);
        bad("shell text", "tcp://host;rm -rf ~:502", PortTextStatus::BadHost);
        bad("user name", "tcp://me@host:502", PortTextStatus::BadHost);
        bad("IPv4 out of range", "tcp://10.0.0.300:502", PortTextStatus::BadHost);
        bad("IPv4 leading zero", "tcp://10.0.0.01:502", PortTextStatus::BadHost);
        bad("IPv4 three parts", "tcp://10.0.1:502", PortTextStatus::BadHost);
        bad("IPv6 unbracketed", "tcp://::1:502", PortTextStatus::BadHost);
        bad("IPv6 unbracketed, name first", "tcp://fe80::1:502", PortTextStatus::BadHost);
        bad("IPv6 two gaps", "tcp://[1::2::3]:502", PortTextStatus::BadHost);
        bad("IPv6 nine groups", "tcp://[1:2:3:4:5:6:7:8:9]:502", PortTextStatus::BadHost);
        bad("IPv6 zone", "tcp://[fe80::1%eth0]:502", PortTextStatus::BadHost);
        bad("IPv6 unclosed", "tcp://[::1:502", PortTextStatus::BadHost);
        bad("hyphen at label end", "tcp://gw-.example:502", PortTextStatus::BadHost);
        bad("label of 64", ("tcp://" + std::string(64, 'a') + ":1").c_str(),
            PortTextStatus::BadHost);
    }

    void portText() {
        QFETCH(QString, text);
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        const PortTarget target = ParsePortText(text.toStdString());
        QCOMPARE(int(target.status), status);
        if (status != int(PortTextStatus::Ok)) {
            return;
        }
        QCOMPARE(int(target.kind), kind);
        QCOMPARE(QString::fromStdString(target.host), host);
        QCOMPARE(int(target.port), port);
        if (target.tcp()) {
            // The address written back reads the same, scheme in small letters.
            QCOMPARE(QString::fromStdString(PortUrl(target)), text.replace("TCP://", "tcp://"));
        } else {
            QCOMPARE(QString::fromStdString(target.device), text);
        }
    }

    void rawTcpPassesBytesThrough() {
        ServerLine line(5, "tcp");
        QVERIFY(line.open(5));
        Server& server = line.server;
        PortDriver& driver = *line.driver;
        cComm& comm = *line.comm;
        QCOMPARE(driver.sio_getbaud(5), 9600);
        QVERIFY(comm.SendData(kFrame));
        QCOMPARE(server.receive(8), HexBytes("01 03 00 28 00 01 04 02"));

        QSignalSpy ended(&comm, &cComm::OnComm);
        server.send(HexBytes("01 03 02"));
        QTest::qWait(20);
        server.send(HexBytes("00 EB F8 0B"));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 5000));
        QCOMPARE(comm.GetData(), kReply);

        // A rate is kept for the time-outs; the server's serial side is set on the server.
        QCOMPARE(driver.sio_ioctl(5, 16, sio::BIT_8 | sio::P_EVEN), int(SIO_OK));
        QCOMPARE(driver.sio_getbaud(5), 115200);
        QCOMPARE(driver.sio_ioctl(5, 20, sio::BIT_8), int(SIO_UNSUPPORTED));
        QCOMPARE(driver.sio_flowctrl(5, 1), int(SIO_UNSUPPORTED));

        // A server that stops reading: the write says how much went, and the port stays open.
        server.peer->setReadBufferSize(1);
        const std::vector<char> flood(32 << 20, 0x55);
        QCOMPARE(driver.sio_SetWriteTimeouts(5, 50), int(SIO_OK));
        const int written = driver.sio_write(5, flood.data(), int(flood.size()));
        QVERIFY2(written >= 0 && written < int(flood.size()), qPrintable(QString::number(written)));
        QTest::qWait(50);
        QCOMPARE(driver.sio_getbaud(5), 115200);
        // A frame behind them does not wait for such a server: it returns long before its
        // write time-out could run out, with nothing taken.
        const int timeoutMs = 20000;
        QCOMPARE(driver.sio_SetWriteTimeouts(5, timeoutMs), int(SIO_OK));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(driver.sio_write(5, reinterpret_cast<const char*>(kFrame.data()), 8), 0);
        QVERIFY2(waited.elapsed() < timeoutMs, qPrintable(QString::number(waited.elapsed())));
        server.peer->setReadBufferSize(0);
        comm.CloseComm();
        QVERIFY(QTest::qWaitFor([&] { return server.peer->state() != QTcpSocket::ConnectedState; },
                                5000));
    }

    void modbusTcpWrapsAndChecksEachFrame() {
        ServerLine line(6, "modbus-tcp");
        QVERIFY(line.open(6));
        Server& server = line.server;
        PortDriver& driver = *line.driver;
        cComm& comm = *line.comm;

        QVERIFY(comm.SendData(kFrame));
        QCOMPARE(server.receive(12), HexBytes("00 01 00 00 00 06 01 03 00 28 00 01"));
        QSignalSpy ended(&comm, &cComm::OnComm);
        // An answer to another transaction is dropped; the right one comes in two pieces.
        server.send(HexBytes("00 07 00 00 00 05 01 03 02 01 00"));
        server.send(HexBytes("00 01 00 00 00 05 01"));
        QTest::qWait(20);
        server.send(HexBytes("03 02 00 EB"));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 5000));
        QCOMPARE(comm.GetData(), kReply);

        // The next request is the next transaction; the late answer of the first is dropped.
        QVERIFY(comm.SendData({0x01, 0x06, 0x00, 0x1E, 0x00, 0x05, 0x29, 0xCF}));
        QCOMPARE(server.receive(12), HexBytes("00 02 00 00 00 06 01 06 00 1E 00 05"));
        server.send(HexBytes("00 01 00 00 00 05 01 03 02 00 EB"));
        server.send(HexBytes("00 02 00 00 00 03 01 86 02"));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 1; }, 5000));
        QCOMPARE(comm.GetData(), (Bytes{0x01, 0x86, 0x02, 0xC3, 0xA1}));

        // A frame with a broken CRC is not a request: nothing goes out.
        const char broken[] = {0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x03};
        QCOMPARE(driver.sio_write(6, broken, 8), int(SIO_UNSUPPORTED));
        // A header out of step (protocol id 1) drops what came with it.
        server.send(HexBytes("00 02 00 01 00 03 01 86 02"));
        QTest::qWait(200);
        char buf[64];
        QCOMPARE(driver.sio_read(6, buf, sizeof buf), 0);
        QVERIFY(!server.peer->waitForReadyRead(100));
    }

    // A gateway whose length field counts two bytes too many: its answer is dropped, and the
    // next transaction's answer, right behind it, is taken.
    void modbusTcpLengthFieldTwoTooLong() {
        ServerLine line(6, "modbus-tcp");
        QVERIFY(line.open(6));
        Server& server = line.server;
        cComm& comm = *line.comm;
        QSignalSpy ended(&comm, &cComm::OnComm);

        QVERIFY(comm.SendData(kFrame));
        QCOMPARE(server.receive(12), HexBytes("00 01 00 00 00 06 01 03 00 28 00 01"));
        server.send(HexBytes("00 01 00 00 00 07 01 03 02 01 00"));
        QVERIFY(comm.SendData(kFrame));
        QCOMPARE(server.receive(12), HexBytes("00 02 00 00 00 06 01 03 00 28 00 01"));
        server.send(HexBytes("00 02 00 00 00 05 01 03 02 00 EB"));
        QVERIFY(QTest::qWaitFor([&] { return ended.count() > 0; }, 5000));
        QCOMPARE(comm.GetData(), kReply);
        QCOMPARE(ended.count(), 1);
    }

    void serversThatDoNotAnswer() {
        Server listed;
        SilentPort silent;
        PortMapping ports;
        ports.map(1, QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedPort()));
        ports.map(2, QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port));
        ports.map(3, QStringLiteral("modbus-tcp://127.0.0.1:99999"));
        ports.map(4, listed.url("tcp"));
        OpenConsoleSettings()->setValue("Ports/ConnectTimeoutMs", "300");
        PortDriver driver;
        cComm comm(driver);

        // Listing the ports makes no connection: all four are there.
        std::vector<std::int32_t> list;
        QCOMPARE(comm.GetComPortList(list), 4);
        QVERIFY(!listed.listener.hasPendingConnections());

        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), int(SIO_REFUSED));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(comm.OpenComm(2, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), int(SIO_UNREACHABLE));
        // The setting's 300 ms, not the default 3 s.
        QVERIFY2(waited.elapsed() >= 250 && waited.elapsed() < 2500,
                 qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), int(SIO_BADADDRESS));
        QVERIFY(!comm.PortOpen());
        QCOMPARE(driver.sio_getbaud(1), int(SIO_NOTOPEN));

        QCOMPARE(ServerOpenFailureReason(SIO_REFUSED), QStringLiteral("串口服务器拒绝连接"));
        QCOMPARE(ServerOpenFailureReason(SIO_UNREACHABLE),
                 QStringLiteral("无法连接串口服务器 (主机名无法解析、主机不可达或连接超时)"));
        QCOMPARE(ServerOpenFailureReason(SIO_BUSY), QString());
        OpenConsoleSettings()->remove("Ports/ConnectTimeoutMs");
    }

    // Opened to connect in the background, a port on a server makes no call wait: its outcome
    // comes later from the event loop, and a close cancels the attempt, so that a connection the
    // server completes after it opens nothing.
    void connectingInTheBackground() {
        Server accepting;
        SilentPort silent;
        Server late;
        PortMapping ports;
        ports.map(1, accepting.url("modbus-tcp"));
        ports.map(2, QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port));
        ports.map(3, QStringLiteral("tcp://127.0.0.1:%1").arg(ClosedPort()));
        ports.map(4, QStringLiteral("tcp://127.0.0.1"));
        ports.map(5, late.url("tcp"));
        OpenConsoleSettings()->setValue("Ports/ConnectTimeoutMs", "300");
        PortDriver driver;
        OpenConsoleSettings()->remove("Ports/ConnectTimeoutMs");
        std::map<int, QList<int>> outcomes;
        const auto open = [&](int port) {
            driver.sio_background(port,
                                  [&outcomes, port](int result) { outcomes[port] << result; });
            const int opened = driver.sio_open(port);
            driver.sio_background(port, {});
            return opened;
        };
        const char* frame = reinterpret_cast<const char*>(kFrame.data());
        char buf[64];

        QCOMPARE(open(4), int(SIO_BADADDRESS));
        for (int port = 1; port <= 3; ++port) {
            QCOMPARE(open(port), int(SIO_OK));
            QCOMPARE(driver.sio_ioctl(port, 16, sio::BIT_8), int(SIO_OK));
            QCOMPARE(driver.sio_getbaud(port), 115200);
            QCOMPARE(driver.sio_read(port, buf, sizeof buf), 0);
            QCOMPARE(driver.sio_write(port, frame, 8), int(SIO_CONNECTING));
        }
        QVERIFY(outcomes.empty());
        QVERIFY(QTest::qWaitFor([&] { return outcomes.size() == 3; }, 5000));
        QCOMPARE(outcomes[1], QList<int>{SIO_OK});
        QCOMPARE(outcomes[2], QList<int>{SIO_UNREACHABLE});
        QCOMPARE(outcomes[3], QList<int>{SIO_REFUSED});

        // Connected: the frames go out, the settings made while connecting hold.
        QVERIFY(accepting.accept());
        QCOMPARE(driver.sio_write(1, frame, 8), 8);
        QCOMPARE(accepting.receive(12), HexBytes("00 01 00 00 00 06 01 03 00 28 00 01"));
        QCOMPARE(driver.sio_getbaud(1), 115200);
        // Failed: every call says why until the port is closed.
        QCOMPARE(driver.sio_ioctl(3, 12, sio::BIT_8), int(SIO_REFUSED));
        QCOMPARE(driver.sio_write(2, frame, 8), int(SIO_UNREACHABLE));
        QCOMPARE(driver.sio_close(3), int(SIO_OK));
        QCOMPARE(driver.sio_getbaud(3), int(SIO_NOTOPEN));

        // Cancelled: the server has the connection, but the port is closed and stays so.
        QCOMPARE(open(5), int(SIO_OK));
        QCOMPARE(driver.sio_close(5), int(SIO_OK));
        QVERIFY(late.accept());
        QVERIFY(QTest::qWaitFor(
            [&] { return late.peer->state() != QAbstractSocket::ConnectedState; }, 5000));
        QCOMPARE(driver.sio_read(5, buf, sizeof buf), int(SIO_NOTOPEN));
        QCOMPARE(outcomes.count(5), std::size_t{0});
        // Without the background an open waits at its first call, as before.
        QCOMPARE(driver.sio_open(5), int(SIO_OK));
        QCOMPARE(driver.sio_ioctl(5, 12, sio::BIT_8), int(SIO_OK));
        QVERIFY(late.accept());
        QCOMPARE(driver.sio_write(5, frame, 8), 8);
        QCOMPARE(late.receive(8), HexBytes("01 03 00 28 00 01 04 02"));
        QCOMPARE(outcomes.count(5), std::size_t{0});
    }

    // Ports/ConnectTimeoutMs as read: 3 s unless a whole number of 100~60000 ms is set.
    void connectTimeoutSetting_data() {
        QTest::addColumn<QVariant>("stored");  // invalid: none
        QTest::addColumn<int>("ms");
        QTest::newRow("none") << QVariant() << 3000;
        QTest::newRow("300") << QVariant("300") << 300;
        QTest::newRow("blanks around") << QVariant(" 500 ") << 500;
        QTest::newRow("lowest") << QVariant("100") << 100;
        QTest::newRow("too short") << QVariant("99") << 3000;
        QTest::newRow("highest") << QVariant("60000") << 60000;
        QTest::newRow("too long") << QVariant("60001") << 3000;
        QTest::newRow("not a number") << QVariant("3s") << 3000;
        QTest::newRow("empty") << QVariant("") << 3000;
    }

    void connectTimeoutSetting() {
        QFETCH(QVariant, stored);
        QFETCH(int, ms);
        QTemporaryDir dir;
        QSettings settings(dir.filePath("c.conf"), QSettings::IniFormat);
        if (stored.isValid()) {
            settings.setValue("Ports/ConnectTimeoutMs", stored);
        }
        QCOMPARE(ConnectTimeoutMs(settings), ms);
    }

    // The server going away is a lost port, reported once after the bytes it sent before.
    void droppedConnection() {
        ServerLine line(5, "tcp");
        QVERIFY(line.open(5));
        Server& server = line.server;
        PortDriver& driver = *line.driver;
        cComm& comm = *line.comm;
        Timer* poll = line.poll.get();
        int notified = 0;
        driver.sio_notify(5, [&notified] { ++notified; });
        QSignalSpy lost(&comm, &cComm::OnPortLost);
        QSignalSpy ended(&comm, &cComm::OnComm);

        poll->stop();
        server.send(HexBytes("01 03 02 00 EB F8 0B"));
        server.peer->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([&] { return notified >= 2; }, 5000));
        poll->start();
        QVERIFY(QTest::qWaitFor([&] { return lost.count() > 0; }, 5000));
        QCOMPARE(lost.at(0).at(0).toInt(), 5);
        QVERIFY(!comm.PortOpen());
        QTest::qWait(200);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(comm.GetData(), kReply);
        QVERIFY(!comm.SendData(kFrame));
        QCOMPARE(comm.LastSendError(), int(SIO_NOTOPEN));
    }

    void descriptions() {
        PortMapping ports;
        ports.map(1, "/dev/kvt-no-such-adapter");
        ports.map(2, "tcp://10.0.0.5:4001");
        ports.map(3, "MODBUS-TCP://[::1]:502");
        ports.map(4, "tcp://10.0.0.5");
        PortDriver driver;
        QCOMPARE(driver.Describe(1), QStringLiteral("/dev/kvt-no-such-adapter"));
        QCOMPARE(driver.Describe(2), QStringLiteral("tcp://10.0.0.5:4001\n串口服务器 (TCP 透传)"));
        QCOMPARE(driver.Describe(3), QStringLiteral("modbus-tcp://[::1]:502\nModbus TCP 网关"));
        QCOMPARE(driver.Describe(4), QStringLiteral("tcp://10.0.0.5\n端口地址无效: 缺少端口号"));
        QCOMPARE(driver.Describe(9), QString());
    }
};

QTEST_MAIN(TestTcpDriver)
#include "tst_tcpdriver.moc"
