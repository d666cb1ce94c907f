// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and `set NAME=VALUE` on any words (the input split at line breaks): a
// parse either fails with a message or names a known command whose every assignment is a
// value the module takes, whose stations are the module's and whose interval and rotation are
// in range, and never both.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    for (const std::string& w : words) {
        std::string error;
        const kvt::cli::Assignment a = kvt::cli::ParseAssignment(w, error);
        FUZZ_REQUIRE((a.setting == nullptr) == !error.empty());
        FUZZ_REQUIRE(!a.setting || kvt::InRange(*a.setting, a.raw));
    }
    const kvt::cli::ParseResult r = kvt::cli::ParseArgs(words);
    if (!r.error.empty() || r.args.help || r.args.version) {
        return 0;
    }
    const kvt::cli::Args& a = r.args;
    FUZZ_REQUIRE((!a.port.empty() || (a.command == "serve" && !a.config.empty())) &&
                 a.station >= 1 && a.station <= 254 && a.from <= a.to);
    FUZZ_REQUIRE(!a.stations.empty() && a.stations.front() >= 1 && a.stations.back() <= 254);
    FUZZ_REQUIRE(a.intervalMs >= 0 && a.intervalMs <= 86400 * 1000);
    FUZZ_REQUIRE(!a.rotate || a.rotate->daily || a.rotate->maxBytes >= 1024);
    FUZZ_REQUIRE(a.command != "set" || a.assignments.size() == a.words.size());
    for (const std::string& w : a.words) {
        FUZZ_REQUIRE(a.command != "read" || kvt::cli::ParseReadItem(w));
    }
    for (const kvt::cli::Assignment& as : a.assignments) {
        FUZZ_REQUIRE(as.setting && kvt::InRange(*as.setting, as.raw));
    }
    return 0;
}
