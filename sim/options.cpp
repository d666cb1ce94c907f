/*
 * Turns the command line into a Config and prints the help, both from one option table.
 * ParseOptions hands each option getopt finds either to ApplyToModule, for settings of a single
 * module, or to ApplyToLine, for settings of the whole line; the small Parse functions below them
 * check the text and report a bad value by returning false, which ParseOptions turns into an error
 * message. Module options seen before the first --module or --modules collect in a set of
 * defaults, while later ones are kept with their group and replayed once every module is known.
 * The modules are therefore built only after the last option has been read.
 */
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include "values.h"

namespace kvt::sim {

namespace {

// An entry's place in the table also serves as its getopt code: ParseOptions returns 256 plus the
// index and looks the name up again from that.
struct OptionDef {
    // Without the leading dashes. getopt's own table points at this same string, so it has to stay
    // alive during parsing; a literal does.
    const char* name;
    const char* arg;  // nullptr: takes no argument
    const char* help;
};

// One table serves the parser and --help, so that no option goes unexplained.
const std::vector<OptionDef>& OptionDefs() {
    // Built once and kept, so pointers into it stay valid. Entries may be added without
    // renumbering, but a new name also needs a branch in ApplyToModule (and a place in
    // ModuleOption) or in ApplyToLine. The help of --module speaks of the options from --station
    // to --no-drift "above", so module options belong in that stretch.
    static const std::vector<OptionDef> defs = {
        {"station", "N",
         "Station address 1..254 (default 1). The module answers N and 0. A new address "
         "written over the line takes effect right after its echo."},
        {"baud", "RATE",
         "Module baud rate: 300 600 1200 2400 4800 9600 19200 38400 43000 56000 57600 115200 "
         "(default 9600)."},
        {"baud-code", "C", "Module baud code 0..11, the same as --baud by index (default 5)."},
        {"stop-code", "C", "Stop-bits code 0..2: 1, 1.5, 2 stop bits (default 0)."},
        {"parity-code", "C", "Parity code 0..2: none, odd, even (default 0)."},
        {"id", "N", "Hardware ID 0..65535 (default: drawn at random, fixed for the run)."},
        {"temp", "CH=DEG",
         "Set point of channel CH (1..9 or all) in degrees; the reading moves around it. "
         "Defaults 23.5 21.0 25.2 19.8 30.4 22.7 18.3 26.9 20.6."},
        {"cold-junction", "DEG", "Set point of the cold-junction temperature (default 25.0)."},
        {"input-type", "CH=TYPE",
         "Input type of channel CH: PT100 PT1000 K J R S T E B N, or its code such as 0x10 "
         "(default PT100)."},
        {"fixed-type", "CH=TYPE",
         "Channel CH (1..9 or all) is wired for TYPE only, as a module variant may be: it has "
         "that input type and answers a write of any other with exception 03."},
        {"offset", "CH=DEG",
         "Offset of channel CH, -12.8..12.7, added to its reading (default 0)."},
        {"error-output", "CH=DEG", "Error output value of channel CH, -12.8..12.7 (default 0)."},
        {"faulty", "CH", "Channel CH (1..9 or all) has a broken sensor and reads F800 (error)."},
        {"no-drift", nullptr,
         "Readings stay exactly at their set points plus offset: no drift, no noise."},
        {"seed", "N",
         "Seed of the random numbers (noise, drawn ID, --noise bytes, --fault-mix draws)."},
        {"restart-ms", "MS",
         "How long the module stays silent after the restart command (default 1000). New baud "
         "rate, stop bits and parity apply when it comes back."},
        {"link", "PATH",
         "Also make a symlink PATH to the device; removed again when the simulator stops."},
        {"ignore-line-speed", nullptr,
         "Answer whatever line speed the console set. By default a request is answered only "
         "when the console's port runs at the module's baud rate, as with a real module."},
        {"check-frame", nullptr,
         "Answer only when the console's port also runs at the module's stop bits and parity, "
         "as far as a pty shows them: two stop bits (for 1.5 or 2) and odd parity; even parity "
         "cannot be told from none."},
        {"pace", nullptr,
         "Time the line as a real one at the module's baud rate: a request counts as arriving "
         "one character after another, and answers go out byte by byte, each when its "
         "character has ended."},
        {"log", nullptr, "Log every frame received and sent, as hex with a time, to stderr."},
        {"log-file", "PATH", "Like --log, but append to PATH."},
        {"no-reply", nullptr, "Fault: act on requests but never answer."},
        {"noise", nullptr, "Fault: replace every answer by as many random bytes."},
        {"split", "MS", "Fault: send every answer in two bursts with a pause of MS between."},
        {"delay", "MS", "Fault: start every answer MS late."},
        {"bad-crc", nullptr, "Fault: send every answer with a wrong CRC."},
        {"wrong-station", "N", "Fault: every answer names station N (with a valid CRC)."},
        {"bad-count", nullptr,
         "Fault: every answer to a read says it carries no registers (byte count 0), keeping "
         "its length and a valid CRC."},
        {"wrong-echo", nullptr,
         "Fault: every answer to a write echoes the value plus one, with a valid CRC; the "
         "module takes the value written."},
        {"fault-mix", "LIST",
         "Faults at random: each answer draws at most one of the faults in LIST, a comma list "
         "of noise=P, split=P[:MAXMS], delay=P[:MAXMS], bad-crc=P, wrong-station=P[:N], "
         "bad-count=P and wrong-echo=P, where P is the chance of that fault (all together at "
         "most 1). A split pause or a delay is drawn from 0 to MAXMS (defaults 600 and 1500); "
         "N defaults to the station after the module's own. The draws follow --seed. The log "
         "notes every answer as it is scheduled, with its fault (bad-count only on a read's "
         "answer, wrong-echo only on a write's)."},
        {"module", "N",
         "Add a module at station N (1..254) to the line. The module options (--station to "
         "--no-drift above) that follow, up to the next --module or --modules, are its own; "
         "those before the first are every module's. Each module answers its own station and "
         "keeps its own settings, line speed and restart. Without --module the line has one "
         "module."},
        {"modules", "LIST",
         "Add modules at the stations of a comma list, e.g. 1,5,9; the module options that "
         "follow are theirs. Unless told otherwise each module's set points are one degree "
         "above the one before it, and its ID and readings are drawn from a seed of its own."},
        {"help", nullptr, "Show this help and exit."},
    };
    return defs;
}

// Accepts the text only if all of it is a number within low..high; otherwise out keeps its value.
// Base 0 lets the prefix choose the notation: "0x10" is 16, "010" is octal 8 and "10" is ten.
bool ParseLong(const std::string& text, long low, long high, long& out) {
    if (text.empty()) {
        return false;
    }
    // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = v;
    return true;
}

// Takes -3000..3000 and leaves out alone on failure. strtod also reads "nan" and "inf"; the
// isfinite test is what stops NaN, because comparing NaN with 3000 is false.
bool ParseDegrees(const std::string& text, double& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 3000) {
        return false;
    }
    out = v;
    return true;
}

// Tenths within the signed byte the module keeps offsets and error output values in.
bool ParseTenths(const std::string& text, std::int16_t& out) {
    double v = 0;
    if (!ParseDegrees(text, v)) {
        return false;
    }
    // Rounding comes before the range check, so the limits apply to tenths: 12.74 becomes 127 and
    // passes, 12.75 becomes 128 and is refused.
    const long tenths = std::lround(v * 10);
    if (tenths < -128 || tenths > 127) {
        return false;
    }
    out = static_cast<std::int16_t>(tenths);
    return true;
}

// A type name is tried first, then a number. A number counts only if it is listed in
// kInputTypeCodes, so a value that merely fits in a byte is still refused.
bool ParseInputType(const std::string& text, std::uint8_t& out) {
    if (const std::optional<std::uint8_t> named = InputTypeCode(text)) {
        out = *named;
        return true;
    }
    long code = 0;
    if (!ParseLong(text, 0, 255, code)) {
        return false;
    }
    for (std::uint8_t c : kInputTypeCodes) {
        if (c == code) {
            out = c;
            return true;
        }
    }
    return false;
}

// "3" or "all" -> the channels it names, as indexes.
bool ParseChannels(const std::string& text, std::vector<int>& channels) {
    // Emptied first, so a refused text leaves no channels behind.
    channels.clear();
    if (text == "all") {
        for (int i = 0; i < reg::ChannelCount; ++i) {
            channels.push_back(i);
        }
        return true;
    }
    long ch = 0;
    if (!ParseLong(text, 1, reg::ChannelCount, ch)) {
        return false;
    }
    // Channels count from 1 on the command line and from 0 in the settings: "3" gives index 2.
    channels.push_back(static_cast<int>(ch - 1));
    return true;
}

// "CH=VALUE": applies the value to every channel named, false when either half is wrong.
bool ForChannels(const std::string& arg, ModuleSettings& s,
                 const std::function<bool(const std::string&, ChannelSettings&)>& apply) {
    // Splits at the first '='. "3=24.5" gives index 2 and the value "24.5"; "=24.5" fails because
    // the empty channel name is refused. An empty value is passed on for apply to judge.
    const auto eq = arg.find('=');
    std::vector<int> channels;
    if (eq == std::string::npos || !ParseChannels(arg.substr(0, eq), channels)) {
        return false;
    }
    const std::string value = arg.substr(eq + 1);
    for (int ch : channels) {
        // Stops at the first refusal. Channels handled before it keep their change, so the caller
        // has to drop the settings when this returns false.
        if (!apply(value, s.channels[ch])) {
            return false;
        }
    }
    return true;
}

// "noise=0.1,split=0.05:300,...": each fault named once, the chances adding up to at most 1.
bool ParseFaultMix(const std::string& text, FaultMix& mix) {
    // Starting from a fresh mix makes a repeated --fault-mix replace the earlier one instead of
    // adding to it, and brings back the default maximums.
    mix = FaultMix{};
    mix.on = true;
    // getline yields no last empty item after a trailing comma, so "noise=0.1," would pass
    // unnoticed without this test. An empty item in the middle fails below for lack of '='.
    if (text.empty() || text.back() == ',') {
        return false;
    }
    std::vector<std::string> seen;
    double total = 0;
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            return false;
        }
        const std::string name = item.substr(0, eq);
        std::string chance = item.substr(eq + 1);
        // "split=0.05:300" is taken apart into the name "split", the chance "0.05" and the extra
        // "300". The extra has to be copied before resize cuts it off the chance.
        const auto colon = chance.find(':');
        const bool hasExtra = colon != std::string::npos;
        const std::string extra = hasExtra ? chance.substr(colon + 1) : std::string();
        if (hasExtra) {
            chance.resize(colon);
        }
        // A second mention would overwrite the first chance while the total counted both.
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) {
            return false;
        }
        seen.push_back(name);
        errno = 0;
        char* end = nullptr;
        const double p = std::strtod(chance.c_str(), &end);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (chance.empty() || errno != 0 || *end != '\0' || !(p >= 0 && p <= 1)) {
            return false;
        }
        // The number after the colon, when there is one.
        auto limit = [&](long high, int& target) {
            // Without a colon the target keeps its default and the item is fine. With a colon and
            // nothing after it, as in "split=0.1:", ParseLong refuses the empty text.
            long n = 0;
            if (!hasExtra) {
                return true;
            }
            if (!ParseLong(extra, 0, high, n)) {
                return false;
            }
            target = static_cast<int>(n);
            return true;
        };
        bool ok = true;
        // Faults that have a chance and no further number share one path; the pointer says which
        // field gets the chance. The others are handled by name below.
        double* plain = name == "noise"        ? &mix.noise
                        : name == "bad-crc"    ? &mix.badCrc
                        : name == "bad-count"  ? &mix.badCount
                        : name == "wrong-echo" ? &mix.wrongEcho
                                               : nullptr;
        if (plain != nullptr) {
            *plain = p;
            // A colon after one of these faults is an error, not something to ignore.
            ok = !hasExtra;
        } else if (name == "split") {
            mix.split = p;
            ok = limit(600000, mix.splitMaxMs);
        } else if (name == "delay") {
            mix.delay = p;
            ok = limit(600000, mix.delayMaxMs);
        } else if (name == "wrong-station") {
            mix.wrongStation = p;
            ok = limit(255, mix.wrongStationAddress);
        } else {
            ok = false;
        }
        if (!ok) {
            return false;
        }
        total += p;
    }
    // The small allowance keeps chances that add up to 1 on paper from being refused when binary
    // rounding lands just above it.
    return total <= 1 + 1e-9;
}

