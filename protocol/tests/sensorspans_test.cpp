// SPDX-License-Identifier: GPL-3.0-or-later
// The plausible spans per input type, by the type's name, against the standards' ranges.
#include "sensorspans.h"

#include <gtest/gtest.h>

#include <cmath>

#include "values.h"

namespace kvt {
namespace {

// Limits in whole degrees or tenths, both counted as part of the span.
struct SpanCase {
    const char* type;
    double low;  // °C
    double high;
};

// Cases are shown by name in test lists.
void PrintTo(const SpanCase& c, std::ostream* os) {
    *os << c.type;
}

class SensorSpanTable : public ::testing::TestWithParam<SpanCase> {};

// Goes from the type's name to its code and from there to the span, then tries each limit and the
// nearest tenth outside it. For K that is -2700 and 13000 inside, -2701 and 13001 outside.
TEST_P(SensorSpanTable, EndsAreInsideAndATenthBeyondIsNot) {
    const SpanCase& c = GetParam();
    const std::optional<std::uint8_t> code = InputTypeCode(c.type);
    // Must stop the test, since the code is dereferenced in the next step; the same goes for the
    // span below.
    ASSERT_TRUE(code) << c.type;
    const std::optional<SensorSpan> span = SensorSpanOf(*code);
    ASSERT_TRUE(span) << c.type;
    // Spans are kept in tenths, as the module reports them. A limit such as 1768.1 has no exact
    // binary form, so its product is rounded; plain truncation could land one tenth too low.
    const auto tenths = [](double degrees) {
        return static_cast<std::int16_t>(std::lround(degrees * 10));
    };
    EXPECT_TRUE(span->contains(tenths(c.low))) << c.type;
    EXPECT_TRUE(span->contains(tenths(c.high))) << c.type;
    EXPECT_FALSE(span->contains(tenths(c.low) - 1)) << c.type;
    EXPECT_FALSE(span->contains(tenths(c.high) + 1)) << c.type;
}

// IEC 60751 for the RTDs, IEC 60584-1 (2013) for the thermocouples.
INSTANTIATE_TEST_SUITE_P(Standards, SensorSpanTable,
                         ::testing::Values(SpanCase{"PT100", -200, 850},
                                           SpanCase{"PT1000", -200, 850}, SpanCase{"K", -270, 1300},
                                           SpanCase{"J", -210, 1200}, SpanCase{"R", -50, 1768.1},
                                           SpanCase{"S", -50, 1768.1}, SpanCase{"T", -270, 400},
                                           SpanCase{"E", -270, 1000}, SpanCase{"B", 0, 1820},
                                           SpanCase{"N", -270, 1300}),
                         [](const auto& info) { return std::string(info.param.type); });

// 0x02 follows the code of PT1000 and 0x18 that of N, so gaps in the codes and the end of the list
// both give no span.
TEST(SensorSpans, CodesOutsideTheTableHaveNone) {
    EXPECT_FALSE(SensorSpanOf(0x02));
    EXPECT_FALSE(SensorSpanOf(0x18));
    EXPECT_FALSE(SensorSpanOf(0xFF));
}

// The limits are -40.0 and 85.0 °C in tenths, both included.
TEST(SensorSpans, ColdJunctionIsTheIndustrialGrade) {
    EXPECT_TRUE(kColdJunctionSpan.contains(-400));
    EXPECT_TRUE(kColdJunctionSpan.contains(850));
    EXPECT_FALSE(kColdJunctionSpan.contains(-401));
    EXPECT_FALSE(kColdJunctionSpan.contains(851));
    // The fault mark is no temperature.
    EXPECT_FALSE(kColdJunctionSpan.contains(kTempErrorValue));
}

}  // namespace
}  // namespace kvt
