// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindowline.h"

namespace kvt {

std::optional<LineSource::Lease> MainWindowLine::Borrow(const QString& why) {
    const std::optional<frmMain::LineLease> lease = window_.LendLine(why);
    if (!lease) {
        return std::nullopt;
    }
    // Filled by position, so the order here must follow the order of Lease's fields. No lease from
    // the window gives nullopt above.
    return Lease{lease->driver,  lease->port,     lease->baud,
                 lease->station, lease->stopCode, lease->parityCode};
}

}  // namespace kvt