// The options that describe one module; the others are the line's.
bool ModuleOption(const std::string& name) {
    // Decides which Apply function an option goes to. A module option left out here would reach
    // ApplyToLine, which does not know it, and be reported as a bad value.
    static const char* const kNames[] = {"station",     "baud",       "baud-code", "stop-code",
                                         "parity-code", "id",         "temp",      "cold-junction",
                                         "input-type",  "fixed-type", "offset",    "error-output",
                                         "faulty",      "no-drift"};
    return std::find_if(std::begin(kNames), std::end(kNames),
                        [&name](const char* n) { return name == n; }) != std::end(kNames);
}

// May run several times for one option: on a scratch module as a check, then on the defaults or on
// each module of a group. The verdict must therefore depend on name and arg alone, not on what m
// already holds. On false, m may be partly changed.
bool ApplyToModule(const std::string& name, const std::string& arg, ModuleConfig& m) {
    ModuleSettings& s = m.settings;
    long n = 0;
    // For plain codes from 0 to high. No caller passes more than 0xFFFF, so the cast loses
    // nothing.
    auto code = [&](long high, std::uint16_t& target) {
        if (!ParseLong(arg, 0, high, n)) {
            return false;
        }
        target = static_cast<std::uint16_t>(n);
        return true;
    };
    auto channels = [&](const std::function<bool(const std::string&, ChannelSettings&)>& apply) {
        return ForChannels(arg, s, apply);
    };
    if (name == "station") {
        if (!ParseLong(arg, 1, 254, n)) {
            return false;
        }
        s.station = static_cast<std::uint16_t>(n);
        return true;
    }
    if (name == "baud") {
        // Text that is no number is passed on as rate 0, so both kinds of bad input end in the one
        // test of the returned code. A negative code means refusal; it has been stored by then,
        // but ParseOptions stops on the false.
        const int baudCode =
            ModuleBaudCode(ParseLong(arg, 1, 1000000, n) ? static_cast<int>(n) : 0);
        s.baudCode = static_cast<std::uint16_t>(baudCode);
        return baudCode >= 0;
    }
    if (name == "baud-code") {
        // The limit comes from the rate table itself, so it follows when the table changes.
        return code(static_cast<long>(kModuleBaudRates.size()) - 1, s.baudCode);
    }
    if (name == "stop-code") {
        return code(2, s.stopCode);
    }
    if (name == "parity-code") {
        return code(2, s.parityCode);
    }
    if (name == "id") {
        // Needed because hardwareId alone cannot tell "--id 0" from no --id at all.
        m.idGiven = true;
        return code(0xFFFF, s.hardwareId);
    }
    if (name == "temp") {
        return channels(
            [](const std::string& v, ChannelSettings& ch) { return ParseDegrees(v, ch.setPoint); });
    }
    if (name == "cold-junction") {
        return ParseDegrees(arg, s.coldJunction);
    }
    if (name == "input-type") {
        return channels([](const std::string& v, ChannelSettings& ch) {
            return ParseInputType(v, ch.inputType);
        });
    }
    if (name == "fixed-type") {
        return channels([](const std::string& v, ChannelSettings& ch) {
            // Sets the type like --input-type and locks it against writes over the line. The lock
            // does not hold on the command line: "--fixed-type 2=K --input-type 2=J" leaves
            // channel 2 fixed to J.
            ch.typeFixed = true;
            return ParseInputType(v, ch.inputType);
        });
    }
    if (name == "offset") {
        return channels(
            [](const std::string& v, ChannelSettings& ch) { return ParseTenths(v, ch.offset); });
    }
    if (name == "error-output") {
        return channels([](const std::string& v, ChannelSettings& ch) {
            return ParseTenths(v, ch.errorOutput);
        });
    }
    if (name == "faulty") {
        // The argument is a bare channel or "all" with no "=value", so ForChannels does not fit
        // here.
        std::vector<int> list;
        if (!ParseChannels(arg, list)) {
            return false;
        }
        for (int ch : list) {
            s.channels[ch].faulty = true;
        }
        return true;
    }
    if (name == "no-drift") {
        s.drift = false;
        return true;
    }
    return false;
}

