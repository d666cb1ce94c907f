// SPDX-License-Identifier: GPL-3.0-or-later
#include "simmoduleline.h"

namespace kvt {

// Opens the simulator's port and then builds the ModuleLine on its driver, so line() may be used
// only after start() returned true.
bool SimModuleLine::start(const QStringList& arguments, int baud) {
    if (!open(arguments, baud)) {
        return false;
    }
    line_ = std::make_unique<ModuleLine>(driver(), kPort, baud, SystemClock(), EventLoopTimers());
    return true;
}

}  // namespace kvt
