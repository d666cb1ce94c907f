// Command line of kvt7418-sim.
#pragma once

#include <string>

#include "module.h"

namespace kvt::sim {

// Ways to make the line misbehave, for testing what the console does with a bad module.
struct Faults {
    bool noReply = false;   // hears and acts, never answers
    bool noise = false;     // every answer replaced by as many random bytes
    int splitMs = -1;       // >= 0: every answer in two bursts, this pause apart
    int delayMs = 0;        // every answer starts this late
    bool badCrc = false;    // every answer with a wrong CRC
    int wrongStation = -1;  // >= 0: every answer names this station (with a valid CRC)
};

struct Config {
    ModuleSettings module;
    bool idGiven = false;  // otherwise the hardware ID is drawn at start
    bool seedGiven = false;
    int restartMs = 1000;
    std::string link;
    bool ignoreLineSpeed = false;
    bool pace = false;
    bool log = false;
    std::string logFile;  // empty: the log goes to stderr
    Faults faults;
};

struct ParseResult {
    Config config;
    bool help = false;
    std::string error;  // not empty: the command line is wrong
};

ParseResult ParseOptions(int argc, char** argv);
std::string HelpText(const std::string& program);

}  // namespace kvt::sim
