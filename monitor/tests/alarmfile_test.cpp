// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarmfile.h"

#include <gtest/gtest.h>

namespace kvt::monitor {
namespace {

// The example of the README's section on alarm files.
const char kExample[] = R"({
  "format": "kvt7418-alarms",
  "version": 1,
  "noAnswerCycles": 5,
  "default": {"high": 85, "low": -10, "hysteresis": 0.5, "delay": 10},
  "overrides": [
    {"stations": "3,7-9", "channels": "CH4,CH5", "high": 120.5},
    {"channels": "CJ", "high": 60, "low": null, "fault": false},
    {"stations": "12", "noAnswerCycles": 20}
  ]
}
)";

// The settings kExample must give, built by hand, so that reader and writer are both checked
// against something neither produced. Traces count from 0, so CH4 and CH5 are 3 and 4, and the
// stations "3,7-9" are written out as 3, 7, 8, 9.
AlarmSettings ExampleSettings() {
    AlarmSettings s;
    s.noAnswerCycles = 5;
    s.defaults.high = 85;
    s.defaults.low = -10;
    s.defaults.hysteresis = 0.5;
    s.defaults.delay = 10;
    AlarmOverride hot;
    hot.stations = {3, 7, 8, 9};
    hot.traces = {3, 4};
    hot.limits.high = 120.5;
    AlarmOverride coldJunction;
    coldJunction.traces = {kColdJunction};
    coldJunction.limits.high = 60.0;
    // Set, but to no limit: this is the file's "low": null, which takes the default's -10 away.
    // Leaving the field unset, as `hot` does, would let the default through.
    coldJunction.limits.low = std::optional<double>();
    coldJunction.limits.fault = false;
    AlarmOverride quiet;
    quiet.stations = {12};
    quiet.noAnswerCycles = 20;
    // In the order of the file, because the writer's text is compared with these entries in
    // sequence.
    s.overrides = {hot, coldJunction, quiet};
    return s;
}

TEST(AlarmFile, ReadsTheExample) {
    const AlarmFileRead read = ReadAlarmFile(kExample);
    // An assertion that stops the test, since the lines below dereference the settings; the
    // problem's text then tells why the file was refused.
    ASSERT_TRUE(read.settings) << read.problem.text.toStdString();
    EXPECT_FALSE(read.problem);
    EXPECT_EQ(*read.settings, ExampleSettings());
    // Station 7 is named by the first override too, but only for CH4 and CH5. For its cold
    // junction the second override gives high 60, no low and no fault alarm, while the hysteresis
    // of 0.5 comes through from the defaults.
    const Limits cj = read.settings->LimitsOf(7, kColdJunction);
    EXPECT_EQ(cj.high, 60.0);
    EXPECT_EQ(cj.low, std::nullopt);
    EXPECT_EQ(cj.hysteresis, 0.5);
    EXPECT_FALSE(cj.fault);
}

TEST(AlarmFile, AbsentFieldsTakeTheDefaults) {
    const AlarmFileRead read = ReadAlarmFile(R"({"format": "kvt7418-alarms", "version": 1})");
    ASSERT_TRUE(read.settings);
    EXPECT_EQ(*read.settings, AlarmSettings{});
    // Literal values besides the comparison above: that one would still hold if a built-in default
    // were changed, these would not.
    EXPECT_EQ(read.settings->noAnswerCycles, 3);
    EXPECT_TRUE(read.settings->defaults.fault);
    EXPECT_EQ(read.settings->defaults.high, std::nullopt);
}

TEST(AlarmFile, WrittenAndReadBackTheSame) {
    // The built-in settings go through as well, so the writer is also tried without limits and
    // without overrides.
    for (const AlarmSettings& s : {AlarmSettings{}, ExampleSettings()}) {
        const QByteArray text = WriteAlarmFile(s);
        const AlarmFileRead read = ReadAlarmFile(text);
        ASSERT_TRUE(read.settings) << text.toStdString() << read.problem.text.toStdString();
        EXPECT_EQ(*read.settings, s) << text.toStdString();
    }
    // The exact text is fixed here, not only its meaning: the order of the fields, 85 without a
    // decimal point, stations as ranges. The defaults are written with "fault": true although
    // kExample leaves it out, while an override shows only the fields it sets.
    EXPECT_EQ(WriteAlarmFile(ExampleSettings()).toStdString(), R"({
  "format": "kvt7418-alarms",
  "version": 1,
  "noAnswerCycles": 5,
  "default": {"high": 85, "low": -10, "hysteresis": 0.5, "delay": 10, "fault": true},
  "overrides": [
    {"stations": "3,7-9", "channels": "CH4,CH5", "high": 120.5},
    {"channels": "CJ", "high": 60, "low": null, "fault": false},
    {"stations": "12", "noAnswerCycles": 20}
  ]
}
)");
}

// `where` is a path to the field, such as "overrides[0].stations", or for text that is not JSON
// the line and column, in the UI's language.
struct BadFile {
    const char* text;
    FileProblemKind kind;
    const char* where;
};
// GoogleTest finds this by argument-dependent lookup and shows the file's text for a failed case;
// without it the struct would be printed as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.text;
}

class AlarmFileBad : public ::testing::TestWithParam<BadFile> {};

TEST_P(AlarmFileBad, SaysWhere) {
    const AlarmFileRead read = ReadAlarmFile(GetParam().text);
    EXPECT_FALSE(read.settings) << GetParam().text;
    EXPECT_EQ(read.problem.kind, GetParam().kind) << GetParam().text;
    EXPECT_EQ(read.problem.where.toStdString(), GetParam().where) << GetParam().text;
    // The message a user sees must itself name the place, not leave it to the `where` field alone.
    EXPECT_TRUE(read.problem.text.contains(read.problem.where)) << GetParam().text;
}