// Takes every option that ModuleOption does not claim, apart from --module, --modules and --help,
// which ParseOptions handles itself. These act on the whole line wherever they stand, and a later
// value replaces an earlier one.
bool ApplyToLine(const std::string& name, const std::string& arg, Config& c) {
    long n = 0;
    // Durations run from 0 to 600000 ms, which is ten minutes.
    auto ms = [&](int& target) {
        if (!ParseLong(arg, 0, 600000, n)) {
            return false;
        }
        target = static_cast<int>(n);
        return true;
    };
    if (name == "seed") {
        if (!ParseLong(arg, 0, 0xFFFFFFFFL, n)) {
            return false;
        }
        // Lets "--seed 1" be told apart from the default seed, which is also 1.
        c.seedGiven = true;
        c.seed = static_cast<std::uint32_t>(n);
        return true;
    }
    if (name == "restart-ms") {
        return ms(c.restartMs);
    }
    if (name == "link") {
        c.link = arg;
        return !arg.empty();
    }
    if (name == "log-file") {
        // Naming a file switches logging on by itself; --log is not needed as well.
        c.log = true;
        c.logFile = arg;
        return !arg.empty();
    }
    if (name == "split") {
        // Here 0 is not "off": it asks for two bursts with no pause between. Only the default -1
        // leaves answers whole.
        return ms(c.faults.splitMs);
    }
    if (name == "delay") {
        return ms(c.faults.delayMs);
    }
    if (name == "wrong-station") {
        // Any byte is allowed, also 0 and 255, although a module's own station must be 1..254.
        if (!ParseLong(arg, 0, 255, n)) {
            return false;
        }
        c.faults.wrongStation = static_cast<int>(n);
        return true;
    }
    if (name == "fault-mix") {
        return ParseFaultMix(arg, c.mix);
    }
    // The remaining options are plain switches. A name that matches none leaves the pointer null
    // and is refused below.
    bool* flag = name == "ignore-line-speed" ? &c.ignoreLineSpeed
                 : name == "check-frame"     ? &c.checkFrame
                 : name == "pace"            ? &c.pace
                 : name == "log"             ? &c.log
                 : name == "no-reply"        ? &c.faults.noReply
                 : name == "noise"           ? &c.faults.noise
                 : name == "bad-crc"         ? &c.faults.badCrc
                 : name == "bad-count"       ? &c.faults.badCount
                 : name == "wrong-echo"      ? &c.faults.wrongEcho
                                             : nullptr;
    if (flag == nullptr) {
        return false;
    }
    *flag = true;
    return true;
}

