// SPDX-License-Identifier: GPL-3.0-or-later
#include "args.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "modulecodes.h"
#include "plantconfig.h"
#include "stationlist.h"

namespace kvt::cli {

namespace {

// Turns the words of the command line into an Args, or into one error text for the user. Small
// parsers each check one kind of value and answer with false when it is malformed. ParseArgs()
// first walks the words with them, then checks the command, its options and their combinations,
// since a command may stand after its options. An empty error means success, and the first fault
// found ends the parse. The help text is built here too, partly from the same station limits and
// setting table that the parsers use.
bool ParseInt(const std::string& text, long low, long high, int& out) {
    // Nine digits at most fit both long and int, so strtol() cannot overflow and the cast below
    // loses nothing. Digits only also keeps out signs, blanks and hexadecimal. Leading zeros count
    // towards the nine: "007" reads as 7, but a 1 behind nine zeros is refused.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Seconds 0 to a day, kept to the millisecond.
bool ParseSeconds(const std::string& text, int& ms) {
    // strtod() alone would also take signs, exponents, hexadecimal, "inf" and "nan"; this filter
    // leaves only digits and points for it.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A second point, as in "1.2.3", stops the conversion early and is caught by *end. A lone "."
    // converts nothing, so end stays at the point and it is refused as well.
    if (*end != '\0' || !(v >= 0 && v <= 86400)) {
        return false;
    }
    // Rounds to the nearest millisecond: "0.25" gives 250 and "0.0004" gives 0. A whole day is
    // 86400000, well inside an int.
    ms = static_cast<int>(std::llround(v * 1000));
    return true;
}

// "1,5,9-12": stations of the module's range.
bool ParseStations(const std::string& text, std::vector<int>& out) {
    monitor::StationListRead read = monitor::ParseStationList(text);
    out = std::move(read.stations);
    return read.ok();
}

// HOST:PORT to listen at.
bool ParseListen(const std::string& text, std::string& host, std::uint16_t& port) {
    const PortTarget target = monitor::ParseListenAddress(text);
    // Host and port are stored whatever the status is, so they mean something only when this
    // returns true; ParseArgs() gives up at once on false.
    host = target.host;
    port = target.port;
    return target.status == PortTextStatus::Ok;
}

// "daily", a size ("500k", "100M", "2G": powers of 1024; at least 1k) or both, "daily,100M".
bool ParseRotation(const std::string& text, Rotation& out) {
    // Collected in a local, so that out changes only when the whole text has been read without a
    // fault.
    Rotation r;
    std::size_t from = 0;
    while (true) {
        // Without a further comma find() gives npos, which min() turns into the end of the text;
        // that is also how the last item is recognised below. A trailing comma leaves an empty
        // last item, which ParseInt() refuses.
        const std::size_t comma = std::min(text.find(',', from), text.size());
        std::string item = text.substr(from, comma - from);
        // A second "daily" fails this test, goes on as a size and is refused there, because it is
        // no number.
        if (item == "daily" && !r.daily) {
            r.daily = true;
        } else {
            static constexpr std::pair<char, std::int64_t> kUnits[] = {
                {'k', 1024}, {'K', 1024}, {'M', 1024 * 1024}, {'G', 1024 * 1024 * 1024}};
            std::int64_t unit = 1;
            for (const auto& [suffix, factor] : kUnits) {
                if (!item.empty() && item.back() == suffix) {
                    unit = factor;
                    item.pop_back();
                }
            }
            int n = 0;
            // A nonzero maxBytes means a size was already given, so "1M,2M" is refused. The
            // product is taken in 64 bits, where even 999999999 G fits. "1k" gives exactly 1024
            // and passes; a bare "500" counts as bytes and is too small.
            if (r.maxBytes != 0 || !ParseInt(item, 1, 999999999, n) || n * unit < 1024) {
                return false;
            }
            r.maxBytes = n * unit;
        }
        if (comma == text.size()) {
            out = r;
            return true;
        }
        from = comma + 1;
    }
}

// --stop and --parity take the words of the module's own settings.
bool ParseLineCode(const char* setting, const std::string& text, int& out) {
    // The result of FindSetting() is used without a null check, so setting must be a name it
    // knows; ParseArgs() passes "stop" and "parity". What is stored is the setting's raw code, not
    // the number typed.
    const SettingValue v = ParseSettingValue(*FindSetting(setting), text);
    if (!v.ok()) {
        return false;
    }
    out = v.raw;
    return true;
}

// The limits count the words after the command itself, which ParseArgs() keeps apart from them.
struct Command {
    const char* name;
    int minWords;
    int maxWords;
};

// A command without a row here is refused as unknown. Both limits are inclusive, so 1, 1 means
// exactly one argument, and read may stand alone.
constexpr Command kCommands[] = {
    {"scan", 0, 0},    {"read", 0, 64},   {"watch", 0, 0},   {"serve", 0, 0},
    {"save", 1, 1},    {"compare", 1, 1}, {"restore", 1, 1}, {"set", 1, 31},
    {"restart", 0, 0}, {"check", 0, 0},   {"clone", 1, 1},
};

// The commands each command option goes with.
struct CommandOption {
    const char* option;
    const char* commands;  // blank-separated
};
// An option that has no row, such as --port or --timeout, is not tied to a command by this table.
// A new option meant for some commands only therefore needs a row as well as its branch in
// ParseArgs(); without the row it would be accepted with all of them.
constexpr CommandOption kCommandOptions[] = {
    {"serial", "restore"},
    {"interval", "watch serve"},
    {"stations", "watch serve"},
    {"csv", "watch"},
    {"force", "watch"},
    {"rotate", "watch"},
    {"count", "watch"},
    {"alarms", "watch"},
    {"report", "watch clone"},
    {"no-reconnect", "watch"},
    {"no-cj", "watch"},
    {"config", "serve"},
    {"listen", "serve"},
    {"from", "scan"},
    {"to", "scan"},
    {"template", "check"},
    {"certificate", "check"},
    {"unused", "check"},
    {"write-all", "restore clone"},
    {"next-station", "clone"},
    {"certificates", "clone"},
};

bool IsCommandOption(const std::string& option) {
    return std::any_of(std::begin(kCommandOptions), std::end(kCommandOptions),
                       [&option](const CommandOption& o) { return option == o.option; });
}

// Blanks are put around both the list and the command so that only whole words match: "clone" is
// looked up as " clone " in " watch clone ". An option without a row gives false, which is why
// ParseArgs() asks only about options that IsCommandOption() has found.
bool GoesWith(const std::string& option, const std::string& command) {
    for (const CommandOption& o : kCommandOptions) {
        if (option == o.option) {
            return (" " + std::string(o.commands) + " ").find(" " + command + " ") !=
                   std::string::npos;
        }
    }
    return false;
}

// "3,7": channels 1..9, each once at most.
bool ParseChannels(const std::string& text, std::array<bool, reg::ChannelCount>& out) {
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        int channel = 0;
        if (!ParseInt(text.substr(from, comma - from), 1, reg::ChannelCount, channel)) {
            return false;
        }
        // Channels count from 1 in the text and from 0 in the array, so "3,7" sets elements 2 and
        // 6. Elements set before are left alone, so a second --unused adds to the first.
        out[static_cast<std::size_t>(channel - 1)] = true;
        if (comma == text.size()) {
            return true;
        }
        from = comma + 1;
    }
}

}  // namespace

// Fixed words are tried first, then chN, and setting names last, so a setting named like one of
// the fixed words could not be reached. Nothing is returned for a word that fits none of them.
std::optional<ReadItem> ParseReadItem(const std::string& word) {
    if (word == "all") {
        return ReadItem{ReadItem::Channels};
    }
    if (word == "cj") {
        return ReadItem{ReadItem::ColdJunction};
    }
    if (word == "id") {
        return ReadItem{ReadItem::HardwareId};
    }
    int channel = 0;
    // Exactly three characters leave room for one digit: "ch3" becomes channel index 2. "ch0" is
    // out of range and, like longer words that begin with "ch", still gets its chance as a setting
    // name.
    if (word.size() == 3 && word.compare(0, 2, "ch") == 0 &&
        ParseInt(word.substr(2), 1, reg::ChannelCount, channel)) {
        return ReadItem{ReadItem::Channel, channel - 1};
    }
    if (const Setting* s = FindSetting(word)) {
        return ReadItem{ReadItem::Setting, 0, s};
    }
    return std::nullopt;
}

// Failure is told through error alone, together with an empty Assignment. On success error is not
// touched, so the caller must pass it in empty to tell the two apart.
Assignment ParseAssignment(const std::string& text, std::string& error) {
    // Only the first '=' separates; a further one stays in the value and is judged with it.
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        error = "'" + text + "' is not NAME=VALUE";
        return {};
    }
    const std::string name = text.substr(0, eq);
    const Setting* s = FindSetting(name);
    if (s == nullptr) {
        error = "no setting '" + name + "' (see --help for the names)";
        return {};
    }
    const SettingValue v = ParseSettingValue(*s, text.substr(eq + 1));
    // Asked before the general test, which would answer with the setting's range, although here
    // the trouble is the number of decimals and not the size of the value.
    if (v.status == ValueStatus::TooFine) {
        error = "bad value for " + name + ": '" + text.substr(eq + 1) +
                "' (one decimal at most: the module keeps tenths)";
        return {};
    }
    if (!v.ok()) {
        error = "bad value for " + name + ": '" + text.substr(eq + 1) + "' (takes " +
                RangeText(*s) + ")";
        return {};
    }
    return {s, v.raw};
}

