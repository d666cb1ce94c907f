// The driver's baud table, shared by every serial object of the process.
#pragma once

#include <cstdint>
#include <string>

namespace kvt {

struct BaudEntry {
    std::string rate;      // decimal text, e.g. "9600"
    std::int16_t code;     // driver baud code
};

constexpr int kBaudTableSize = 20;
extern BaudEntry BaudTable[kBaudTableSize];

// Fills BaudTable unless it is filled already.
void InitCommTables();
bool CommTablesFilled();
// Driver baud code of a rate in bits per second, or -1.
std::int32_t GetBaudCode(std::int32_t Baudrate);
// Rate in bits per second of a driver baud code, or -1.
std::int32_t BaudRateOfCode(std::int32_t code);

}  // namespace kvt
