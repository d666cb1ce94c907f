// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading.h"

#include <algorithm>
#include <cctype>

namespace kvt::monitor {

// Converts between a trace's index and its name. TraceOfName compares against what TraceName
// writes, so the two cannot drift apart: index 0 is CH1, and "cj" gives kColdJunction.
std::string TraceName(int trace) {
    return trace == kColdJunction ? std::string("CJ") : "CH" + std::to_string(trace + 1);
}

std::optional<int> TraceOfName(std::string_view name) {
    for (int trace = 0; trace < kTraces; ++trace) {
        const std::string known = TraceName(trace);
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                // Cast first, because toupper is undefined for negative char values.
                return std::toupper(static_cast<unsigned char>(a)) == b;
            })) {
            return trace;
        }
    }
    return std::nullopt;
}

}  // namespace kvt::monitor
