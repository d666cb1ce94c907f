// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor check on readings and input types given as the module's raw words: which channel
// fails, why, and what that means for the module.
#include "sensorcheck.h"

#include <gtest/gtest.h>

#include <string>

namespace kvt {
namespace {

// Read as a signed word this is -2048, or -204.8 in tenths, but the check must take it as an error
// mark and not as a temperature. The case one_read_open shows it: a mark among readings of 235
// gives OpenInput alone, with neither OutOfSpan nor Unstable beside it.
constexpr std::uint16_t kMark = 0xF800;
constexpr std::uint8_t kPT100 = 0x00, kK = 0x10, kB = 0x16;

// Channels count from 0 here and from 1 in setting names, so TypeSetting(2) is "ch3.type". The
// pointer is dereferenced unchecked: the channel has to be 0 to 8.
const Setting& TypeSetting(int channel) {
    return *FindSetting("ch" + std::to_string(channel + 1) + ".type");
}

// Template and module with every channel PT100, every reading 23.5 five times, the cold
// junction 25.0; each case changes one channel (CH3) or the cold junction.
struct Bench {
    Profile templ;
    Profile module;
    // The braces clear the mask; without them its flags would be indeterminate and channels could
    // be skipped at random.
    ChannelMask unused{};
    SensorReadings readings;

