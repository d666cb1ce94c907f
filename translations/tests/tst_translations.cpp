// SPDX-License-Identifier: GPL-3.0-or-later
// The UI's language end to end: the program's texts from the compiled English translation, and
// Qt's own texts from Debian's translations, each for the language the settings name.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "decode.h"
#include "protocoltext.h"
#include "requests.h"
#include "translations.h"

using namespace kvt;

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void languages_data();
    void languages();
};

void TranslationsTest::languages_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("open");     // caption of the window's 打开 button
    QTest::addColumn<QString>("ok");       // Qt's OK button
    QTest::addColumn<QString>("cancel");   // Qt's Cancel button
    QTest::addColumn<QString>("fault");    // a reading's fault mark
    QTest::addColumn<QString>("refusal");  // a request refused for want of a selection
    QTest::newRow("default") << ""
                             << "打开"
                             << "确定"
                             << "取消"
                             << "错误"
                             << "请先选择波特率";
    QTest::newRow("zh_CN") << "zh_CN"
                           << "打开"
                           << "确定"
                           << "取消"
                           << "错误"
                           << "请先选择波特率";
    QTest::newRow("unknown") << "fr"
                             << "打开"
                             << "确定"
                             << "取消"
                             << "错误"
                             << "请先选择波特率";
    QTest::newRow("en") << "en"
                        << "Open"
                        << "OK"
                        << "Cancel"
                        << "Error"
                        << "Select the Baud rate first";
}

void TranslationsTest::languages() {
    QFETCH(QString, setting);
    QFETCH(QString, open);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QFETCH(QString, fault);
    QFETCH(QString, refusal);
    int argc = 1;
    char name[] = "translations_tests";
    char* argv[] = {name, nullptr};
    // One application per language: translators live as long as theirs.
    QApplication app(argc, argv);
    QVERIFY(InstallTranslations(setting));

    QCOMPARE(QCoreApplication::translate("frmMain", "打开"), open);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);

    QCOMPARE(ProtocolText(TemperatureText(kTempErrorValue)), fault);
    RequestInputs in;
    in.station = "1";
    const RequestResult made = MakeRequest(*FindButton("Command6"), in);
    QCOMPARE(ProtocolText(made.error), refusal);
    // Numbers pass through as they are.
    QCOMPARE(ProtocolText(TemperatureText(235)), QStringLiteral("23.5"));
}

QTEST_APPLESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
