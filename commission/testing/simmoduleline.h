// SPDX-License-Identifier: GPL-3.0-or-later
// A ModuleLine on the simulator's line, for the commissioning jobs' end-to-end tests and the
// scan benchmark. Its engine keeps the default margin: a job sets the one it needs.
#pragma once

#include <QStringList>
#include <memory>

#include "moduleline.h"
#include "simline.h"

namespace kvt {

class SimModuleLine : public SimPort {
public:
    // Starts the simulator with `arguments` and opens its line at `baud`; false when either
    // fails.
    bool start(const QStringList& arguments, int baud = 9600);
    ModuleLine& line() { return *line_; }

private:
    std::unique_ptr<ModuleLine> line_;
};

}  // namespace kvt
