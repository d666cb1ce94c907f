// SPDX-License-Identifier: GPL-3.0-or-later
// The live view reached from the console window: its button, the line it borrows (the
// console's request buttons locked with the reason while it runs and released after), none of
// its traffic in the console's fields, and the console's own requests working again after.
#include <QtTest>

#include "consolefixture.h"
#include "liveline.h"
#include "moduledevice.h"
#include "requests.h"

namespace kvt {

namespace {

// The console window with its port open at a simulated module (station 1) and the live view's
// launcher on it, its warnings collected.
struct Rig {
    Rig() : module(c.driver, c.time, 1, testing::ModuleDevice::Steady()) {
        c.startOpen({1});
        c.box("Slaveaddr")->setText("1");
        live::LiveServices services;
        services.driver = &c.driver;
        services.clock = &c.time;
        services.timers = &c.time;
        services.wallClock = [this] {
            return QDateTime(QDate(2026, 12, 31), QTime(9, 0)).addMSecs(c.time.elapsed());
        };
        services.warn = [this](QWidget*, const QString&, const QString& text) { warnings << text; };
        launcher = std::make_unique<LiveViewLauncher>(*c.window, services);
    }

    ConsoleFixture c;
    testing::ModuleDevice module;
    QStringList warnings;
    std::unique_ptr<LiveViewLauncher> launcher;
};

}  // namespace

class LiveViewLaunchTest : public QObject {
    Q_OBJECT
private slots:
    void borrowsTheLineAndGivesItBack();
    void aLateAnswerAfterStopStaysWithTheView();
};

void LiveViewLaunchTest::borrowsTheLineAndGivesItBack() {
    Rig rig;
    ConsoleFixture& c = rig.c;
    LiveViewLauncher& launcher = *rig.launcher;

    QPushButton* tool = c.get<QPushButton>("cmdLiveView");
    QCOMPARE(tool->text(), QString("实时监视"));
    QCOMPARE(tool->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    QVERIFY(tool->geometry().left() >= 470 && tool->geometry().right() <= 560);
    tool->click();
    live::frmLive& view = launcher.View();
    QVERIFY(view.isVisible());

    QMap<QString, QString> idleTips;  // the offset's 设置 says it reaches every module
    for (const RequestButton& entry : RequestButtons()) {
        idleTips.insert(entry.button, c.get<QPushButton>(entry.button)->toolTip());
    }
    view.StartPolling();
    QVERIFY(view.Polling());
    QVERIFY(c.window->LineLent());
    for (const RequestButton& entry : RequestButtons()) {
        QPushButton* button = c.get<QPushButton>(entry.button);
        QVERIFY2(!button->isEnabled(), entry.button);
        QCOMPARE(button->toolTip(), QString("实时监视正在使用串口"));
    }
    QVERIFY(!c.get<QPushButton>("cmdClosePort")->isEnabled());
    c.time.advance(2500);
    QCOMPARE(view.Cycles(), 3);
    // The engine's answers never reach the console's reply handling.
    const QString before = c.box("PT_T1")->text();
    c.time.advance(2000);
    QCOMPARE(c.box("PT_T1")->text(), before);
    QVERIFY(before != QString("23.5"));

    view.StopPolling();
    QVERIFY(!c.window->LineLent());
    for (const RequestButton& entry : RequestButtons()) {
        QPushButton* button = c.get<QPushButton>(entry.button);
        QVERIFY2(button->isEnabled(), entry.button);
        QCOMPARE(button->toolTip(), idleTips.value(entry.button));
    }
    QVERIFY(c.get<QPushButton>("cmdClosePort")->isEnabled());
    c.click("Command41");  // CH1读取
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QString("23.5"));
    QVERIFY(rig.warnings.isEmpty());

    // Closing the console window closes the live view, which gives the line back first.
    view.StartPolling();
    QVERIFY(c.window->LineLent());
    c.window->close();
    QVERIFY(!view.isVisible());
    QVERIFY(!view.Polling());
    QVERIFY(!c.window->LineLent());
}

void LiveViewLaunchTest::aLateAnswerAfterStopStaysWithTheView() {
    Rig rig;
    ConsoleFixture& c = rig.c;
    live::frmLive& view = rig.launcher->View();
    rig.module.mute(true);
    view.StartPolling();
    c.time.advance(50);
    view.StopPolling();
    // The module answers the cancelled request late, within its time-out.
    c.driver.deliver(1,
                     Hex("01 03 12 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D 00 CE 1F 16"));
    c.time.advance(2000);
    QVERIFY(!c.window->LineLent());
    for (const QString& line : c.logged()) {
        QVERIFY2(!line.startsWith("未请求的数据"), qPrintable(line));
    }
    // The console's own requests are answered.
    rig.module.mute(false);
    c.click("Command41");  // CH1读取
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QString("23.5"));
    QVERIFY(rig.warnings.isEmpty());
}

}  // namespace kvt

QTEST_MAIN(kvt::LiveViewLaunchTest)
#include "tst_liveview.moc"
