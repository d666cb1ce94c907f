// SPDX-License-Identifier: GPL-3.0-or-later
// Register-level requests and the typed values of the module's registers, shared by the console's
// buttons, the exchange engine and the windows above it.
#pragma once

#include <cstdint>
#include <vector>

#include "framecodec.h"

namespace kvt {

// Request frames without their CRC: a read of `count` holding registers from `reg` (function 03)
// and a single register write (function 06).
Bytes ReadRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t count);
Bytes WriteRequest(std::uint8_t station, std::uint16_t reg, std::uint16_t value);

// The 16-bit words of an answer that CheckReply found Valid: the registers of a read, in order;
// register and value of a write echo. Empty for anything else.
std::vector<std::uint16_t> AnswerWords(const Bytes& answer);

}  // namespace kvt
