// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's line, for Qt tests and benchmarks that talk to one or several simulated
// modules: COM1 mapped to the simulator's pseudo-terminal and opened through the Qt serial driver,
// 8N1, with what the simulator has logged. SimLine puts the exchange engine on it; a ModuleLine
// can go on it instead (SimModuleLine, commission/testing). One of them reads the port.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "engine.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simprocess.h"

namespace kvt {

class SimPort {
public:
    static constexpr int kPort = 1;
    // What a test waits at most for an exchange or a word of the simulator before it calls it
    // hung.
    static constexpr int kHangMs = 20000;

    SimPort() = default;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    SimProcess& sim() { return sim_; }
    SerialDriver& driver() { return *driver_; }
    int baud() const { return baud_; }

    // Everything the simulator has logged so far.
    const QString& log();
    // Waits until the log holds `text`; false when it does not come.
    bool waitForLog(const QString& text);
    // Station -> hardware ID, from the simulator's start-up line of each module; first waits
    // until `count` modules have announced themselves (what is there when they do not).
    std::map<int, int> announced(std::size_t count = 0);

protected:
    ~SimPort() = default;
    // Starts the simulator with `arguments` and opens its line at `baud`, 8N1; false when either
    // fails.
    bool open(const QStringList& arguments, int baud);

private:
    SimProcess sim_;
    PortMapping mapping_;
    std::unique_ptr<QtSerialDriver> driver_;
    int baud_ = 9600;
    QString log_;
};

// The exchange engine on the simulator's line. An answer ends its exchange the moment it is
// complete, so the engine waits patiently for one (a loaded machine may hold up the simulator for
// a good part of a second).
class SimLine : public SimPort {
public:
    static constexpr int kPatientMarginMs = 10000;
    static_assert(kHangMs > kPatientMarginMs);

    // Starts the simulator with `arguments` and opens its line at `baud`; false when either
    // fails.
    bool start(const QStringList& arguments, int baud = 9600);
    LineEngine& engine() { return *engine_; }

    // One exchange, waited for on the event loop; Cancelled when it hangs.
    ExchangeResult exchange(const Bytes& requestWithoutCrc);

private:
    std::unique_ptr<LineEngine> engine_;
};

}  // namespace kvt