// Expects the words without the program's name, as the first plain word becomes the command. When
// error is set, args holds only what was read up to then and should not be acted on.
ParseResult ParseArgs(const std::vector<std::string>& argv) {
    ParseResult r;
    Args& a = r.args;
    std::vector<std::string> commandOptions;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        // Anything that does not begin with "--" is a plain word, including "-" and "-5". Options
        // may stand before, between or after these. A bare "--" is not plain: it leaves an empty
        // option name and ends as an unknown option.
        if (word.size() < 2 || word.compare(0, 2, "--") != 0) {
            if (a.command.empty()) {
                a.command = word;
            } else {
                a.words.push_back(word);
            }
            continue;
        }
        const std::string name = word.substr(2);
        // Takes the next word as the value and moves i past it, so that the loop does not read it
        // again. The word is taken as it stands, even if it begins with "--": in "--port --json"
        // the port becomes "--json".
        auto value = [&](std::string& out) {
            if (i + 1 >= argv.size()) {
                r.error = "--" + name + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (name == "help") {
            a.help = true;
        } else if (name == "version") {
            a.version = true;
        } else if (name == "json") {
            a.json = true;
        } else if (name == "yes") {
            a.yes = true;
        } else if (name == "serial") {
            a.serial = true;
        } else if (name == "port") {
            ok = value(a.port) && !a.port.empty();
            a.portGiven = true;
        } else if (name == "baud") {
            // The order matters: ParseInt() has to store a.baud before the rate is turned into a
            // code and checked. A rate in range can still be refused by that last test.
            ok = value(v) && ParseInt(v, 1, 1000000, a.baud) &&
                 PcTakesBaudCode(ModuleBaudCode(a.baud));
            // Keeps the first of --baud, --stop and --parity as it was typed; serve --config names
            // it when it refuses line options.
            a.lineOption = a.lineOption.empty() ? word : a.lineOption;
        } else if (name == "stop") {
            ok = value(v) && ParseLineCode("stop", v, a.stopCode);
            a.lineOption = a.lineOption.empty() ? word : a.lineOption;
        } else if (name == "parity") {
            ok = value(v) && ParseLineCode("parity", v, a.parityCode);
            a.lineOption = a.lineOption.empty() ? word : a.lineOption;
        } else if (name == "station") {
            ok = value(v) && ParseInt(v, kStationMin, kStationMax, a.station);
            a.stationGiven = true;
        } else if (name == "timeout") {
            ok = value(v) && ParseInt(v, 0, 10000, a.timeoutMs);
        } else if (name == "interval") {
            ok = value(v) && ParseSeconds(v, a.intervalMs);
            // A flag of its own is needed because "0" is a valid interval, so the value alone
            // cannot show whether the option was given.
            a.intervalGiven = true;
        } else if (name == "stations") {
            ok = value(v) && ParseStations(v, a.stations);
            a.stationsGiven = true;
        } else if (name == "csv") {
            ok = value(a.csv) && !a.csv.empty();
        } else if (name == "force") {
            a.force = true;
        } else if (name == "rotate") {
            Rotation rotation;
            ok = value(v) && ParseRotation(v, rotation);
            a.rotate = rotation;
        } else if (name == "count") {
            ok = value(v) && ParseInt(v, 1, 100000000, a.count);
        } else if (name == "write-all") {
            a.writeAll = true;
        } else if (name == "next-station") {
            ok = value(v) && ParseInt(v, kStationMin, kStationMax, a.nextStation);
        } else if (name == "certificates") {
            ok = value(a.certificates) && !a.certificates.empty();
        } else if (name == "alarms") {
            ok = value(a.alarms) && !a.alarms.empty();
        } else if (name == "report") {
            ok = value(a.report) && !a.report.empty();
        } else if (name == "no-reconnect") {
            a.reconnect = false;
        } else if (name == "no-cj") {
            a.coldJunction = false;
        } else if (name == "config") {
            ok = value(a.config) && !a.config.empty();
        } else if (name == "listen") {
            ok = value(v) && ParseListen(v, a.listenHost, a.listenPort);
        } else if (name == "from") {
            ok = value(v) && ParseInt(v, kStationMin, kStationMax, a.from);
        } else if (name == "to") {
            ok = value(v) && ParseInt(v, kStationMin, kStationMax, a.to);
        } else if (name == "template") {
            ok = value(a.templ) && !a.templ.empty();
        } else if (name == "certificate") {
            ok = value(a.certificate) && !a.certificate.empty();
        } else if (name == "unused") {
            ok = value(v) && ParseChannels(v, a.unused);
        } else {
            r.error = "unknown option " + word;
            return r;
        }
        if (!ok) {
            // A missing value has already set its own message, which is kept. Options that read
            // straight into a field of Args leave v empty, and the quotes are then rightly empty
            // too, since an empty text is what those branches refuse.
            if (r.error.empty()) {
                r.error = "bad value for --" + name + ": '" + v + "'";
            }
            return r;
        }
        // Only noted here and checked after the loop, because the command may not have been read
        // yet, as in "--count 5 watch".
        if (IsCommandOption(name)) {
            commandOptions.push_back(name);
        }
    }
    // Comes before the checks for a command and a port, so that --help works alone. A bad option
    // anywhere on the line has already ended the parse with its error, even when --help is there
    // as well.
    if (a.help || a.version) {
        return r;
    }
    if (a.command.empty()) {
        r.error = "no command given";
        return r;
    }
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&a](const Command& c) { return a.command == c.name; });
    if (command == std::end(kCommands)) {
        r.error = "unknown command '" + a.command + "'";
        return r;
    }
    const int words = static_cast<int>(a.words.size());
    // From here on command points at a row of kCommands, so the limits can be read. The commands
    // that need a file have their word guaranteed after this.
    if (words < command->minWords || words > command->maxWords) {
        r.error = "wrong number of arguments for " + a.command;
        return r;
    }
    // Options are checked in the order they were typed, so the message names the first one that
    // does not fit.
    for (const std::string& o : commandOptions) {
        if (!GoesWith(o, a.command)) {
            r.error = "--" + o + " does not go with " + a.command;
            return r;
        }
    }
    // Zero stands for an option not given.
    if (a.command == "clone" && a.nextStation == 0) {
        r.error = "clone needs --next-station N";
        return r;
    }
    // serve may leave the interval out, but watch has to be told; "--interval 0" passes, as the
    // flag is tested and not the value.
    if (a.command == "watch" && !a.intervalGiven) {
        r.error = "watch needs --interval S";
        return r;
    }
    // This and the next check depend on a file, not just on the command: the table above has
    // already limited --force, --rotate and --csv to watch.
    if (a.force && a.csv.empty()) {
        r.error = "--force goes with --csv FILE";
        return r;
    }
    if (a.rotate && a.csv.empty()) {
        r.error = "--rotate goes with --csv FILE";
        return r;
    }
    if (a.rotate && a.force) {
        r.error = "--force does not go with --rotate (a rotated file is never written over)";
        return r;
    }
    if (a.stationsGiven && a.stationGiven) {
        r.error = "--station does not go with --stations";
        return r;
    }
    // Gives both spellings one form, so that "--station 5" and "--stations 5" leave the same list.
    // It has to follow the check above, which looks at the flags and not at the list.
    if (!a.stationsGiven) {
        a.stations = {a.station};
    }
    if (a.command == "serve") {
        if (a.json) {
            r.error = "--json does not go with serve";
            return r;
        }
        // The flags are tested instead of the values, since a value may be a default. If several
        // options clash, the first in this chain is named, whatever their order on the line: with
        // --station and --port it is --port.
        if (!a.config.empty()) {
            // The file gives each line's port, settings, stations and interval.
            const std::string given = a.portGiven             ? "--port"
                                      : !a.lineOption.empty() ? a.lineOption
                                      : a.stationsGiven       ? "--stations"
                                      : a.stationGiven        ? "--station"
                                      : a.intervalGiven       ? "--interval"
                                                              : "";
            if (!given.empty()) {
                r.error = given + " does not go with serve --config";
            }
            // Returns on success too: the lines bring their own ports, so the demand for --port at
            // the end must not be reached.
            return r;
        }
        // Asked here and not left to the check at the end, whose message would not mention that
        // --config would do as well.
        if (a.port.empty()) {
            r.error = "serve needs --config FILE or --port";
            return r;
        }
    }
    // Also works when only one end was given, because the other then holds its default.
    if (a.from > a.to) {
        r.error = "--from is above --to";
        return r;
    }
    if (a.command == "read") {
        // The parsed items are thrown away here; this pass only makes sure that each word can be
        // read. With no words the loop does nothing, and read alone is accepted.
        for (auto w = a.words.begin(); w != a.words.end(); ++w) {
            if (!ParseReadItem(*w)) {
                r.error = "read takes all, ch1..ch9, cj, id or setting names, not '" + *w + "'";
                return r;
            }
            // Searches only the words before w, so a word never meets itself: in "ch1 cj ch1" the
            // repeat is found at the third word.
            if (std::find(a.words.begin(), w, *w) != w) {
                r.error = *w + " given twice";
                return r;
            }
        }
    }
    if (a.command == "set") {
        for (const std::string& w : a.words) {
            // r.error is still empty at this point, since every fault above returns at once. A
            // text in it after the call therefore comes from this word.
            Assignment as = ParseAssignment(w, r.error);
            if (!r.error.empty()) {
                return r;
            }
            for (const Assignment& earlier : a.assignments) {
                // Compares the setting pointers and not the text, so giving one setting two
                // different values is refused as well.
                if (earlier.setting == as.setting) {
                    r.error = as.setting->name + " given twice";
                    return r;
                }
            }
            a.assignments.push_back(as);
        }
    }
    // Checked last, so that a mistake in the command or its arguments is reported first. Help,
    // version and serve --config have returned before this.
    if (a.port.empty()) {
        r.error = "--port is needed";
        return r;
    }
    return r;
}

