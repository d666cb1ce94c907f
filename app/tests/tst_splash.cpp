// SPDX-License-Identifier: GPL-3.0-or-later
// The splash in virtual time, with a stand-in for the main window. Clicks and most mouse moves
// are sent as events, so nothing depends on the event loop or a window manager.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QtTest>
#include <functional>

#include "frmsplash.h"
#include "modopenfile.h"
#include "module1.h"
#include "virtualtime.h"

using namespace kvt;

namespace {

const QString kAddress = QStringLiteral("https://www.example.com");

// The second button argument is what is held after the event: the button itself on a press,
// nothing on a release or a move.
void Send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button,
                      type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    // The event goes straight to the target before this returns, without a search for the widget
    // under the point. A click sent to the splash therefore reaches the splash even where a child
    // covers it.
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint pos = QPoint(2, 2)) {
    Send(target, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    Send(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton);
}

// Qt drops a move with no button held unless the widget has mouse tracking on, so this also
// depends on the splash having turned it on.
void Hover(QWidget* target, QPoint pos = QPoint(2, 2)) {
    Send(target, QEvent::MouseMove, pos, Qt::NoButton);
}

// One start of the program: the splash on virtual time, and a plain widget in place of the main
// window that records when and how often it was shown. The callbacks hold this object's address,
// so it must not be copied or moved.
struct Startup {
    explicit Startup(const QString& address = kAddress) {
        SplashSetup setup;
        setup.timers = &time;
        setup.webAddress = address;
        // The time is overwritten at each showing, so tests check the count as well to know that
        // it is the first one.
        setup.showMainWindow = [this] {
            ++shows;
            shownAt = time.elapsed();
            main.show();
        };
        setup.openAddress = [this](const QString& target) { opened << target; };
        splash = Main(std::move(setup));
    }
    // The splash uses the timers in this object, so it is deleted here, before the members go. If
    // it is already gone the pointer is null and the delete does nothing.
    ~Startup() {
        delete splash.data();
        main.close();
    }

    QLabel* labURL() const { return splash->findChild<QLabel*>("labURL"); }
    QGroupBox* frame1() const { return splash->findChild<QGroupBox*>("Frame1"); }
    // False for a splash that is hidden as well as for one that has been deleted, so tests need
    // not know which of the two closing does.
    bool splashOpen() const { return splash && splash->isVisible(); }

    VirtualTime time;
    QWidget main;
    QPointer<frmSplash> splash;
    int shows = 0;
    // Stays -1 until the main window is first shown, which no virtual time can equal.
    std::int64_t shownAt = -1;
    QStringList opened;
};

// Runs body inside the application's event loop, where closing the last window ends the
// program, and returns the virtual time at which it ended, or -1 when it did not.
std::int64_t RunProgram(Startup& s, const std::function<void()>& body) {
    // Only the first signal is kept, so a window closed later cannot move the recorded end.
    std::int64_t endedAt = -1;
    QMetaObject::Connection ended = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] {
        if (endedAt < 0) {
            endedAt = s.time.elapsed();
        }
    });
    // The zero timer puts off the body until exec is running. The body then goes through all its
    // virtual time in one call, and the exit after it ends the loop even when windows are still
    // open.
    QTimer::singleShot(0, qApp, [&] {
        body();
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    // The handler writes to a local variable, so it must be cut off before this function returns.
    QObject::disconnect(ended);
    return endedAt;
}

}  // namespace

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void layoutTexts();
    void leftAloneHandsOverAtOneAndAHalfAndClosesAtTwo();
    void clickEndsSplash_data();
    void clickEndsSplash();
    void activationKeepsTheCount();
    void clickOnBottomStripIsNoClick();
    void closeRequestBeforeHandOverShowsMainWindow();
    void programEndsWithLastWindow_data();
    void programEndsWithLastWindow();
    void clickDoesNotEndProgram();
    void urlColoursFollowTheMouse();
    void urlClickOpensOnlyWebAddresses_data();
    void urlClickOpensOnlyWebAddresses();
};

