// SPDX-License-Identifier: GPL-3.0-or-later
// The plant configuration of `kvt7418-cli serve`: the lines it reads, each with its port, rate,
// parity, stop bits, stations and interval, and the address it serves its metrics on (README,
// "The metrics logger"). JSON, read with the place of the first fault.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonfile.h"
#include "porttext.h"

namespace kvt::monitor {

inline constexpr char kPlantConfigFormat[] = "kvt7418-serve";
constexpr int kPlantConfigVersion = 1;
inline constexpr char kDefaultListenHost[] = "127.0.0.1";
constexpr std::uint16_t kDefaultListenPort = 9741;

struct PlantLine {
    // As written: COMn (the console's port map), a device path, tcp://HOST:PORT or
    // modbus-tcp://HOST:PORT.
    std::string port;
    std::int32_t baud = 9600;
    std::uint16_t stopCode = 0;      // the module's codes: kStopBitsTexts
    std::uint16_t parityCode = 0;    // kParityTexts
    std::vector<int> stations;       // sorted, each once
    std::int64_t intervalMs = 1000;  // 0: as fast as the line allows
};

struct PlantConfig {
    std::string listenHost = kDefaultListenHost;
    std::uint16_t listenPort = kDefaultListenPort;
    std::vector<PlantLine> lines;
};

struct PlantConfigRead {
    std::optional<PlantConfig> config;
    FileProblem problem;
};

PlantConfigRead ReadPlantConfig(const QByteArray& bytes);

// HOST:PORT as `listen` and --listen take it: a host name, a dotted IPv4 address or a
// bracketed IPv6 address, and a port 1~65535. Not Ok: PortTextProblem says why.
PortTarget ParseListenAddress(std::string_view text);

}  // namespace kvt::monitor
