// SPDX-License-Identifier: GPL-3.0-or-later
// Every window in English: each caption translated and fitting the place it is drawn in (the
// console window's fixed places with the tool buttons the program adds, the live view's and the
// commissioning windows' layouts at their first size, the splash), and what the console says as
// it works, a search too.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QtTest>

#include "commissionline.h"
#include "consolefixture.h"
#include "liveline.h"
#include "module1.h"
#include "translations.h"

namespace kvt {

namespace {

// Each caption of the window's buttons, check boxes, labels, groups and table columns that is
// wider than the width the style draws it in, or still Chinese.
QStringList Misfits(const QWidget& window) {
    // The widths are read from the widgets as they stand, so a caller shows the window first.
    // Until then a layout has not given its widgets their places.
    QStringList found;
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    // Width and language are tested apart, so one caption can be reported twice. A caption exactly
    // as wide as its place passes. An & that marks a shortcut key is measured as a character,
    // which makes the needed width err on the large side.
    const auto check = [&found](const QWidget* widget, const QString& text, int width) {
        const int needed = widget->fontMetrics().horizontalAdvance(text);
        if (needed > width) {
            found << QStringLiteral("%1 \"%2\": %3 px for it, needs %4")
                         .arg(widget->objectName(), text)
                         .arg(width)
                         .arg(needed);
        }
        if (text.contains(chinese)) {
            found << QStringLiteral("%1 \"%2\": not translated").arg(widget->objectName(), text);
        }
    };
    // The option carries the button's own state and size to the style, which then answers with the
    // room inside its frame. Comparing with the button's full width would let a caption run over
    // the border.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        check(button, button->text(),
              button->style()
                  ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                  .width());
    }
    // Only the part beside the tick mark counts here, so a box needs more width than its text
    // alone.
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        check(box, box->text(),
              box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
    }
    // A label that shows just a picture has an empty text, needs 0 px and passes.
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        check(label, label->text(), label->contentsRect().width());
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        check(group, group->title(), group->contentsRect().width());
    }
    // Each column must have a header item, as the item is used without a null check. A finding
    // carries the object name of the header, not that of the table.
    for (const QTableWidget* table : window.findChildren<QTableWidget*>()) {
        for (int column = 0; column < table->columnCount(); ++column) {
            check(table->horizontalHeader(), table->horizontalHeaderItem(column)->text(),
                  table->columnWidth(column));
        }
    }
    return found;
}

}  // namespace

class EnglishTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the translation is in place before a
    // window is built. If it fails, none of the others run.
    void initTestCase() { QVERIFY(InstallTranslations(language::English)); }
    void consoleAndItsWindows();
    void splash();
    void consoleMessages();
};

void EnglishTest::consoleAndItsWindows() {
    ConsoleFixture c;
    c.driver.addPort(1);
    live::LiveServices services;
    services.driver = &c.driver;
    services.clock = &c.time;
    services.timers = &c.time;
    // A fixed date and time keep what the view shows, and so its widths, from depending on the day
    // of the run.
    services.wallClock = [] { return QDateTime(QDate(2026, 12, 31), QTime(9, 0)); };
    services.warn = [](QWidget*, const QString&, const QString&) {};
    c.create();
    // Both launchers are made before the window is measured, so that their tool buttons are among
    // the captions checked.
    LiveViewLauncher launcher(*c.window, services);
    // Only the clock and the timers are set, as the commissioning windows are shown and measured
    // here but no job is started in them.
    CommissionServices jobServices;
    jobServices.clock = &c.time;
    jobServices.timers = &c.time;
    CommissionLauncher commission(*c.window, jobServices);
    c.window->show();
    // These exact texts prove that the English captions are in use. Misfits alone would accept an
    // empty caption or any other short text without Chinese characters.
    QCOMPARE(c.get<QPushButton>(QStringLiteral("cmdOpenPort"))->text(), QStringLiteral("Open"));
    QCOMPARE(c.get<QPushButton>(QStringLiteral("cmdLiveView"))->text(),
             QStringLiteral("Live view"));
    QStringList misfits = Misfits(*c.window);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));

    live::frmLive& view = launcher.View();
    view.show();
    // Window titles are compared one by one, because Misfits looks only at what is inside a
    // window.
    QCOMPARE(view.windowTitle(), QStringLiteral("Live view"));
    misfits = Misfits(view);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));

    QCOMPARE(commission.Profiles().windowTitle(), QStringLiteral("Profiles"));
    QCOMPARE(commission.Scan().windowTitle(), QStringLiteral("Station scan"));
    QCOMPARE(commission.Wizard().windowTitle(), QStringLiteral("Offset wizard"));
    // The casts give the three windows one common type, which the braced list needs for the loop.
    for (QWidget* job : {static_cast<QWidget*>(&commission.Profiles()),
                         static_cast<QWidget*>(&commission.Scan()),
                         static_cast<QWidget*>(&commission.Wizard())}) {
        // Showing comes before measuring, as it is what makes the layout settle at its first size.
        job->show();
        misfits = Misfits(*job);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
    }
}

