// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace kvt::monitor {
namespace {

// One cycle of station 1, one a second: a CH1 value, its fault mark, or no answer.
struct Step {
    // `celsius` counts for Value only; ReadingOf ignores it for the other two.
    enum What { Value, Fault, NoAnswer } what;
    double celsius = 0;
};
Step V(double celsius) {
    return {Step::Value, celsius};
}
const Step F{Step::Fault};
const Step N{Step::NoAnswer};

// Temperatures are held as signed tenths of a degree: 79.9 becomes 799, -0.1 becomes -1. Rounding
// matters because a product such as 79.9 * 10 may fall just short of the whole number, and a plain
// cast would then lose a tenth.
Temperature Degrees(double celsius) {
    return {false, static_cast<std::int16_t>(std::lround(celsius * 10))};
}

// Fills one trace at most, CH1 unless told otherwise, and leaves the others as a new reading has
// them. For NoAnswer no trace is written and the reading is marked unanswered.
StationReading ReadingOf(int station, std::int64_t timeMs, const Step& step, int trace = 0) {
    StationReading r{station, timeMs, step.what != Step::NoAnswer, {}};
    if (step.what == Step::Value) {
        r.traces[trace] = Degrees(step.celsius);
    } else if (step.what == Step::Fault) {
        r.traces[trace] = Temperature{true, 0};
    }
    return r;
}

using Expected = std::tuple<int, AlarmKind, bool>;  // cycle, kind, raised
constexpr AlarmKind kHigh = AlarmKind::High;
constexpr AlarmKind kLow = AlarmKind::Low;
constexpr AlarmKind kFault = AlarmKind::Fault;
constexpr AlarmKind kNoAnswer = AlarmKind::NoAnswer;

// `events` is the full list in the order raised, its cycle numbers being indexes into `steps` from
// 0.
struct AlarmCase {
    const char* name;
    Limits limits;
    int noAnswerCycles;
    std::vector<Step> steps;
    std::vector<Expected> events;
};
// Names the case in GoogleTest's output, where the generated test names carry only an index.
void PrintTo(const AlarmCase& c, std::ostream* os) {
    *os << c.name;
}

// The delay is in seconds and the steps are one second apart, so a delay of 3 spans three steps.
Limits High(double high, double hysteresis = 0, double delay = 0) {
    Limits l;
    l.high = high;
    l.hysteresis = hysteresis;
    l.delay = delay;
    return l;
}
Limits Low(double low, double hysteresis = 0) {
    Limits l;
    l.low = low;
    l.hysteresis = hysteresis;
    return l;
}
// The fault alarm is on in fresh Limits, so the other cases raise it on a fault mark without
// asking for it.
Limits NoFaultAlarm() {
    Limits l;
    l.fault = false;
    return l;
}

class AlarmCycles : public ::testing::TestWithParam<AlarmCase> {};

// One evaluator takes all steps of a case, since hysteresis, delay and the count of unanswered
// cycles depend on what came before.
TEST_P(AlarmCycles, RaisedAndClearedAtTheRightCycle) {
    const AlarmCase& c = GetParam();
    AlarmSettings settings;
    settings.defaults = c.limits;
    settings.noAnswerCycles = c.noAnswerCycles;
    AlarmEvaluator evaluator(settings);
    std::vector<Expected> seen;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        // The times start far beyond what 32 bits hold, so a time narrowed on its way through the
        // evaluator would fail the check of e.timeMs.
        const auto timeMs = static_cast<std::int64_t>(i) * 1000 + 5'000'000'000'000;
        for (const AlarmEvent& e : evaluator.Feed(ReadingOf(1, timeMs, c.steps[i]))) {
            seen.emplace_back(static_cast<int>(i), e.kind, e.raised);
            EXPECT_EQ(e.station, 1);
            EXPECT_EQ(e.timeMs, timeMs);
            // No answer concerns the whole station and carries trace -1; the other kinds carry
            // CH1's index, 0.
            EXPECT_EQ(e.trace, e.kind == kNoAnswer ? -1 : 0);
            if (e.kind == kHigh || e.kind == kLow) {
                // Compared after the same rounding to tenths that the reading went through.
                // Clearing events carry the value that cleared them, so this holds for them too.
                EXPECT_EQ(e.value, Degrees(c.steps[i].celsius).degrees()) << c.name;
            } else {
                EXPECT_EQ(e.value, std::nullopt);
            }
            // The evaluator's state must already match the event when Feed returns. This works
            // because no step here both raises and clears the same alarm.
            EXPECT_EQ(evaluator.Active(1, e.trace, e.kind), e.raised);
        }
    }
    // Comparing whole lists also catches an event too many, one missing, or two in the wrong
    // order.
    EXPECT_EQ(seen, c.events) << c.name;
}