// "1,5,9" -> stations, each 1..254.
bool ParseStations(const std::string& text, std::vector<std::uint16_t>& stations) {
    // As in ParseFaultMix, a trailing comma has to be caught here because getline would not show
    // it.
    if (text.empty() || text.back() == ',') {
        return false;
    }
    std::istringstream items(text);
    for (std::string item; std::getline(items, item, ',');) {
        long n = 0;
        if (!ParseLong(item, 1, 254, n)) {
            return false;
        }
        // Appends without clearing, so the caller passes an empty list. Repeated stations are let
        // through here; ParseOptions looks for them across all groups.
        stations.push_back(static_cast<std::uint16_t>(n));
    }
    return true;
}

// A module option given after --module or --modules, for the modules that option started.
struct GroupOption {
    std::string name;
    std::string arg;
    // Index into the groups of ParseOptions: 0 for the modules of the first --module or --modules.
    std::size_t group;
};

// Breaks text into lines of at most 78 columns, each starting with indent.
std::string Wrap(const std::string& text, const std::string& indent) {
    std::istringstream words(text);
    std::string out;
    std::string line = indent;
    for (std::string w; words >> w;) {
        // The 1 is the space before the word: after 70 columns a word of 7 still fits and one of 8
        // moves down. The first test keeps a word too long for any line from leaving an empty line
        // before it.
        if (line.size() > indent.size() && line.size() + 1 + w.size() > 78) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + w;
    }
    return out + line + "\n";
}

}  // namespace

