// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the performance table. scripts/bench collects the rows of every benchmark into
// docs/performance.md: lines that begin with "| " are rows, all other output is commentary.
#pragma once

#include <QString>
#include <cstdio>

namespace kvt::bench {

inline void PrintRow(const QString& measurement, const QString& result, const QString& reference,
                     const QString& goal, bool met) {
    std::printf("| %s | %s | %s | %s | %s |\n", qUtf8Printable(measurement), qUtf8Printable(result),
                qUtf8Printable(reference), qUtf8Printable(goal), met ? "yes" : "**no**");
    std::fflush(stdout);
}

}  // namespace kvt::bench
