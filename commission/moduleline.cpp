// SPDX-License-Identifier: GPL-3.0-or-later
#include "moduleline.h"

#include "global.h"
#include "linetiming.h"

namespace kvt {

// Keeps a port's baud and framing in step with the LineEngine that runs on it. Reconfigure
// switches the port and then replaces the engine; Reset and the destructor return to the settings
// given here. The constructor sends no sio_ioctl, so the port must already run at those settings.
ModuleLine::ModuleLine(SerialDriver& driver, int port, int baud, TickClock& clock,
                       TimerFactory& timers, int stopCode, int parityCode, bool gateway)
    : driver_(driver),
      port_(port),
      baud_(baud),
      stopCode_(stopCode),
      parityCode_(parityCode),
      firstBaud_(baud),
      firstStopCode_(stopCode),
      firstParityCode_(parityCode),
      gateway_(gateway),
      clock_(clock),
      timers_(timers),
      engine_(std::make_unique<LineEngine>(driver, port, baud, clock, timers)) {
    engine_->SetCharBits(CharBitsOf(stopCode, parityCode));
}

ModuleLine::~ModuleLine() {
    // The engine goes before the port's mode changes under it.
    engine_.reset();
    if (!RunsAs(firstBaud_, firstStopCode_, firstParityCode_)) {
        // Nothing to tell anyone when the port refuses: it may have gone already.
        static_cast<void>(driver_.sio_ioctl(port_, GetBaudCode(firstBaud_),
                                            LineMode(firstStopCode_, firstParityCode_)));
    }
}

bool ModuleLine::RunsAs(int baud, int stopCode, int parityCode) const {
    // Compares the resulting mode, not the codes: stop codes 1 and 2 both give STOP_2 and count as
    // equal.
    return baud == baud_ && LineMode(stopCode, parityCode) == LineMode(stopCode_, parityCode_);
}

bool ModuleLine::Reset() {
    return RunsAs(firstBaud_, firstStopCode_, firstParityCode_) ||
           Reconfigure(firstBaud_, firstStopCode_, firstParityCode_);
}

int ModuleLine::CharBitsOf(int stopCode, int parityCode) {
    return CharBits(parityCode != 0, stopCode == 0 ? 1 : 2);
}

int ModuleLine::LineMode(int stopCode, int parityCode) {
    const int parity = parityCode == 1 ? sio::P_ODD : parityCode == 2 ? sio::P_EVEN : sio::P_NONE;
    const int stop = stopCode == 0 ? sio::STOP_1 : sio::STOP_2;
    return sio::BIT_8 | stop | parity;
}

bool ModuleLine::Reconfigure(int baud, int stopCode, int parityCode) {
    InitCommTables();
    const std::int32_t code = GetBaudCode(baud);
    // The port is switched before any member changes, so after a failure the old engine and
    // settings still hold.
    if (code < 0 || driver_.sio_ioctl(port_, code, LineMode(stopCode, parityCode)) != SIO_OK) {
        return false;
    }
    // The new engine keeps the margin its users gave the old one.
    const int margin = engine_->MarginMs();
    // The old engine is gone before the new one exists, so two never share the port. A reference
    // taken from engine() earlier is invalid from here on.
    engine_.reset();
    engine_ = std::make_unique<LineEngine>(driver_, port_, baud, clock_, timers_);
    engine_->SetMarginMs(margin);
    engine_->SetCharBits(CharBitsOf(stopCode, parityCode));
    baud_ = baud;
    stopCode_ = stopCode;
    parityCode_ = parityCode;
    return true;
}

bool ModuleLine::Reconfigure(const SerialSettings& s) {
    // Settings already in force succeed without touching the port or the engine.
    return s == settings() || Reconfigure(s.baud, s.stopCode, s.parityCode);
}

}  // namespace kvt