void SplashTest::layoutTexts() {
    Startup s;
    QCOMPARE(s.splash->findChild<QLabel*>("Label1")->text(),
             QString("KVT7418 温度变送模块调试软件 Quorvane V1.0"));
    QCOMPARE(s.labURL()->text(), kAddress);
    // Sized to its text, right edge where the layout puts it.
    QCOMPARE(s.labURL()->geometry().right(), 346 + 144 - 1);
    QCOMPARE(s.labURL()->width(), s.labURL()->sizeHint().width());
    QCOMPARE(s.splash->size(), QSize(801, 712));
    QCOMPARE(s.splash->findChild<QLabel*>("picSplash")->pixmap().size(), QSize(800, 641));
    QVERIFY(s.splash->windowFlags() & Qt::FramelessWindowHint);
}

void SplashTest::leftAloneHandsOverAtOneAndAHalfAndClosesAtTwo() {
    Startup s;
    QVERIFY(SplashActive);
    // Each limit is tested from both sides: nothing at 1499 ms and the main window at 1500, the
    // splash still open at 1999 and closed at 2000.
    s.time.advance(1499);
    QCOMPARE(s.shows, 0);
    QVERIFY(SplashActive);
    s.time.advance(1);
    QCOMPARE(s.shows, 1);
    // The flag drops at the hand-over, while the splash is still on screen for another half
    // second.
    QVERIFY(!SplashActive);
    QVERIFY(s.splashOpen());
    s.time.advance(499);
    QVERIFY(s.splashOpen());
    s.time.advance(1);
    QVERIFY(!s.splashOpen());
    QVERIFY(s.main.isVisible());
    s.time.advance(5000);
    QCOMPARE(s.shows, 1);
}

void SplashTest::clickEndsSplash_data() {
    QTest::addColumn<int>("clickAt");
    // The type must match in the column, the rows and the fetch, hence the casts in the rows.
    QTest::addColumn<std::int64_t>("shownAt");
    QTest::newRow("0.5 s: main window shown at once") << 500 << std::int64_t(500);
    // At 1700 ms the main window has been up since 1500, so the click only closes the splash and
    // the recorded time stays 1500.
    QTest::newRow("1.7 s: main window already shown") << 1700 << std::int64_t(1500);
    QTest::newRow("1.99 s") << 1990 << std::int64_t(1500);
}

void SplashTest::clickEndsSplash() {
    QFETCH(int, clickAt);
    QFETCH(std::int64_t, shownAt);
    Startup s;
    s.time.advance(clickAt);
    Click(s.splash, QPoint(400, 300));
    QVERIFY(!s.splashOpen());
    QCOMPARE(s.shows, 1);
    QCOMPARE(s.shownAt, shownAt);
    QVERIFY(s.main.isVisible());
    // Runs past both limits to show that no timer left over from the count shows the main window
    // again.
    s.time.advance(3000);
    QCOMPARE(s.shows, 1);
}

void SplashTest::activationKeepsTheCount() {
    Startup s;
    // Activated at 550 ms, the count must still end at 550 + 950 = 1500. One that started afresh
    // would end at 2050.
    s.time.advance(550);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(s.splash, &activate);
    s.time.advance(950);
    QCOMPARE(s.shownAt, std::int64_t(1500));
    // Once the main window is shown, an activation stops the count, as at start-up.
    QApplication::sendEvent(s.splash, &activate);
    QVERIFY(!s.splash->TimerRunning());
}

void SplashTest::clickOnBottomStripIsNoClick() {
    Startup s;
    s.time.advance(500);
    // Had either click counted, the main window would have been shown at 500 ms and not at 1500.
    Click(s.frame1(), QPoint(700, 30));
    Click(s.splash->findChild<QLabel*>("Label1"));
    QVERIFY(s.splashOpen());
    s.time.advance(1000);
    QCOMPARE(s.shownAt, std::int64_t(1500));
}

