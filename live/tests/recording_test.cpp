// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV format of recorded cycles: rows as written, the reader as a table of inputs, the
// statistics of the table, and the recorder's write-through and write errors.
#include "recording.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kvt::live;

namespace {

// 2026-12-31 19:20:00.123 at UTC+08:00.
QDateTime At(int ms = 123, int offsetSeconds = 8 * 3600) {
    // The milliseconds count from 19:20:00 and may pass a second: At(1000) is 19:20:01.000. The
    // fixed offset keeps the expected text independent of the machine's time zone.
    return QDateTime(QDate(2026, 12, 31), QTime(19, 20, 0).addMSecs(ms), Qt::OffsetFromUTC,
                     offsetSeconds);
}

// Fills the cells from CH1 on, a tenth entry being the cold junction; cells not given keep their
// defaults and are written empty. The index is not checked, so a list must not be longer than a
// cycle's cells.
Cycle Answered(std::initializer_list<Cell> cells) {
    Cycle cycle;
    cycle.time = At();
    int t = 0;
    for (const Cell& cell : cells) {
        cycle.cells[t++] = cell;
    }
    return cycle;
}

constexpr Cell V(double celsius) {
    return {CellState::Value, celsius};
}
constexpr Cell kFault{CellState::Fault, 0};

// Spelled out here rather than taken from CsvHeader(), so that a changed column name or order
// fails the tests.
const char kHeader[] =
    "时间,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),"
    "CH8 (°C),CH9 (°C),冷端 (°C),状态";

}  // namespace

// Lets a Cycle be held in a QVariant, which the test table's Cycle column and QFETCH need. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Cycle)

class RecordingTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first to fill a table, then runs its partner
    // once for each row. The names must keep matching, and so must the column names given to
    // QFETCH.
    void rows_data();
    void rows();
    void reader_data();
    void reader();
    void statusColumn_data();
    void statusColumn();
    void roundTrip();
    void stats();
    void recorderWritesThrough();
    void recorderStopsOnWriteError_data();
    void recorderStopsOnWriteError();
};

void RecordingTest::rows_data() {
    QTest::addColumn<Cycle>("cycle");
    QTest::addColumn<QString>("row");
    QTest::newRow("nine values, no cold junction")
        << Answered({V(23.5), V(21), V(25.2), V(19.8), V(30.4), V(22.7), V(18.3), V(26.9), V(20.6)})
        << "2026-12-31T19:20:00.123+08:00,23.5,21.0,25.2,19.8,30.4,22.7,18.3,26.9,20.6,,ok";
    QTest::newRow("a fault is an empty cell, named in the status")
        << Answered({V(-0.5), V(0), V(-204.7), V(1), V(1), kFault, V(1), V(1), V(1), kFault})
        << "2026-12-31T19:20:00.123+08:00,-0.5,0.0,-204.7,1.0,1.0,,1.0,1.0,1.0,,fault CH6 CJ";
    Cycle timeout;
    // The offset is -19800 seconds. It must come out as -05:30, with the one sign covering hours
    // and minutes together.
    timeout.time = At(0, -5 * 3600 - 30 * 60);
    timeout.channels = {ReadStatus::Timeout};
    QTest::newRow("no answer; a negative offset")
        << timeout << "2026-12-31T19:20:00.000-05:30,,,,,,,,,,,timeout";
    Cycle utc = Answered({V(1)});
    utc.time = At(5, 0);
    // The value in CH1 is still written beside the failed read: the cells and the status are put
    // in the row independently.
    utc.channels = {ReadStatus::Exception, 2};
    QTest::newRow("UTC is +00:00")
        << utc << "2026-12-31T19:20:00.005+00:00,1.0,,,,,,,,,,exception 2";
    Cycle noJunction = Answered({V(1)});
    noJunction.coldJunction = {ReadStatus::Timeout};
    QTest::newRow("the cold junction unanswered")
        << noJunction << "2026-12-31T19:20:00.123+08:00,1.0,,,,,,,,,,cj timeout";
    // Both parts appear in one status, the faulty traces first and the cold junction's failure
    // after the semicolon.
    Cycle both = Answered({V(1), kFault});
    both.coldJunction = {ReadStatus::Exception, 4};
    QTest::newRow("a fault and the cold junction refused")
        << both << "2026-12-31T19:20:00.123+08:00,1.0,,,,,,,,,,fault CH2; cj exception 4";
}

