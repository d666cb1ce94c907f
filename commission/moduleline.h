// SPDX-License-Identifier: GPL-3.0-or-later
// The open line a commissioning job talks over: an exchange engine on a driver port that is
// open already, whether modules answer through a Modbus TCP gateway, and the one change a
// restore or a sweep needs, other serial settings. Never opens or closes the port itself; when it
// goes, the port is back at the settings it was made with, so that a job that followed a module
// elsewhere hands its lender the line as lent.
#pragma once

#include <memory>

#include "clock.h"
#include "engine.h"
#include "sio.h"

namespace kvt {

// A line's rate and character frame as the module's settings code them.
struct SerialSettings {
    int baud = 9600;
    int stopCode = 0;
    int parityCode = 0;

    bool operator==(const SerialSettings& o) const {
        return baud == o.baud && stopCode == o.stopCode && parityCode == o.parityCode;
    }
    bool operator!=(const SerialSettings& o) const { return !(*this == o); }
};

class ModuleLine {
public:
    // The port runs at `baud` and the module's stop-bits and parity codes already. `gateway`:
    // modules answer through a Modbus TCP gateway.
    ModuleLine(SerialDriver& driver, int port, int baud, TickClock& clock, TimerFactory& timers,
               int stopCode = 0, int parityCode = 0, bool gateway = false);
    // Ends the engine, then puts the port's first settings back where they were changed.
    ~ModuleLine();
    ModuleLine(const ModuleLine&) = delete;
    ModuleLine& operator=(const ModuleLine&) = delete;

    // The engine in use; a new one after Reconfigure.
    LineEngine& engine() { return *engine_; }
    int baud() const { return baud_; }
    int stopCode() const { return stopCode_; }
    int parityCode() const { return parityCode_; }
    SerialSettings settings() const { return {baud_, stopCode_, parityCode_}; }
    // Modules answer through a Modbus TCP gateway: it answers for a station without a module
    // itself (exception 0x0B) after its own time-out, and passes no answer to station 0 back.
    bool gateway() const { return gateway_; }

    // Sets the port to a module's baud rate, stop-bits code (1.5 runs as 2, which a PC port
    // takes instead) and parity code, with a new engine; false when the driver refuses (the
    // port then keeps what it had, and so does the engine).
    bool Reconfigure(int baud, int stopCode, int parityCode);
    // The same; nothing changes (the engine stays) when the line runs at `s` already.
    bool Reconfigure(const SerialSettings& s);
    // Back to the settings the line was made with (a new engine only when they differ); false
    // when the driver refuses.
    bool Reset();
    // The port runs as it would at this module's baud rate, stop-bits and parity codes: 1.5
    // stop bits count as the 2 that the port runs instead.
    bool RunsAs(int baud, int stopCode, int parityCode) const;
    // The driver's line mode (8 data bits) of a module's stop-bits and parity codes.
    static int LineMode(int stopCode, int parityCode);
    // The bits of a character at a module's stop-bits and parity codes (1.5 stop bits run as 2).
    static int CharBitsOf(int stopCode, int parityCode);

    TimerFactory& timers() { return timers_; }
    TickClock& clock() { return clock_; }

private:
    SerialDriver& driver_;
    int port_;
    int baud_;
    int stopCode_;
    int parityCode_;
    const int firstBaud_;
    const int firstStopCode_;
    const int firstParityCode_;
    bool gateway_;
    TickClock& clock_;
    TimerFactory& timers_;
    std::unique_ptr<LineEngine> engine_;
};

}  // namespace kvt
