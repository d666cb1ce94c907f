// SPDX-License-Identifier: GPL-3.0-or-later
// The certificate as a reader of the PDF sees it: its text by pdftotext, its pages by pdfinfo.
#include <QTemporaryDir>
#include <QTest>

#include "certificate.h"
#include "pdftext.h"
#include "translations.h"

using namespace kvt;

namespace {

// Writes certificates from a fixed sample into a temporary folder and searches the text of the
// resulting PDF for the expected cells. Row builds a plain channel row, Sample assembles the whole
// certificate from such rows and a few special ones, and each slot varies the data, the target
// path or the language. Qt Test runs slots in the order declared, which matters here: the first
// slots expect Chinese text, and the English translation stays in force once installed.
CertificateRow Row(const QString& type, CertificateMark mark, const QString& reason = {}) {
    return {type, "0", "0", "23.5 23.5 23.5 23.5 23.5", mark, reason};
}

// Covers all three marks in one certificate: passed, failed with a reason, and unused. The overall
// verdict is set by hand to agree with the failed channel, not worked out from the rows.
Certificate Sample() {
    Certificate c;
    c.hardwareId = 4660;
    c.station = 5;
    c.baud = "9600";
    c.stop = "1.0";
    c.parity = "EVEN";
    // Fills every channel first; the special rows below then replace indices 0, 2 and 3, which
    // print as CH1, CH3 and CH4.
    for (CertificateRow& row : c.channels) {
        row = Row("PT100", CertificateMark::Pass);
    }
    c.channels[0] = {"PT1000", "0.5", "-12.8", "23.5 23.6 23.5 23.5 23.4", CertificateMark::Pass,
                     ""};
    c.channels[2] = {
        "K", "0", "0", "错误 错误 错误 错误 错误", CertificateMark::Fail, "传感器损坏或输入开路"};
    c.channels[3] = Row("PT100", CertificateMark::Unused);
    c.coldJunction = {"", "", "", "25.0 25.0 25.0 25.0 25.0", CertificateMark::Pass, ""};
    c.pass = false;
    // The one-digit minute and second make the zero padding visible: the certificate must show
    // 14:03:07.
    c.checkedAt = QDateTime(QDate(2026, 12, 31), QTime(14, 3, 7), Qt::LocalTime);
    c.consoleVersion = "1.0";
    return c;
}

}  // namespace

class CertificateTest : public QObject {
    Q_OBJECT
private slots:
    void holdsTheModuleItsChannelsAndTheVerdict() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("station-5.pdf");
        QString error;
        QVERIFY2(WriteCertificate(Sample(), pdf, &error), qPrintable(error));
        QCOMPARE(PdfPages(pdf), 1);
        const QStringList lines = PdfLines(pdf);
        QVERIFY2(!LineWith(lines, {"KVT7418 调试证书"}).isEmpty(), qPrintable(lines.join('\n')));
        QStringList simplified;
        for (const QString& line : lines) {
            // Collapses the column spacing to single spaces. The contains check below compares
            // whole lines, so each field has to stand alone on its line.
            simplified << line.simplified();
        }
        for (const char* field :
             {"结果: 不合格", "硬件 ID 4660", "站地址 5", "波特率 9600", "停止位 1.0", "校验 EVEN",
              "日期 2026-12-31 14:03:07", "控制台版本 1.0"}) {
            QVERIFY2(simplified.contains(field), field);
        }
        QVERIFY(!LineWith(lines,
                          {"通道", "输入类型", "偏移", "错误输出值", "读数 (°C)", "结果", "说明"})
                     .isEmpty());
        QVERIFY(
            !LineWith(lines, {"CH1", "PT1000", "0.5", "-12.8", "23.5 23.6 23.5 23.5 23.4", "合格"})
                 .isEmpty());
        QVERIFY(!LineWith(lines, {"CH3", "K", "错误 错误", "不合格", "传感器损坏或输入开路"})
                     .isEmpty());
        QVERIFY(!LineWith(lines, {"CH4", "PT100", "未用"}).isEmpty());
        QVERIFY(!LineWith(lines, {"CH9", "PT100", "23.5", "合格"}).isEmpty());
        QVERIFY(!LineWith(lines, {"冷端", "25.0 25.0 25.0 25.0 25.0", "合格"}).isEmpty());
    }

    void longReasonsStayOnOnePage() {
        Certificate c = Sample();
        // Four repeats make 152 characters, given to every channel and the cold junction, so that
        // the reason column is under pressure in each row.
        const QString reason =
            QString("读数 900.0 超出 PT100 的合理范围 -200.0~850.0; ").repeated(4);
        for (CertificateRow& row : c.channels) {
            row.mark = CertificateMark::Fail;
            row.reason = reason;
        }
        c.coldJunction.reason = reason;
        QTemporaryDir dir;
        const QString pdf = dir.filePath("long.pdf");
        QVERIFY(WriteCertificate(c, pdf));
        QCOMPARE(PdfPages(pdf), 1);
        const QStringList lines = PdfLines(pdf);
        // A page count of one would also hold if content were cut off, so the cold junction row
        // and the console version must still be found.
        QVERIFY(!LineWith(lines, {"冷端", "25.0"}).isEmpty());
        QVERIFY(!LineWith(lines, {"控制台版本", "1.0"}).isEmpty());
    }

    void anUnwritablePlaceIsRefused() {
        QTemporaryDir dir;
        // The temporary folder exists but the subfolder does not; the writer must report failure
        // with a message and leave no file.
        const QString pdf = dir.filePath("no-such-folder/station-5.pdf");
        QString error;
        QVERIFY(!WriteCertificate(Sample(), pdf, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(pdf));
    }

    // Last: the translator stays installed.
    void inEnglish() {
        // Has to come before the certificate is written. The sample holds marks as enum values, so
        // words such as PASS and unused come from the writer.
        QVERIFY(InstallTranslations(language::English));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("en.pdf");
        QVERIFY(WriteCertificate(Sample(), pdf));
        const QStringList lines = PdfLines(pdf);
        QVERIFY2(!LineWith(lines, {"KVT7418 commissioning certificate"}).isEmpty(),
                 qPrintable(lines.join('\n')));
        QVERIFY(!LineWith(lines, {"Result: FAIL"}).isEmpty());
        QVERIFY(!LineWith(lines, {"Hardware ID", "4660"}).isEmpty());
        QVERIFY(!LineWith(lines, {"CH1", "PT1000", "PASS"}).isEmpty());
        QVERIFY(!LineWith(lines, {"CH4", "unused"}).isEmpty());
        QVERIFY(!LineWith(lines, {"Cold junction", "25.0", "PASS"}).isEmpty());
    }
};

QTEST_MAIN(CertificateTest)
#include "tst_certificate.moc"
