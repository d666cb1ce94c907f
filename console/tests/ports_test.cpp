// SPDX-License-Identifier: GPL-3.0-or-later
// The port panel over the program's driver: the ports' tooltips, "刷新串口" with
// pseudo-terminals coming and going, and serial device servers on loopback that refuse the
// connection or drop it while the port is open.
#include <QAction>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "consolefixture.h"
#include "portdriver.h"
#include "portmapping.h"
#include "ptypair.h"
#include "settings.h"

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
    c.click("cmdOpenPort");
    QCOMPARE(c.monitor().at(2), QStringLiteral("打开 COM3 失败: 串口服务器拒绝连接"));
    QVERIFY(!c.window->PortOpen());

    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    c.click("cmdOpenPort");
    QVERIFY(c.window->PortOpen());
    QVERIFY(server.waitForNewConnection(5000));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([&] { return !c.window->PortOpen(); }, 5000));
    QTest::qWait(300);
    QCOMPARE(c.monitor().mid(3), QStringList({"串口 COM3 已断开", ""}));
    QVERIFY(c.window->findChild<QPushButton*>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.window->findChild<QPushButton*>("cmdClosePort")->isEnabled());
    QVERIFY(c.sink.boxes.isEmpty());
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
