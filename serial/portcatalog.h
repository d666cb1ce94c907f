// SPDX-License-Identifier: GPL-3.0-or-later
// What a window may show about the ports beyond their numbers, and the re-reading of which
// device or server each number reaches.
#pragma once

#include <QString>

#include "porttext.h"

namespace kvt {

// Why a port on a serial device server did not open, for the open-failure line; empty for a
// result that is not about a server.
QString ServerOpenFailureReason(int sioError);
// Why a port entry's server address is malformed.
QString PortTextProblem(PortTextStatus status);

class PortCatalog {
public:
    virtual ~PortCatalog() = default;
    // Reads the port map again (settings and the system's devices); open ports stay open.
    virtual void Rescan() = 0;
    // A few lines naming what the number reaches (device path and adapter, or server address);
    // empty for a number that reaches nothing.
    virtual QString Describe(int port) const = 0;
    // The address of a port on a serial device server (tcp://HOST:PORT, modbus-tcp://HOST:PORT),
    // for the lines that name it; empty for any other port, a malformed address included.
    virtual QString ServerAddress(int port) const = 0;
};

}  // namespace kvt
