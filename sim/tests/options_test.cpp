// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's command line, parsed without starting it.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvt::sim::FaultMix;
using kvt::sim::ParseOptions;
using kvt::sim::ParseResult;

// Runs the parser as main would: the strings in args, taken by value, back the argv pointers until
// ParseOptions returns. The closing null is not counted, so {"--seed", "3"} gives an argc of 3 and
// four pointers.
ParseResult Parse(std::vector<std::string> args) {
    // Must come before the pointers are collected: inserting at the front moves the strings, and a
    // pointer taken earlier could dangle.
    args.insert(args.begin(), "kvt7418-sim");
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data());
}

struct MixCase {
    const char* list;
    bool valid;
    FaultMix expected;  // compared when valid
};

// Neighbouring numbers convert silently, so swapped arguments still compile; keep to the parameter
// order. A list that leaves out split or delay still expects their default maxima, 600 and 1500.
FaultMix Mix(double noise, double split, int splitMax, double delay, int delayMax, double badCrc,
             double wrongStation, int wrongStationAddress, double badCount = 0,
             double wrongEcho = 0) {
    FaultMix m;
    // An accepted list turns the mix on even when its probabilities are all zero, as with
    // "bad-crc=0".
    m.on = true;
    m.noise = noise;
    m.split = split;
    m.splitMaxMs = splitMax;
    m.delay = delay;
    m.delayMaxMs = delayMax;
    m.badCrc = badCrc;
    m.wrongStation = wrongStation;
    m.wrongStationAddress = wrongStationAddress;
    m.badCount = badCount;
    m.wrongEcho = wrongEcho;
    return m;
}

TEST(SimFaultMixOption, ParsesListsAndRefusesBadOnes) {
    // The rows pin the limits: probabilities may add up to exactly 1 (0.5 + 0.5 passes, 0.6 + 0.6
    // does not), a maximum delay of 0 is accepted but 600001 is not, and -1 means that no other
    // station was named.
    const MixCase cases[] = {
        {"noise=0.05,split=0.05:300,delay=0.05:1500,bad-crc=0.05,wrong-station=0.05", true,
         Mix(0.05, 0.05, 300, 0.05, 1500, 0.05, 0.05, -1)},
        // Maxima and the other station default when left out.
        {"split=0.5,delay=0.5", true, Mix(0, 0.5, 600, 0.5, 1500, 0, 0, -1)},
        {"wrong-station=1:7", true, Mix(0, 0, 600, 0, 1500, 0, 1, 7)},
        {"delay=0.2:0", true, Mix(0, 0, 600, 0.2, 0, 0, 0, -1)},
        {"bad-crc=0", true, Mix(0, 0, 600, 0, 1500, 0, 0, -1)},
        {"bad-count=0.25,wrong-echo=0.5", true, Mix(0, 0, 600, 0, 1500, 0, 0, -1, 0.25, 0.5)},
        {"bad-count=0.1:3", false, {}},  // takes no number
        {"wrong-echo=0.6,bad-count=0.6", false, {}},
        {"", false, {}},
        {"noise", false, {}},
        {"noise=", false, {}},
        {"noise=abc", false, {}},
        {"noise=0.1x", false, {}},
        {"noise=-0.1", false, {}},
        {"noise=1.5", false, {}},
        {"noise=nan", false, {}},
        {"noise=0.6,bad-crc=0.6", false, {}},  // more than 1 together
        {"noise=0.4,noise=0.4", false, {}},    // named twice
        {"noise=0.1,", false, {}},             // trailing comma
        {",noise=0.1", false, {}},             // empty item
        {"noise=0.1:5", false, {}},            // noise takes no number
        {"bad-crc=0.1:", false, {}},
        {"split=0.1:", false, {}},  // colon without a number
        {"split=0.1:-5", false, {}},
        {"delay=0.1:600001", false, {}},
        {"wrong-station=0.1:256", false, {}},
        {"wrong-station=0.1:x", false, {}},
        {"late=0.1", false, {}},  // no such fault
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.list);
        const ParseResult r = Parse({"--fault-mix", c.list});
        // An empty error is the sign of success. Streaming it shows the parser's reason when a
        // good list is refused.
        EXPECT_EQ(r.error.empty(), c.valid) << r.error;
        if (!c.valid) {
            // The message has to name the option at fault. A refused row's expected mix is only a
            // placeholder, so the comparison below is skipped.
            EXPECT_NE(r.error.find("--fault-mix"), std::string::npos);
            continue;
        }
        const FaultMix& m = r.config.mix;
        EXPECT_TRUE(m.on);
        EXPECT_DOUBLE_EQ(m.noise, c.expected.noise);
        EXPECT_DOUBLE_EQ(m.split, c.expected.split);
        EXPECT_EQ(m.splitMaxMs, c.expected.splitMaxMs);
        EXPECT_DOUBLE_EQ(m.delay, c.expected.delay);
        EXPECT_EQ(m.delayMaxMs, c.expected.delayMaxMs);
        EXPECT_DOUBLE_EQ(m.badCrc, c.expected.badCrc);
        EXPECT_DOUBLE_EQ(m.wrongStation, c.expected.wrongStation);
        EXPECT_EQ(m.wrongStationAddress, c.expected.wrongStationAddress);
        EXPECT_DOUBLE_EQ(m.badCount, c.expected.badCount);
        EXPECT_DOUBLE_EQ(m.wrongEcho, c.expected.wrongEcho);
    }
}

