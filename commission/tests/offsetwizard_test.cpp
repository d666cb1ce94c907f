// SPDX-License-Identifier: GPL-3.0-or-later
// The offset wizard's arithmetic against offsets worked out by hand: new = current + reference -
// mean reading, in tenths, rounded to the nearest tenth.
#include "offsetwizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kvt {
namespace {

// As a signed word this would be -204.8 degrees, so one such reading taken into a mean would pull
// it far off.
constexpr std::uint16_t kMark = 0xF800;

// A register holds negative tenths in two's complement: -95, for -9.5, becomes 0xFFA1.
std::uint16_t Raw(int tenths) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(tenths));
}

// The setting supplies the range that a proposal must fit, here -12.8 to 12.7.
const Setting& Offset() {
    return *FindSetting("ch4.offset");
}

struct Case {
    const char* name;
    // In degrees, as are before and after below; readings and offsets are in tenths.
    double reference;
    std::vector<std::uint16_t> readings;
    int current;  // tenths
    OffsetStatus status;
    // This and the two fields after it are compared only when the status is Ok, so rows that
    // expect a refusal fill them with 0.
    int newTenths;  // when Ok
    // The mean of the readings, and that mean moved by the change of offset: 23.5333 with the
    // offset going from 0.5 to 0.4 gives 23.4333.
    double before;
    double after;
};

// Cases are shown by name in test lists.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class OffsetTable : public ::testing::TestWithParam<Case> {};

TEST_P(OffsetTable, ProposesOrRefuses) {
    const Case& c = GetParam();
    const OffsetProposal p = ProposeOffset(Offset(), c.reference, c.readings, Raw(c.current));
    EXPECT_EQ(p.status, c.status);
    // The current offset is reported back on a refusal as well, even when it is itself out of
    // range.
    EXPECT_EQ(p.currentTenths, c.current);
    if (c.status == OffsetStatus::Ok) {
        EXPECT_EQ(p.newTenths, c.newTenths);
        EXPECT_NEAR(p.before, c.before, 1e-9);
        EXPECT_NEAR(p.after, c.after, 1e-9);
    }
}

using OS = OffsetStatus;
// One reading of 23.0, for cases where averaging plays no part: the new offset is then current +
// reference - 23.0.
const std::vector<std::uint16_t> k23{230};