// On an error the result carries the message and its config is incomplete, so the caller must look
// at error before using it. Help and an error can both be set.
ParseResult ParseOptions(int argc, char** argv) {
    ParseResult result;
    Config& config = result.config;
    const auto& defs = OptionDefs();
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        // Codes start at 256 to stay clear of the characters getopt_long returns, such as 'h' and
        // '?'.
        longOptions.push_back({defs[i].name, defs[i].arg ? required_argument : no_argument, nullptr,
                               static_cast<int>(256 + i)});
    }
    // getopt_long finds the end of the table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    ModuleConfig defaults;
    std::vector<std::vector<std::uint16_t>> groups;  // stations of each --module / --modules
    std::vector<GroupOption> groupOptions;
    bool stationGiven = false;
    optind = 0;  // getopt keeps its place between calls; start afresh
    // Silences getopt's own messages; the caller gets the text in result.error instead.
    opterr = 0;
    for (;;) {
        // getopt_long also accepts an unambiguous beginning of a long name. The full name is
        // looked up from the code below, so the rest of the code never sees the short form.
        const int c = getopt_long(argc, argv, "h", longOptions.data(), nullptr);
        if (c == -1) {
            break;
        }
        // Parsing goes on after a request for help, so a mistake later on the line is still
        // reported.
        if (c == 'h' || (c >= 256 && std::string(defs[c - 256].name) == "help")) {
            result.help = true;
            continue;
        }
        // What remains below 256 is '?', which getopt_long returns both for an unknown option and
        // for a missing value; hence the wording of the message.
        if (c < 256) {
            result.error = std::string("unknown option or missing value: ") + argv[optind - 1];
            return result;
        }
        const std::string name = defs[c - 256].name;
        // optarg is null for options without an argument.
        const std::string arg = optarg ? optarg : "";
        bool ok = true;
        if (name == "module" || name == "modules") {
            std::vector<std::uint16_t> stations;
            // Both options use the list parser, but --module insists on one station: "--module
            // 1,5" is refused.
            ok = name == "modules" ? ParseStations(arg, stations)
                                   : ParseStations(arg, stations) && stations.size() == 1;
            groups.push_back(stations);
        } else if (ModuleOption(name)) {
            // Remembered rather than refused at once, because --module may still follow. The check
            // after the loop then works in either order.
            stationGiven = stationGiven || name == "station";
            // Checked on a scratch module now, applied once every module is known.
            ModuleConfig scratch;
            ok = ApplyToModule(name, arg, scratch);
            if (groups.empty()) {
                ApplyToModule(name, arg, defaults);
            } else {
                // Belongs to the latest group. In "--temp 1=20 --module 5 --temp 1=30" the first
                // value goes into the defaults and the second is kept for group 0, so station 5
                // ends up with 30.
                groupOptions.push_back({name, arg, groups.size() - 1});
            }
        } else {
            ok = ApplyToLine(name, arg, config);
        }
        if (!ok) {
            result.error = "bad value for --" + name + ": '" + arg + "'";
            return result;
        }
    }
    // getopt_long moves arguments that are not options to the end, so whatever is left from optind
    // on belongs to no option.
    if (optind < argc) {
        result.error = std::string("unexpected argument: ") + argv[optind];
        return result;
    }
    // A single module, which may have its address from --station.
    if (groups.empty()) {
        config.modules.push_back(defaults);
        return result;
    }
    if (stationGiven) {
        result.error = "--station does not go with --module or --modules: they give the stations";
        return result;
    }
    // Shared by all groups, so a station repeated in another --module is found as well as one
    // repeated within a list.
    std::vector<std::uint16_t> taken;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::uint16_t station : groups[g]) {
            if (std::find(taken.begin(), taken.end(), station) != taken.end()) {
                result.error = "station " + std::to_string(station) + " given twice";
                return result;
            }
            taken.push_back(station);
            ModuleConfig m = defaults;
            // Set points left at their defaults step up per module, to tell the modules apart.
            const ModuleSettings plain;
            for (std::size_t ch = 0; ch < plain.channels.size(); ++ch) {
                // Exact comparison works because an untouched set point is a copy of the same
                // default. A --temp that happens to name the default value is stepped up too. With
                // a default of 23.5, the third module gets 25.5, since two are already in the
                // list.
                if (m.settings.channels[ch].setPoint == plain.channels[ch].setPoint) {
                    m.settings.channels[ch].setPoint += static_cast<double>(config.modules.size());
                }
            }
            m.settings.station = station;
            // Replayed after the step above, so a set point given for the group is taken as it is.
            // Keeping the command-line order lets the last of two equal options win, and each
            // module of a --modules list gets them all. The results need no check: the scratch
            // module has passed them.
            for (const GroupOption& o : groupOptions) {
                if (o.group == g) {
                    ApplyToModule(o.name, o.arg, m);
                }
            }
            config.modules.push_back(m);
        }
    }
    return result;
}

