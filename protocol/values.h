// SPDX-License-Identifier: GPL-3.0-or-later
// Register-level requests and the typed values of the module's registers, shared by the console's
// buttons, the exchange engine and the windows above it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framecodec.h"
#include "registers.h"

namespace kvt {

// Request frames without their CRC: a read of `count` holding registers from `reg` (function 03)
// and a single register write (function 06).
Bytes ReadRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t count);
Bytes WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value);

// The 16-bit words of an answer that CheckReply found Valid: the registers of a read, in order,
// when its byte count is the register bytes it holds; register and value of a write echo. Empty
// for anything else.
std::vector<std::uint16_t> AnswerWords(const Bytes& answer);

// A temperature register: tenths of a degree, or the module's mark of a faulty reading (0xF800,
// shown as "错误").
struct Temperature {
    bool fault = false;
    std::int16_t tenths = 0;

    double degrees() const { return tenths / 10.0; }
    bool operator==(const Temperature& o) const { return fault == o.fault && tenths == o.tenths; }
};
Temperature TemperatureOf(std::uint16_t raw);
// The temperatures of a block of registers, such as the nine channels of one read.
std::vector<Temperature> TemperaturesOf(const std::vector<std::uint16_t>& words);

// Names of the input types, in the order of kInputTypeCodes.
constexpr std::array<const char*, kInputTypeCount> kInputTypeNames = {
    "PT100", "PT1000", "K", "J", "R", "S", "T", "E", "B", "N"};
// The name of an input-type code; empty for a code outside the table.
std::string InputTypeName(std::uint8_t code);
// The code of an input-type name, exactly as in kInputTypeNames.
std::optional<std::uint8_t> InputTypeCode(std::string_view name);

// What a register's 16 bits mean.
enum class ValueKind {
    Temperature,  // see Temperature
    Tenths,       // signed tenths
    Word,         // an unsigned whole number
    Code,         // a code of one of the module's tables (baud rate, stop bits, parity)
    InputType,    // an input-type code (kInputTypeCodes), in the low byte
};

// The module's registers by name, one register per request.
struct ModuleRegister {
    const char* name;       // stable key, e.g. "input-type"
    std::uint16_t address;  // of the first channel, for a register per channel
    bool perChannel;        // one register for each of the reg::ChannelCount channels
    bool readable;
    bool writable;
    ValueKind kind;
};
const std::vector<ModuleRegister>& ModuleRegisters();
const ModuleRegister* FindRegister(std::string_view name);
// The register of a channel (0-based; not used for a register that is not per channel).
std::uint16_t RegisterAddress(const ModuleRegister& r, int channel);

// A raw value as the console shows it: "23.5" or "错误" for a temperature, "1.5" for tenths,
// "5" for a word or a code, "PT100" for an input type (a code outside the table in hex, "0x20").
std::string ValueText(ValueKind kind, std::uint16_t raw);

}  // namespace kvt
