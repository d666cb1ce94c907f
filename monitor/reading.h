// SPDX-License-Identifier: GPL-3.0-or-later
// What one station gave in one cycle: the nine channels and the cold junction (each a
// temperature, the module's fault mark, or nothing when it was not read), or no answer. The
// alarms, the time-series store and the run statistics are all fed these.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "registers.h"
#include "values.h"

namespace kvt::monitor {

constexpr int kChannels = reg::ChannelCount;
constexpr int kColdJunction = kChannels;  // index of the cold junction among the traces
constexpr int kTraces = kChannels + 1;

struct StationReading {
    int station = 0;
    std::int64_t timeMs = 0;  // on the monotonic clock
    bool answered = false;
    // By trace (CH1..CH9, then the cold junction); empty where the cycle did not read it.
    std::array<std::optional<Temperature>, kTraces> traces{};
};

// "CH1".."CH9", "CJ" for the cold junction.
std::string TraceName(int trace);
// The trace of a name as TraceName writes it, in any case; nullopt for anything else.
std::optional<int> TraceOfName(std::string_view name);

}  // namespace kvt::monitor
