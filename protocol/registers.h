// SPDX-License-Identifier: GPL-3.0-or-later
// The module's register map and the request of every console button.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kvt {

namespace reg {
constexpr std::uint16_t StationAddress = 0x001E;
constexpr std::uint16_t BaudRate = 0x001F;
constexpr std::uint16_t DeviceTemp = 0x0020;
constexpr std::uint16_t HardwareId = 0x0021;
constexpr std::uint16_t StopBits = 0x0022;
constexpr std::uint16_t Parity = 0x0023;
constexpr std::uint16_t Restart = 0x0025;
constexpr std::uint16_t ChannelTemp = 0x0028;  // + channel index, 9 channels
constexpr std::uint16_t InputType = 0x00DC;    // + channel index
constexpr std::uint16_t Offset = 0x02F8;       // + channel index
constexpr std::uint16_t ErrorOutput = 0x05DC;  // + channel index
constexpr int ChannelCount = 9;
}  // namespace reg

// The stations a module takes (0 is the broadcast address every module hears).
constexpr int kStationMin = 1;
constexpr int kStationMax = 254;
constexpr bool IsModuleStation(int station) {
    return station >= kStationMin && station <= kStationMax;
}
// The last station a scan asks by default: Modbus gives slaves 1..247 and keeps 248..255 for
// itself, so a module is rarely set up above it (a scan may still be told to go on to 254).
constexpr int kScanLastStation = 247;

// Offsets and error output values, in tenths of a degree: the module keeps them in a signed
// byte.
constexpr int kTenthsMin = -128;
constexpr int kTenthsMax = 127;

// Written to reg::Restart to restart the module; sent high byte first (AA 55). 0xAA55 is an
// alternating bit pattern that no stray or mistyped write is likely to carry. The module simulator
// expects this same constant; the console lets a setting override it for a module that expects
// another value.
constexpr std::uint16_t kRestartConfirmValue = 0xAA55;

// Raw register value that marks a faulty temperature reading.
constexpr std::int16_t kTempErrorValue = -2048;  // 0xF800

// The module's baud-rate codes, as reg::BaudRate holds them: the code is the index. A PC serial
// port runs at neither 43000 nor 56000.
inline constexpr std::array<std::int32_t, 12> kModuleBaudRates = {
    300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
// A rate the console offers no way to use, at either end of the line; the search skips it.
inline constexpr std::int32_t kUnsupportedRate = 43000;
// Bits per second of a module baud code, -1 for a code outside the table.
std::int32_t ModuleBaudRate(int code);
// Module baud code of a rate in bits per second, -1 for a rate the module does not have.
int ModuleBaudCode(std::int32_t rate);

constexpr int kInputTypeCount = 10;
// Module input-type code of each entry of the input-type list.
extern const std::uint8_t kInputTypeCodes[kInputTypeCount];

// "SS 03 RH RL CH CL"; the station byte is the low 8 bits of station.
std::string MakeReadCommand(std::int32_t station, std::uint16_t reg, std::uint16_t count);
// "SS 06 RH RL VH VL"
std::string MakeWriteCommand(std::int32_t station, std::uint16_t reg, std::uint16_t value);

// List index -> module code; outData unchanged for an index outside the table.
void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData);
// Module code -> list index; outData unchanged for a code outside the table.
void type_to_ListIndex(std::uint8_t intype, std::uint8_t& outData);

}  // namespace kvt