// The last argument names each test after its case, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    OffsetWizard, OffsetTable,
    ::testing::Values(
        // mean 99.9: 0 + 100.0 - 99.9 = 0.1
        Case{"a_tenth_low", 100.0, {998, 999, 1000, 999}, 0, OS::Ok, 1, 99.9, 100.0},
        // mean 23.5333: 0.5 + 23.47 - 23.5333 = 0.4367 -> 0.4
        Case{"reference_in_hundredths",
             23.47,
             {235, 235, 236},
             5,
             OS::Ok,
             4,
             23.5 + 1 / 30.0,
             23.4 + 1 / 30.0},
        // mean -9.5: -2.0 - 10.0 + 9.5 = -2.5
        Case{"below_zero", -10.0, {Raw(-95), Raw(-95)}, -20, OS::Ok, -25, -9.5, -10.0},
        // mean 23.55: 0 + 23.5 - 23.55 = -0.05, a half: away from zero
        Case{"a_half", 23.5, {235, 236}, 0, OS::Ok, -1, 23.55, 23.45},
        Case{"on_the_reference", 23.0, k23, 7, OS::Ok, 7, 23.0, 23.0},
        // 35.7 - 23.0 = 12.7, the largest; 10.2 - 23.0 = -12.8, the least
        Case{"largest", 35.7, k23, 0, OS::Ok, 127, 23.0, 35.7},
        Case{"least", 10.2, k23, 0, OS::Ok, -128, 23.0, 10.2},
        // 12.76 rounds to 12.8; -12.84 rounds to -12.8
        Case{"rounds_beyond", 35.76, k23, 0, OS::OutOfRange, 0, 0, 0},
        Case{"rounds_back_within", 10.16, k23, 0, OS::Ok, -128, 23.0, 10.2},
        // 3.0 + 12.0 = 15.0
        Case{"current_adds_up", 35.0, k23, 30, OS::OutOfRange, 0, 0, 0},
        Case{"far_beyond", 3000.0, k23, 0, OS::OutOfRange, 0, 0, 0},
        Case{"an_open_input", 23.0, {230, kMark}, 0, OS::FaultReading, 0, 0, 0},
        Case{"no_readings", 23.0, {}, 0, OS::NoReadings, 0, 0, 0},
        Case{"current_beyond", 23.0, k23, 128, OS::CurrentOutOfRange, 0, 0, 0},
        Case{"reference_nan", std::numeric_limits<double>::quiet_NaN(), k23, 0, OS::BadReference, 0,
             0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OffsetWizard, RefusalsSayWhy) {
    const OffsetProposal beyond = ProposeOffset(Offset(), 35.76, {230}, 0);
    // The unrounded need is kept for the message. 127.6 rounds to 128 tenths, one past the
    // largest, and the text shows 12.76 so the user sees how far off it is.
    EXPECT_NEAR(beyond.neededTenths, 127.6, 1e-9);
    EXPECT_EQ(OffsetRefusalText(Offset(), beyond).toStdString(),
              "需要的偏移值 12.76 超出 -12.8~12.7: 请检查传感器、接线和参考温度计是否在同一槽中");
    EXPECT_EQ(
        OffsetRefusalText(Offset(), ProposeOffset(Offset(), 23.0, {230}, Raw(-129))).toStdString(),
        "模块现在的偏移值 -12.9 超出 -12.8~12.7");
    EXPECT_EQ(OffsetRefusalText(Offset(), ProposeOffset(Offset(), 23.0, {kMark}, 0)).toStdString(),
              "读数为错误: 传感器损坏或输入开路");
    // An accepted proposal has no refusal text.
    EXPECT_TRUE(OffsetRefusalText(Offset(), ProposeOffset(Offset(), 23.0, {230}, 0)).isEmpty());
}

TEST(OffsetWizard, WithinATenthOfTheReference) {
    // The limit is inclusive. In doubles 23.6 - 23.5 comes out slightly above 0.1, so a bare
    // comparison in degrees would turn this pair down.
    EXPECT_TRUE(WithinTenth(23.5, 236));
    EXPECT_TRUE(WithinTenth(23.5, 234));
    EXPECT_TRUE(WithinTenth(-0.05, Raw(-1)));
    EXPECT_FALSE(WithinTenth(23.49, 236));
    EXPECT_FALSE(WithinTenth(23.5, 237));
    EXPECT_FALSE(WithinTenth(23.5, kMark));
    // A reference that is not a number counts as outside, not as a match.
    EXPECT_FALSE(WithinTenth(std::nan(""), 235));
}

// The new readings after a write: their mean against the reference, a fault spoiling it.
TEST(OffsetWizard, MeanOfTheNewReadings) {
    // 999 tenths over four readings: the mean is not rounded to a tenth.
    EXPECT_DOUBLE_EQ(*MeanDegrees({249, 250, 250, 250}), 24.975);
    EXPECT_TRUE(DegreesWithinTenth(24.93, *MeanDegrees({249, 250})));
    // The mean is 24.95, so 24.83 is 0.12 away, while 24.93 above is only 0.02 away.
    EXPECT_FALSE(DegreesWithinTenth(24.83, *MeanDegrees({249, 250})));
    EXPECT_DOUBLE_EQ(*MeanDegrees({Raw(-12), Raw(-13)}), -1.25);
    // A single fault voids the whole mean; the good readings beside it are not averaged alone.
    EXPECT_EQ(MeanDegrees({250, kMark}), std::nullopt);
    EXPECT_EQ(MeanDegrees({}), std::nullopt);
}

}  // namespace
}  // namespace kvt
