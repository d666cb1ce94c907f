// SPDX-License-Identifier: GPL-3.0-or-later
// The driver's baud table, shared by every serial object of the process.
#pragma once

#include <cstdint>
#include <string>

#include "sio.h"

namespace kvt {

struct BaudEntry {
    std::string rate;   // decimal text, e.g. "9600"
    std::int16_t code;  // driver baud code
};

constexpr int kBaudTableSize = 20;
// Empty until InitCommTables() has run; the construction of the first cComm runs it.
extern BaudEntry BaudTable[kBaudTableSize];

// Fills BaudTable unless it is filled already.
void InitCommTables();
bool CommTablesFilled();
// Driver baud code of a rate in bits per second, or -1. Reads BaudTable, so a rate matches only
// once the table is filled.
std::int32_t GetBaudCode(std::int32_t Baudrate);
// Rate in bits per second of a driver baud code, or -1. Independent of the fill state: the
// drivers need it whether or not a serial object exists yet.
std::int32_t BaudRateOfCode(std::int32_t code);
// True for a line mode of sio_ioctl that every driver knows: data bits, stop bits and one of
// the five parities, no other bits.
bool KnownLineMode(int mode);
// True for a handshake mode of sio_flowctrl that every driver knows: none, hardware or software.
bool KnownFlowMode(int mode);

}  // namespace kvt
