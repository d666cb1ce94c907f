// SPDX-License-Identifier: GPL-3.0-or-later
#include "turnaround.h"

#include <algorithm>

namespace kvt {

void TurnaroundHistogram::Add(int ms) {
    ms = std::max(ms, 0);
    // From 4096 on, a bin covers 64 ms: 4100 lands in bin 4096, 4160 in bin 4097. The cap keeps a
    // huge time inside counts_.
    const int bin =
        ms < kExactMs ? ms : kExactMs + std::min((ms - kExactMs) / kCoarseStepMs, kCoarseSteps - 1);
    ++counts_[static_cast<std::size_t>(bin)];
    ++count_;
    min_ = min_ < 0 ? ms : std::min(min_, ms);
}

int TurnaroundHistogram::Percentile(int percent) const {
    if (count_ == 0) {
        return -1;
    }
    // Rounded up: 3 times at 50 % give (150 + 99) / 100 = 2, the middle one. Without the floor of
    // 1, percent 0 would match an empty first bin.
    const std::int64_t rank = std::max<std::int64_t>(1, (count_ * percent + 99) / 100);
    std::int64_t seen = 0;
    for (std::size_t bin = 0; bin < counts_.size(); ++bin) {
        seen += counts_[bin];
        if (seen >= rank) {
            const int b = static_cast<int>(bin);
            return b < kExactMs ? b : kExactMs + (b - kExactMs) * kCoarseStepMs;
        }
    }
    return -1;  // unreachable: the counts add up to count_
}

}  // namespace kvt
