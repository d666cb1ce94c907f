// SPDX-License-Identifier: GPL-3.0-or-later
// The module's serial codes: the baud code of each rate, the stop-bits and parity codes, and the
// names of the input types. The module stores codes; people and files use the names.
#pragma once

#include <array>
#include <cstdint>

#include "registers.h"

namespace kvt {

// Bits per second of each module baud code; codes 8 and 9 are rates a PC port cannot take.
constexpr std::array<int, 12> kModuleBaudRates = {300,   600,   1200,  2400,  4800,  9600,
                                                  19200, 38400, 43000, 56000, 57600, 115200};
// The rate of a module baud code, -1 outside the table.
constexpr int ModuleBaudRate(int code) {
    return code >= 0 && code < static_cast<int>(kModuleBaudRates.size()) ? kModuleBaudRates[code]
                                                                         : -1;
}
// The module baud code of a rate, -1 when the module has none.
constexpr int ModuleBaudCode(int rate) {
    for (std::size_t i = 0; i < kModuleBaudRates.size(); ++i) {
        if (kModuleBaudRates[i] == rate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
// Whether a PC serial port can run at the rate of this module baud code.
constexpr bool PcTakesBaudCode(int code) {
    return ModuleBaudRate(code) > 0 && code != 8 && code != 9;
}

// Texts of the stop-bits codes 0..2 and the parity codes 0..2, as the window's lists show them.
constexpr std::array<const char*, 3> kStopBitsTexts = {"1.0", "1.5", "2.0"};
constexpr std::array<const char*, 3> kParityTexts = {"NONE", "ODD", "EVEN"};

// Names of the input types, in the order of kInputTypeCodes.
constexpr std::array<const char*, kInputTypeCount> kInputTypeNames = {
    "PT100", "PT1000", "K", "J", "R", "S", "T", "E", "B", "N"};

}  // namespace kvt
