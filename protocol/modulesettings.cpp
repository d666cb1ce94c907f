// SPDX-License-Identifier: GPL-3.0-or-later
#include "modulesettings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "decode.h"
#include "modulecodes.h"
#include "numtext.h"
#include "registers.h"
#include "requests.h"

namespace kvt {

namespace {

constexpr char kUnknownPrefix[] = "unknown 0x";

std::vector<Setting> BuildTable() {
    std::vector<Setting> table = {
        {"station", SettingKind::Station, -1, reg::StationAddress},
        {"baud", SettingKind::BaudCode, -1, reg::BaudRate},
        {"stop", SettingKind::StopCode, -1, reg::StopBits},
        {"parity", SettingKind::ParityCode, -1, reg::Parity},
    };
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        const std::string prefix = "ch" + std::to_string(ch + 1) + ".";
        const auto offset = static_cast<std::uint16_t>(ch);
        table.push_back({prefix + "type", SettingKind::InputType, ch,
                         static_cast<std::uint16_t>(reg::InputType + offset)});
        table.push_back({prefix + "offset", SettingKind::Offset, ch,
                         static_cast<std::uint16_t>(reg::Offset + offset)});
        table.push_back({prefix + "error", SettingKind::ErrorOutput, ch,
                         static_cast<std::uint16_t>(reg::ErrorOutput + offset)});
    }
    return table;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// The index of text among names, -1 when none.
template <typename Names>
int IndexOf(const Names& names, std::string_view text) {
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (SameLetters(names[i], text)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

SettingValue Value(bool inRange, std::uint16_t raw) {
    return {inRange ? ValueStatus::Ok : ValueStatus::OutOfRange, raw};
}

}  // namespace

const std::vector<Setting>& ModuleSettings() {
    static const std::vector<Setting> table = BuildTable();
    return table;
}

const Setting* FindSetting(std::string_view name) {
    for (const Setting& s : ModuleSettings()) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

bool InRange(const Setting& setting, std::uint16_t raw) {
    switch (setting.kind) {
        case SettingKind::Station:
            return IsModuleStation(raw);
        case SettingKind::BaudCode:
            return PcTakesBaudCode(raw);
        case SettingKind::StopCode:
        case SettingKind::ParityCode:
            return raw <= 2;
        case SettingKind::InputType:
            return std::find(std::begin(kInputTypeCodes), std::end(kInputTypeCodes), raw) !=
                   std::end(kInputTypeCodes);
        case SettingKind::Offset:
        case SettingKind::ErrorOutput: {
            const auto v = static_cast<std::int16_t>(raw);
            return v >= kTenthsMin && v <= kTenthsMax;
        }
    }
    return false;
}

SettingValue ParseSettingValue(const Setting& setting, std::string_view text) {
    text = detail::Trimmed(text);
    switch (setting.kind) {
        case SettingKind::Station: {
            const auto n = detail::ParseInt32(text);
            if (!n) {
                return {};
            }
            return Value(IsModuleStation(*n), static_cast<std::uint16_t>(std::clamp(*n, 0, 255)));
        }
        case SettingKind::BaudCode: {
            const auto n = detail::ParseInt32(text);
            if (!n) {
                return {};
            }
            const int code = ModuleBaudCode(*n);
            return code < 0 ? SettingValue{ValueStatus::OutOfRange, 0}
                            : Value(PcTakesBaudCode(code), static_cast<std::uint16_t>(code));
        }
        case SettingKind::StopCode: {
            // "1" and "2" as well as the list's "1.0" and "2.0".
            const std::array<const char*, 3> shortTexts = {"1", "1.5", "2"};
            int code = IndexOf(kStopBitsTexts, text);
            if (code < 0) {
                code = IndexOf(shortTexts, text);
            }
            return code < 0 ? SettingValue{} : Value(true, static_cast<std::uint16_t>(code));
        }
        case SettingKind::ParityCode: {
            const int code = IndexOf(kParityTexts, text);
            return code < 0 ? SettingValue{} : Value(true, static_cast<std::uint16_t>(code));
        }
        case SettingKind::InputType: {
            const int index = IndexOf(kInputTypeNames, text);
            return index < 0 ? SettingValue{} : Value(true, kInputTypeCodes[index]);
        }
        case SettingKind::Offset:
        case SettingKind::ErrorOutput: {
            const IntResult tenths = ParseTenths(std::string(text), "");
            if (!tenths.value) {
                return {};
            }
            // Rounded, -12.85 would pass as -12.8 while 12.75 fails as 12.8.
            if (!WholeTenths(std::string(text))) {
                return {ValueStatus::TooFine, 0};
            }
            const std::int32_t v = *tenths.value;
            return Value(v >= kTenthsMin && v <= kTenthsMax,
                         static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    return {};
}

std::string SettingValueText(const Setting& setting, std::uint16_t raw) {
    if (!InRange(setting, raw)) {
        return UnknownValueText(raw);
    }
    switch (setting.kind) {
        case SettingKind::Station:
            return std::to_string(raw);
        case SettingKind::BaudCode:
            return std::to_string(ModuleBaudRate(raw));
        case SettingKind::StopCode:
            return kStopBitsTexts[raw];
        case SettingKind::ParityCode:
            return kParityTexts[raw];
        case SettingKind::InputType: {
            const auto* code =
                std::find(std::begin(kInputTypeCodes), std::end(kInputTypeCodes), raw);
            return kInputTypeNames[static_cast<std::size_t>(code - std::begin(kInputTypeCodes))];
        }
        case SettingKind::Offset:
        case SettingKind::ErrorOutput:
            return TenthsText(static_cast<std::int16_t>(raw));
    }
    return {};
}

std::string RangeText(const Setting& setting) {
    std::string out;
    auto list = [&out](const char* item) { out += (out.empty() ? "" : " ") + std::string(item); };
    switch (setting.kind) {
        case SettingKind::Station:
            return std::to_string(kStationMin) + "~" + std::to_string(kStationMax);
        case SettingKind::BaudCode:
            for (std::size_t code = 0; code < kModuleBaudRates.size(); ++code) {
                if (PcTakesBaudCode(static_cast<int>(code))) {
                    list(std::to_string(kModuleBaudRates[code]).c_str());
                }
            }
            return out;
        case SettingKind::StopCode:
            for (const char* t : kStopBitsTexts) {
                list(t);
            }
            return out;
        case SettingKind::ParityCode:
            for (const char* t : kParityTexts) {
                list(t);
            }
            return out;
        case SettingKind::InputType:
            for (const char* t : kInputTypeNames) {
                list(t);
            }
            return out;
        case SettingKind::Offset:
        case SettingKind::ErrorOutput:
            return TenthsRangeText();
    }
    return out;
}

const char* TenthsRangeText() {
    static const std::string text = TenthsText(kTenthsMin) + "~" + TenthsText(kTenthsMax);
    return text.c_str();
}

std::string UnknownValueText(std::uint16_t raw) {
    char text[24];
    std::snprintf(text, sizeof text, "%s%04X", kUnknownPrefix, raw);
    return text;
}

std::optional<std::uint16_t> ParseUnknownValueText(std::string_view text) {
    const std::string_view prefix = kUnknownPrefix;
    if (text.substr(0, prefix.size()) != prefix || text.size() == prefix.size() ||
        text.size() > prefix.size() + 4) {
        return std::nullopt;
    }
    std::uint16_t raw = 0;
    for (const char c : text.substr(prefix.size())) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : c >= 'A' && c <= 'F'                      ? c - 'A' + 10
                          : c >= 'a' && c <= 'f'                      ? c - 'a' + 10
                                                                      : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        raw = static_cast<std::uint16_t>(raw << 4 | digit);
    }
    return raw;
}

}  // namespace kvt
