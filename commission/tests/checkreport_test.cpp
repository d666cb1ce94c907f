// SPDX-License-Identifier: GPL-3.0-or-later
// A checked module's report row and certificate contents, from a check result made by hand.
#include "checkreport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

namespace kvt {
namespace {

// The register word that stands for a fault in place of a temperature. Read as a signed number it
// is -2048, or -204.8 in tenths, so code that missed the mark would print a plausible-looking
// number; the tests below expect "fault" in the report and 错误 on the certificate.
constexpr std::uint16_t kMark = 0xF800;

// Goes through the text parser, so the tests state values as a user writes them. The result of
// FindSetting is dereferenced and only the parsed raw word is taken, so the name must be in the
// settings table and the text must be valid for that setting.
void Set(Profile& p, const std::string& name, const char* text) {
    const Setting& s = *FindSetting(name);
    p.set(s, ParseSettingValue(s, text).raw);
}

// Station 5, ID 4660, 9600 EVEN; every channel PT100 reading 23.5 twice, but CH1 with an offset
// and 23.6 once, CH3 open, CH4 unused and open, CH5 a K thermocouple.
SensorCheckJob::Result Checked() {
    SensorCheckJob::Result r;
    r.status = JobStatus::Ok;
    Profile templ;
    // The module gets a value for every setting, as after a full read, while the template gets
    // input types alone. Raw 0 is PT100 for a type and "1.0" for the stop bits, which is why
    // neither is set by name below.
    for (const Setting& s : ModuleSettings()) {
        r.module.set(s, 0);
        if (s.kind == SettingKind::InputType) {
            templ.set(s, 0);
        }
    }
    r.module.hardwareId = 4660;
    // These overwrite the zeros of the loop above, so they have to come after it.
    Set(r.module, "station", "5");
    Set(r.module, "baud", "9600");
    Set(r.module, "parity", "EVEN");
    Set(r.module, "ch1.offset", "0.5");
    Set(r.module, "ch1.error", "-12.8");
    // The template still says PT100 for CH5, so its readings of 23.5 are fine and the type alone
    // makes it fail.
    Set(r.module, "ch5.type", "K");
    // Readings are in tenths of a degree, so 235 is 23.5. The channels that differ are overwritten
    // after this loop.
    for (auto& readings : r.readings.channels) {
        readings = {235, 235};
    }
    r.readings.channels[0] = {235, 236};
    r.readings.channels[2] = {kMark, kMark};
    r.readings.channels[3] = {kMark, kMark};
    r.readings.coldJunction = {250, 251};
    // The mask counts from zero, so index 3 is CH4. Its readings are faults as CH3's are, which
    // shows that the mask alone turns a failure into a skipped channel.
    ChannelMask unused{};
    unused[3] = true;
    // The verdict is worked out from the settings and readings as they stand at this point, so any
    // change to them belongs above this line.
    r.check = CheckSensors(templ, unused, r.module, r.readings);
    return r;
}

// Station and ID match those of Checked(), so a line made from both describes one module. The
// status Ok is what makes a report count the module as commissioned; differences and written
// settings stay empty.
CloneRow Row() {
    CloneRow row;
    row.time = QDateTime(QDate(2026, 12, 31), QTime(12, 10, 3), Qt::UTC);
    row.station = 5;
    row.hardwareId = 4660;
    row.result = JobStatus::Ok;
    return row;
}

// Pairs header and line by position, so a test can ask for a cell by its column name. Splitting at
// each comma is enough here because a cell with several values separates them by spaces. Asking
// the map for a name that the header lacks gives an empty string, not an error.
std::map<std::string, std::string> Fields(const QByteArray& header, const QByteArray& line) {
    const QList<QByteArray> names = header.trimmed().split(',');
    const QList<QByteArray> values = line.chopped(1).split(',');
    EXPECT_EQ(names.size(), values.size());
    std::map<std::string, std::string> fields;
    // When the counts differ the expectation above has already failed; the double bound only keeps
    // the loop from running past the shorter list.
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        fields[names[i].toStdString()] = values[i].toStdString();
    }
    return fields;
}

TEST(CheckedReport, HeaderFollowsTheCloneRowWithTheCheckAndTheSettings) {
    const QByteArray header = ReportHeader();
    const QByteArray start =
        "time,station,id,result,differences,written,check,failures,baud,stop,parity,"
        "ch1.type,ch1.offset,ch1.error,ch1.readings,ch1.check,"
        "ch2.type,ch2.offset,ch2.error,ch2.readings,ch2.check,";
    EXPECT_EQ(header.left(start.size()), start);
    const QByteArray end =
        "ch9.type,ch9.offset,ch9.error,ch9.readings,ch9.check,cj.readings,"
        "cj.check\n";
    EXPECT_EQ(header.right(end.size()), end);
    // Six columns of the clone row, two of the check, three of the serial frame, five for each of
    // nine channels and two for the cold junction make 58 columns, hence 57 commas.
    EXPECT_EQ(header.count(','), 6 + 2 + 3 + 9 * 5 + 2 - 1);
}

TEST(CheckedReport, LineOfACheckedModule) {
    const SensorCheckJob::Result checked = Checked();
    const QByteArray line = ReportLine(Row(), &checked);
    // The clone's result and the check's are separate cells: the clone went well while the check
    // failed. The two empty cells between them are the differences and the written settings.
    EXPECT_TRUE(line.startsWith("2026-12-31T12:10:03Z,5,4660,ok,,,fail,")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\n"));
    auto f = Fields(ReportHeader(), line);
    // Only failing channels are listed, each as channel and reason. CH4 is open too but is missing
    // here because it is marked unused.
    EXPECT_EQ(f["failures"], "ch3:open-input ch5:wrong-type");
    EXPECT_EQ(f["baud"], "9600");
    EXPECT_EQ(f["stop"], "1.0");
    EXPECT_EQ(f["parity"], "EVEN");
    EXPECT_EQ(f["ch1.type"], "PT100");
    EXPECT_EQ(f["ch1.offset"], "0.5");
    EXPECT_EQ(f["ch1.error"], "-12.8");
    EXPECT_EQ(f["ch1.readings"], "23.5 23.6");
    EXPECT_EQ(f["ch1.check"], "pass");
    EXPECT_EQ(f["ch3.readings"], "fault fault");
    EXPECT_EQ(f["ch3.check"], "fail");
    EXPECT_EQ(f["ch4.check"], "skipped");
    EXPECT_EQ(f["ch5.type"], "K");
    EXPECT_EQ(f["ch5.check"], "fail");
    EXPECT_EQ(f["cj.readings"], "25.0 25.1");
    EXPECT_EQ(f["cj.check"], "pass");
}

// Without a check result the line must still fill every column, or the cells of a spreadsheet
// would no longer stand under their names.
TEST(CheckedReport, LineOfAModuleNotChecked) {
    CloneRow row = Row();
    row.result = JobStatus::NoAnswer;
    row.hardwareId.reset();
    // Settings are written by name, separated by spaces, in the order of the list and not of the
    // settings table.
    row.differences = {FindSetting("ch1.type"), FindSetting("station")};
    row.written = {FindSetting("ch1.offset"), FindSetting("ch1.error")};
    const QByteArray line = ReportLine(row, nullptr);
    const QByteArray start =
        "2026-12-31T12:10:03Z,5,,no-answer,ch1.type station,ch1.offset ch1.error";
    // The start already holds five of the 57 commas, so 52 more follow: one before each column
    // that stays empty.
    EXPECT_EQ(line, start + QByteArray(6 + 2 + 3 + 9 * 5 + 2 - 6, ',') + "\n");
}

TEST(CheckedReport, Certificate) {
    const QDateTime at(QDate(2026, 12, 31), QTime(12, 10, 3), Qt::UTC);
    const Certificate c = CertificateOf(Checked(), at, "1.0");
    EXPECT_EQ(c.hardwareId, 4660);
    EXPECT_EQ(c.station, 5);
    EXPECT_EQ(c.baud.toStdString(), "9600");
    EXPECT_EQ(c.stop.toStdString(), "1.0");
    EXPECT_EQ(c.parity.toStdString(), "EVEN");
    // CH3 and CH5 fail, and one failing channel is enough to fail the module.
    EXPECT_FALSE(c.pass);
    EXPECT_EQ(c.checkedAt, at);
    EXPECT_EQ(c.consoleVersion.toStdString(), "1.0");
    const CertificateRow& ch1 = c.channels[0];
    EXPECT_EQ(ch1.inputType.toStdString(), "PT100");
    EXPECT_EQ(ch1.offset.toStdString(), "0.5");
    EXPECT_EQ(ch1.errorOutput.toStdString(), "-12.8");
    EXPECT_EQ(ch1.readings.toStdString(), "23.5 23.6");
    EXPECT_EQ(ch1.mark, CertificateMark::Pass);
    EXPECT_TRUE(ch1.reason.isEmpty());
    // The certificate is made from the same fault marks as the report line but words them in
    // Chinese, where the report has "fault".
    EXPECT_EQ(c.channels[2].readings.toStdString(), "错误 错误");
    EXPECT_EQ(c.channels[2].mark, CertificateMark::Fail);
    EXPECT_EQ(c.channels[2].reason.toStdString(), "传感器损坏或输入开路 (读数为错误)");
    // Being unused wins over the open input, so there is no reason to print.
    EXPECT_EQ(c.channels[3].mark, CertificateMark::Unused);
    EXPECT_TRUE(c.channels[3].reason.isEmpty());
    EXPECT_EQ(c.channels[4].inputType.toStdString(), "K");
    EXPECT_EQ(c.channels[4].reason.toStdString(), "输入类型为 K, 模板为 PT100");
    EXPECT_EQ(c.coldJunction.readings.toStdString(), "25.0 25.1");
    EXPECT_EQ(c.coldJunction.mark, CertificateMark::Pass);
}

// A file that cannot be opened reads as empty, so compare the result with text that is not empty
// where its existence matters.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. The file is closed when the function returns, so the text is on
// hand for the next reader. A failed ASSERT leaves only this helper; the calling test runs on,
// though it is marked failed.
void WriteAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(text), text.size());
}

