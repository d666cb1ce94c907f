// SPDX-License-Identifier: GPL-3.0-or-later
// What one station gave in one cycle: the nine channels and the cold junction (each a
// temperature, the module's fault mark, or nothing when it was not read), or no answer. The
// alarms, the time-series store, the run statistics and the recordings are all fed these.
#pragma once

#include <QDateTime>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "readstatus.h"
#include "registers.h"
#include "values.h"

namespace kvt::monitor {

constexpr int kChannels = reg::ChannelCount;
constexpr int kColdJunction = kChannels;  // index of the cold junction among the traces
constexpr int kTraces = kChannels + 1;

struct StationReading {
    // 1..254; 0 in a reading of a one-station recording, whose rows do not name their station.
    int station = 0;
    std::int64_t timeMs = 0;  // on the monotonic clock; 0 in a recorded file
    bool answered = false;    // channels.ok(), in readings of the poller and of recordings
    // By trace (CH1..CH9, then the cold junction); empty where the cycle did not read it.
    std::array<std::optional<Temperature>, kTraces> traces{};
    // The wall clock when the station's first read was sent: the reading's label.
    QDateTime time{};
    // The read of the nine channels: Ok, or why the reading has no values.
    ReadOutcome channels{};
    // The read of the cold junction after answered channels, when it failed (its trace is then
    // empty); Ok when it was read or not asked for.
    ReadOutcome coldJunction{};
    // The poller's round the reading belongs to, counted from 0.
    std::int64_t round = 0;
};

// "CH1".."CH9", "CJ" for the cold junction.
std::string TraceName(int trace);
// The trace of a name as TraceName writes it, in any case; nullopt for anything else.
std::optional<int> TraceOfName(std::string_view name);

}  // namespace kvt::monitor