// More than four characters are asked for so that a bare ".pdf" does not count; "run.PDF" does, as
// case is ignored.
bool IsPdfPath(const std::string& path) {
    return path.size() > 4 && QString::fromStdString(path).endsWith(".pdf", Qt::CaseInsensitive);
}

// clone counts whether or not --certificates is given, while watch counts only when its report is
// a PDF; a CSV report draws nothing.
bool DrawsPages(const Args& a) {
    return !a.certificate.empty() || a.command == "clone" ||
           (a.command == "watch" && IsPdfPath(a.report));
}

std::string HelpText() {
    const auto stations = [](int last) {
        return std::to_string(kStationMin) + ".." + std::to_string(last);
    };
    // The names come from the module's setting table, so a new setting shows up in the help by
    // itself. Settings with a channel above 0 are left out, to keep nine near-equal rows per
    // setting off the screen.
    std::string names;
    for (const Setting& s : ModuleSettings()) {
        if (s.channel <= 0) {
            // Pads the names to a column of 12: a name of 4 letters gets 8 blanks. Names of 11
            // letters or more get one, so the range never touches the name.
            names += "  " + s.name +
                     std::string(12 - std::min<std::size_t>(11, s.name.size()), ' ') +
                     RangeText(s) + "\n";
        }
    }
    // Station ranges are put in from the constants and follow them. Other figures, such as the
    // default rate, timeouts and listening address, are plain text and have to be changed here
    // whenever the code's own values change.
    return "Usage: kvt7418-cli --port COMn|PATH [OPTION]... COMMAND [ARG]...\n"
           "Talks to a KVT7418 temperature module (Modbus RTU) for test benches and scripts.\n"
           "\n"
           "Commands:\n"
           "  scan [--from N] [--to N]   look for modules at stations " +
           stations(kScanLastStation) + " (any range in " + stations(kStationMax) +
           ")\n"
           "  read [ITEM]...             the nine channels (all, the default), one channel\n"
           "                             (ch1..ch9), the cold junction (cj), the hardware ID\n"
           "                             (id) or a setting (NAME); several at once in one go\n"
           "  watch --interval S [--stations LIST] [--count N] [--no-cj]\n"
           "        [--csv FILE [--force | --rotate daily|SIZE]] [--alarms FILE]\n"
           "        [--report FILE] [--no-reconnect]\n"
           "                             read channels and cold junction of each station\n"
           "                             (LIST as 1,5,9-12; default --station) round-robin\n"
           "                             every S seconds (0: as fast as the line allows),\n"
           "                             a line per station and cycle, for N cycles or\n"
           "                             until SIGINT or SIGTERM (the cycle under way is\n"
           "                             finished); exit 0: every reading answered,\n"
           "                             1: some not, 4: none. A lost port is looked for\n"
           "                             every 3 s, unless --no-reconnect (exit 3).\n"
           "                             --csv FILE continues a recording of the same\n"
           "                             columns and overwrites any other file only with\n"
           "                             --force; --rotate writes dated files, a new one\n"
           "                             each day or at SIZE (100M). --alarms: limits,\n"
           "                             faults and silence alarmed on standard error.\n"
           "                             --report: the run's figures at its end (a PDF for\n"
           "                             FILE.pdf, else CSV)\n"
           "  serve --config FILE | --port ... [--stations LIST] [--interval S]\n"
           "        [--listen HOST:PORT]\n"
           "                             read each line's stations every S seconds\n"
           "                             (default 1) and serve their metrics to Prometheus\n"
           "                             over HTTP at /metrics (default 127.0.0.1:9741),\n"
           "                             until SIGINT or SIGTERM; FILE holds the lines\n"
           "  save FILE                  read every setting into a profile file (JSON)\n"
           "  compare FILE               list the settings where the module differs from FILE\n"
           "  restore FILE [--serial] [--write-all]\n"
           "                             write FILE's channel settings that differ from the\n"
           "                             module's (--write-all: every one); with --serial also\n"
           "                             station, baud, stop bits and parity, then restart\n"
           "  set NAME=VALUE...          write settings, each checked by echo and read-back\n"
           "  restart                    restart the module\n"
           "  check [--template FILE] [--unused CH,...] [--certificate FILE.pdf]\n"
           "                             the sensor check: per channel an open input, a\n"
           "                             reading outside its input type's span, unstable\n"
           "                             readings or an input type other than FILE's\n"
           "                             (without --template: the module's own); exit 0:\n"
           "                             every checked channel and the cold junction pass,\n"
           "                             1: one fails. --unused: channels without a sensor,\n"
           "                             not checked; --certificate writes the certificate\n"
           "  clone TEMPLATE --next-station N [--report FILE] [--certificates DIR]\n"
           "                             commission one module: find it alone on the line\n"
           "                             (any station, at the factory settings, TEMPLATE's or\n"
           "                             --baud; --station takes it there instead), restore\n"
           "                             TEMPLATE with station N, restart, read it back, check\n"
           "                             its sensors; add its row to the report FILE (CSV) and\n"
           "                             its certificate (PDF) to DIR. Exit 0: it passed,\n"
           "                             1: it failed the check or differs, or nothing was\n"
           "                             written because more than one module answers or\n"
           "                             station N is taken; 5: its ID is in the report and\n"
           "                             not confirmed\n"
           "\n"
           "Options:\n"
           "  --port COMn|PATH  a port number of the console's port map, a device path, or a\n"
           "                    serial device server: tcp://HOST:PORT (raw TCP) or\n"
           "                    modbus-tcp://HOST:PORT (a Modbus TCP gateway)\n"
           "  --baud N          the line's rate (default 9600)\n"
           "  --parity none|odd|even\n"
           "                    the line's parity (default none)\n"
           "  --stop 1|1.5|2    the line's stop bits (default 1; a PC port runs 1.5 as 2)\n"
           "  --station N       the module's station " +
           stations(kStationMax) +
           " (default 1)\n"
           "  --timeout MS      how long to wait for an answer beyond its line time (default\n"
           "                    100; scan 60, enough for a USB adapter and a slow module, and\n"
           "                    1500 through a Modbus TCP gateway, beyond the gateway's own)\n"
           "  --json            print one JSON object instead of a table\n"
           "  --yes             answer yes to the questions (offsets reach every module on the\n"
           "                    line; the module restarts; clone: the module's ID is in the\n"
           "                    report already)\n"
           "  --help, --version\n"
           "\n"
           "Setting names (chN for channels 1..9):\n" +
           names +
           "\n"
           "Exit codes: 0 ok, 1 the module answered with an error, differs or fails the\n"
           "check, 2 usage or an unreadable file, 3 port, 4 no answer, 5 not confirmed.\n";
}

}  // namespace kvt::cli
