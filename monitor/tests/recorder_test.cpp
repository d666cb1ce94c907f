// SPDX-License-Identifier: GPL-3.0-or-later
// The recording of a run in a set of files: a new file each day and at a size, named with the
// date, never over an earlier run's; the alarm log beside each file; the set read back as one
// run; a write error stops the recording with its reason; a recording in one file as given.
#include "recorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

namespace kvt::monitor {
namespace {

// The UTF-8 byte order mark, three bytes. It and kHeader must stay defined above kHeaderBytes,
// which takes their sizes while the file's constants are initialised in order.
const std::string kBom = "\xEF\xBB\xBF";
// Thirteen columns, so a row has twelve commas whatever it leaves empty. The size in bytes is
// larger than the number of characters, since the Chinese text and the degree signs take several
// bytes each in UTF-8.
const std::string kHeader =
    "时间,站号,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),CH8 (°C),"
    "CH9 (°C),冷端 (°C),状态\r\n";

// January is put in 2027 and any other month in 2026, so that At(12, 31, ...) and At(1, 1, ...)
// are neighbouring days. The fixed offset of +08:00 keeps the expected text the same in whatever
// time zone the test runs.
QDateTime At(int month, int day, int hour, int minute, int second, int ms = 0) {
    return QDateTime(QDate(month == 1 ? 2027 : 2026, month, day), QTime(hour, minute, second, ms),
                     Qt::OffsetFromUTC, 8 * 3600);
}

// Only CH1 gets a value, in tenths of a degree: 235 is written as 23.5, and the cells of CH2 to
// CH9 and of the cold junction stay empty.
StationReading Reading(int station, const QDateTime& time, int tenths) {
    StationReading r;
    r.station = station;
    r.time = time;
    r.answered = true;
    r.traces[0] = Temperature{false, static_cast<std::int16_t>(tenths)};
    return r;
}

// A file that cannot be opened gives "(missing)" and not an empty string, so a failed comparison
// tells a file that is not there from an empty one.
std::string Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(missing)";
}

// The temporary folder differs from run to run, so only the names without it can be compared.
QStringList Names(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths) {
        names << QFileInfo(p).fileName();
    }
    return names;
}

// The bytes of the mark and header, and of a row of one value.
const qint64 kHeaderBytes = static_cast<qint64>(kBom.size() + kHeader.size());
// 50 bytes: 29 of time, 2 of ",1", 5 of ",23.5", ten more commas, "ok" and the line end. It holds
// for a station of one digit and a value of four characters; a test that counts on two rows a file
// must keep to such rows.
const qint64 kRowBytes =
    static_cast<qint64>(std::string("2026-12-31T23:59:58.000+08:00,1,23.5,,,,,,,,,,ok\r\n").size());

class Recorder : public testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The path has no date and no ending; the recorder adds both. The default start is two seconds
    // before midnight, so a test crosses into the next day with a few rows. EXPECT is used since
    // ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<RunRecorder> Create(const RotationPlan& plan,
                                        const QDateTime& start = At(12, 31, 23, 59, 58)) {
        QString error;
        auto recorder = RunRecorder::Create(Path("burnin"), plan, start, error);
        EXPECT_TRUE(recorder) << error.toStdString();
        return recorder;
    }
};

TEST_F(Recorder, ANewFileEachDay) {
    auto recorder = Create({});
    ASSERT_TRUE(recorder->Write(Reading(1, At(12, 31, 23, 59, 59, 500), 235)));
    ASSERT_TRUE(recorder->WriteNote(At(12, 31, 23, 59, 59, 900), "heater on"));
    ASSERT_TRUE(recorder->Write(Reading(2, At(1, 1, 0, 0, 0, 400), 210)));
    ASSERT_TRUE(recorder->WritePortBack(At(1, 1, 0, 0, 3)));
    EXPECT_EQ(Names(recorder->Files()),
              (QStringList{"burnin-2026-12-31.csv", "burnin-2027-01-01.csv"}));
    // Notes and port events count as rows too: two readings, one note and one port-back.
    EXPECT_EQ(recorder->Rows(), 4);
    EXPECT_EQ(Contents(Path("burnin-2026-12-31.csv")),
              kBom + kHeader +
                  "2026-12-31T23:59:59.500+08:00,1,23.5,,,,,,,,,,ok\r\n"
                  "2026-12-31T23:59:59.900+08:00,,,,,,,,,,,,note heater on\r\n");
    // Each file starts with the mark and the header again, so it can be read alone.
    EXPECT_EQ(Contents(Path("burnin-2027-01-01.csv")),
              kBom + kHeader +
                  "2027-01-01T00:00:00.400+08:00,2,21.0,,,,,,,,,,ok\r\n"
                  "2027-01-01T00:00:03.000+08:00,,,,,,,,,,,,port-back\r\n");
}

