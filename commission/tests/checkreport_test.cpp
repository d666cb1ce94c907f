// SPDX-License-Identifier: GPL-3.0-or-later
// A checked module's report row and certificate contents, from a check result made by hand.
#include "checkreport.h"

#include <gtest/gtest.h>

#include <map>

namespace kvt {
namespace {

constexpr std::uint16_t kMark = 0xF800;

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
    for (const Setting& s : ModuleSettings()) {
        r.module.set(s, 0);
        if (s.kind == SettingKind::InputType) {
            templ.set(s, 0);
        }
    }
    r.module.hardwareId = 4660;
    Set(r.module, "station", "5");
    Set(r.module, "baud", "9600");
    Set(r.module, "parity", "EVEN");
    Set(r.module, "ch1.offset", "0.5");
    Set(r.module, "ch1.error", "-12.8");
    Set(r.module, "ch5.type", "K");
    for (auto& readings : r.readings.channels) {
        readings = {235, 235};
    }
    r.readings.channels[0] = {235, 236};
    r.readings.channels[2] = {kMark, kMark};
    r.readings.channels[3] = {kMark, kMark};
    r.readings.coldJunction = {250, 251};
    ChannelMask unused{};
    unused[3] = true;
    r.check = CheckSensors(templ, unused, r.module, r.readings);
    return r;
}

CloneRow Row() {
    CloneRow row;
    row.time = QDateTime(QDate(2026, 12, 31), QTime(12, 10, 3), Qt::UTC);
    row.station = 5;
    row.hardwareId = 4660;
    row.result = JobStatus::Ok;
    return row;
}

std::map<std::string, std::string> Fields(const QByteArray& header, const QByteArray& line) {
    const QList<QByteArray> names = header.trimmed().split(',');
    const QList<QByteArray> values = line.chopped(1).split(',');
    EXPECT_EQ(names.size(), values.size());
    std::map<std::string, std::string> fields;
    for (qsizetype i = 0; i < names.size() && i < values.size(); ++i) {
        fields[names[i].toStdString()] = values[i].toStdString();
    }
    return fields;
}

TEST(CheckedReport, HeaderFollowsTheCloneRowWithTheCheckAndTheSettings) {
    const QByteArray header = CheckedReportHeader();
    const QByteArray start =
        "time,station,id,result,differences,check,failures,baud,stop,parity,"
        "ch1.type,ch1.offset,ch1.error,ch1.readings,ch1.check,"
        "ch2.type,ch2.offset,ch2.error,ch2.readings,ch2.check,";
    EXPECT_EQ(header.left(start.size()), start);
    const QByteArray end =
        "ch9.type,ch9.offset,ch9.error,ch9.readings,ch9.check,cj.readings,"
        "cj.check\n";
    EXPECT_EQ(header.right(end.size()), end);
    EXPECT_EQ(header.count(','), 5 + 2 + 3 + 9 * 5 + 2 - 1);
}

TEST(CheckedReport, LineOfACheckedModule) {
    const SensorCheckJob::Result checked = Checked();
    const QByteArray line = CheckedReportLine(Row(), &checked);
    EXPECT_TRUE(line.startsWith("2026-12-31T12:10:03Z,5,4660,ok,,fail,")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("\n"));
    auto f = Fields(CheckedReportHeader(), line);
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

TEST(CheckedReport, LineOfAModuleNotChecked) {
    CloneRow row = Row();
    row.result = JobStatus::NoAnswer;
    row.hardwareId.reset();
    row.differences = {FindSetting("ch1.type"), FindSetting("station")};
    const QByteArray line = CheckedReportLine(row, nullptr);
    const QByteArray start = "2026-12-31T12:10:03Z,5,,no-answer,ch1.type station";
    EXPECT_EQ(line, start + QByteArray(5 + 2 + 3 + 9 * 5 + 2 - 5, ',') + "\n");
}

TEST(CheckedReport, Certificate) {
    const QDateTime at(QDate(2026, 12, 31), QTime(12, 10, 3), Qt::UTC);
    const Certificate c = CertificateOf(Checked(), at, "1.0");
    EXPECT_EQ(c.hardwareId, 4660);
    EXPECT_EQ(c.station, 5);
    EXPECT_EQ(c.baud.toStdString(), "9600");
    EXPECT_EQ(c.stop.toStdString(), "1.0");
    EXPECT_EQ(c.parity.toStdString(), "EVEN");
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
    EXPECT_EQ(c.channels[2].readings.toStdString(), "错误 错误");
    EXPECT_EQ(c.channels[2].mark, CertificateMark::Fail);
    EXPECT_EQ(c.channels[2].reason.toStdString(), "传感器损坏或输入开路 (读数为错误)");
    EXPECT_EQ(c.channels[3].mark, CertificateMark::Unused);
    EXPECT_TRUE(c.channels[3].reason.isEmpty());
    EXPECT_EQ(c.channels[4].inputType.toStdString(), "K");
    EXPECT_EQ(c.channels[4].reason.toStdString(), "输入类型为 K, 模板为 PT100");
    EXPECT_EQ(c.coldJunction.readings.toStdString(), "25.0 25.1");
    EXPECT_EQ(c.coldJunction.mark, CertificateMark::Pass);
}

}  // namespace
}  // namespace kvt
