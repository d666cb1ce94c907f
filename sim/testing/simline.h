// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine on the simulator's line, for Qt tests that talk to one or several
// simulated modules: COM1 mapped to the simulator's pseudo-terminal and opened at 9600 baud,
// 8N1. An answer ends its exchange the moment it is complete, so the engine waits patiently
// for one (a loaded machine may hold up the simulator for a good part of a second).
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

class SimLine {
public:
    static constexpr int kPatientMarginMs = 10000;

    // Starts the simulator with `arguments` and opens its line; false when either fails.
    bool start(const QStringList& arguments);
    LineEngine& engine() { return *engine_; }
    SimProcess& sim() { return sim_; }

    // One exchange, waited for on the event loop; Cancelled when it hangs.
    ExchangeResult exchange(const Bytes& requestWithoutCrc);
    // Everything the simulator has logged so far.
    QString log();
    // Station -> hardware ID, from the simulator's start-up line of each module.
    std::map<int, int> announced();

private:
    SimProcess sim_;
    PortMapping mapping_;
    std::unique_ptr<QtSerialDriver> driver_;
    std::unique_ptr<LineEngine> engine_;
    QString log_;
};

}  // namespace kvt
