/*
 * Translates between rates in bits per second and driver baud codes, and checks mode values. The
 * index in kRates is the code; InitCommTables copies the rates as text into the shared BaudTable,
 * which GetBaudCode searches, whereas BaudRateOfCode reads kRates directly.
 */
#include "global.h"

#include <charconv>

namespace kvt {

namespace {

// Index = driver baud code.
constexpr std::int32_t kRates[kBaudTableSize] = {50,    75,    110,    134,    150,    300,   600,
                                                 1200,  1800,  2400,   4800,   7200,   9600,  19200,
                                                 38400, 57600, 115200, 230400, 460800, 921600};

bool tablesFilled = false;

}  // namespace

BaudEntry BaudTable[kBaudTableSize];

void InitCommTables() {
    if (tablesFilled) {
        return;
    }
    for (int i = 0; i < kBaudTableSize; ++i) {
        BaudTable[i] = {std::to_string(kRates[i]), static_cast<std::int16_t>(i)};
    }
    tablesFilled = true;
}

bool CommTablesFilled() {
    return tablesFilled;
}

std::int32_t GetBaudCode(std::int32_t Baudrate) {
    for (const BaudEntry& entry : BaudTable) {
        std::int32_t rate = 0;
        const char* first = entry.rate.data();
        const char* last = first + entry.rate.size();
        const auto [end, ec] = std::from_chars(first, last, rate);
        // The whole text must parse, so an entry still empty before the fill matches nothing, not
        // even a rate of 0. Once filled, 9600 gives code 12.
        if (ec == std::errc() && end == last && rate == Baudrate) {
            return entry.code;
        }
    }
    return -1;
}

std::int32_t BaudRateOfCode(std::int32_t code) {
    return code >= 0 && code < kBaudTableSize ? kRates[code] : -1;
}

bool KnownLineMode(int mode) {
    const int known = sio::DATA_BITS_MASK | sio::STOP_MASK | sio::PARITY_MASK;
    // Parity is a field of several bits, so the mask check alone would let through patterns that
    // are none of the five.
    switch (mode & sio::PARITY_MASK) {
        case sio::P_NONE:
        case sio::P_ODD:
        case sio::P_EVEN:
        case sio::P_MARK:
        case sio::P_SPACE:
            return (mode & ~known) == 0;
        default:
            return false;
    }
}

bool KnownFlowMode(int mode) {
    return mode == sio::FLOW_NONE || mode == sio::FLOW_HW || mode == sio::FLOW_SW;
}

}  // namespace kvt
