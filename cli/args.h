// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of kvt7418-cli, parsed without touching a port: options anywhere, the
// first word that is not an option is the command, the words after it its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modulesettings.h"
#include "registers.h"

namespace kvt::cli {

// Exit codes, as documented in the help and the man page.
namespace exitcode {
constexpr int Ok = 0;
constexpr int ModuleError = 1;   // an exception answer, a mismatch, a difference
constexpr int Usage = 2;         // bad arguments or an unreadable file
constexpr int Port = 3;          // the port does not open or went away
constexpr int NoAnswer = 4;      // no valid answer (time-out, noise, not found)
constexpr int NotConfirmed = 5;  // a question answered no, or --yes missing without a terminal
}  // namespace exitcode

// `set NAME=VALUE`: a setting and its register word.
struct Assignment {
    const Setting* setting = nullptr;
    std::uint16_t raw = 0;
};
// Parses one NAME=VALUE; error (English) empty when it worked.
Assignment ParseAssignment(const std::string& text, std::string& error);

// watch --rotate: a new file each day, at a size, or both.
struct Rotation {
    bool daily = false;
    std::int64_t maxBytes = 0;  // 0: no size limit
};

struct Args {
    std::string port;  // COMn or a device path
    int baud = 9600;
    int stopCode = 0;    // the module's codes: 1, 1.5, 2 stop bits
    int parityCode = 0;  // none, odd, even
    int station = 1;
    int timeoutMs = -1;  // -1: the command's default
    bool json = false;
    bool yes = false;
    bool help = false;
    bool version = false;

    // Given on the command line, not left at their defaults.
    bool portGiven = false;
    bool stationGiven = false;
    std::string lineOption;  // the first of --baud, --stop and --parity given

    // scan read watch serve save compare restore set restart check clone
    std::string command;
    std::vector<std::string> words;  // the command's arguments
    // Command options.
    int intervalMs = 1000;           // watch, serve: 0 as fast as the line allows
    bool intervalGiven = false;      //
    std::vector<int> stations;       // watch, serve: --stations, sorted; else --station alone
    bool stationsGiven = false;      //
    std::string csv;                 // watch
    bool force = false;              // watch: --csv may overwrite a file that is not a recording
    std::optional<Rotation> rotate;  // watch: --csv names a set of dated files
    int count = 0;                   // watch: stop after this many cycles; 0 runs until stopped
    std::string alarms;              // watch: the alarm file
    std::string report;              // watch: the report to write at the end; clone: the
                                     // commissioning report (CSV) that gets its row
    bool reconnect = true;           // watch: a lost port is looked for again (--no-reconnect)
    bool coldJunction = true;        // watch: the cold junction read too (--no-cj)
    std::string config;              // serve: the plant configuration
    std::string listenHost;          // serve: --listen; empty: the configuration's or the default
    std::uint16_t listenPort = 0;    //
    bool serial = false;             // restore
    bool writeAll = false;           // restore, clone: write without reading the module first
    int nextStation = 0;             // clone: the station the module gets; 0 until given
    std::string certificates;        // clone: the folder its certificate goes to
    int from = 1;                    // scan
    int to = kScanLastStation;       // scan
    std::vector<Assignment> assignments;  // set
    std::string templ;        // check: the profile whose input types the module must have
    std::string certificate;  // check: the PDF to write
    std::array<bool, reg::ChannelCount> unused{};  // check: channels without a sensor
};

struct ParseResult {
    Args args;
    std::string error;  // not empty: a usage error, in English
};

ParseResult ParseArgs(const std::vector<std::string>& argv);  // without the program name
std::string HelpText();

// A file named *.pdf (in any case): `watch --report` writes the report as a PDF then.
bool IsPdfPath(const std::string& path);
// The command draws printed pages (a certificate, a report as a PDF): Qt GUI's fonts are needed.
bool DrawsPages(const Args& a);

// What `read` reads: the nine channels, one channel, the cold junction, the hardware ID or a
// setting.
struct ReadItem {
    enum Kind { Channels, Channel, ColdJunction, HardwareId, Setting } kind = Channels;
    int channel = 0;                        // Channel: 0..8
    const kvt::Setting* setting = nullptr;  // Setting
};
// "all", "ch1".."ch9", "cj", "id" or a setting name; nullopt for anything else.
std::optional<ReadItem> ParseReadItem(const std::string& word);

}  // namespace kvt::cli
