// SPDX-License-Identifier: GPL-3.0-or-later
#include "runstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kvt::monitor {
namespace {

constexpr std::int64_t kStartMs = 987'654'321;

struct Sample {
    std::int64_t timeMs;
    std::optional<Temperature> t;  // empty: no answer
};

// Three and a half hours at one cycle a second of a channel near 3000 °C (where a sum of
// squares loses the deviation's digits) that drifts by 3 °C an hour, with noise, a fault mark
// every 97th cycle and no answer every 131st.
std::vector<Sample> Series(unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Sample> samples;
    for (std::int64_t i = 0; i < 3 * 3600 + 1800; ++i) {
        const std::int64_t timeMs = kStartMs + i * 1000 + static_cast<std::int64_t>(random() % 7);
        if (i % 131 == 5) {
            samples.push_back({timeMs, std::nullopt});
        } else if (i % 97 == 3) {
            samples.push_back({timeMs, Temperature{true, 0}});
        } else {
            const double celsius = 3000 + 3.0 * static_cast<double>(i) / 3600 +
                                   static_cast<double>(random() % 41) / 10 - 2;
            samples.push_back(
                {timeMs, Temperature{false, static_cast<std::int16_t>(std::lround(celsius * 10))}});
        }
    }
    return samples;
}

// The figures as the report defines them, computed in two passes over the whole series.
struct Plain {
    std::int64_t values = 0, faults = 0;
    double min = 1e9, max = -1e9, mean = 0, deviation = 0, drift = 0;

    explicit Plain(const std::vector<Sample>& samples) {
        double sum = 0;
        std::int64_t lastMinute = 0;
        for (const Sample& s : samples) {
            lastMinute = std::max(lastMinute, (s.timeMs - kStartMs) / 60000);
            if (s.t && s.t->fault) {
                ++faults;
            } else if (s.t) {
                ++values;
                sum += s.t->degrees();
                min = std::min(min, s.t->degrees());
                max = std::max(max, s.t->degrees());
            }
        }
        mean = sum / static_cast<double>(values);
        double squares = 0, first = 0, last = 0;
        int firstCount = 0, lastCount = 0;
        for (const Sample& s : samples) {
            if (s.t && !s.t->fault) {
                squares += (s.t->degrees() - mean) * (s.t->degrees() - mean);
                const std::int64_t minute = (s.timeMs - kStartMs) / 60000;
                if (minute < 60) {
                    first += s.t->degrees();
                    ++firstCount;
                }
                if (minute > lastMinute - 60) {
                    last += s.t->degrees();
                    ++lastCount;
                }
            }
        }
        deviation = std::sqrt(squares / static_cast<double>(values - 1));
        drift = last / lastCount - first / firstCount;
    }
};

StationReading ReadingOf(int station, const Sample& s, int trace) {
    StationReading r{station, s.timeMs, s.t.has_value(), {}};
    r.traces[trace] = s.t;
    return r;
}

TEST(RunStats, FiguresAgainstTwoPasses) {
    RunStats stats(kStartMs);
    const std::vector<Sample> one = Series(1);
    const std::vector<Sample> two = Series(2);
    for (std::size_t i = 0; i < one.size(); ++i) {
        stats.Add(ReadingOf(1, one[i], 0));
        stats.Add(ReadingOf(2, two[i], kColdJunction));
    }
    EXPECT_EQ(stats.Stations(), (std::vector<int>{1, 2}));
    for (const auto& [station, trace, series] :
         {std::tuple{1, 0, &one}, std::tuple{2, kColdJunction, &two}}) {
        const Plain plain(*series);
        const TraceFigures f = stats.Trace(station, trace, 0);
        EXPECT_EQ(f.values, plain.values);
        EXPECT_EQ(f.faults, plain.faults);
        EXPECT_DOUBLE_EQ(f.min, plain.min);
        EXPECT_DOUBLE_EQ(f.max, plain.max);
        EXPECT_NEAR(f.mean, plain.mean, 1e-9);
        EXPECT_NEAR(f.deviation, plain.deviation, 1e-10);
        ASSERT_TRUE(f.drift);
        EXPECT_NEAR(*f.drift, plain.drift, 1e-8);
        // About the 3 °C an hour the series drifts by, over the 2.5 h between the hours' middles.
        EXPECT_NEAR(*f.drift, 7.5, 0.2);
    }
    const StationFigures s = stats.Station(1, 0);
    EXPECT_EQ(s.cycles, static_cast<std::int64_t>(one.size()));
    EXPECT_EQ(s.unanswered, static_cast<std::int64_t>(std::count_if(
                                one.begin(), one.end(), [](const Sample& x) { return !x.t; })));
    EXPECT_EQ(stats.Trace(1, 1, 0).values, 0);
}

TEST(RunStats, DriftOnceTheHoursNoLongerOverlap) {
    RunStats stats(0);
    auto at = [&stats](std::int64_t minute, std::int16_t tenths) {
        StationReading r{1, minute * 60000 + 30000, true, {}};
        r.traces[0] = Temperature{false, tenths};
        stats.Add(r);
    };
    at(0, 100);
    at(59, 300);  // the first hour: mean 20.0
    at(60, 999);  // neither hour at the end
    at(118, 500);
    EXPECT_EQ(stats.Trace(1, 0, 0).drift, std::nullopt);
    at(119, 700);  // the last hour, minutes 60..119: mean of 99.9, 50.0, 70.0
    ASSERT_TRUE(stats.Trace(1, 0, 0).drift);
    EXPECT_NEAR(*stats.Trace(1, 0, 0).drift, (99.9 + 50.0 + 70.0) / 3 - 20.0, 1e-9);
    at(200, 400);  // now minutes 141..200: 40.0 alone
    EXPECT_NEAR(*stats.Trace(1, 0, 0).drift, 20.0, 1e-9);
    // Another station's reading ends the run's last hour an hour later: this channel has no
    // value in it.
    StationReading other{2, 260 * 60000 + 30000, true, {}};
    other.traces[0] = Temperature{false, 100};
    stats.Add(other);
    EXPECT_EQ(stats.Trace(1, 0, 0).drift, std::nullopt);
}

TEST(RunStats, AlarmsRaisedAndTimeInAlarm) {
    RunStats stats(0);
    auto event = [&stats](int trace, AlarmKind kind, bool raised, std::int64_t timeMs) {
        stats.Add(AlarmEvent{3, trace, kind, raised, std::nullopt, timeMs});
    };
    event(0, AlarmKind::High, true, 10'000);
    event(0, AlarmKind::Fault, true, 60'000);  // overlaps the high alarm
    event(0, AlarmKind::High, false, 70'000);
    event(0, AlarmKind::Fault, false, 100'000);
    event(0, AlarmKind::Low, true, 200'000);  // still standing
    event(-1, AlarmKind::NoAnswer, true, 50'000);
    event(-1, AlarmKind::NoAnswer, false, 55'000);

    const TraceFigures f = stats.Trace(3, 0, 230'000);
    EXPECT_EQ(f.alarmsRaised, 3);
    EXPECT_EQ(f.alarmMs, 90'000 + 30'000);
    EXPECT_EQ(stats.Trace(3, 0, 260'000).alarmMs, 90'000 + 60'000);
    EXPECT_EQ(stats.Trace(3, 1, 230'000).alarmMs, 0);
    const StationFigures s = stats.Station(3, 230'000);
    EXPECT_EQ(s.alarmsRaised, 1);
    EXPECT_EQ(s.alarmMs, 5'000);
}

}  // namespace
}  // namespace kvt::monitor
