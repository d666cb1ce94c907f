// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm file's reader fed any bytes: it either gives settings or a problem with its text,
// never both; settings it gives hold only what the evaluator can take, write out and read back
// the same, and drive the evaluator through readings of every kind, each alarm raised before it
// is cleared and never raised twice in a row.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "alarmfile.h"
#include "fuzzinput.h"
#include "registers.h"

using namespace kvt;
using namespace kvt::monitor;

namespace {

// Each input goes through the alarm reader, and one that is accepted is checked three ways:
// CheckSettings looks at the settings and at the limits they give, LLVMFuzzerTestOneInput writes
// them out and reads them again, and Drive runs an evaluator on them. Drive takes nothing from the
// fuzz bytes but the settings: its readings follow from the loop counters alone, so its feed is
// the same on every run.
void CheckSettings(const AlarmSettings& s) {
    FUZZ_REQUIRE(s.noAnswerCycles >= 0);
    for (const AlarmOverride& o : s.overrides) {
        FUZZ_REQUIRE(std::is_sorted(o.stations.begin(), o.stations.end()));
        FUZZ_REQUIRE(std::adjacent_find(o.stations.begin(), o.stations.end()) == o.stations.end());
        // The list is known to be sorted by now, so its two ends bound every station in it; an
        // empty list has no ends to look at.
        FUZZ_REQUIRE(o.stations.empty() ||
                     (o.stations.front() >= kStationMin && o.stations.back() <= kStationMax));
        FUZZ_REQUIRE(std::is_sorted(o.traces.begin(), o.traces.end()));
        FUZZ_REQUIRE(o.traces.empty() || (o.traces.front() >= 0 && o.traces.back() < kTraces));
        FUZZ_REQUIRE(!o.noAnswerCycles || (o.traces.empty() && *o.noAnswerCycles >= 0));
    }
    for (const int station : {kStationMin, 2, 100, kStationMax}) {
        for (int trace = 0; trace < kTraces; ++trace) {
            const Limits l = s.LimitsOf(station, trace);
            FUZZ_REQUIRE(l.hysteresis >= 0 && l.delay >= 0 && l.delay <= 7 * 24 * 3600);
            FUZZ_REQUIRE(!l.high || !l.low || *l.low < *l.high);
        }
    }
}

void Drive(const AlarmSettings& settings) {
    AlarmEvaluator evaluator(settings);
    std::map<std::tuple<int, int, AlarmKind>, bool> standing;
    const std::int16_t values[] = {-32767, -2047, -1, 0, 1, 250, 800, 1200, 32767};
    std::int64_t timeMs = 0;
    for (int cycle = 0; cycle < 40; ++cycle) {
        for (const int station : {1, 2, 100}) {
            timeMs += 250 + cycle * 97 % 900;
            StationReading r{station, timeMs, (cycle + station) % 7 != 0, {}};
            for (int trace = 0; trace < kTraces; ++trace) {
                // Picks 0 to 8 choose a value, 9 the fault mark, and 10 leaves the trace as {}
                // made it: cycle 0, trace 0, station 1 picks 1, which is -2047.
                const int pick = (cycle * 5 + trace * 3 + station) % 11;
                if (pick == 9) {
                    r.traces[trace] = Temperature{true, 0};
                } else if (pick < 9) {
                    r.traces[trace] = Temperature{false, values[pick]};
                }
            }
            for (const AlarmEvent& e : evaluator.Feed(r)) {
                FUZZ_REQUIRE(e.station == station && e.timeMs == timeMs);
                FUZZ_REQUIRE((e.kind == AlarmKind::NoAnswer) == (e.trace == -1));
                bool& on = standing[{e.station, e.trace, e.kind}];
                // A new map entry starts as false, so the first event of an alarm has to raise it
                // and later ones must alternate.
                FUZZ_REQUIRE(on != e.raised);
                on = e.raised;
                // Feed has already returned, so this holds only if one reading does not both raise
                // and clear the same alarm.
                FUZZ_REQUIRE(evaluator.Active(e.station, e.trace, e.kind) == on);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const AlarmFileRead read = ReadAlarmFile(bytes);
    FUZZ_REQUIRE(read.settings.has_value() == !read.problem);
    if (!read.settings) {
        FUZZ_REQUIRE(!read.problem.text.isEmpty());
        return 0;
    }
    CheckSettings(*read.settings);
    const AlarmFileRead again = ReadAlarmFile(WriteAlarmFile(*read.settings));
    FUZZ_REQUIRE(again.settings && *again.settings == *read.settings);
    Drive(*read.settings);
    return 0;
}
