// SPDX-License-Identifier: GPL-3.0-or-later
// Every window in English: each caption translated and fitting the place it is drawn in: the
// console window's fixed places (with the live view's button the program adds), the live view's
// layout at its first size, and the splash.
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

#include "consolefixture.h"
#include "liveline.h"
#include "module1.h"
#include "translations.h"

namespace kvt {

namespace {

// Each caption of the window's buttons, check boxes, labels, groups and table columns that is
// wider than the width the style draws it in, or still Chinese.
QStringList Misfits(const QWidget& window) {
    QStringList found;
    static const QRegularExpression chinese(QStringLiteral("\\p{Han}"));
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
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        check(button, button->text(),
              button->style()
                  ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                  .width());
    }
    for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        check(box, box->text(),
              box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width());
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        check(label, label->text(), label->contentsRect().width());
    }
    for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
        check(group, group->title(), group->contentsRect().width());
    }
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
    void initTestCase() { QVERIFY(InstallTranslations(language::English)); }
    void consoleAndLiveView();
    void splash();
};

void EnglishTest::consoleAndLiveView() {
    ConsoleFixture c;
    c.driver.addPort(1);
    live::LiveServices services;
    services.driver = &c.driver;
    services.clock = &c.time;
    services.timers = &c.time;
    services.wallClock = [] { return QDateTime(QDate(2026, 12, 31), QTime(9, 0)); };
    services.warn = [](QWidget*, const QString&, const QString&) {};
    c.create();
    LiveViewLauncher launcher(*c.window, services);
    c.window->show();
    QCOMPARE(c.get<QPushButton>(QStringLiteral("cmdOpenPort"))->text(), QStringLiteral("Open"));
    QCOMPARE(c.get<QPushButton>(QStringLiteral("cmdLiveView"))->text(),
             QStringLiteral("Live view"));
    QStringList misfits = Misfits(*c.window);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));

    live::frmLive& view = launcher.View();
    view.show();
    QCOMPARE(view.windowTitle(), QStringLiteral("Live view"));
    misfits = Misfits(view);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
}

void EnglishTest::splash() {
    VirtualTime time;
    SplashSetup setup;
    setup.timers = &time;
    setup.webAddress = QStringLiteral("https://www.example.com");
    setup.showMainWindow = [] {};
    setup.openAddress = [](const QString&) {};
    std::unique_ptr<frmSplash> shown(Main(std::move(setup)));
    QVERIFY(shown && shown->isVisible());
    const QStringList misfits = Misfits(*shown);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
}

}  // namespace kvt

QTEST_MAIN(kvt::EnglishTest)
#include "tst_english.moc"
