// SPDX-License-Identifier: GPL-3.0-or-later
// A recording process killed with SIGKILL: every row it had reported written is in the file,
// complete, and nothing but whole rows is there.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "recordformat.h"

class RecordKillTest : public QObject {
    Q_OBJECT
private slots:
    void killedRecorderLosesAtMostTheRowInFlight();
};

void RecordKillTest::killedRecorderLosesAtMostTheRowInFlight() {
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.csv");
    QProcess helper;
    helper.start(QStringLiteral(KVT_RECORD_HELPER), {path});
    QVERIFY(helper.waitForStarted());
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += helper.readAllStandardOutput();
            return out.contains("wrote 50\n");
        },
        10000));
    QVERIFY(::kill(static_cast<pid_t>(helper.processId()), SIGKILL) == 0);
    QVERIFY(helper.waitForFinished(5000));
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    out += helper.readAllStandardOutput();
    const QList<QByteArray> reports = out.trimmed().split('\n');
    const int reported = reports.last().mid(6).toInt();
    QVERIFY(reported >= 50);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    const kvt::monitor::RecordingContents contents = kvt::monitor::ReadRecording(bytes);
    QVERIFY(contents.headerFound);
    QCOMPARE(contents.format, kvt::monitor::RecordingFormat::Stations);
    QCOMPARE(contents.skippedRows, 0);
    // The row being written when the signal came may be there, unreported, or not.
    const int rows = int(contents.rows.size());
    QVERIFY2(rows == reported || rows == reported + 1,
             qPrintable(QStringLiteral("%1 rows, %2 reported").arg(rows).arg(reported)));
    const kvt::monitor::StationReading& last = contents.rows.back().reading;
    QCOMPARE(last.station, 3);
    QVERIFY(last.traces[5] && last.traces[5]->fault);
}

QTEST_GUILESS_MAIN(RecordKillTest)
#include "tst_record_kill.moc"