void SplashTest::closeRequestBeforeHandOverShowsMainWindow() {
    Startup s;
    s.time.advance(500);
    // Closing early must bring up the main window at once, or the program would be left without
    // one.
    s.splash->close();
    QVERIFY(!s.splashOpen());
    QCOMPARE(s.shows, 1);
    QVERIFY(s.main.isVisible());
    s.time.advance(3000);
    QCOMPARE(s.shows, 1);
}

void SplashTest::programEndsWithLastWindow_data() {
    QTest::addColumn<int>("mainClosedAt");
    QTest::addColumn<std::int64_t>("endsAt");
    // The splash is still open at 1600 ms, so it is the last window and the end comes when it
    // closes at 2000. In the second row it is long gone, and closing the main window ends the
    // program there and then.
    QTest::newRow("main window closed during the hand-over") << 1600 << std::int64_t(2000);
    QTest::newRow("main window closed after the splash") << 2500 << std::int64_t(2500);
}

void SplashTest::programEndsWithLastWindow() {
    QFETCH(int, mainClosedAt);
    QFETCH(std::int64_t, endsAt);
    Startup s;
    const std::int64_t ended = RunProgram(s, [&] {
        s.time.advance(mainClosedAt);
        s.main.close();
        // The extra time lets the splash reach its own close in the first row.
        s.time.advance(3000);
    });
    QCOMPARE(ended, endsAt);
}

void SplashTest::clickDoesNotEndProgram() {
    Startup s;
    const std::int64_t ended = RunProgram(s, [&] {
        s.time.advance(500);
        Click(s.splash, QPoint(400, 300));
        s.time.advance(3000);
    });
    // -1 means that there was never a moment without a window: the main window has to be shown
    // before the splash goes.
    QCOMPARE(ended, std::int64_t(-1));
    QVERIFY(s.main.isVisible());
}

void SplashTest::urlColoursFollowTheMouse() {
    Startup s;
    const QColor idle = s.labURL()->palette().color(QPalette::WindowText);
    // The colour before the first move is only required not to be blue, as it need not be the
    // black that is set on leaving.
    QVERIFY(idle != QColor(0, 0, 255));
    Hover(s.labURL());
    QCOMPARE(s.labURL()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The address learns that the mouse has left from a move over its surroundings, since no leave
    // event is sent here.
    Hover(s.frame1(), QPoint(700, 30));
    QCOMPARE(s.labURL()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // Through the window this time, as the mouse comes: on the address, then over Label1.
    const QPoint onAddress = s.labURL()->mapTo(s.splash, QPoint(3, 3));
    QTest::mouseMove(s.splash, onAddress);
    QCOMPARE(s.labURL()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QTest::mouseMove(s.splash, s.frame1()->mapTo(s.splash, QPoint(20, 25)));
    QCOMPARE(s.labURL()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void SplashTest::urlClickOpensOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://www.example.com" << true;
    QTest::newRow("http with path") << "http://example.cn/kvt7418?lang=zh" << true;
    // The scheme is accepted in either case, and the address must reach the opener unchanged,
    // capitals included.
    QTest::newRow("upper-case scheme") << "HTTPS://WWW.EXAMPLE.COM" << true;
    QTest::newRow("program path") << "C:\\Windows\\System32\\cmd.exe" << false;
    QTest::newRow("file url") << "file:///usr/bin/xterm" << false;
    QTest::newRow("bare name") << "calc.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://example.com" << false;
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("empty") << "" << false;
}

void SplashTest::urlClickOpensOnlyWebAddresses() {
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // The rule is tested by itself and then through a click, so a click that bypassed it would be
    // noticed.
    QCOMPARE(IsWebAddress(address), opens);
    Startup s(address);
    s.time.advance(500);
    Click(s.labURL());
    QCOMPARE(s.opened, opens ? QStringList{address} : QStringList{});
    // The splash goes on as if nothing happened.
    QVERIFY(s.splashOpen());
    QCOMPARE(s.shows, 0);
    s.time.advance(1000);
    QCOMPARE(s.shownAt, std::int64_t(1500));
    s.time.advance(500);
    QVERIFY(!s.splashOpen());
}

QTEST_MAIN(SplashTest)
#include "tst_splash.moc"
