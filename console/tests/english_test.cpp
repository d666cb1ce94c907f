// SPDX-License-Identifier: GPL-3.0-or-later
// The window in English: every caption is translated and fits the fixed place the form gives it.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include "consolefixture.h"
#include "translations.h"

namespace kvt {

class EnglishTest : public QObject {
    Q_OBJECT
private slots:
    // initTestCase runs once before the test function, so the translations are in place when
    // captionsFit builds its window and the captions are set.
    void initTestCase() { QVERIFY(InstallTranslations(language::English)); }
    void captionsFit();
};

void EnglishTest::captionsFit() {
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    // One caption known by its exact text proves that the translation took effect; without it the
    // width checks could pass on untranslated captions.
    QCOMPARE(c.get<QPushButton>(QStringLiteral("cmdOpenPort"))->text(), QStringLiteral("Open"));
    // Misfits are gathered instead of failing at the first, so one run names them all.
    QStringList tooWide;
    // Each text against the width the style draws it in.
    const auto check = [&tooWide](const QWidget* widget, const QString& text, int width) {
        const int needed = widget->fontMetrics().horizontalAdvance(text);
        // A text exactly as wide as its place still fits.
        if (needed > width) {
            tooWide << QStringLiteral("%1 \"%2\": %3 px for it, needs %4")
                           .arg(widget->objectName(), text)
                           .arg(width)
                           .arg(needed);
        }
    };
    // A button's frame and margins take part of its width, so the style is asked for the rectangle
    // left to the contents.
    for (QPushButton* button : c.window->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        check(button, button->text(),
              button->style()
                  ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                  .width());
    }
    for (const QLabel* label : c.window->findChildren<QLabel*>()) {
        check(label, label->text(), label->contentsRect().width());
    }
    for (const QGroupBox* group : c.window->findChildren<QGroupBox*>()) {
        check(group, group->title(), group->contentsRect().width());
    }
    QVERIFY2(tooWide.isEmpty(), qPrintable(tooWide.join('\n')));
}

}  // namespace kvt

QTEST_MAIN(kvt::EnglishTest)
#include "english_test.moc"
