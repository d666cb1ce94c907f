// SPDX-License-Identifier: GPL-3.0-or-later
// The search from the console window over the program's driver: a simulated module at 19200
// baud behind COM2 is found and chosen in the port panel, and one behind a serial device server
// on loopback is found at the first rate, which changes nothing there.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QtTest>

#include "frmmain.h"
#include "portdriver.h"
#include "portmapping.h"
#include "simprocess.h"
#include "tcpfront.h"

namespace kvt {

class NoDialogs : public MessageSink {
public:
    void show(QWidget*, const QString&, const QString& text, Icon) override { shown << text; }
    QStringList shown;
};

// The console window over the program's driver, with the port panel's lists at hand.
struct SearchWindow {
    PortDriver driver;
    NoDialogs dialogs;
    frmMain window{EventLoopServices(driver, dialogs)};
    QComboBox* ports = nullptr;
    QComboBox* rates = nullptr;
    QPlainTextEdit* monitor = nullptr;

    SearchWindow() {
        window.show();
        ports = window.findChild<QComboBox*>("ComboPort");
        rates = window.findChild<QComboBox*>("Combt");
        monitor = window.findChild<QPlainTextEdit*>("txtMonitor");
    }
    // Runs the search to its end; the monitor's lines.
    QStringList search() {
        window.findChild<QAction*>("actAutoDetect")->trigger();
        if (!window.Detecting() || !QTest::qWaitFor([&] { return !window.Detecting(); }, 30000)) {
            return {};
        }
        return monitor->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
};

class DetectE2ETest : public QObject {
    Q_OBJECT
private slots:
    void moduleAt19200OnCom2IsFound();
    void moduleBehindAServerIsFoundAtTheFirstRate_data();
    void moduleBehindAServerIsFoundAtTheFirstRate();
};

void DetectE2ETest::moduleAt19200OnCom2IsFound() {
    PortMapping mapping;
    SimProcess sim;
    QVERIFY(sim.start({"--baud", "19200"}));
    mapping.map(2, sim.device());

    SearchWindow w;
    frmMain& window = w.window;
    QComboBox* ports = w.ports;
    QComboBox* rates = w.rates;
    QPlainTextEdit* monitor = w.monitor;
    QCOMPARE(ports->count(), 1);
    QCOMPARE(rates->currentText(), QStringLiteral("300"));

    const QStringList lines = w.search();
    QVERIFY2(lines.contains(QStringLiteral("完成检测: COM-2, 波特率 = 9600, 通讯超时")),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral("完成检测: COM-2, 波特率 = 19200, 通讯正常")),
             qPrintable(lines.join('\n')));
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList() << QStringLiteral("检测完成!")
                           << QStringLiteral("找到的模块站地址: 1 (已填入地址)"));
    QCOMPARE(window.findChild<QLineEdit*>("Slaveaddr")->text(), QStringLiteral("1"));
    QCOMPARE(ports->currentText(), QStringLiteral("COM2"));
    QCOMPARE(rates->currentText(), QStringLiteral("19200"));
    QVERIFY(!window.Comm().PortOpen());
    QVERIFY(window.findChild<QPushButton*>("Command1")->isEnabled());
    QVERIFY(w.dialogs.shown.isEmpty());

    // The technician opens what was found and talks to the module.
    window.findChild<QPushButton*>("cmdOpenPort")->click();
    QVERIFY(window.Comm().PortOpen());
    window.findChild<QPushButton*>("Command41")->click();
    QVERIFY(QTest::qWaitFor(
        [&] { return monitor->toPlainText().contains(QStringLiteral("接收: \n01 03 02")); }, 5000));
}

void DetectE2ETest::moduleBehindAServerIsFoundAtTheFirstRate_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("raw TCP") << int(TcpFront::Mode::Raw);
    QTest::newRow("Modbus TCP") << int(TcpFront::Mode::Modbus);
}

void DetectE2ETest::moduleBehindAServerIsFoundAtTheFirstRate() {
    QFETCH(int, mode);
    PortMapping mapping;
    SimProcess sim;
    QVERIFY(sim.start({"--no-drift"}));
    TcpFront front;
    QVERIFY(front.start(sim.device(), TcpFront::Mode(mode)));
    quint16 closed = 0;
    {
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        closed = gone.serverPort();
    }
    mapping.map(1, QStringLiteral("tcp://127.0.0.1:%1").arg(closed));
    mapping.map(3, front.url());

    SearchWindow w;
    frmMain& window = w.window;
    QComboBox* ports = w.ports;
    QComboBox* rates = w.rates;
    QPlainTextEdit* monitor = w.monitor;
    QCOMPARE(ports->count(), 2);
    rates->setCurrentIndex(5);

    const QStringList lines = w.search();
    // The refusing server costs its port one attempt.
    QCOMPARE(lines.filter(QStringLiteral("开始检测: COM-1,")),
             QStringList({"开始检测: COM-1, 波特率 = 300"}));
    QVERIFY2(lines.contains(QStringLiteral("完成检测: COM-3, 波特率 = 300, 通讯正常")),
             qPrintable(lines.join('\n')));
    QCOMPARE(ports->currentText(), QStringLiteral("COM3"));
    QCOMPARE(rates->currentText(), QStringLiteral("300"));

    window.findChild<QPushButton*>("cmdOpenPort")->click();
    QVERIFY(window.Comm().PortOpen());
    window.findChild<QPushButton*>("Command41")->click();
    // The search put the station the module named into the station box.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return monitor->toPlainText().contains(QStringLiteral(
                         "发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 EB F8 0B"));
                 },
                 5000),
             qPrintable(monitor->toPlainText()));
}

}  // namespace kvt

QTEST_MAIN(kvt::DetectE2ETest)
#include "tst_detect_e2e.moc"
