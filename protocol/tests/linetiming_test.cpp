// SPDX-License-Identifier: GPL-3.0-or-later
// The line's timing rules: the inter-frame silence at each rate, and when the next request may
// go out after bytes, after an exchange that failed, and on a chattering line.
#include "linetiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace kvt {
namespace {

struct GapCase {
    int baud;
    int charBits;
    int gapMs;
};

class GapTable : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapTable, ThreeAndAHalfCharactersOr175Ms) {
    const GapCase& c = GetParam();
    EXPECT_EQ(InterFrameGapMs(c.baud, c.charBits), c.gapMs) << c.baud << " baud";
}

// 3.5 characters, rounded up: 3.5 * bits * 1000 / baud.
INSTANTIATE_TEST_SUITE_P(Rates, GapTable,
                         ::testing::Values(GapCase{300, 10, 117},   // 116.7
                                           GapCase{1200, 11, 33},   // 32.1
                                           GapCase{9600, 10, 4},    // 3.65
                                           GapCase{9600, 11, 5},    // 4.01
                                           GapCase{9600, 12, 5},    // 4.375
                                           GapCase{19200, 12, 3},   // 2.19
                                           GapCase{19200, 10, 2},   // 1.82
                                           GapCase{38400, 12, 2},   // fixed 1.75
                                           GapCase{115200, 12, 2},  // fixed 1.75
                                           GapCase{0, 12, 2}));     // unknown: a fast line

TEST(LineTime, OfTheLongestFrame) {
    EXPECT_EQ(LineTimeMs(9600, 256), 320);    // 256 * 12 bits
    EXPECT_EQ(LineTimeMs(9600, 23, 10), 24);  // 23.96
    EXPECT_EQ(LineTimeMs(0, 256), 0);
    const LineDiscipline::Waits w = LineDiscipline::LineWaits(9600, 100);
    EXPECT_EQ(w.gapMs, 5);
    EXPECT_EQ(w.lateMs, 100);
    EXPECT_EQ(w.frameMs, 320);
    EXPECT_EQ(LineDiscipline::LineWaits(9600, -5).lateMs, 0);
}

// What happens on the line, in order, and what the rules then say.
struct Step {
    enum Kind { Heard, Failed, LateCame, Ask } kind;
    std::int32_t at;
    int waitMs = 0;         // for Ask
    bool settling = false;  // for Ask
};

struct RuleCase {
    const char* name;
    std::vector<Step> steps;
};

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// A gap of 5 ms, a late-answer window of 100 ms, a longest frame of 320 ms.
TEST_P(RuleTable, Waits) {
    LineDiscipline rules({5, 100, 320});
    for (const Step& s : GetParam().steps) {
        switch (s.kind) {
            case Step::Heard:
                rules.Heard(s.at);
                break;
            case Step::Failed:
                rules.Failed(s.at);
                break;
            case Step::LateCame:
                rules.LateAnswerCame();
                break;
            case Step::Ask:
                EXPECT_EQ(rules.WaitMs(s.at), s.waitMs) << GetParam().name << " at " << s.at;
                EXPECT_EQ(rules.Settling(s.at), s.settling) << GetParam().name << " at " << s.at;
                break;
        }
    }
}

