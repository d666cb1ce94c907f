// SPDX-License-Identifier: GPL-3.0-or-later
// The line limit of the benchmarks: how many cycles a second a line carries at 8N1 (10 bits a
// character) when a cycle is the given reads, each one request, the module's 3.5-character gap,
// its answer and the silence Modbus RTU asks of the master before its next request
// (3.5 characters, 1.75 ms above 19200 baud).
#pragma once

#include <vector>

namespace kvt::bench {

constexpr int kBitsPerChar = 10;

struct Read {
    int requestBytes;
    int answerBytes;
};

inline double LineLimit(int baud, const std::vector<Read>& cycle) {
    const double charSeconds = static_cast<double>(kBitsPerChar) / baud;
    const double silence = baud > 19200 ? 1.75e-3 : 3.5 * charSeconds;
    double seconds = 0;
    for (const Read& read : cycle) {
        seconds += (read.requestBytes + 3.5 + read.answerBytes) * charSeconds + silence;
    }
    return 1.0 / seconds;
}

// The nine channels in one read; the cold junction in one more.
inline const std::vector<Read> kChannelsRead{{8, 23}};
inline const std::vector<Read> kChannelsAndColdJunction{{8, 23}, {8, 7}};

}  // namespace kvt::bench