TEST(CommissioningReport, ANewReportGetsTheHeaderAndKnowsItsModules) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.csv");
    // A path where nothing exists yet is no problem: it opens as a report without modules.
    ReportFile report = ReportFile::Open(path);
    ASSERT_EQ(report.problem(), ReportFile::Problem::None);
    EXPECT_FALSE(report.Commissioned(4660));
    const SensorCheckJob::Result checked = Checked();
    ASSERT_TRUE(report.Append(ReportLine(Row(), &checked)));
    CloneRow failed = Row();
    failed.hardwareId = 4661;
    failed.result = JobStatus::NoAnswer;
    ASSERT_TRUE(report.Append(ReportLine(failed, nullptr)));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    // Header, two rows, and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0] + "\n", ReportHeader());
    EXPECT_TRUE(lines[1].startsWith("2026-12-31T12:10:03Z,5,4660,ok,"));
    EXPECT_TRUE(lines[2].startsWith("2026-12-31T12:10:03Z,5,4661,no-answer,"));
    // Only a module that was cloned counts as commissioned, in the file as read anew too.
    for (const ReportFile& r : {report, ReportFile::Open(path)}) {
        const std::optional<ReportFile::Entry> e = r.Commissioned(4660);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->station, 5);
        EXPECT_EQ(e->time.toStdString(), "2026-12-31T12:10:03Z");
        EXPECT_EQ(e->check, QByteArray("fail"));
        EXPECT_FALSE(r.Commissioned(4661));
    }
}