const RuleCase kRules[] = {
    {"a quiet line", {{Step::Ask, 0, 0}, {Step::Ask, 1000, 0}}},
    // A byte seen in the same reading: the full gap from now. From a later reading the byte may
    // be up to a millisecond older than it says, so the gap counts one more.
    {"the gap after a byte",
     {{Step::Heard, 1000},
      {Step::Ask, 1000, 5},
      {Step::Ask, 1001, 5},
      {Step::Ask, 1004, 2},
      {Step::Ask, 1005, 1},
      {Step::Ask, 1006, 0}}},
    {"a later byte restarts the gap, an earlier one does not",
     {{Step::Heard, 1000}, {Step::Heard, 1003}, {Step::Heard, 990}, {Step::Ask, 1003, 5}}},
    // After a failed exchange: silence for the gap and the window, 105 ms.
    {"the window after a failure",
     {{Step::Failed, 2000},
      {Step::Ask, 2000, 105, true},
      {Step::Ask, 2050, 56, true},
      {Step::Ask, 2105, 1, true},
      {Step::Ask, 2106, 0, false}}},
    {"a late answer holds the line until it has ended and the window passed",
     {{Step::Failed, 2000},
      {Step::Heard, 2080},
      {Step::Heard, 2090},
      {Step::Ask, 2090, 105, true},
      {Step::Ask, 2196, 0, false}}},
    // The failed exchange's answer, come whole: only the gap after it.
    {"a late answer that came whole",
     {{Step::Failed, 2000},
      {Step::Heard, 2080},
      {Step::LateCame, 2080},
      {Step::Ask, 2080, 5, false},
      {Step::Ask, 2086, 0, false}}},
    // Two failed within the window: the other's answer may still come.
    {"a late answer after two failures",
     {{Step::Failed, 2000},
      {Step::Failed, 2000},
      {Step::Heard, 2080},
      {Step::LateCame, 2080},
      {Step::Ask, 2080, 105, true}}},
    {"bytes from before the failure count from the failure",
     {{Step::Heard, 1990}, {Step::Failed, 2000}, {Step::Ask, 2000, 105, true}}},
    // A cancelled exchange: its time-out ends later; the window follows it.
    {"a cancel before the time-out's end",
     {{Step::Failed, 2144},
      {Step::Ask, 2010, 239, true},
      {Step::Ask, 2144, 105, true},
      {Step::Ask, 2250, 0, false}}},
    {"after the window, bytes are only bytes",
     {{Step::Failed, 2000},
      {Step::Heard, 2300},
      {Step::Ask, 2300, 5, false},
      {Step::Ask, 2306, 0, false}}},
    {"the clock's wrap",
     {{Step::Heard, std::numeric_limits<std::int32_t>::max() - 1},
      {Step::Ask, std::numeric_limits<std::int32_t>::min() + 1, 3},
      {Step::Failed, std::numeric_limits<std::int32_t>::min() + 1},
      {Step::Ask, std::numeric_limits<std::int32_t>::min() + 51, 56, true}}},
};

INSTANTIATE_TEST_SUITE_P(Line, RuleTable, ::testing::ValuesIn(kRules));

// A request and its answer within the gap of each other, cycle after cycle as at 115200 baud:
// the owner's frames end each run of received bytes, so the line is not chattering and every
// request keeps the gap.
TEST(LineDiscipline, OwnFramesEndARunOfReceivedBytes) {
    LineDiscipline rules({2, 10, 27});
    for (std::int32_t at = 0; at < 1000; at += 4) {
        rules.Sent(at);
        rules.Heard(at + 1);
        rules.Heard(at + 2);
        ASSERT_EQ(rules.WaitMs(at + 2), 2) << at;
    }
}

// A timer armed for the wait ends it when it runs out, without the extra millisecond of the
// readings; a byte heard meanwhile does not let it.
TEST(LineDiscipline, AnArmedWaitEndsWhenItsTimerRunsOut) {
    LineDiscipline rules({5, 100, 320});
    rules.Heard(1000);
    EXPECT_EQ(rules.Arm(1001), 5);
    EXPECT_EQ(rules.WaitMs(1006), 0);
    EXPECT_EQ(rules.WaitMs(1005), 1);
    rules.RanOut();
    EXPECT_EQ(rules.WaitMs(1005), 0);
    rules.Failed(2000);
    EXPECT_EQ(rules.Arm(2000), 105);
    rules.Heard(2050);
    rules.RanOut();
    EXPECT_EQ(rules.WaitMs(2105), 51);
    EXPECT_TRUE(rules.Settling(2105));
    EXPECT_EQ(rules.Arm(2105), 51);
    rules.RanOut();
    EXPECT_EQ(rules.WaitMs(2156), 0);
    EXPECT_FALSE(rules.Settling(2156));
    // The window is over: a later answer only asks for the gap.
    rules.Heard(2160);
    EXPECT_EQ(rules.WaitMs(2160), 5);
    EXPECT_FALSE(rules.Settling(2160));
}

// Bytes every 4 ms, within the gap, for longer than two of the longest frames: no silence comes,
// so none is waited for; the window after a failure still runs its time from the failure.
TEST(LineDiscipline, AChatteringLineIsNotWaitedFor) {
    LineDiscipline rules({5, 100, 320});
    rules.Failed(0);
    for (std::int32_t at = 4; at <= 640; at += 4) {
        rules.Heard(at);
        ASSERT_GT(rules.WaitMs(at), 0) << at;
    }
    rules.Heard(644);
    rules.Heard(648);
    rules.Heard(652);
    EXPECT_EQ(rules.WaitMs(652), 0);
    EXPECT_FALSE(rules.Settling(652));
    LineDiscipline failedLate({5, 100, 320});
    for (std::int32_t at = 0; at <= 700; at += 4) {
        failedLate.Heard(at);
    }
    failedLate.Failed(700);
    EXPECT_EQ(failedLate.WaitMs(700), 105);
    EXPECT_EQ(failedLate.WaitMs(806), 0);
}

}  // namespace
}  // namespace kvt
