// SPDX-License-Identifier: GPL-3.0-or-later
// The plant configuration's reader fed any bytes: it either gives a configuration or a problem
// with its text, never both; a configuration it gives has at least one line, every line a port
// no other line has, a rate a PC port can run, the module's stop and parity codes, stations in
// the module's range and an interval within a day, and an address to listen on.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "fuzzinput.h"
#include "modulecodes.h"
#include "plantconfig.h"

using namespace kvt;
using namespace kvt::monitor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const PlantConfigRead read = ReadPlantConfig(bytes);
    FUZZ_REQUIRE(read.config.has_value() == !read.problem);
    if (!read.config) {
        FUZZ_REQUIRE(!read.problem.text.isEmpty());
        return 0;
    }
    const PlantConfig& c = *read.config;
    FUZZ_REQUIRE(!c.listenHost.empty() && c.listenPort > 0);
    FUZZ_REQUIRE(!c.lines.empty());
    std::set<std::string> ports;
    for (const PlantLine& line : c.lines) {
        FUZZ_REQUIRE(!line.port.empty() && ParsePortText(line.port).status == PortTextStatus::Ok);
        FUZZ_REQUIRE(ports.insert(line.port).second);
        FUZZ_REQUIRE(PcTakesBaudCode(ModuleBaudCode(line.baud)));
        FUZZ_REQUIRE(line.stopCode < kStopBitsTexts.size());
        FUZZ_REQUIRE(line.parityCode < kParityTexts.size());
        FUZZ_REQUIRE(!line.stations.empty());
        FUZZ_REQUIRE(std::is_sorted(line.stations.begin(), line.stations.end()));
        FUZZ_REQUIRE(std::adjacent_find(line.stations.begin(), line.stations.end()) ==
                     line.stations.end());
        FUZZ_REQUIRE(line.stations.front() >= kStationMin && line.stations.back() <= kStationMax);
        FUZZ_REQUIRE(line.intervalMs >= 0 && line.intervalMs <= 24 * 3600 * 1000);
    }
    return 0;
}
