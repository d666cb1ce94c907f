// SPDX-License-Identifier: GPL-3.0-or-later
// The port panel over the program's driver: the ports' tooltips, "刷新串口" with
// pseudo-terminals coming and going, and serial device servers on loopback that refuse the
// connection or drop it while the port is open.
#include <QAction>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "consolefixture.h"
#include "portdriver.h"
#include "portmapping.h"
#include "ptypair.h"
#include "settings.h"
#include "silentport.h"

namespace kvt {

namespace {

// The window over the program's driver, with the port map of the test's settings store.
struct Console {
    PortDriver driver;
    RecordingSink sink;
    std::unique_ptr<frmMain> window;

    Console() {
        ConsoleServices services = EventLoopServices(driver, sink);
        services.ports = &driver;
        window = std::make_unique<frmMain>(services);
        window->show();
    }
    QComboBox* ports() const { return window->findChild<QComboBox*>("ComboPort"); }
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < ports()->count(); ++i) {
            names << ports()->itemText(i);
        }
        return names;
    }
    QString tip(int index) const { return ports()->itemData(index, Qt::ToolTipRole).toString(); }
    void rescan() const { window->findChild<QAction*>("actRescanPorts")->trigger(); }
    void click(const char* name) const { window->findChild<QPushButton*>(name)->click(); }
    QStringList monitor() const {
        return window->findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
    }
};

}  // namespace

class PortsTest : public QObject {
    Q_OBJECT
private slots:
    void rescanFollowsPortsComingAndGoing();
    void refusedAndDroppedConnections();
    void connectingInTheBackground();
    void aFreshUserStartsAtTheShippedRate();
};

void PortsTest::rescanFollowsPortsComingAndGoing() {
    PortMapping mapping;
    // Ports that come and go are links to pseudo-terminals: a link removed is gone for good,
    // where a pseudo-terminal's name may be taken at once by one that another test makes.
    QTemporaryDir links;
    QVERIFY(links.isValid());
    const auto plug = [&](int port, const PtyPair& pty) {
        const QString path = links.filePath(QStringLiteral("tty%1").arg(port));
        QVERIFY(QFile::link(pty.slavePath, path));
        mapping.map(port, path);
    };
    const auto unplug = [&](int port) {
        QVERIFY(QFile::remove(links.filePath(QStringLiteral("tty%1").arg(port))));
    };
    PtyPair first;
    PtyPair second;
    PtyPair third;
    PtyPair fifth;
    QVERIFY(first.ok() && second.ok() && third.ok() && fifth.ok());
    plug(1, first);
    plug(2, second);
    mapping.map(4, "modbus-tcp://10.1.2.3:502");
    Console c;
    QCOMPARE(c.listed(), QStringList({"COM1", "COM2", "COM4"}));
    QCOMPARE(c.tip(0), links.filePath("tty1"));
    QCOMPARE(c.tip(2), QStringLiteral("modbus-tcp://10.1.2.3:502\nModbus TCP 网关"));
    c.ports()->setCurrentIndex(1);

    // An adapter plugged in, another pulled out.
    plug(3, third);
    unplug(1);
    c.rescan();
    QCOMPARE(c.listed(), QStringList({"COM2", "COM3", "COM4"}));
    QCOMPARE(c.ports()->currentText(), QStringLiteral("COM2"));
    QCOMPARE(c.tip(1), links.filePath("tty3"));

    // The chosen one pulled out: nothing is chosen.
    c.ports()->setCurrentIndex(1);
    unplug(3);
    c.rescan();
    QCOMPARE(c.listed(), QStringList({"COM2", "COM4"}));
    QCOMPARE(c.ports()->currentIndex(), -1);

    // Not while the port is open.
    c.ports()->setCurrentIndex(0);
    c.click("cmdOpenPort");
    QVERIFY(c.window->PortOpen());
    plug(5, fifth);
    c.rescan();
    QCOMPARE(c.listed(), QStringList({"COM2", "COM4"}));
    c.click("cmdClosePort");
    c.rescan();
    QCOMPARE(c.listed(), QStringList({"COM2", "COM4", "COM5"}));
    QCOMPARE(c.ports()->currentText(), QStringLiteral("COM2"));
}

void PortsTest::refusedAndDroppedConnections() {
    PortMapping mapping;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    mapping.map(3, QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    mapping.map(4, QStringLiteral("tcp://127.0.0.1:%1/").arg(port));
    Console c;
    QCOMPARE(c.listed(), QStringList({"COM3", "COM4"}));
    QCOMPARE(
        c.tip(1),
        QStringLiteral("tcp://127.0.0.1:%1/\n端口地址无效: 端口号之后不能有其他字符").arg(port));

    c.ports()->setCurrentIndex(1);
    c.click("cmdOpenPort");
    QCOMPARE(
        c.monitor().at(1),
        QStringLiteral(
            "打开 COM4 失败: 串口服务器地址无效 (应为 tcp://主机:端口 或 modbus-tcp://主机:端口)"));

    server.close();
    c.ports()->setCurrentIndex(0);
    const QString address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
    c.click("cmdOpenPort");
    QCOMPARE(c.monitor().at(2), QStringLiteral("正在连接 %1 ...").arg(address));
    QVERIFY(QTest::qWaitFor([&] { return !c.window->PortOpen(); }, 5000));
    QCOMPARE(c.monitor().at(3), QStringLiteral("打开 COM3 失败: 串口服务器拒绝连接"));

    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    c.click("cmdOpenPort");
    QVERIFY(c.window->PortOpen());
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    QVERIFY(QTest::qWaitFor([&] { return c.monitor().size() > 6; }, 5000));
    peer->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return !c.window->PortOpen(); }, 5000));
    QTest::qWait(300);
    QCOMPARE(c.monitor().mid(4),
             QStringList({QStringLiteral("正在连接 %1 ...").arg(address),
                          QStringLiteral("已连接 %1").arg(address), "串口 COM3 已断开", ""}));
    QVERIFY(c.window->findChild<QPushButton*>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.window->findChild<QPushButton*>("cmdClosePort")->isEnabled());
    QVERIFY(c.sink.boxes.isEmpty());
}

