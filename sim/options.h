// SPDX-License-Identifier: GPL-3.0-or-later
// Command line of kvt7418-sim.
#pragma once

#include <string>
#include <vector>

#include "module.h"

namespace kvt::sim {

// Ways to make the line misbehave, for testing what the console does with a bad module.
struct Faults {
    bool noReply = false;    // hears and acts, never answers
    bool noise = false;      // every answer replaced by as many random bytes
    int splitMs = -1;        // >= 0: every answer in two bursts, this pause apart
    int delayMs = 0;         // every answer starts this late
    bool badCrc = false;     // every answer with a wrong CRC
    int wrongStation = -1;   // >= 0: every answer names this station (with a valid CRC)
    bool badCount = false;   // every read's answer counts 0 bytes (its length and a valid CRC)
    bool wrongEcho = false;  // every write's echo names the value plus one (with a valid CRC)
};

// --fault-mix: each answer draws at most one fault, with these chances (summing to at most 1),
// from a random stream of its own seeded by --seed. Pauses and delays are drawn uniformly from
// 0 to their maximum.
struct FaultMix {
    bool on = false;
    double noise = 0;
    double split = 0;
    int splitMaxMs = 600;
    double delay = 0;
    int delayMaxMs = 1500;
    double badCrc = 0;
    double wrongStation = 0;
    int wrongStationAddress = -1;  // -1: the station after the module's own
    double badCount = 0;
    double wrongEcho = 0;
};

// One module on the line.
struct ModuleConfig {
    ModuleSettings settings;
    bool idGiven = false;  // otherwise the hardware ID is drawn at start
};

struct Config {
    // Every module on the line, in the order given; one unless --module or --modules.
    std::vector<ModuleConfig> modules;
    std::uint32_t seed = 1;
    bool seedGiven = false;
    int restartMs = 1000;
    std::string link;
    bool ignoreLineSpeed = false;
    bool checkFrame = false;  // also the stop bits and parity, as far as a pty shows them
    bool pace = false;
    bool log = false;
    std::string logFile;  // empty: the log goes to stderr
    Faults faults;
    FaultMix mix;
};

struct ParseResult {
    Config config;
    bool help = false;
    std::string error;  // not empty: the command line is wrong
};

ParseResult ParseOptions(int argc, char** argv);
std::string HelpText(const std::string& program);

}  // namespace kvt::sim
