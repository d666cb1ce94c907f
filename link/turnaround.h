// SPDX-License-Identifier: GPL-3.0-or-later
// Turnaround times of a long run in fixed memory: a histogram, exact to the millisecond up to
// 4 s (every answer of a sane line), in 64 ms steps beyond, the last step taking all above.
#pragma once

#include <array>
#include <cstdint>

namespace kvt {

class TurnaroundHistogram {
public:
    static constexpr int kExactMs = 4096;
    static constexpr int kCoarseStepMs = 64;
    static constexpr int kCoarseSteps = 1024;

    // A negative time counts as 0.
    void Add(int ms);
    std::int64_t Count() const { return count_; }
    // The smallest time added; -1 before the first.
    int Min() const { return min_; }
    // The nearest-rank percentile (1..100): the smallest time at or below which at least
    // percent % of the times lie, as the lower edge of its step; -1 before the first.
    int Percentile(int percent) const;

private:
    std::array<std::int64_t, kExactMs + kCoarseSteps> counts_{};
    std::int64_t count_ = 0;
    int min_ = -1;
};

}  // namespace kvt