// The limit includes the mark and the header. The second row fills a file exactly to the limit and
// is still allowed; the third would pass it and goes to the next file. Five rows therefore make
// files of 2, 2 and 1.
TEST_F(Recorder, ANewFileAtASizeNeverSplittingARow) {
    // Room for two rows a file.
    auto recorder = Create({true, kHeaderBytes + 2 * kRowBytes});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(recorder->Write(Reading(1, At(12, 31, 23, 59, 58), 235)));
    }
    EXPECT_EQ(Names(recorder->Files()),
              (QStringList{"burnin-2026-12-31.csv", "burnin-2026-12-31-2.csv",
                           "burnin-2026-12-31-3.csv"}));
    for (const QString& file : recorder->Files()) {
        EXPECT_LE(QFileInfo(file).size(), kHeaderBytes + 2 * kRowBytes);
    }
    EXPECT_EQ(ReadRecordingSet(Path("burnin")).contents.rows.size(), 5u);
}

TEST_F(Recorder, NeverOverAnEarlierRun) {
    auto first = Create({});
    ASSERT_TRUE(first->Write(Reading(1, At(12, 31, 23, 59, 58), 100)));
    // Ends the first run and closes its file before the second is created with the same name and
    // start.
    first.reset();
    auto second = Create({});
    ASSERT_TRUE(second->Write(Reading(1, At(12, 31, 23, 59, 59), 200)));
    ASSERT_TRUE(second->Write(Reading(1, At(1, 1, 0, 0, 1), 300)));
    // The number is chosen for each day by itself: 31 December is taken, so the second run gets
    // "-2", while 1 January is still free and has no number.
    EXPECT_EQ(Names(second->Files()),
              (QStringList{"burnin-2026-12-31-2.csv", "burnin-2027-01-01.csv"}));
    EXPECT_EQ(Contents(Path("burnin-2026-12-31.csv")),
              kBom + kHeader + "2026-12-31T23:59:58.000+08:00,1,10.0,,,,,,,,,,ok\r\n");
}

TEST_F(Recorder, TheSetOpensAsOneRun) {
    auto recorder = Create({true, kHeaderBytes + 2 * kRowBytes});
    // The values 20.0 to 20.5 number the rows as they are written. Two rows a file make three
    // files for this day, and the row of 1 January below adds a fourth.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(recorder->Write(Reading(1 + i % 2, At(12, 31, 23, 59, 56 + i), 200 + i)));
    }
    ASSERT_TRUE(recorder->Write(Reading(1, At(1, 1, 0, 0, 2), 206)));
    recorder.reset();
    // Another name's files and the alarm logs are not the set's.
    QFile(Path("burnin2-2026-12-31.csv")).open(QIODevice::WriteOnly);
    QFile(Path("burnin-2026-12-31-alarms.csv")).open(QIODevice::WriteOnly);
    // In the order written, which is not the order of plain text: there "burnin-2026-12-31-2.csv"
    // would come before "burnin-2026-12-31.csv", because '-' sorts before '.'.
    const QStringList expected{"burnin-2026-12-31.csv", "burnin-2026-12-31-2.csv",
                               "burnin-2026-12-31-3.csv", "burnin-2027-01-01.csv"};
    // The set is found by its bare name, by that name with an ending though no such file exists,
    // and by a member that is not the first; each must give the whole set.
    for (const char* opened :
         {"burnin", "burnin.csv", "burnin-2026-12-31-2.csv", "burnin-2027-01-01.csv"}) {
        SCOPED_TRACE(opened);
        const RunContents run = ReadRecordingSet(Path(opened));
        EXPECT_TRUE(run.error.isEmpty());
        EXPECT_EQ(Names(run.files), expected);
        ASSERT_EQ(run.contents.rows.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            // 200 to 206 without a gap shows that the rows of the four files are joined in order,
            // with none lost or doubled at a change of file.
            EXPECT_EQ(run.contents.rows[i].reading.traces[0]->tenths, 200 + i);
        }
        EXPECT_EQ(run.contents.format, RecordingFormat::Stations);
    }
    // A file named otherwise is a set of its own; a set without files says so.
    QFile::copy(Path("burnin-2027-01-01.csv"), Path("copy.csv"));
    EXPECT_EQ(Names(ReadRecordingSet(Path("copy.csv")).files), QStringList{"copy.csv"});
    EXPECT_EQ(ReadRecordingSet(Path("copy.csv")).contents.rows.size(), 1u);
    EXPECT_FALSE(ReadRecordingSet(Path("nothing")).error.isEmpty());
}