std::string HelpText(const std::string& program) {
    // Room for four hex digits and the closing null. The value is formatted from the constant so
    // that the help cannot differ from it.
    char restart[8];
    std::snprintf(restart, sizeof restart, "%04X", kRestartConfirmValue);
    std::string out = "Usage: " + program + " [OPTION]...\n";
    out += Wrap(
        "Plays a KVT7418 temperature module (Modbus RTU slave, functions 03 and 06) on a "
        "pseudo-terminal. The first line on stdout is the device path: open it, or the --link "
        "path, as the console's serial port. Stops on SIGINT or SIGTERM.",
        "");
    out += "\n";
    for (const OptionDef& s : OptionDefs()) {
        // The option and its argument stand on a line of their own, unwrapped, with the
        // explanation indented below.
        out += std::string("  --") + s.name + (s.arg ? std::string(" ") + s.arg : "") + "\n";
        out += Wrap(s.help, "      ");
    }
    out += "\n";
    out += Wrap(
        "A request ends with a pause of 3.5 characters. A frame with a wrong CRC, for another "
        "station or sent at another line speed is ignored. Answers name the module's own "
        "station, also for requests to station 0. Registers outside the map answer exception "
        "02, other functions 01, a read of 0 or more than 125 registers and values the module "
        "refuses 03. Writing " +
            std::string(restart) +
            " to register 0025 restarts the module: it echoes, then stays silent for "
            "--restart-ms.",
        "");
    return out;
}

}  // namespace kvt::sim
