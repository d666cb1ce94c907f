// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated KVT7418: its holding registers, its channel readings and its answer to one
// request. No I/O here; the line side lives in the main loop.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "framecodec.h"
#include "modulecodes.h"
#include "registers.h"

namespace kvt::sim {

// Modbus exception codes.
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;

// The largest register count one read may ask for (Modbus limit).
constexpr int kMaxReadCount = 125;

struct ChannelSettings {
    double setPoint = 23.5;        // degrees; the reading moves around it
    std::uint8_t inputType = 0;    // input-type code (PT100)
    std::int16_t offset = 0;       // tenths, added to the reading
    std::int16_t errorOutput = 0;  // tenths
    bool faulty = false;           // reads kTempErrorValue
    // Wired for its input type only: a write of another type is refused (exception 03).
    bool typeFixed = false;
};

struct ModuleSettings {
    std::uint16_t station = kFactoryStation;
    std::uint16_t baudCode = kFactoryBaudCode;
    std::uint16_t stopCode = kFactoryStopCode;
    std::uint16_t parityCode = kFactoryParityCode;
    std::uint16_t hardwareId = 0;
    double coldJunction = 25.0;  // degrees
    std::array<ChannelSettings, reg::ChannelCount> channels;
    bool drift = true;  // false: every reading is exactly its set point plus offset
    std::uint32_t seed = 1;

    ModuleSettings();
};

// The serial settings the module runs with. They follow the registers only at a restart.
struct LineSettings {
    int baud = 9600;
    int stopCode = 0;
    int parityCode = 0;

    // Bits on the line per character: start, 8 data, parity, stop (1, 1.5 or 2).
    double CharBits() const;
};

class Module {
public:
    explicit Module(const ModuleSettings& settings);

    // Requests to the module's own station and to station 0 are answered.
    bool Addressed(std::uint8_t station) const;

    struct Answer {
        Bytes reply;           // with its CRC
        bool restart = false;  // the module restarts once the reply is out
    };
    // frame: a complete request with a valid CRC that Addressed() accepted.
    // seconds: time since the module started, for the readings.
    Answer Handle(const Bytes& frame, double seconds);

    // The end of a restart: the serial registers become the line settings.
    void Restart();

    const LineSettings& line() const { return line_; }
    std::uint8_t station() const { return static_cast<std::uint8_t>(settings_.station); }

private:
    // False for a register that cannot be read.
    bool ReadRegister(std::uint16_t r, double seconds, std::uint16_t& value);
    // 0 when the write took effect, otherwise the exception code.
    std::uint8_t WriteRegister(std::uint16_t r, std::uint16_t value, bool& restart);
    std::int16_t Temperature(double setPoint, std::int16_t offset, double amplitude, double period,
                             double phase, double seconds);
    Bytes Exception(std::uint8_t function, std::uint8_t code) const;
    Bytes Finish(Bytes reply) const;

    ModuleSettings settings_;
    LineSettings line_;
    std::mt19937 rng_;
};

}  // namespace kvt::sim