// A report of the first five columns, as an earlier version wrote it, is taken up: its modules
// count, and the next row writes it anew with every column, its rows' cells kept.
TEST(CommissioningReport, AnOlderReportIsTakenUp) {
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    WriteAll(path,
             "time,station,id,result,differences\n"
             "2026-12-30T08:00:00Z,3,21007,ok,\n"
             "2026-12-30T08:05:00Z,4,59584,mismatch,ch4.type\n");
    ReportFile report = ReportFile::Open(path);
    ASSERT_EQ(report.problem(), ReportFile::Problem::None);
    ASSERT_TRUE(report.Commissioned(21007));
    EXPECT_EQ(report.Commissioned(21007)->station, 3);
    // The old columns have no check, so the entry's check is empty instead of a made-up verdict.
    EXPECT_TRUE(report.Commissioned(21007)->check.isEmpty());
    EXPECT_FALSE(report.Commissioned(59584));
    const SensorCheckJob::Result checked = Checked();
    ASSERT_TRUE(report.Append(ReportLine(Row(), &checked)));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0] + "\n", ReportHeader());
    const qsizetype commas = ReportHeader().count(',');
    // The old row has four commas. Padding it to the 57 of the full header takes 53 more, and its
    // own cells stay byte for byte.
    EXPECT_EQ(lines[1], "2026-12-30T08:00:00Z,3,21007,ok," + QByteArray(commas - 4, ','));
    EXPECT_EQ(lines[2],
              "2026-12-30T08:05:00Z,4,59584,mismatch,ch4.type" + QByteArray(commas - 4, ','));
    EXPECT_EQ(lines[3].count(','), commas);
    EXPECT_TRUE(lines[3].startsWith("2026-12-31T12:10:03Z,5,4660,ok,"));
    EXPECT_TRUE(ReportFile::Open(path).Commissioned(21007));
}