// Limits are strict, hysteresis is inclusive: with 80 and 0.5, 80.0 raises nothing, 80.1 raises,
// 79.6 still stands and 79.5 clears. In the second case 80.1 - 0.3 need not equal 79.8 in binary,
// yet 79.8 must clear. With a delay of 3 the reading at step 0 starts the count and step 3 raises;
// a value of 80 at step 2 moves the start to step 3 and the alarm to step 6. In the last case the
// answer at step 3 clears no-answer before the fault, and the high alarm is not raised again.
INSTANTIATE_TEST_SUITE_P(
    Alarms, AlarmCycles,
    ::testing::Values(AlarmCase{"high: above the limit, back below it by the hysteresis",
                                High(80, 0.5),
                                3,
                                {V(79.9), V(80.0), V(80.1), V(79.8), V(79.6), V(79.5), V(80.1)},
                                {{2, kHigh, true}, {5, kHigh, false}, {6, kHigh, true}}},
                      AlarmCase{"high: limits that do not sit on a binary fraction",
                                High(80.1, 0.3),
                                3,
                                {V(80.1), V(80.2), V(79.9), V(79.8)},
                                {{1, kHigh, true}, {3, kHigh, false}}},
                      AlarmCase{"low: below the limit, back above it by the hysteresis",
                                Low(0, 1),
                                3,
                                {V(0.0), V(-0.1), V(0.5), V(0.9), V(1.0), V(-5)},
                                {{1, kLow, true}, {4, kLow, false}, {5, kLow, true}}},
                      AlarmCase{"delay: counted from the first reading beyond the limit",
                                High(80, 0, 3),
                                3,
                                {V(81), V(81), V(81), V(81), V(81)},
                                {{3, kHigh, true}}},
                      AlarmCase{"delay: a reading within the limit starts it again",
                                High(80, 0, 3),
                                3,
                                {V(81), V(81), V(80), V(81), V(81), V(81), V(81)},
                                {{6, kHigh, true}}},
                      AlarmCase{"delay: a fault mark starts it again",
                                High(80, 0, 2),
                                3,
                                {V(81), F, V(81), V(81), V(81)},
                                {{1, kFault, true}, {2, kFault, false}, {4, kHigh, true}}},
                      AlarmCase{"delay: no answer starts it again",
                                High(80, 0, 2),
                                3,
                                {V(81), N, V(81), V(81), V(81)},
                                {{4, kHigh, true}}},
                      AlarmCase{"fault: the first mark raises, the first value clears",
                                Limits{},
                                3,
                                {V(20), F, F, N, F, V(20)},
                                {{1, kFault, true}, {5, kFault, false}}},
                      AlarmCase{"fault: switched off", NoFaultAlarm(), 3, {V(20), F, V(20)}, {}},
                      AlarmCase{
                          "no answer: the Nth unanswered cycle in a row raises, an answer clears",
                          Limits{},
                          3,
                          {V(20), N, N, V(20), N, N, N, N, V(20)},
                          {{6, kNoAnswer, true}, {8, kNoAnswer, false}}},
                      AlarmCase{"no answer: switched off", Limits{}, 0, {N, N, N, N, N}, {}},
                      AlarmCase{"a standing limit alarm outlasts a fault mark and no answer",
                                High(80),
                                1,
                                {V(85), F, N, V(85), V(79)},
                                {{0, kHigh, true},
                                 {1, kFault, true},
                                 {2, kNoAnswer, true},
                                 {3, kNoAnswer, false},
                                 {3, kFault, false},
                                 {4, kHigh, false}}}),
    [](const ::testing::TestParamInfo<AlarmCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the
        // descriptive names with their spaces and colons cannot be used.
        return "case" + std::to_string(info.index);
    });