TEST_F(Recorder, AlarmLogBesideEachFile) {
    auto recorder = Create({});
    ASSERT_TRUE(recorder->Write(Reading(4, At(12, 31, 23, 59, 58), 853)));
    // The alarm log is made by the first alarm, so a file without alarms has none beside it.
    EXPECT_FALSE(QFileInfo::exists(Path("burnin-2026-12-31-alarms.csv")));
    ASSERT_TRUE(
        recorder->WriteAlarm({4, 0, AlarmKind::High, true, 85.3, 0}, At(12, 31, 23, 59, 58)));
    // This reading moves the recording to the new day's file; the two alarms after it go to the
    // log beside that one.
    ASSERT_TRUE(recorder->Write(Reading(4, At(1, 1, 0, 0, 0), 700)));
    ASSERT_TRUE(recorder->WriteAlarm({4, 0, AlarmKind::High, false, 70.0, 0}, At(1, 1, 0, 0, 0)));
    // An alarm of the whole station has trace -1 and no value: its channel and value cells are
    // empty.
    ASSERT_TRUE(recorder->WriteAlarm({9, -1, AlarmKind::NoAnswer, true, std::nullopt, 0},
                                     At(1, 1, 0, 0, 0, 500)));
    const std::string header = kBom + "时间,站号,通道,报警,事件,值 (°C)\r\n";
    EXPECT_EQ(Contents(Path("burnin-2026-12-31-alarms.csv")),
              header + "2026-12-31T23:59:58.000+08:00,4,CH1,high,raised,85.3\r\n");
    EXPECT_EQ(Contents(Path("burnin-2027-01-01-alarms.csv")),
              header +
                  "2027-01-01T00:00:00.000+08:00,4,CH1,high,cleared,70.0\r\n"
                  "2027-01-01T00:00:00.500+08:00,9,,no-answer,raised,\r\n");
    EXPECT_EQ(recorder->Files().size(), 2);
}

TEST_F(Recorder, AWriteErrorStopsTheRecording) {
    auto recorder = Create({});
    ASSERT_TRUE(recorder->Write(Reading(1, At(12, 31, 23, 59, 58), 1)));
    // On Linux an open file can be removed and writes to it still succeed, so the recorder has to
    // notice by itself that the name is gone.
    ASSERT_TRUE(QFile::remove(Path("burnin-2026-12-31.csv")));
    EXPECT_FALSE(recorder->Write(Reading(1, At(12, 31, 23, 59, 59), 2)));
    EXPECT_NE(recorder->Error().toStdString().find("已被删除或移走。记录已停止。"),
              std::string::npos)
        << recorder->Error().toStdString();
    // Nothing more, not even into a new day's file or the alarm log.
    EXPECT_FALSE(recorder->Write(Reading(1, At(1, 1, 0, 0, 0), 3)));
    EXPECT_FALSE(
        recorder->WriteAlarm({1, 0, AlarmKind::Fault, true, std::nullopt, 0}, At(1, 1, 0, 0, 0)));
    EXPECT_EQ(recorder->Rows(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("burnin-2027-01-01.csv")));

    // A folder that does not exist is reported when the recorder is created, by a null result and
    // the reason, and not at the first row.
    QString error;
    EXPECT_FALSE(RunRecorder::Create(Path("no/such/folder/run"), {}, At(12, 31, 1, 0, 0), error));
    EXPECT_NE(error.toStdString().find("无法创建记录文件"), std::string::npos);
}

