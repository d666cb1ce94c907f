// SPDX-License-Identifier: GPL-3.0-or-later
// The sensor check after a clone or a restore: is each channel's sensor wired, does it read
// plausibly for its input type, and is the input type the template's? Judged from the raw
// register words a module gave (its settings read back and a few rounds of readings), channel by
// channel, and the module as a whole.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "profile.h"
#include "registers.h"

namespace kvt {

// What the check judges: per channel its reading of each round, and the cold junction's.
struct SensorReadings {
    std::array<std::vector<std::uint16_t>, reg::ChannelCount> channels;
    std::vector<std::uint16_t> coldJunction;
};

// How far the readings of one channel may spread over the rounds (tenths): 1.0 °C. A settled
// sensor's reading moves by a step or two of the module's 0.1 °C resolution within a few seconds
// (the simulated module's noise is ±0.15 °C), while a loose contact or an input left floating
// jumps by degrees.
constexpr int kMaxSpreadTenths = 10;

// Why a channel fails, in the order they are looked for.
enum class SensorFault {
    WrongType,  // the module's input type is not the template's, or not one the module lists
    NotRead,    // no reading
    OpenInput,  // a reading carried the fault mark (0xF800): a broken sensor or an open input
    OutOfSpan,  // a reading outside the plausible span of the input type
    Unstable,   // the readings spread more than the limit
};

enum class Verdict { Pass, Fail, Skipped };

struct ChannelCheck {
    Verdict verdict = Verdict::Skipped;
    std::vector<SensorFault> faults;           // empty unless Fail
    std::optional<std::uint8_t> expectedType;  // the template's input type
    std::optional<std::uint8_t> actualType;    // the module's
    // The lowest and highest reading without the fault mark; equal to 0 when there is none.
    std::int16_t low = 0;
    std::int16_t high = 0;
};

struct SensorCheck {
    std::array<ChannelCheck, reg::ChannelCount> channels;
    // Pass or Fail; its faults are NotRead, OpenInput (the mark) and OutOfSpan.
    ChannelCheck coldJunction;
    int maxSpreadTenths = kMaxSpreadTenths;

    // No channel fails and the cold junction passes.
    bool pass() const;
};

// The template gives each channel's input type (a channel without one is checked for any type
// the module lists); the module's profile, read back, gives the types in use. `unused`: true
// where the template leaves the channel without a sensor (Profile::unusedChannels): not checked.
SensorCheck CheckSensors(const Profile& templ, const ChannelMask& unused, const Profile& module,
                         const SensorReadings& readings, int maxSpreadTenths = kMaxSpreadTenths);

// A fixed English key for files and scripts: "wrong-type", "not-read", "open-input",
// "out-of-span", "unstable".
const char* FaultKey(SensorFault fault);
// "pass", "fail", "skipped".
const char* VerdictKey(Verdict verdict);
// The fault in the UI's language with what was read, e.g. "读数 900.0 超出 PT100 的合理范围
// -200.0~850.0" (the cold junction's check is the one without an input type).
QString FaultText(SensorFault fault, const ChannelCheck& check, int maxSpreadTenths);

}  // namespace kvt
