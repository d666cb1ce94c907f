// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the module's serial codes (the baud table itself is in registers.h, the input
// types' names in values.h). The module stores codes; people and files use the names.
#pragma once

#include <array>
#include <cstdint>

#include "registers.h"
#include "values.h"  // kInputTypeNames

namespace kvt {

// Whether a PC serial port can run at the rate of this module baud code (the module's list
// says it cannot at 43000 and 56000).
inline bool PcTakesBaudCode(int code) {
    return ModuleBaudRate(code) > 0 && code != 8 && code != 9;
}

// Texts of the stop-bits codes 0..2 and the parity codes 0..2, as the window's lists show them.
constexpr std::array<const char*, 3> kStopBitsTexts = {"1.0", "1.5", "2.0"};
constexpr std::array<const char*, 3> kParityTexts = {"NONE", "ODD", "EVEN"};

// The settings a module comes from the factory with: station 1, 9600 baud, 1 stop bit, no
// parity. A new module is looked for there; the simulated module starts with them.
constexpr std::uint16_t kFactoryStation = 1;
constexpr std::uint16_t kFactoryBaudCode = 5;  // 9600
constexpr std::uint16_t kFactoryStopCode = 0;
constexpr std::uint16_t kFactoryParityCode = 0;

}  // namespace kvt