// "打开" of a port on a serial device server returns at once and the window runs on while the
// connection is made; "关闭" cancels it, so that a connection the server completes afterwards
// opens nothing; a press made while connecting goes out once connected.
void PortsTest::connectingInTheBackground() {
    PortMapping mapping;
    SilentPort silent;
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const QString never = QStringLiteral("tcp://127.0.0.1:%1").arg(silent.port);
    const QString accepting = QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    mapping.map(1, never);
    mapping.map(2, accepting);
    // Far beyond the test: only a cancel ends the silent server's attempt.
    OpenConsoleSettings()->setValue("Ports/ConnectTimeoutMs", "60000");
    Console c;
    QPushButton* open = c.window->findChild<QPushButton*>("cmdOpenPort");
    QPushButton* close = c.window->findChild<QPushButton*>("cmdClosePort");

    c.ports()->setCurrentIndex(0);
    c.click("cmdOpenPort");
    QCOMPARE(c.monitor().mid(1), QStringList({QStringLiteral("正在连接 %1 ...").arg(never), ""}));
    QVERIFY(c.window->PortOpen());
    QVERIFY(!open->isEnabled());
    QVERIFY(close->isEnabled());
    bool connectingWhenTicked = false;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        connectingWhenTicked = c.window->PortOpen() && c.monitor().size() == 3;
    });
    tick.start(50);
    QVERIFY(QTest::qWaitFor([&] { return !tick.isActive(); }, 5000));
    QVERIFY(connectingWhenTicked);
    c.click("cmdClosePort");
    QVERIFY(!c.window->PortOpen());
    QVERIFY(open->isEnabled());
    QVERIFY(!close->isEnabled());

    // The connection completes at the server right after the cancel: nothing opens.
    c.ports()->setCurrentIndex(1);
    c.click("cmdOpenPort");
    c.click("cmdClosePort");
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* cancelled = server.nextPendingConnection();
    QVERIFY(QTest::qWaitFor([&] { return cancelled->state() != QAbstractSocket::ConnectedState; },
                            5000));
    QVERIFY(!c.window->PortOpen());

    // A press while connecting waits for the connection.
    c.window->findChild<QLineEdit*>("Slaveaddr")->setText("1");
    c.click("cmdOpenPort");
    c.click("Command41");
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    QVERIFY(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 8; }, 5000));
    QCOMPARE(peer->readAll().toHex(' '), QByteArray("01 03 00 28 00 01 04 02"));
    QCOMPARE(c.monitor().mid(2), QStringList({QStringLiteral("正在连接 %1 ...").arg(accepting),
                                              QStringLiteral("正在连接 %1 ...").arg(accepting),
                                              QStringLiteral("已连接 %1").arg(accepting),
                                              "发送: ", "01 03 00 28 00 01 04 02", ""}));
    QVERIFY(c.sink.boxes.isEmpty());
    c.click("cmdClosePort");
    OpenConsoleSettings()->remove("Ports/ConnectTimeoutMs");
}

// The package's default settings, where Qt's system-wide file of the console's store is.
void PortsTest::aFreshUserStartsAtTheShippedRate() {
    PortMapping mapping;  // a user without settings of the window's own
    QTemporaryDir system;
    QVERIFY(system.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, system.path());
    const QString shipped = system.filePath(ConsoleSettingsName() + QStringLiteral(".conf"));
    QVERIFY(QFile::copy(QStringLiteral(KVT_SHIPPED_SETTINGS), shipped));
    const auto rate = [] {
        Console c;
        return c.window->findChild<QComboBox*>("Combt")->currentText();
    };
    QCOMPARE(rate(), QStringLiteral("9600"));
    // The user's own choice wins.
    OpenConsoleSettings()->setValue(QStringLiteral("Config/Baudrate"), QStringLiteral("6"));
    QCOMPARE(rate(), QStringLiteral("19200"));
    // Without the file, the list's first entry.
    OpenConsoleSettings()->remove(QStringLiteral("Config/Baudrate"));
    QVERIFY(QFile::remove(shipped));
    QCOMPARE(rate(), QStringLiteral("300"));
}

}  // namespace kvt

QTEST_MAIN(kvt::PortsTest)
#include "ports_test.moc"