TEST(CommissioningReport, WhatIsNoReportIsNeverWritten) {
    QTemporaryDir dir;
    const QString profile = dir.filePath("master.json");
    // A profile is a likely wrong pick in a file dialog, and appending a row would spoil it.
    WriteAll(profile, "{\"format\": \"kvt7418-profile\", \"version\": 1, \"settings\": {}}\n");
    ReportFile report = ReportFile::Open(profile);
    EXPECT_EQ(report.problem(), ReportFile::Problem::NotAReport);
    EXPECT_FALSE(report.Append(ReportLine(Row(), nullptr)));
    EXPECT_EQ(ReadAll(profile),
              "{\"format\": \"kvt7418-profile\", \"version\": 1, \"settings\": {}}\n");
    EXPECT_EQ(ReportFile::Open(dir.path()).problem(), ReportFile::Problem::NotAFile);
    // A row that another program's save left without its line break gets one.
    const QString cut = dir.filePath("cut.csv");
    // A complete row of 57 commas that lacks only its line break. Without one added first, the new
    // row would run on in this row's last cell.
    WriteAll(cut, ReportHeader() + "2026-12-30T08:00:00Z,3,21007,ok," +
                      QByteArray(ReportHeader().count(',') - 4, ','));
    ReportFile more = ReportFile::Open(cut);
    ASSERT_TRUE(more.Append(ReportLine(Row(), nullptr)));
    EXPECT_TRUE(more.Commissioned(21007) && more.Commissioned(4660));
}

TEST(CommissioningReport, CertificateNamesNeverTakeAnotherFilesPlace) {
    QTemporaryDir dir;
    const QDate day(2026, 12, 31);
    const QString first = CertificatePath(dir.path(), 5, 4660, day);
    EXPECT_EQ(first, dir.filePath("station-5-id-4660-20261231.pdf"));
    // The content does not matter; that the name is taken is what moves the next certificate on to
    // -2, and then to -3.
    WriteAll(first, "x");
    EXPECT_EQ(CertificatePath(dir.path(), 5, 4660, day),
              dir.filePath("station-5-id-4660-20261231-2.pdf"));
    WriteAll(dir.filePath("station-5-id-4660-20261231-2.pdf"), "x");
    EXPECT_EQ(CertificatePath(dir.path(), 5, 4660, day),
              dir.filePath("station-5-id-4660-20261231-3.pdf"));
}

}  // namespace
}  // namespace kvt