void EnglishTest::splash() {
    // Declared before the splash, so it is destroyed after it and the timers outlive their user.
    // Time is never advanced here, which keeps the splash in its opening state while it is
    // measured.
    VirtualTime time;
    SplashSetup setup;
    setup.timers = &time;
    setup.webAddress = QStringLiteral("https://www.example.com");
    setup.showMainWindow = [] {};
    setup.openAddress = [](const QString&) {};
    // Main hands back a plain pointer, and this test takes over deleting it.
    std::unique_ptr<frmSplash> shown(Main(std::move(setup)));
    QVERIFY(shown && shown->isVisible());
    const QStringList misfits = Misfits(*shown);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
}

// The monitor box's lines and the message boxes of a short session: the port closed, an
// exception answer, no answer, the port lost, an open that fails.
void EnglishTest::consoleMessages() {
    ConsoleFixture c;
    c.driver.addPort(3);
    c.start();
    QVERIFY2(c.window->windowTitle().startsWith(QStringLiteral("KVT7418 Console HTTPS://")),
             qPrintable(c.window->windowTitle()));
    c.click(QStringLiteral("Command41"));
    // A failed QCOMPARE leaves the test, so the box is read below only when there is one.
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].title, QStringLiteral("Notice"));
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("The port is not open!"));

    c.list(QStringLiteral("Combt"))->setCurrentIndex(5);
    c.click(QStringLiteral("cmdOpenPort"));
    c.box(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
    // Only this request has an answer. It asks station 1 with function 03 for one register at
    // 0028; the reply's 83 is function 03 with its high bit set, and the 02 after it is the
    // exception code.
    c.answerBy({{Hex("01 03 00 28 00 01 04 02"), Hex("01 83 02 C0 F1")}});
    c.click(QStringLiteral("Command41"));
    c.time.advance(1000);
    // This request is for register 0029, which the answers above do not cover, so it runs into the
    // time-out of 1016 ms.
    c.click(QStringLiteral("Command43"));
    c.time.advance(2100);  // no answer, and the late-answer window after it
    // With no answers left the next request is still waiting when the port goes, and the monitor
    // must report the disconnection and not a time-out.
    c.answerBy({});
    c.click(QStringLiteral("Command41"));
    c.driver.losePort(3);
    c.time.advance(1000);
    // Losing the port ended the session; removing it as well is what makes the next open fail for
    // want of a device.
    c.driver.removePort(3);
    c.click(QStringLiteral("cmdOpenPort"));
    // The whole text is compared, so an extra or misplaced line fails too. The empty last entry
    // comes from the line break that ends the text.
    QCOMPARE(c.monitor(),
             QStringList({"This program does not support 43000 baud",
                          "Sent: ", "01 03 00 28 00 01 04 02", "Received: ", "01 83 02 C0 F1",
                          "Exception answer: function 03, exception code 02 (illegal data address)",
                          "Sent: ", "01 03 00 29 00 01 55 C2",
                          "No answer: the module did not answer within 1016 ms",
                          "Sent: ", "01 03 00 28 00 01 04 02", "Port COM3 disconnected",
                          "Opening COM3 failed: the port's device does not exist", ""}));

    // A search that finds nothing on another port.
    c.driver.addPort(4);
    // The rescan comes first, so that the window knows of COM4 before it searches.
    c.window->findChild<QAction*>(QStringLiteral("actRescanPorts"))->trigger();
    c.window->findChild<QAction*>(QStringLiteral("actAutoDetect"))->trigger();
    // One minute of virtual time is the limit: a search still going after it fails the next check
    // instead of hanging the test.
    c.time.advance(60000);
    QVERIFY(!c.window->Detecting());
    // The session above left 13 full lines, 0 to 12, and the empty entry 13, which the first line
    // of the search has now filled.
    const QStringList search = c.monitor().mid(13);
    QVERIFY2(search.first().startsWith(QStringLiteral("Search: COM-")), qPrintable(search.first()));
    QCOMPARE(search.mid(search.size() - 2), QStringList({"Search finished!", ""}));
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
    for (const QString& line : search) {
        QVERIFY2(!line.contains(chinese), qPrintable(line));
    }
    // Still the one box from the start: the failures after it were reported in the monitor alone.
    QCOMPARE(c.sink.boxes.size(), 1);
}

}  // namespace kvt

QTEST_MAIN(kvt::EnglishTest)
#include "tst_english.moc"