void RecordingTest::rows() {
    QFETCH(Cycle, cycle);
    QFETCH(QString, row);
    QCOMPARE(CsvRow(cycle), row);
    QCOMPARE(CsvHeader(), QString::fromUtf8(kHeader));
}

void RecordingTest::reader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("firstRow");  // the first cycle written back, for comparison

    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray header = QByteArray(kHeader) + "\r\n";
    // CH1 and CH2 have values, CH3 to CH9 are empty and the cold junction is 25.0. The status
    // names CH6 alone, so the other six empty cells are missing readings, not faults.
    const QByteArray row = "2026-12-31T19:20:00.123+08:00,23.5,21.0,,,,,,,,25.0,fault CH6\r\n";
    const QString rowBack = "2026-12-31T19:20:00.123+08:00,23.5,21.0,,,,,,,,25.0,fault CH6";
    QTest::newRow("as written") << bom + header + row << 1 << 0 << rowBack;
    QTest::newRow("without the mark, LF line ends")
        << header + QByteArray(row).replace("\r\n", "\n") << 1 << 0 << rowBack;
    // Dropping the last two bytes takes away the CR LF, and the row must still count as a whole
    // one.
    QTest::newRow("no line end at the end") << bom + header + row.chopped(2) << 1 << 0 << rowBack;
    // The quotes are taken off the fields, and the blank lines count neither as cycles nor as
    // skipped rows.
    QTest::newRow("quoted fields, blank lines") << bom + header +
                                                       "\r\n\"2026-12-31T19:20:00.123+08:00\",\"23."
                                                       "5\",21.0,,,,,,,,25.0,\"fault CH6\"\r\n\r\n"
                                                << 1 << 0 << rowBack;
    QTest::newRow("header only") << bom + header << 0 << 0 << QString();
    QTest::newRow("empty") << QByteArray() << 0 << 0 << QString();
    // Each of the eleven bad rows breaks one rule. The good row comes last, so the one cycle
    // expected also shows that the reader carries on after them, the open quote included.
    QTest::newRow("bad rows are skipped")
        << header +
               "yesterday,1,2,3,4,5,6,7,8,9,10,ok\r\n"                   // time
               "2026-12-31T19:20:00.123+08:00,abc,,,,,,,,,,ok\r\n"       // cell
               "2026-12-31T19:20:00.123+08:00,1e999,,,,,,,,,,ok\r\n"     // range
               "2026-12-31T19:20:00.123+08:00,nan,,,,,,,,,,ok\r\n"       // not finite
               "2026-12-31T19:20:00.123+08:00,1,,,,,,,,,ok\r\n"          // too few
               "2026-12-31T19:20:00.123+08:00,1,,,,,,,,,,,ok\r\n"        // too many
               "2026-12-31T19:20:00.123+08:00,1,,,,,,,,,,\r\n"           // no status
               "2026-12-31T19:20:00.123+08:00,1,,,,,,,,,,fault CH1\r\n"  // fault has value
               "2026-12-31T19:20:00.123+08:00,,,,,,,,,,,fault CH10\r\n"  // no such trace
               "\"2026-12-31T19:20:00.123+08:00,,,,,,,,,,,ok\r\n"        // open quote
               "2026-12-31T19:20:00.123+08:00,1,,,,,,,,,,late\r\n"       // no such status
               + row
        << 1 << 11 << rowBack;
    // One good row stands before the damaged one and two after it. Three cycles show that the
    // quote does not swallow the lines that follow.
    QTest::newRow("a stray quote costs its own row only")
        << header + row + "2026-12-31T19:20:00.123+08:00,2\"3.5,,,,,,,,,,ok\r\n" + row + row << 3
        << 1 << rowBack;
    // The quote opened after the binary bytes is never closed; the last line is two fields.
    QTest::newRow("not a recording")
        << QByteArray("\x00\xff\xfe\"\"\",\r\r\n\n,", 12) << 0 << 2 << QString();
}

void RecordingTest::reader() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, cycles);
    QFETCH(int, skipped);
    QFETCH(QString, firstRow);
    const RecordingContents contents = ReadRecording(bytes);
    QCOMPARE(int(contents.cycles.size()), cycles);
    QCOMPARE(contents.skippedRows, skipped);
    // An empty firstRow marks the inputs that yield no cycle, for which front() would be
    // undefined.
    if (!firstRow.isEmpty()) {
        QCOMPARE(CsvRow(contents.cycles.front()), firstRow);
        // Index 5 is CH6. Its cell is empty in the file, so the fault can only have come from the
        // status column; every input with a firstRow must therefore name CH6 as faulty.
        QCOMPARE(contents.cycles.front().cells[5], kFault);
        QVERIFY(contents.cycles.front().answered());
    }
}

