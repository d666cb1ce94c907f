// SPDX-License-Identifier: GPL-3.0-or-later
// The week the benchmarks of the store and of the chart feed: readings at 1 s in virtual time
// from 8 stations of 9 channels and the cold junction.
#pragma once

#include <cmath>
#include <cstdint>

#include "reading.h"

namespace kvt::bench {

constexpr int kWeekStations = 8;
constexpr std::int64_t kWeekSeconds = 7 * 24 * 3600;
// A spike's value, in tenths: far above any trace's swing.
constexpr int kWeekSpikeTenths = 5000;

// A reading of every trace: a slow swing per station and trace, a fault mark now and then, a
// spike once an hour, a missed answer once in 5000 cycles.
inline monitor::StationReading WeekReadingAt(int station, std::int64_t second) {
    monitor::StationReading r{station, second * 1000, (second + station) % 5000 != 0, {}};
    for (int trace = 0; trace < monitor::kTraces; ++trace) {
        const double swing = 50 * std::sin(static_cast<double>(second) / 3600 + trace);
        const int base = trace == monitor::kColdJunction ? 300 : 200 + 100 * station + 10 * trace;
        if ((second * 7 + trace + station) % 20011 == 0) {
            r.traces[trace] = Temperature{true, 0};
        } else {
            const int spike = (second + 97 * trace) % 3600 == 0 ? kWeekSpikeTenths : 0;
            r.traces[trace] =
                Temperature{false, static_cast<std::int16_t>(base + std::lround(swing) + spike)};
        }
    }
    return r;
}

}  // namespace kvt::bench
