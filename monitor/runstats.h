// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a run's report, per station and trace: readings, fault marks, minimum,
// maximum, mean and standard deviation of the values, the drift (the mean of the last hour
// minus the mean of the first), the alarms raised and the time spent in alarm. Memory stays
// the same however long the run: the mean and deviation are kept by Welford's method, the two
// hours as sums per minute of the run.
//
// Minutes count from the run's start. The first hour is minutes 0..59; the last hour is the 60
// minutes up to and including the minute of the latest reading of the run (any station's).
// The drift is given once the two hours no longer overlap (from minute 119 on).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "alarms.h"
#include "reading.h"

namespace kvt::monitor {

struct TraceFigures {
    std::int64_t values = 0;  // readings with a value
    std::int64_t faults = 0;  // readings with the fault mark
    double min = 0;           // °C, the values' (0 without one)
    double max = 0;
    double mean = 0;
    double deviation = 0;  // the sample standard deviation (0 for fewer than two values)
    std::optional<double> drift;
    int alarmsRaised = 0;
    std::int64_t alarmMs = 0;  // with at least one of the trace's alarms standing
};

struct StationFigures {
    std::int64_t cycles = 0;
    std::int64_t unanswered = 0;
    int alarmsRaised = 0;  // no-answer alarms
    std::int64_t alarmMs = 0;
};

class RunStats {
public:
    static constexpr std::int64_t kMinuteMs = 60'000;
    static constexpr int kHourMinutes = 60;

    explicit RunStats(std::int64_t startMs) : startMs_(startMs) {}

    void Add(const StationReading& reading);
    void Add(const AlarmEvent& event);

    std::vector<int> Stations() const;
    // Alarms standing at `nowMs` count up to it.
    StationFigures Station(int station, std::int64_t nowMs) const;
    TraceFigures Trace(int station, int trace, std::int64_t nowMs) const;

private:
    struct Minute {
        std::int64_t index = -1;
        std::int64_t tenths = 0;  // sums of tenths are exact
        std::int64_t count = 0;
    };
    // The time standing of a set of alarms that may overlap.
    struct AlarmTime {
        int standing = 0;
        std::int64_t sinceMs = 0;
        std::int64_t totalMs = 0;
        int raised = 0;

        void Apply(bool raise, std::int64_t timeMs);
        std::int64_t At(std::int64_t nowMs) const {
            return totalMs + (standing > 0 ? nowMs - sinceMs : 0);
        }
    };
    struct Accumulator {
        std::int64_t values = 0;
        std::int64_t faults = 0;
        std::int16_t min = 0;
        std::int16_t max = 0;
        double mean = 0;  // °C
        double m2 = 0;
        std::int64_t firstHourTenths = 0;
        std::int64_t firstHourCount = 0;
        std::array<Minute, kHourMinutes> lastHour{};  // by minute index modulo 60
        AlarmTime alarms;
    };
    struct StationAccumulator {
        std::int64_t cycles = 0;
        std::int64_t unanswered = 0;
        AlarmTime alarms;
        std::array<Accumulator, kTraces> traces{};
    };

    std::int64_t MinuteOf(std::int64_t timeMs) const;

    std::int64_t startMs_;
    std::int64_t latestMinute_ = 0;
    std::map<int, StationAccumulator> stations_;
};

}  // namespace kvt::monitor