void RecordingTest::statusColumn_data() {
    QTest::addColumn<QString>("coldJunction");  // the 冷端 cell
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("read");
    QTest::newRow("ok") << "25.0"
                        << "ok" << true;
    QTest::newRow("timeout") << ""
                             << "timeout" << true;
    QTest::newRow("exception 2") << ""
                                 << "exception 2" << true;
    // The largest exception code accepted; 256, further down, is the first one refused.
    QTest::newRow("exception 255") << ""
                                   << "exception 255" << true;
    QTest::newRow("port-lost") << ""
                               << "port-lost" << true;
    QTest::newRow("send-failed") << ""
                                 << "send-failed" << true;
    // CJ stands for the cold junction here, and its cell is empty as a faulty reading's must be.
    QTest::newRow("fault CH2 CJ") << ""
                                  << "fault CH2 CJ" << true;
    QTest::newRow("cj timeout") << ""
                                << "cj timeout" << true;
    QTest::newRow("cj crc-error") << ""
                                  << "cj crc-error" << true;
    QTest::newRow("fault CH2; cj mismatch") << ""
                                            << "fault CH2; cj mismatch" << true;
    QTest::newRow("other words") << ""
                                 << "late" << false;
    QTest::newRow("another case") << ""
                                  << "Timeout" << false;
    QTest::newRow("exception without its code") << ""
                                                << "exception" << false;
    QTest::newRow("exception code too large") << ""
                                              << "exception 256" << false;
    QTest::newRow("cj ok") << ""
                           << "cj ok" << false;
    // The value contradicts the status: a cold junction that was not read has nothing to write, so
    // the row is refused.
    QTest::newRow("a failed cold junction with a value") << "25.0"
                                                         << "cj timeout" << false;
    // The same two parts are accepted when the fault comes first. Keeping to one order gives each
    // state a single spelling.
    QTest::newRow("parts the other way round") << ""
                                               << "cj timeout; fault CH2" << false;
    QTest::newRow("a part twice") << ""
                                  << "cj timeout; cj timeout" << false;
    // Traces are listed in column order, with CJ after the channels.
    QTest::newRow("traces out of order") << ""
                                         << "fault CJ CH2" << false;
    QTest::newRow("fault of nothing") << ""
                                      << "fault" << false;
}

// The status column as read back: only what RecordedStatus writes, and it writes it again.
void RecordingTest::statusColumn() {
    QFETCH(QString, coldJunction);
    QFETCH(QString, status);
    QFETCH(bool, read);
    // Nine commas after 23.5 pass over CH2 to CH9 and lead to the cold-junction cell. There is no
    // header, so the reader must take a bare row. CH1 keeps its value even with a status such as
    // timeout, which is not a reason to refuse the row.
    const QString row = "2026-12-31T19:20:00.123+08:00,23.5,,,,,,,,," + coldJunction + "," + status;
    const RecordingContents contents = ReadRecording(row.toUtf8());
    QCOMPARE(int(contents.cycles.size()), read ? 1 : 0);
    if (read) {
        // Comparing with the input text shows that an accepted status is written again exactly as
        // it was read.
        QCOMPARE(CsvRow(contents.cycles[0]), row);
    }
}

void RecordingTest::roundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    QString error;
    auto recorder = CsvRecorder::Create(path, error);
    QVERIFY2(recorder, qPrintable(error));
    std::vector<Cycle> written;
    for (int i = 0; i < 5; ++i) {
        Cycle cycle = Answered({V(20 + i * 0.1), kFault, V(-1.5)});
        cycle.time = At(i * 1000);
        // The fourth cycle is one without an answer, so a row of empty cells with a crc-error
        // status goes through the file too.
        if (i == 3) {
            cycle = Cycle{};
            cycle.time = At(i * 1000);
            cycle.channels = {ReadStatus::CrcError};
        }
        written.push_back(cycle);
        QVERIFY(recorder->Write(cycle));
    }
    // Destroys the recorder, and with it its hold on the file, before the file is read back.
    recorder.reset();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF" + QByteArray(kHeader) + "\r\n"));
    const RecordingContents contents = ReadRecording(bytes);
    QVERIFY(contents.headerFound);
    QCOMPARE(int(contents.cycles.size()), 5);
    for (int i = 0; i < 5; ++i) {
        // Compares the instants, milliseconds included; the row comparison below covers the UTC
        // offset and the cells at the precision they are written with.
        QCOMPARE(contents.cycles[i].time.toMSecsSinceEpoch(), written[i].time.toMSecsSinceEpoch());
        QCOMPARE(CsvRow(contents.cycles[i]), CsvRow(written[i]));
    }
}

