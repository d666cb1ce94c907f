// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's open line as another window (live view, profiles, station scan) borrows it.
// app/ adapts the main window to this, so that the borrowing windows know nothing of it.
#pragma once

#include <QString>
#include <optional>

#include "sio.h"

namespace kvt {

class LineSource {
public:
    struct Lease {
        SerialDriver* driver = nullptr;
        int port = 0;
        int baud = 0;     // bits per second of the open port
        QString station;  // the station box's text at the moment of lending
        // Stop bits and parity of the port as the module's settings code them.
        int stopCode = 0;
        int parityCode = 0;
    };
    virtual ~LineSource() = default;
    virtual bool PortOpen() const = 0;
    // Empty when the line cannot be lent now (closed, lent, a search running). `why` is the
    // tooltip of the main window's disabled buttons meanwhile.
    virtual std::optional<Lease> Borrow(const QString& why) = 0;
    virtual void GiveBack(bool portLost) = 0;
};

}  // namespace kvt