TEST(AlarmOverrides, PerStationAndChannel) {
    AlarmSettings settings;
    settings.defaults.high = 80;
    AlarmOverride station2ch3;
    station2ch3.stations = {2};
    // Trace 2 is CH3, as traces count from 0.
    station2ch3.traces = {2};
    station2ch3.limits.high = 100.0;
    AlarmOverride noColdJunctionHigh;
    noColdJunctionHigh.traces = {kColdJunction};
    // An override that is set but holds no limit: the cold junction has no high alarm at all,
    // instead of falling back to the default 80.
    noColdJunctionHigh.limits.high = std::optional<double>();
    AlarmOverride station3;
    station3.stations = {3};
    station3.noAnswerCycles = 1;
    settings.overrides = {station2ch3, noColdJunctionHigh, station3};
    AlarmEvaluator evaluator(settings);

    const Step hot = V(90);
    // No override matches station 1's CH3, so 90 is measured against the default 80.
    EXPECT_EQ(evaluator.Feed(ReadingOf(1, 1000, hot, 2)),
              (std::vector<AlarmEvent>{{1, 2, kHigh, true, 90.0, 1000}}));
    // The same value on station 2 stays below its own limit of 100. On that station's CH1, in the
    // next reading, the default 80 applies again, so an override must match both station and
    // trace.
    EXPECT_TRUE(evaluator.Feed(ReadingOf(2, 1010, hot, 2)).empty());
    EXPECT_EQ(evaluator.Feed(ReadingOf(2, 1020, hot, 0)),
              (std::vector<AlarmEvent>{{2, 0, kHigh, true, 90.0, 1020}}));
    EXPECT_TRUE(evaluator.Feed(ReadingOf(1, 1030, hot, kColdJunction)).empty());
    // Station 3 needs a single unanswered cycle, so its first one raises the alarm.
    EXPECT_EQ(evaluator.Feed(ReadingOf(3, 1040, N)),
              (std::vector<AlarmEvent>{{3, -1, kNoAnswer, true, std::nullopt, 1040}}));
    // Station 1 keeps the default count, so one unanswered cycle raises nothing. Its high alarm on
    // CH3 also stands, although neither this reading nor the one before it brought a CH3 value.
    EXPECT_TRUE(evaluator.Feed(ReadingOf(1, 2000, N)).empty());
    EXPECT_TRUE(evaluator.Active(1, 2, kHigh));
    EXPECT_FALSE(evaluator.Active(2, 2, kHigh));
    // A station that was never fed has no alarms; asking about it is allowed.
    EXPECT_FALSE(evaluator.Active(9, 0, kHigh));

    // The settings are asked directly as well. Station 2's cold junction matches only the override
    // without stations, which covers every station, and station 4 matches no override with a count
    // of its own, so it gets the built-in one.
    EXPECT_EQ(settings.LimitsOf(2, 2).high, 100.0);
    EXPECT_EQ(settings.LimitsOf(2, kColdJunction).high, std::nullopt);
    EXPECT_EQ(settings.NoAnswerCyclesOf(3), 1);
    EXPECT_EQ(settings.NoAnswerCyclesOf(4), AlarmSettings::kDefaultNoAnswerCycles);
}

}  // namespace
}  // namespace kvt::monitor
