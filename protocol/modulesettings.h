// SPDX-License-Identifier: GPL-3.0-or-later
// Every setting of the module that a profile holds: its name (as profile files and
// `set NAME=VALUE` spell it), its register, the range the module takes and its text form.
// Values are the raw register words; texts are the forms a person reads and types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

enum class SettingKind {
    Station,      // kStationMin..kStationMax
    BaudCode,     // a module baud code a PC port can take; text: the rate, "9600"
    StopCode,     // 0..2; text "1.0", "1.5", "2.0"
    ParityCode,   // 0..2; text "NONE", "ODD", "EVEN"
    InputType,    // an input-type code; text "PT100", "K", ...
    Offset,       // tenths -128..127; text "-12.8".."12.7"
    ErrorOutput,  // tenths -128..127
};

struct Setting {
    std::string name;  // "station", "baud", "stop", "parity", "ch1.type", "ch1.offset", "ch1.error"
    SettingKind kind;
    int channel;  // 0..8 for the channel settings, -1 for the module's own
    std::uint16_t reg;

    // Station, baud, stop bits and parity: the module's line, applied at its restart.
    bool serial() const { return channel < 0; }
    // The module takes offset writes at station 0 only, so every module on the line gets them.
    bool broadcastWrite() const { return kind == SettingKind::Offset; }
};

// The serial settings (station, baud, stop, parity), then per channel CH1..CH9 its input type,
// offset and error output value: 31 settings.
const std::vector<Setting>& ModuleSettings();
// nullptr for an unknown name. Names are matched exactly (lower case).
const Setting* FindSetting(std::string_view name);

enum class ValueStatus {
    Ok,
    NotAValue,   // not a text of this setting's kind at all
    OutOfRange,  // a text of the right kind outside the module's range
    TooFine,     // a number finer than the module keeps (offsets and error values: tenths)
};

struct SettingValue {
    ValueStatus status = ValueStatus::NotAValue;
    std::uint16_t raw = 0;  // the register word, when Ok

    bool ok() const { return status == ValueStatus::Ok; }
};

// Reads a text form (blanks at the ends ignored; names in any case; the baud rate, not its
// code; numbers as decimals). A value is Ok only within the module's range; tenths are never
// rounded: "0.05" is TooFine, not 0.0 or 0.1.
SettingValue ParseSettingValue(const Setting& setting, std::string_view text);
bool InRange(const Setting& setting, std::uint16_t raw);
// The text form of a register word; a word outside the range is "unknown" and its code,
// "unknown 0x0099" (UnknownValueText).
std::string SettingValueText(const Setting& setting, std::uint16_t raw);
// "unknown 0x0099": a register word that is none of a setting's values, as a module may hold it.
std::string UnknownValueText(std::uint16_t raw);
// The word of an UnknownValueText ("unknown 0x" and one to four hex digits); nothing for any
// other text.
std::optional<std::uint16_t> ParseUnknownValueText(std::string_view text);
// The values the module takes, for messages: "1~254", "-12.8~12.7", "PT100 PT1000 K ...".
std::string RangeText(const Setting& setting);
// The range of offsets and error output values, "-12.8~12.7", with static storage.
const char* TenthsRangeText();

}  // namespace kvt