// A recording opened again to add rows: after a row a killed recorder left unfinished, the next
// row starts on a line of its own.
TEST_F(Recorder, AppendEndsAnUnfinishedRow) {
    // The header alone, without mark or line end. The file starts with the mark, so BeginsWith
    // below has to pass over it before it compares.
    const QByteArray header = RecordingHeader(RecordingFormat::Stations).toUtf8();
    {
        QFile file(Path("run.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The row breaks off inside the CH1 value and has no line end, as after a kill in the
        // middle of a write.
        file.write(QByteArray::fromStdString(kBom + kHeader) + "2026-12-31T23:59:58.000+08:00,1,2");
    }
    QString error;
    auto file = CsvFile::Append(Path("run.csv"), error);
    ASSERT_TRUE(file) << error.toStdString();
    ASSERT_TRUE(file->WriteLine("2026-12-31T23:59:59.000+08:00,1,23.5,,,,,,,,,,ok"));
    // The broken row is kept as it was and only gets its line end. The file is read here while
    // still open for appending, so WriteLine must have handed its bytes on by the time it returns.
    EXPECT_EQ(Contents(Path("run.csv")),
              kBom + kHeader +
                  "2026-12-31T23:59:58.000+08:00,1,2\r\n"
                  "2026-12-31T23:59:59.000+08:00,1,23.5,,,,,,,,,,ok\r\n");
    // The size includes what was in the file before it was opened, not only the bytes added since.
    EXPECT_EQ(file->Size(), QFileInfo(Path("run.csv")).size());
    QFile back(Path("run.csv"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CsvFile::BeginsWith(back, header));
    back.seek(0);
    EXPECT_FALSE(CsvFile::BeginsWith(back, RecordingHeader(RecordingFormat::OneStation).toUtf8()));
    EXPECT_FALSE(CsvFile::Append(Path("no/such/run.csv"), error));
    EXPECT_NE(error.toStdString().find("无法打开记录文件"), std::string::npos);
}

// One file at the path given, never rotated: made anew, written over, or continued, and its
// alarm log beside it by the same rule.
TEST_F(Recorder, ASingleFileAsGiven) {
    const std::string alarmHeader = kBom + "时间,站号,通道,报警,事件,值 (°C)\r\n";
    const std::string row = "2026-12-31T23:59:58.000+08:00,1,23.5,,,,,,,,,,ok\r\n";
    const std::string nextDay = "2027-01-01T00:00:01.000+08:00,1,23.5,,,,,,,,,,ok\r\n";
    const std::string alarm = "2026-12-31T23:59:58.000+08:00,1,CH1,high,raised,23.5\r\n";
    const AlarmEvent high{1, 0, AlarmKind::High, true, 23.5, 0};
    QString error;
    // One start is given for the recording and one for its alarm log. New requires that the file
    // is not there yet.
    auto made = RunRecorder::CreateSingle(Path("bench.csv"), FileStart::New, FileStart::New, error);
    ASSERT_TRUE(made) << error.toStdString();
    ASSERT_TRUE(made->Write(Reading(1, At(12, 31, 23, 59, 58), 235)));
    ASSERT_TRUE(made->Write(Reading(1, At(1, 1, 0, 0, 1), 235)));  // no new file at midnight
    ASSERT_TRUE(made->WriteAlarm(high, At(12, 31, 23, 59, 58)));
    EXPECT_EQ(made->Files(), QStringList{Path("bench.csv")});
    made.reset();
    EXPECT_EQ(Contents(Path("bench.csv")), kBom + kHeader + row + nextDay);
    EXPECT_EQ(Contents(Path("bench-alarms.csv")), alarmHeader + alarm);

    // Continue adds neither a second mark nor a second header. The row added is older than the
    // last one in the file; the times are not required to rise.
    auto continued = RunRecorder::CreateSingle(Path("bench.csv"), FileStart::Continue,
                                               FileStart::Continue, error);
    ASSERT_TRUE(continued) << error.toStdString();
    ASSERT_TRUE(continued->Write(Reading(1, At(12, 31, 23, 59, 58), 235)));
    ASSERT_TRUE(continued->WriteAlarm(high, At(12, 31, 23, 59, 58)));
    continued.reset();
    EXPECT_EQ(Contents(Path("bench.csv")), kBom + kHeader + row + nextDay + row);
    EXPECT_EQ(Contents(Path("bench-alarms.csv")), alarmHeader + alarm + alarm);

    auto replaced =
        RunRecorder::CreateSingle(Path("bench.csv"), FileStart::Replace, FileStart::Replace, error);
    ASSERT_TRUE(replaced) << error.toStdString();
    ASSERT_TRUE(replaced->WriteAlarm(high, At(12, 31, 23, 59, 58)));
    replaced.reset();
    // Replace empties the file and writes the mark and header at once, before there is a reading.
    EXPECT_EQ(Contents(Path("bench.csv")), kBom + kHeader);
    // One alarm and not three: the old log was replaced as well.
    EXPECT_EQ(Contents(Path("bench-alarms.csv")), alarmHeader + alarm);

    // A new file is never made over one that is there.
    EXPECT_FALSE(
        RunRecorder::CreateSingle(Path("bench.csv"), FileStart::New, FileStart::New, error));
    // The name is the same with or without the ending: ".csv" is taken off, if there, before
    // "-alarms.csv" is added.
    EXPECT_EQ(AlarmLogOf(Path("bench")), Path("bench-alarms.csv"));
    EXPECT_EQ(AlarmLogOf(Path("burnin-2026-12-31-2.csv")), Path("burnin-2026-12-31-2-alarms.csv"));
}

}  // namespace
}  // namespace kvt::monitor