void RecordingTest::stats() {
    CycleStats stats;
    stats.Add(Answered({V(20), kFault}));
    Cycle lost;
    lost.time = At(1000);
    lost.monotonicMs = 1000;
    lost.channels = {ReadStatus::Timeout};
    stats.Add(lost);
    Cycle third = Answered({V(23), kFault});
    third.time = At(2000);
    third.monotonicMs = 2000;
    stats.Add(third);
    Cycle fourth = Answered({V(-1), V(5)});
    // A wall clock put back by an hour changes nothing of the ages.
    fourth.time = At(3000).addSecs(-3600);
    fourth.monotonicMs = 3000;
    stats.Add(fourth);

    QCOMPARE(stats.cycles(), 4);
    QCOMPARE(stats.unanswered(), 1);
    QCOMPARE(stats[0].latest, V(-1));
    QCOMPARE(stats[0].min, -1.0);
    QCOMPARE(stats[0].max, 23.0);
    // 20 + 23 - 1 = 42 over three values. The timed-out cycle adds neither a value nor a fault, so
    // it does not pull the mean down.
    QCOMPARE(stats[0].mean(), 42.0 / 3);
    QCOMPARE(stats[0].faults, 0);
    // CH2 was faulty in the first and third cycles and read 5 in the fourth: two faults and one
    // value, with the faults left out of the mean.
    QCOMPARE(stats[1].faults, 2);
    QCOMPARE(stats[1].values, 1);
    QCOMPARE(stats[1].mean(), 5.0);
    QCOMPARE(stats[2].values, 0);
    QCOMPARE(stats[0].latestTime, At(3000).addSecs(-3600));
    QVERIFY(stats[2].stale(3000, 10000));  // never read
    // The last value came at monotonic 3000, so at 5000 its age is exactly the limit of 2000 and
    // not yet stale; at 5001 it is. Ages taken from the wall clock, put back an hour, would
    // differ.
    QVERIFY(!stats[0].stale(5000, 2000));
    QVERIFY(stats[0].stale(5001, 2000));
}

void RecordingTest::recorderWritesThrough() {
    QTemporaryDir dir;
    const QString path = dir.filePath("through.csv");
    QString error;
    auto recorder = CsvRecorder::Create(path, error);
    QVERIFY(recorder);
    QVERIFY(recorder->Write(Answered({V(1)})));
    // Read by another handle while the recorder is still open: nothing waits in a buffer.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "\xEF\xBB\xBF" + QByteArray(kHeader) +
                                 "\r\n2026-12-31T19:20:00.123+08:00,1.0,,,,,,,,,,ok\r\n");
}

void RecordingTest::recorderStopsOnWriteError_data() {
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QString>("message");
    // On Linux, writes to /dev/full fail as if the disk had no space left.
    QTest::newRow("disk full (/dev/full)") << false << "写入记录文件 /dev/full 失败";
    QTest::newRow("file removed") << true << "已被删除或移走。记录已停止。";
}

void RecordingTest::recorderStopsOnWriteError() {
    QFETCH(bool, removeFile);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The two cases fail at different points: /dev/full while the recorder is being created, the
    // removed file at a later row.
    const QString path = removeFile ? dir.filePath("gone.csv") : QStringLiteral("/dev/full");
    QString error;
    auto recorder = CsvRecorder::Create(path, error);
    if (!removeFile) {
        // The header already fails on a full disk.
        QVERIFY(!recorder);
        QVERIFY2(error.contains(message), qPrintable(error));
        return;
    }
    QVERIFY(recorder);
    QVERIFY(recorder->Write(Answered({V(1)})));
    // On Linux a removed file still takes writes through a handle that is open, so the write alone
    // would not fail. The recorder has to notice that the path is gone.
    QVERIFY(QFile::remove(path));
    QVERIFY(!recorder->Write(Answered({V(2)})));
    QVERIFY2(recorder->Error().contains(message), qPrintable(recorder->Error()));
    // A second attempt fails as well, since the error is lasting, and the row count stays at the
    // one row written before the removal.
    QVERIFY(!recorder->Write(Answered({V(3)})));
    QCOMPARE(recorder->Rows(), 1);
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RecordingTest)
#include "recording_test.moc"