    Bench() {
        for (int ch = 0; ch < reg::ChannelCount; ++ch) {
            templ.set(TypeSetting(ch), kPT100);
            module.set(TypeSetting(ch), kPT100);
            readings.channels[static_cast<std::size_t>(ch)] = {235, 235, 235, 235, 235};
        }
        readings.coldJunction = {250, 250, 250, 250, 250};
    }
    // Judges the fields as they are at the moment of the call, so a test changes the bench first
    // and may call it again after another change. No spread limit is passed, which leaves
    // CheckSensors its default of 10 tenths.
    SensorCheck check() const { return CheckSensors(templ, unused, module, readings); }
};

// The defaults describe a sound channel, so a case lists what it changes. Initialisation is by
// position: a new field belongs at the end, or the existing cases shift.
struct Case {
    const char* name;
    std::uint8_t moduleType = kPT100;
    std::optional<std::uint8_t> templateType = kPT100;  // nothing: the template has none
    std::vector<std::uint16_t> readings = {235, 235, 235, 235, 235};
    bool unused = false;
    Verdict verdict = Verdict::Pass;
    // Compared as a vector, so the order counts as well: WrongType, then OpenInput, then Unstable.
    std::vector<SensorFault> faults = {};
};

// Cases are shown by name in test lists.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ChannelTable : public ::testing::TestWithParam<Case> {};

// Puts the case on CH3 (index 2) of an otherwise sound bench, so the module's overall result must
// follow from that channel alone.
TEST_P(ChannelTable, JudgesTheChannel) {
    const Case& c = GetParam();
    Bench bench;
    bench.module.set(TypeSetting(2), c.moduleType);
    if (c.templateType) {
        bench.templ.set(TypeSetting(2), *c.templateType);
    } else {
        // The bench has already given the template a PT100 here, so a template without a type
        // needs the value taken out again.
        bench.templ.values[SettingIndex(TypeSetting(2))].reset();
    }
    bench.readings.channels[2] = c.readings;
    bench.unused[2] = c.unused;
    const SensorCheck check = bench.check();
    EXPECT_EQ(check.channels[2].verdict, c.verdict);
    EXPECT_EQ(check.channels[2].faults, c.faults);
    // A skipped channel must not fail the module, hence the comparison with Fail and not with
    // Pass.
    EXPECT_EQ(check.pass(), c.verdict != Verdict::Fail);
    // A fault on CH3 must not spill over to its neighbours.
    for (const int other : {0, 1, 3, 4, 5, 6, 7, 8}) {
        EXPECT_EQ(check.channels[static_cast<std::size_t>(other)].verdict, Verdict::Pass);
    }
}

using SF = SensorFault;

// The limits are tried on both sides, in tenths. For PT100 8500 (850.0) passes and 8501 fails; a
// spread of 230 to 240 is exactly 10 and passes, 230 to 241 is 11 and fails. Negative readings are
// two's complement: 0xFFFF is -0.1, just under the span of type B. The case names become test
// names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    SensorCheck, ChannelTable,
    ::testing::Values(
        Case{"steady"},
        Case{"open",
             kPT100,
             kPT100,
             {kMark, kMark, kMark, kMark, kMark},
             false,
             Verdict::Fail,
             {SF::OpenInput}},
        Case{"one_read_open",
             kPT100,
             kPT100,
             {235, 235, kMark, 235, 235},
             false,
             Verdict::Fail,
             {SF::OpenInput}},
        Case{"top_of_PT100", kPT100, kPT100, {8500, 8500}},
        Case{"above_PT100", kPT100, kPT100, {8500, 8501}, false, Verdict::Fail, {SF::OutOfSpan}},
        // A shorted PT100 (0 ohm) reads about -246 °C.
        Case{"shorted_PT100",
             kPT100,
             kPT100,
             {0xF66A, 0xF66A},
             false,
             Verdict::Fail,
             {SF::OutOfSpan}},
        Case{"K_at_1000", kK, kK, {10000, 10000}},
        Case{"B_below_0", kB, kB, {0xFFFF, 0xFFFF}, false, Verdict::Fail, {SF::OutOfSpan}},
        Case{"spread_at_the_limit", kPT100, kPT100, {230, 240, 235}},
        Case{
            "spread_beyond", kPT100, kPT100, {230, 241, 235}, false, Verdict::Fail, {SF::Unstable}},
        Case{"type_K_for_PT100", kK, kPT100, {235, 235}, false, Verdict::Fail, {SF::WrongType}},
        Case{"type_outside_the_list",
             0x20,
             std::nullopt,
             {235, 235},
             false,
             Verdict::Fail,
             {SF::WrongType}},
        Case{"template_without_type", kK, std::nullopt, {235, 235}},
        Case{"no_reading", kPT100, kPT100, {}, false, Verdict::Fail, {SF::NotRead}},
        Case{"everything_at_once",
             kK,
             kPT100,
             {235, kMark, 260},
             false,
             Verdict::Fail,
             {SF::WrongType, SF::OpenInput, SF::Unstable}},
        Case{"unused_and_open", kK, kPT100, {kMark, kMark}, true, Verdict::Skipped, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SensorCheck, ColdJunction) {
    struct {
        std::vector<std::uint16_t> readings;
        Verdict verdict;
        std::vector<SensorFault> faults;
    } const cases[] = {
        {{250, 251}, Verdict::Pass, {}},
        {{850, 0xFE70}, Verdict::Pass, {}},  // 85.0 and -40.0
        {{250, 851}, Verdict::Fail, {SensorFault::OutOfSpan}},
        {{250, kMark}, Verdict::Fail, {SensorFault::OpenInput}},
        {{}, Verdict::Fail, {SensorFault::NotRead}},
        // It is not held to the channels' spread.
        {{200, 300}, Verdict::Pass, {}},
    };
    // A fresh bench per row, with sound channels, so pass() depends on the cold junction alone.
    // The printed readings tell which row failed.
    for (const auto& c : cases) {
        Bench bench;
        bench.readings.coldJunction = c.readings;
        const SensorCheck check = bench.check();
        EXPECT_EQ(check.coldJunction.verdict, c.verdict) << ::testing::PrintToString(c.readings);
        EXPECT_EQ(check.coldJunction.faults, c.faults) << ::testing::PrintToString(c.readings);
        EXPECT_EQ(check.pass(), c.verdict == Verdict::Pass);
    }
}

TEST(SensorCheck, EveryChannelUnusedLeavesTheColdJunction) {
    Bench bench;
    bench.unused.fill(true);
    // One mark would fail any channel in use, so a pass here means that the mask was heeded.
    for (auto& readings : bench.readings.channels) {
        readings = {kMark};
    }
    EXPECT_TRUE(bench.check().pass());
    // The mask covers channels and not the cold junction, which still fails the module.
    bench.readings.coldJunction = {kMark};
    EXPECT_FALSE(bench.check().pass());
}

TEST(SensorCheck, ASpreadLimitOfItsOwn) {
    Bench bench;
    // A spread of 3 tenths: within the default limit of 10, beyond the limit of 2 passed below.
    bench.readings.channels[4] = {230, 233};
    EXPECT_EQ(
        CheckSensors(bench.templ, bench.unused, bench.module, bench.readings, 2).channels[4].faults,
        std::vector<SensorFault>{SensorFault::Unstable});
}

TEST(SensorCheck, FaultTextsSayWhatWasRead) {
    // Each fault sits on a channel of its own, so one check supplies all the texts.
    Bench bench;
    bench.module.set(TypeSetting(0), kK);
    bench.readings.channels[1] = {9000, 9000};
    bench.readings.channels[2] = {220, 243, 230};
    bench.readings.channels[3] = {kMark};
    bench.readings.coldJunction = {900};
    const SensorCheck check = bench.check();
    // Takes the limit from the check's own result, so the text names the limit that was applied:
    // 10 tenths appear as 1.0.
    const auto text = [&check](SensorFault fault, const ChannelCheck& c) {
        return FaultText(fault, c, check.maxSpreadTenths).toStdString();
    };
    EXPECT_EQ(text(SensorFault::WrongType, check.channels[0]), "输入类型为 K, 模板为 PT100");
    EXPECT_EQ(text(SensorFault::OutOfSpan, check.channels[1]),
              "读数 900.0 超出 PT100 的合理范围 -200.0~850.0");
    // 243 - 220 = 23 tenths, shown as 2.3 with the lowest and highest reading; their order in the
    // list does not matter.
    EXPECT_EQ(text(SensorFault::Unstable, check.channels[2]), "读数波动 2.3 (22.0~24.3), 超过 1.0");
    EXPECT_EQ(text(SensorFault::OpenInput, check.channels[3]), "传感器损坏或输入开路 (读数为错误)");
    EXPECT_EQ(text(SensorFault::OutOfSpan, check.coldJunction),
              "冷端读数 90.0 超出合理范围 -40.0~85.0");
    EXPECT_STREQ(FaultKey(SensorFault::OutOfSpan), "out-of-span");
    EXPECT_STREQ(VerdictKey(Verdict::Skipped), "skipped");
}

}  // namespace
}  // namespace kvt
