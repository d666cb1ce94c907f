// SPDX-License-Identifier: GPL-3.0-or-later
// One owner per port, over the program's driver against kvt7418-sim on a pseudo-terminal: the
// live view reads COM1, which it opened itself while the main window's port was closed; the main
// window lists the ports, presses "打开" for COM1 twice and searches, and the live view reads on.
#include <QAction>
#include <QtTest>

#include "consolefixture.h"
#include "liveline.h"
#include "portdriver.h"
#include "portmapping.h"
#include "portregistry.h"
#include "simprocess.h"

namespace kvt {

class PortsTest : public QObject {
    Q_OBJECT
private slots:
    void aPortTheLiveViewOpenedStaysItsOwn();
    void theLiveViewNamesTheHolderOfItsPort();
};

void PortsTest::aPortTheLiveViewOpenedStaysItsOwn() {
    SimProcess sim;
    QVERIFY(sim.start({"--no-drift"}));
    PortMapping mapping;
    mapping.map(1, sim.device());
    PortDriver driver;
    PortRegistry registry(driver);
    RecordingSink sink;
    ConsoleServices services = EventLoopServices(registry.AddOwner("主窗口"), sink);
    services.ports = &driver;
    services.registry = &registry;
    frmMain window(services);

    QStringList warnings;
    live::LiveServices liveServices = live::DialogLiveServices();
    liveServices.askLine = [](QWidget*) { return live::LineChoice{1, 9600, 1}; };
    liveServices.warn = [&](QWidget*, const QString&, const QString& text) { warnings << text; };
    LiveViewLauncher launcher(window, liveServices, &registry);
    live::frmLive& view = launcher.View();
    auto* interval = view.findChild<QComboBox*>("cboInterval");
    interval->setCurrentIndex(interval->findData(200));
    view.StartPolling();
    QVERIFY(view.Polling());
    const auto readsOn = [&] {
        const std::int64_t seen = view.Cycles();
        return QTest::qWaitFor([&] { return view.Cycles() >= seen + 3; }, 20000) &&
               view.Polling() && view.Unanswered() == 0;
    };
    QVERIFY(readsOn());

    // The window loads with COM1 held: listed, not touched.
    window.show();
    const auto monitor = [&] {
        return window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
    };
    auto* ports = window.findChild<QComboBox*>("ComboPort");
    QCOMPARE(ports->currentText(), QStringLiteral("COM1"));
    window.findChild<QComboBox*>("Combt")->setCurrentIndex(5);
    auto* open = window.findChild<QPushButton*>("cmdOpenPort");
    open->click();
    QCOMPARE(monitor().at(1), QStringLiteral("COM1 正由实时监视使用"));
    QVERIFY(readsOn());
    open->click();
    QCOMPARE(monitor().at(2), QStringLiteral("COM1 正由实时监视使用"));
    QVERIFY(!window.PortOpen());
    window.findChild<QAction*>("actRescanPorts")->trigger();
    QCOMPARE(ports->count(), 1);
    window.findChild<QAction*>("actAutoDetect")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !window.Detecting(); }, 20000));
    QVERIFY(readsOn());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('|')));

    // Stopped, the live view gives COM1 up, and the main window opens and reads it.
    view.StopPolling();
    open->click();
    QVERIFY(window.PortOpen());
    window.findChild<QLineEdit*>("Slaveaddr")->setText("1");
    window.findChild<QPushButton*>("Command41")->click();
    QVERIFY(QTest::qWaitFor([&] { return window.findChild<QLineEdit*>("PT_T1")->text() == "23.5"; },
                            5000));
    QVERIFY(sink.boxes.isEmpty());
    sim.stop();
}

// The main window's port is closed, but another owner (the main window in the middle of a
// search) holds the port the live view is asked for.
void PortsTest::theLiveViewNamesTheHolderOfItsPort() {
    ConsoleFixture c;
    c.holdPortsInRegistry();
    c.driver.addPort(1);
    c.start();
    QCOMPARE(c.registry.AddOwner("自动查找").sio_open(1), SIO_OK);
    QStringList warnings;
    live::LiveServices services;
    services.clock = &c.time;
    services.timers = &c.time;
    services.wallClock = [] { return QDateTime(QDate(2026, 12, 31), QTime(9, 0)); };
    services.askLine = [](QWidget*) { return live::LineChoice{1, 9600, 1}; };
    services.warn = [&](QWidget*, const QString&, const QString& text) { warnings << text; };
    LiveViewLauncher launcher(*c.window, services, &c.registry);
    launcher.View().StartPolling();
    QVERIFY(!launcher.View().Polling());
    QCOMPARE(warnings, QStringList{"COM1 正由自动查找使用"});
    QVERIFY(c.driver.isOpen(1));
}

}  // namespace kvt

QTEST_MAIN(kvt::PortsTest)
#include "tst_ports.moc"