TEST(SimFaultMixOption, OffUnlessGivenAndExplainedInTheHelp) {
    EXPECT_FALSE(Parse({"--seed", "3"}).config.mix.on);
    const std::string help = kvt::sim::HelpText("kvt7418-sim");
    EXPECT_NE(help.find("--fault-mix LIST"), std::string::npos);
    EXPECT_NE(help.find("wrong-station=P[:N]"), std::string::npos);
    EXPECT_NE(help.find("bad-count=P and wrong-echo=P"), std::string::npos);
    // The newline makes this match the bare option at the end of a help line, not a mention with
    // more text after it.
    EXPECT_NE(help.find("--bad-count\n"), std::string::npos);
    EXPECT_NE(help.find("--wrong-echo\n"), std::string::npos);
}

// Options before the first module reach all of them, and later ones only the modules named just
// before: --id 9 goes to stations 3 and 4, --input-type to station 7 alone.
TEST(SimModulesOption, OptionsAfterAModuleAreItsOwn) {
    const ParseResult r = Parse({"--offset", "all=1.0", "--modules", "3,4", "--id", "9", "--module",
                                 "7", "--input-type", "2=K", "--log"});
    ASSERT_EQ(r.error, "");
    // Fatal on a mismatch, because the checks below index up to m[2].
    ASSERT_EQ(r.config.modules.size(), 3u);
    const auto& m = r.config.modules;
    EXPECT_EQ(m[0].settings.station, 3);
    EXPECT_EQ(m[1].settings.station, 4);
    EXPECT_EQ(m[2].settings.station, 7);
    for (const auto& module : m) {
        // Channels count from 0 here, so index 8 is channel 9. Offsets are held in tenths: 1.0
        // becomes 10.
        EXPECT_EQ(module.settings.channels[8].offset, 10);  // before the first: every module's
    }
    EXPECT_TRUE(m[0].idGiven && m[1].idGiven && !m[2].idGiven);
    EXPECT_EQ(m[1].settings.hardwareId, 9);
    EXPECT_EQ(m[0].settings.channels[1].inputType, 0x00);
    EXPECT_EQ(m[2].settings.channels[1].inputType, 0x10);
    // Default set points step up by a degree per module.
    EXPECT_DOUBLE_EQ(m[0].settings.channels[0].setPoint, 23.5);
    // The step follows the position in the list, not the station number: the third module gets
    // 23.5 + 2 = 25.5, although stations 3 and 7 are four apart.
    EXPECT_DOUBLE_EQ(m[2].settings.channels[0].setPoint, 25.5);
    EXPECT_TRUE(r.config.log);  // a line option wherever it stands

    // With neither --modules nor --module, --station sets the address of the single module.
    const ParseResult single = Parse({"--station", "12"});
    ASSERT_EQ(single.config.modules.size(), 1u);
    EXPECT_EQ(single.config.modules[0].settings.station, 12);
}

TEST(SimModulesOption, RefusesClashingStations) {
    // The clash is found across the two options, not just within one list.
    EXPECT_EQ(Parse({"--modules", "1,5", "--module", "5"}).error, "station 5 given twice");
    // Stations 2 and 5 do not clash; it is the mix of --station with --module that is refused.
    EXPECT_NE(Parse({"--station", "2", "--module", "5"}).error, "");
    // An empty list, an empty item, the addresses 0 and 255, a non-number and a wrong separator.
    for (const char* bad : {"", "1,", "0", "255", "1,x", "1;2"}) {
        EXPECT_NE(Parse({"--modules", bad}).error, "") << bad;
    }
    // Only --modules takes a list; --module takes a single station.
    EXPECT_NE(Parse({"--module", "1,2"}).error, "");
}

}  // namespace
