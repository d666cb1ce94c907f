// SPDX-License-Identifier: GPL-3.0-or-later
#include "values.h"

#include <cstdio>

#include "decode.h"

namespace kvt {

namespace {

// Builds register requests and turns the words of their answers into typed values and text. A
// frame is six bytes with the high byte of each word first; AnswerWords takes an answer apart into
// words, and TemperatureOf or ValueText reads a word by the meaning of its register. That meaning
// comes from a constant table of registers, looked up by name, which also gives the address for a
// request. Nothing here changes after start-up, so the functions need no order of calls.
Bytes Frame(std::uint8_t station, std::uint8_t function, std::uint16_t reg, std::uint16_t word) {
    return {station,
            function,
            static_cast<std::uint8_t>(reg >> 8),
            static_cast<std::uint8_t>(reg),
            static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word)};
}

// The caller makes sure that high + 1 lies inside the buffer. The bytes 0x01 0x2C give 300.
std::uint16_t Word(const Bytes& bytes, std::size_t high) {
    return static_cast<std::uint16_t>(bytes[high] << 8 | bytes[high + 1]);
}

}  // namespace

Bytes ReadRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t count) {
    return Frame(station, 0x03, reg, count);
}

Bytes WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value) {
    return Frame(station, 0x06, reg, value);
}

std::vector<std::uint16_t> AnswerWords(const Bytes& answer) {
    std::vector<std::uint16_t> words;
    // A read answer without registers has five bytes: station, function, count and two of CRC. The
    // check also covers the reads of answer[1] and answer[2] below.
    if (answer.size() < 5) {
        return words;
    }
    switch (answer[1]) {
        case 0x03:
        case 0x04:
            // Byte count, the registers, the CRC: words only when the count is the bytes there.
            if (std::size_t{answer[2]} % 2 == 0 && std::size_t{answer[2]} + 5 == answer.size()) {
                // Registers start at byte 3 and stop before the two CRC bytes. A count of 4 means
                // 9 bytes, so high takes 3 and 5.
                for (std::size_t high = 3; high + 1 < answer.size() - 2; high += 2) {
                    words.push_back(Word(answer, high));
                }
            }
            break;
        case 0x05:
        case 0x06:
            // A full echo has eight bytes: station, function, two words and the CRC.
            if (answer.size() >= 8) {
                words = {Word(answer, 2), Word(answer, 4)};
            }
            break;
        default:
            break;
    }
    return words;
}

Temperature TemperatureOf(std::uint16_t raw) {
    // The register is two's complement: 0xFFF6 becomes -10, which is -1.0 degrees. A fault drops
    // the raw value for 0, so two faults compare equal.
    const auto value = static_cast<std::int16_t>(raw);
    return value == kTempErrorValue ? Temperature{true, 0} : Temperature{false, value};
}

std::vector<Temperature> TemperaturesOf(const std::vector<std::uint16_t>& words) {
    std::vector<Temperature> temperatures;
    temperatures.reserve(words.size());
    for (const std::uint16_t word : words) {
        temperatures.push_back(TemperatureOf(word));
    }
    return temperatures;
}

std::string InputTypeName(std::uint8_t code) {
    for (int i = 0; i < kInputTypeCount; ++i) {
        // One index serves both tables, so codes and names must stay in the same order.
        if (kInputTypeCodes[i] == code) {
            return kInputTypeNames[static_cast<std::size_t>(i)];
        }
    }
    return {};
}

std::optional<std::uint8_t> InputTypeCode(std::string_view name) {
    for (int i = 0; i < kInputTypeCount; ++i) {
        if (name == kInputTypeNames[static_cast<std::size_t>(i)]) {
            return kInputTypeCodes[i];
        }
    }
    return std::nullopt;
}

namespace {

using VK = ValueKind;

// clang-format off
const std::vector<ModuleRegister> kRegisters = {
    // name                  address               per channel readable writable kind
    {"station",              reg::StationAddress,  false, true,  true,  VK::Word},
    {"baud-rate",            reg::BaudRate,        false, true,  true,  VK::Code},
    {"device-temperature",   reg::DeviceTemp,      false, true,  false, VK::Temperature},
    {"hardware-id",          reg::HardwareId,      false, true,  false, VK::Word},
    {"stop-bits",            reg::StopBits,        false, true,  true,  VK::Code},
    {"parity",               reg::Parity,          false, true,  true,  VK::Code},
    {"restart",              reg::Restart,         false, false, true,  VK::Word},
    {"channel-temperature",  reg::ChannelTemp,     true,  true,  false, VK::Temperature},
    {"input-type",           reg::InputType,       true,  true,  true,  VK::InputType},
    {"offset",               reg::Offset,          true,  true,  true,  VK::Tenths},
    {"error-output",         reg::ErrorOutput,     true,  true,  true,  VK::Tenths},
};
// clang-format on

}  // namespace

const std::vector<ModuleRegister>& ModuleRegisters() {
    return kRegisters;
}

const ModuleRegister* FindRegister(std::string_view name) {
    for (const ModuleRegister& r : kRegisters) {
        if (name == r.name) {
            // The pointer leads into the constant table, so it stays valid while the program runs
            // and the caller must not delete it.
            return &r;
        }
    }
    return nullptr;
}

std::uint16_t RegisterAddress(const ModuleRegister& r, int channel) {
    // Channels lie at consecutive addresses: channel 2 of a per-channel register is its address
    // plus 2. The channel is added without a range check.
    return static_cast<std::uint16_t>(r.address + (r.perChannel ? channel : 0));
}

std::string ValueText(ValueKind kind, std::uint16_t raw) {
    switch (kind) {
        case ValueKind::Temperature:
            return TemperatureText(static_cast<std::int16_t>(raw));
        case ValueKind::Tenths:
            return TenthsText(static_cast<std::int16_t>(raw));
        case ValueKind::InputType: {
            // The high byte is dropped before the lookup, so 0x0120 is treated as 0x20.
            const auto code = static_cast<std::uint8_t>(raw);
            const std::string name = InputTypeName(code);
            if (!name.empty()) {
                return name;
            }
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", code);
            return hex;
        }
        case ValueKind::Word:
        case ValueKind::Code:
            break;
    }
    // Words and codes are printed unsigned: 0xFFFF gives "65535".
    return std::to_string(raw);
}

}  // namespace kvt
