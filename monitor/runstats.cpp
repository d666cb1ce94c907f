// SPDX-License-Identifier: GPL-3.0-or-later
#include "runstats.h"

#include <algorithm>
#include <cmath>

namespace kvt::monitor {

// Accumulates a run's readings and alarm events per station and trace, and works the figures out
// only when they are asked for. Add for a reading moves the run-wide latest minute and updates the
// sums of each trace that has a value; Add for an event feeds the standing-time counters. Station
// and Trace turn these into results without changing anything. Overlapping alarms count once in
// time: raised at 1000 and 3000, cleared at 5000 and 9000, they give 8000 ms and two raised.
void RunStats::AlarmTime::Apply(bool raise, std::int64_t timeMs) {
    if (raise) {
        ++raised;
        if (standing++ == 0) {
            sinceMs = timeMs;
        }
    } else if (standing > 0 && --standing == 0) {
        totalMs += timeMs - sinceMs;
    }
}

std::int64_t RunStats::MinuteOf(std::int64_t timeMs) const {
    return std::max<std::int64_t>(0, (timeMs - startMs_) / kMinuteMs);
}

void RunStats::Add(const StationReading& r) {
    StationAccumulator& station = stations_[r.station];
    ++station.cycles;
    const std::int64_t minute = MinuteOf(r.timeMs);
    // Moved before the check for an answer, so a silent station still advances the run's last
    // hour.
    latestMinute_ = std::max(latestMinute_, minute);
    if (!r.answered) {
        ++station.unanswered;
        return;
    }
    for (int trace = 0; trace < kTraces; ++trace) {
        const std::optional<Temperature>& t = r.traces[trace];
        if (!t) {
            continue;
        }
        Accumulator& a = station.traces[trace];
        if (t->fault) {
            ++a.faults;
            continue;
        }
        // The first value seeds both ends; the initial 0 would otherwise pass for a reading.
        a.min = a.values == 0 ? t->tenths : std::min(a.min, t->tenths);
        a.max = a.values == 0 ? t->tenths : std::max(a.max, t->tenths);
        ++a.values;
        const double x = t->degrees();
        // The delta is taken before the mean moves, and m2 needs both means: 20.0 then 22.0 gives
        // mean 21, m2 = 2 * 1 = 2 and deviation 1.41.
        const double delta = x - a.mean;
        a.mean += delta / static_cast<double>(a.values);
        a.m2 += delta * (x - a.mean);
        if (minute < kHourMinutes) {
            a.firstHourTenths += t->tenths;
            ++a.firstHourCount;
        }
        Minute& m = a.lastHour[static_cast<std::size_t>(minute % kHourMinutes)];
        // Minutes 15 and 75 share slot 15; a slot left from an earlier hour starts again from
        // zero.
        if (m.index != minute) {
            m = {minute, 0, 0};
        }
        m.tenths += t->tenths;
        ++m.count;
    }
}

void RunStats::Add(const AlarmEvent& e) {
    StationAccumulator& station = stations_[e.station];
    AlarmTime& alarms =
        e.trace < 0 ? station.alarms : station.traces.at(static_cast<std::size_t>(e.trace)).alarms;
    alarms.Apply(e.raised, e.timeMs);
}

std::vector<int> RunStats::Stations() const {
    std::vector<int> stations;
    for (const auto& [station, accumulator] : stations_) {
        stations.push_back(station);
    }
    return stations;
}

StationFigures RunStats::Station(int station, std::int64_t nowMs) const {
    const auto it = stations_.find(station);
    if (it == stations_.end()) {
        return {};
    }
    const StationAccumulator& s = it->second;
    return {s.cycles, s.unanswered, s.alarms.raised, s.alarms.At(nowMs)};
}

TraceFigures RunStats::Trace(int station, int trace, std::int64_t nowMs) const {
    const auto it = stations_.find(station);
    if (it == stations_.end()) {
        return {};
    }
    const Accumulator& a = it->second.traces.at(static_cast<std::size_t>(trace));
    TraceFigures f;
    f.values = a.values;
    f.faults = a.faults;
    f.min = a.min / 10.0;
    f.max = a.max / 10.0;
    f.mean = a.mean;
    f.deviation = a.values > 1 ? std::sqrt(a.m2 / static_cast<double>(a.values - 1)) : 0;
    f.alarmsRaised = a.alarms.raised;
    f.alarmMs = a.alarms.At(nowMs);
    if (latestMinute_ >= 2 * kHourMinutes - 1 && a.firstHourCount > 0) {
        std::int64_t tenths = 0;
        std::int64_t count = 0;
        for (const Minute& m : a.lastHour) {
            // A trace without recent values keeps old minutes in its slots; at latest minute 119
            // only indexes 60 to 119 count.
            if (m.index > latestMinute_ - kHourMinutes) {
                tenths += m.tenths;
                count += m.count;
            }
        }
        if (count > 0) {
            f.drift =
                (static_cast<double>(tenths) / static_cast<double>(count) -
                 static_cast<double>(a.firstHourTenths) / static_cast<double>(a.firstHourCount)) /
                10.0;
        }
    }
    return f;
}

}  // namespace kvt::monitor
