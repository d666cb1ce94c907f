// SPDX-License-Identifier: GPL-3.0-or-later
// The line of a batch for tests and the batch benchmark: one cable to which one module after
// another is connected. A PtyRelay (sim/testing) opened through the Qt serial driver as COM1, lent
// to the commissioning windows as the console window lends its port, with a fresh kvt7418-sim
// attached for each module.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <memory>

#include "linesource.h"
#include "portmapping.h"
#include "ptyrelay.h"
#include "qtserialdriver.h"
#include "simprocess.h"

namespace kvt {

// A cabinet's template for the batch's benchmark and screenshot: CH1..CH4 PT100, CH5..CH8 K
// thermocouples, CH9 left without a sensor; CH1 with an offset of 0.3, every error output value
// -12.8; station 1 at 9600 baud, 1 stop bit, no parity.
QByteArray CabinetTemplate();

class SwapLine : public LineSource {
public:
    static constexpr int kPort = 1;

    SwapLine() = default;
    ~SwapLine() override;
    SwapLine(const SwapLine&) = delete;
    SwapLine& operator=(const SwapLine&) = delete;

    // Opens the line at `baud`; false on failure.
    bool start(int baud);
    // Stops the simulator on the line, if any, and starts one with these arguments in its place;
    // false when it does not come up.
    bool attach(const QStringList& simulatorArguments);
    // The simulator attached now.
    SimProcess& sim() { return *sim_; }
    SerialDriver& driver() { return *driver_; }

    bool PortOpen() const override { return true; }
    std::optional<Lease> Borrow(const QString& why) override;
    // The port goes back to its own rate and frame, whatever a job set, as the console window's
    // does.
    void GiveBack(bool portLost) override;

private:
    int baud_ = 9600;
    bool lent_ = false;
    PortMapping mapping_;
    PtyRelay relay_;
    std::unique_ptr<QtSerialDriver> driver_;
    std::unique_ptr<SimProcess> sim_;
};

}  // namespace kvt