// The two fields a file needs before others are looked at. It joins the neighbouring literals, has
// no opening brace and ends in a comma, so each use puts "{" before it and at least one more field
// after it.
#define HEAD R"("format": "kvt7418-alarms", "version": 1, )"

INSTANTIATE_TEST_SUITE_P(
    Files, AlarmFileBad,
    ::testing::Values(
        BadFile{"{\n  \"format\": \"kvt7418-alarms\",\n  \"version\": 1,,\n}",
                FileProblemKind::NotJson, "第 3 行第 16 列"},
        BadFile{"", FileProblemKind::NotJson, "第 1 行第 1 列"},
        // Columns count characters, not bytes.
        BadFile{R"({"format": "报警", x})", FileProblemKind::NotJson, "第 1 行第 18 列"},
        BadFile{R"({"format": "kvt7418-alarms", "version": 1}})", FileProblemKind::NotJson,
                "第 1 行第 43 列"},
        BadFile{"[]", FileProblemKind::WrongFormat, "format"},
        BadFile{R"({"format": "kvt7418-profile", "version": 1})", FileProblemKind::WrongFormat,
                "format"},
        BadFile{R"({"format": "kvt7418-alarms", "version": 2})", FileProblemKind::BadVersion,
                "version"},
        BadFile{R"({"format": "kvt7418-alarms"})", FileProblemKind::BadVersion, "version"},
        BadFile{R"({"format": "kvt7418-alarms", "version": 1.5})", FileProblemKind::BadVersion,
                "version"},
        BadFile{"{" HEAD R"("default": {"hihg": 90}})", FileProblemKind::UnknownField,
                "default.hihg"},
        BadFile{"{" HEAD R"("alarms": []})", FileProblemKind::UnknownField, "alarms"},
        BadFile{"{" HEAD R"("default": {"high": "90"}})", FileProblemKind::WrongType,
                "default.high"},
        BadFile{"{" HEAD R"("default": []})", FileProblemKind::WrongType, "default"},
        BadFile{"{" HEAD R"("default": {"fault": 1}})", FileProblemKind::WrongType,
                "default.fault"},
        BadFile{"{" HEAD R"("default": {"hysteresis": -0.1}})", FileProblemKind::BadValue,
                "default.hysteresis"},
        BadFile{"{" HEAD R"("default": {"delay": 1e12}})", FileProblemKind::BadValue,
                "default.delay"},
        BadFile{"{" HEAD R"("default": {"high": 10, "low": 10}})", FileProblemKind::BadValue,
                "default.low"},
        BadFile{"{" HEAD R"("noAnswerCycles": 2.5})", FileProblemKind::BadValue, "noAnswerCycles"},
        BadFile{"{" HEAD R"("noAnswerCycles": -1})", FileProblemKind::BadValue, "noAnswerCycles"},
        BadFile{"{" HEAD R"("overrides": {}})", FileProblemKind::WrongType, "overrides"},
        BadFile{"{" HEAD R"("overrides": [{}, 3]})", FileProblemKind::BadValue, "overrides[1]"},
        BadFile{"{" HEAD R"("overrides": [{"stations": "1,0"}]})", FileProblemKind::BadValue,
                "overrides[0].stations"},
        BadFile{"{" HEAD R"("overrides": [{"stations": 5}]})", FileProblemKind::WrongType,
                "overrides[0].stations"},
        BadFile{"{" HEAD R"("overrides": [{"channels": "CH1,CH10"}]})", FileProblemKind::BadValue,
                "overrides[0].channels"},
        BadFile{"{" HEAD R"("overrides": [{"channels": "CH1", "noAnswerCycles": 4}]})",
                FileProblemKind::BadValue, "overrides[0].noAnswerCycles"},
        BadFile{"{" HEAD R"("overrides": [{"stat1ons": "1"}]})", FileProblemKind::UnknownField,
                "overrides[0].stat1ons"},
        // Each entry is sound; together, station 4's channels would alarm below 50 and above 40.
        BadFile{"{" HEAD R"("default": {"high": 40}, "overrides": [{"stations": "4", "low": 50}]})",
                FileProblemKind::BadValue, "overrides"}));

// Whole messages are compared: the place, a colon, then the reason. A change of wording has to be
// made here too.
TEST(AlarmFile, ProblemsInTheUiLanguage) {
    EXPECT_EQ(ReadAlarmFile("{" HEAD R"("default": {"hihg": 90}})").problem.text,
              "default.hihg: 未知的字段");
    // The place is the field, while the reason names the one bad item, 0, rather than the whole
    // text "1,0".
    EXPECT_EQ(ReadAlarmFile("{" HEAD R"("overrides": [{"stations": "1,0"}]})").problem.text,
              "overrides[0].stations: 站地址 0 不在模块的范围 1~254 内");
    EXPECT_EQ(ReadAlarmFile(R"({"format": "kvt7418-alarms", "version": 2})").problem.text,
              "version: 2 不是报警设置文件的格式版本 (本程序读 1)");
    // The high limit comes from the defaults and the low one from an override, so the place is
    // "overrides" without an index. The reason names the first station and channel where 50 meets
    // 40.
    EXPECT_EQ(
        ReadAlarmFile("{" HEAD
                      R"("default": {"high": 40}, "overrides": [{"stations": "4", "low": 50}]})")
            .problem.text,
        "overrides: 站 4 CH1: 低限 50 应低于高限 40");
}

}  // namespace
}  // namespace kvt::monitor
