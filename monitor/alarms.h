// SPDX-License-Identifier: GPL-3.0-or-later
// Alarms of a run: per channel a high and a low limit with hysteresis and a delay, the module's
// fault mark, and per station no answer for a number of cycles. One setting for every channel
// of every station, overridden for chosen stations and channels. The evaluator is fed each
// station's reading as it comes and says which alarms were raised and which cleared; it keeps
// no clock of its own, so a test drives it in virtual time.
//
// A limit alarm is raised when the value has been beyond the limit (above high, below low) for
// the delay, counted from the first reading beyond it; a reading within the limit, a fault mark
// or no reading at all starts the count again. It is cleared at the first reading back inside
// the limit by the hysteresis (at or below high - hysteresis, at or above low + hysteresis).
// A fault alarm is raised at the first reading with the fault mark and cleared at the first
// reading with a value. A no-answer alarm is raised at the Nth unanswered cycle in a row and
// cleared at the next answer. An alarm that stands keeps standing through readings that say
// nothing about it (a limit alarm through a fault mark or no answer).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "reading.h"

namespace kvt::monitor {

// The alarms of one channel (or the cold junction) of one station.
struct Limits {
    std::optional<double> high;  // °C; none: no high alarm
    std::optional<double> low;
    double hysteresis = 0;  // °C, >= 0
    double delay = 0;       // seconds, >= 0
    bool fault = true;      // an alarm for the fault mark

    bool operator==(const Limits& o) const {
        return high == o.high && low == o.low && hysteresis == o.hysteresis && delay == o.delay &&
               fault == o.fault;
    }
};

// What an override changes; anything it does not hold stays as it was.
struct LimitsChange {
    // Outer empty: unchanged; inner empty: the limit switched off.
    std::optional<std::optional<double>> high;
    std::optional<std::optional<double>> low;
    std::optional<double> hysteresis;
    std::optional<double> delay;
    std::optional<bool> fault;

    void ApplyTo(Limits& limits) const;
    bool operator==(const LimitsChange& o) const {
        return high == o.high && low == o.low && hysteresis == o.hysteresis && delay == o.delay &&
               fault == o.fault;
    }
};

struct AlarmOverride {
    std::vector<int> stations;  // sorted; empty: every station
    std::vector<int> traces;    // sorted, 0..kTraces-1; empty: every trace
    LimitsChange limits;
    // Only where `traces` is empty: the station's no-answer count.
    std::optional<int> noAnswerCycles;

    bool Covers(int station, int trace) const;
    bool operator==(const AlarmOverride& o) const {
        return stations == o.stations && traces == o.traces && limits == o.limits &&
               noAnswerCycles == o.noAnswerCycles;
    }
};

struct AlarmSettings {
    static constexpr int kDefaultNoAnswerCycles = 3;

    Limits defaults;
    int noAnswerCycles = kDefaultNoAnswerCycles;  // 0: no such alarm
    std::vector<AlarmOverride> overrides;         // later ones win

    Limits LimitsOf(int station, int trace) const;
    int NoAnswerCyclesOf(int station) const;
    bool operator==(const AlarmSettings& o) const {
        return defaults == o.defaults && noAnswerCycles == o.noAnswerCycles &&
               overrides == o.overrides;
    }
};

enum class AlarmKind { High, Low, Fault, NoAnswer };
// "high", "low", "fault", "no-answer": as alarm logs name the kind; not translated.
const char* AlarmKindKey(AlarmKind kind);

struct AlarmEvent {
    int station = 0;
    int trace = -1;  // -1 for an alarm of the whole station (NoAnswer)
    AlarmKind kind = AlarmKind::High;
    bool raised = true;           // or cleared
    std::optional<double> value;  // °C, for a limit alarm
    std::int64_t timeMs = 0;      // the reading's

    bool operator==(const AlarmEvent& o) const {
        return station == o.station && trace == o.trace && kind == o.kind && raised == o.raised &&
               value == o.value && timeMs == o.timeMs;
    }
};

class AlarmEvaluator {
public:
    explicit AlarmEvaluator(AlarmSettings settings) : settings_(std::move(settings)) {}

    // The alarms this reading raised and cleared, station first, then by trace.
    std::vector<AlarmEvent> Feed(const StationReading& reading);

    bool Active(int station, int trace, AlarmKind kind) const;
    const AlarmSettings& settings() const { return settings_; }

private:
    struct LimitState {
        bool active = false;
        std::optional<std::int64_t> beyondSinceMs;
    };
    struct TraceState {
        Limits limits;
        LimitState high;
        LimitState low;
        bool fault = false;
    };
    struct StationState {
        int noAnswerCycles = 0;
        int misses = 0;
        bool noAnswer = false;
        std::array<TraceState, kTraces> traces{};
    };

    StationState& StateOf(int station);
    static void Limit(const StationReading& r, int trace, AlarmKind kind, double value,
                      const Limits& limits, LimitState& s, std::vector<AlarmEvent>& events);

    AlarmSettings settings_;
    std::map<int, StationState> stations_;
};

}  // namespace kvt::monitor
