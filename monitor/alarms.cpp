// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarms.h"

#include <algorithm>
#include <cmath>

namespace kvt::monitor {

namespace {

// Readings are tenths; a limit typed as 80.1 must meet the reading 80.1 however the two
// doubles round.
constexpr double kSlack = 1e-6;

// An empty list matches every number. A filled one must be in ascending order, or the binary
// search can miss entries.
bool Contains(const std::vector<int>& sorted, int n) {
    return sorted.empty() || std::binary_search(sorted.begin(), sorted.end(), n);
}

}  // namespace

const char* AlarmKindKey(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::High:
            return "high";
        case AlarmKind::Low:
            return "low";
        case AlarmKind::Fault:
            return "fault";
        case AlarmKind::NoAnswer:
            break;
    }
    return "no-answer";
}

// Only fields that are set overwrite. For high and low the inner optional is copied as it is, so a
// set but empty one switches the limit off.
void LimitsChange::ApplyTo(Limits& limits) const {
    if (high) {
        limits.high = *high;
    }
    if (low) {
        limits.low = *low;
    }
    if (hysteresis) {
        limits.hysteresis = *hysteresis;
    }
    if (delay) {
        limits.delay = *delay;
    }
    if (fault) {
        limits.fault = *fault;
    }
}

bool AlarmOverride::Covers(int station, int trace) const {
    return Contains(stations, station) && Contains(traces, trace);
}

// Overrides apply in list order and field by field. If one sets a delay of 5 and a later one a
// high limit of 60 for the same trace, both hold; if both set the high limit, the later one wins.
Limits AlarmSettings::LimitsOf(int station, int trace) const {
    Limits limits = defaults;
    for (const AlarmOverride& o : overrides) {
        if (o.Covers(station, trace)) {
            o.limits.ApplyTo(limits);
        }
    }
    return limits;
}

// The last matching override wins. A count of 0 turns the alarm off, as Feed asks for more than 0.
int AlarmSettings::NoAnswerCyclesOf(int station) const {
    int cycles = noAnswerCycles;
    for (const AlarmOverride& o : overrides) {
        if (o.noAnswerCycles && Contains(o.stations, station)) {
            cycles = *o.noAnswerCycles;
        }
    }
    return cycles;
}

AlarmEvaluator::StationState& AlarmEvaluator::StateOf(int station) {
    // Limits are worked out once, at a station's first reading, and kept with its state. A later
    // change to settings_ would not reach a station already present.
    auto [it, added] = stations_.try_emplace(station);
    if (added) {
        it->second.noAnswerCycles = settings_.NoAnswerCyclesOf(station);
        for (int trace = 0; trace < kTraces; ++trace) {
            it->second.traces[trace].limits = settings_.LimitsOf(station, trace);
        }
    }
    return it->second;
}

void AlarmEvaluator::Limit(const StationReading& r, int trace, AlarmKind kind, double value,
                           const Limits& limits, LimitState& s, std::vector<AlarmEvent>& events) {
    // The limit must be set, which Feed checks before it calls.
    const double limit = *(kind == AlarmKind::High ? limits.high : limits.low);
    // Distances in the direction of the alarm: beyond > 0, back inside by the hysteresis <= -h.
    const double beyond = kind == AlarmKind::High ? value - limit : limit - value;
    if (s.active) {
        // With a high limit of 80 and a hysteresis of 2, a reading of 78.1 keeps the alarm and
        // 78.0 ends it.
        if (beyond <= -limits.hysteresis + kSlack) {
            s.active = false;
            events.push_back({r.station, trace, kind, false, value, r.timeMs});
        }
        return;
    }
    // A reading exactly at the limit does not count as beyond. One such reading starts the delay
    // over.
    if (beyond <= kSlack) {
        s.beyondSinceMs.reset();
        return;
    }
    if (!s.beyondSinceMs) {
        s.beyondSinceMs = r.timeMs;
    }
    // With a delay of 5, a value first beyond at 1000 ms raises the alarm at the first reading
    // from 6000 ms on. A delay of 0 raises it at once.
    if (r.timeMs - *s.beyondSinceMs >= std::llround(limits.delay * 1000)) {
        s.active = true;
        // Left in place, the old start would let the next excursion after the alarm ends skip its
        // delay.
        s.beyondSinceMs.reset();
        events.push_back({r.station, trace, kind, true, value, r.timeMs});
    }
}

std::vector<AlarmEvent> AlarmEvaluator::Feed(const StationReading& r) {
    std::vector<AlarmEvent> events;
    StationState& station = StateOf(r.station);
    if (!r.answered) {
        ++station.misses;
        // Raised once, at the miss that reaches the count; the first answer ends it and sets the
        // count back to 0.
        if (station.noAnswerCycles > 0 && !station.noAnswer &&
            station.misses >= station.noAnswerCycles) {
            station.noAnswer = true;
            events.push_back({r.station, -1, AlarmKind::NoAnswer, true, std::nullopt, r.timeMs});
        }
    } else {
        station.misses = 0;
        if (station.noAnswer) {
            station.noAnswer = false;
            events.push_back({r.station, -1, AlarmKind::NoAnswer, false, std::nullopt, r.timeMs});
        }
    }
    for (int trace = 0; trace < kTraces; ++trace) {
        TraceState& t = station.traces[trace];
        // An unanswered poll counts as no reading on any trace, whatever r.traces holds.
        const std::optional<Temperature>& reading = r.answered ? r.traces[trace] : std::nullopt;
        // A gap or fault breaks the run of readings that a delay needs, but alarms already active
        // stay so until a valid reading ends them.
        if (!reading || reading->fault) {
            t.high.beyondSinceMs.reset();
            t.low.beyondSinceMs.reset();
        }
        if (!reading) {
            continue;
        }
        if (t.limits.fault && reading->fault != t.fault) {
            t.fault = reading->fault;
            events.push_back({r.station, trace, AlarmKind::Fault, t.fault, std::nullopt, r.timeMs});
        }
        // A fault mark carries no temperature to compare, so the limits are skipped even where the
        // fault alarm is off.
        if (reading->fault) {
            continue;
        }
        if (t.limits.high) {
            Limit(r, trace, AlarmKind::High, reading->degrees(), t.limits, t.high, events);
        }
        if (t.limits.low) {
            Limit(r, trace, AlarmKind::Low, reading->degrees(), t.limits, t.low, events);
        }
    }
    return events;
}

bool AlarmEvaluator::Active(int station, int trace, AlarmKind kind) const {
    // Looks up without StateOf, so asking about a station that was never fed adds no state.
    const auto it = stations_.find(station);
    if (it == stations_.end()) {
        return false;
    }
    // Must come before the trace lookup: no-answer events carry trace -1, for which at() would
    // throw.
    if (kind == AlarmKind::NoAnswer) {
        return it->second.noAnswer;
    }
    const TraceState& t = it->second.traces.at(static_cast<std::size_t>(trace));
    return kind == AlarmKind::Fault  ? t.fault
           : kind == AlarmKind::High ? t.high.active
                                     : t.low.active;
}

}  // namespace kvt::monitor
