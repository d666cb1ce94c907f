// SPDX-License-Identifier: GPL-3.0-or-later
// How the command line names a port in its messages, and why a port did not open. A COM number
// follows the console's own port map, entries for serial device servers included, and is named
// with what the map gives it: "COM3 (/dev/ttyUSB0)", "COM7 (tcp://10.0.0.5:4001)".
#pragma once

#include <QString>
#include <string>

#include "portmap.h"

namespace kvt::cli {

// The console's settings store, which holds the port map and the restart value.
inline constexpr char kConsoleProgram[] = "kvt7418-console";

struct PortName {
    QString text;    // "COM3 (/dev/ttyUSB0)", "COM4" when not mapped, else the port as given
    QString where;   // "COM3 (/dev/ttyUSB0): " in front of a message about a COM number's line
    int number = 0;  // the COM number; 0 for a path or an address
    bool unmapped = false;  // a COM number the port map has no device for
};
PortName NamePort(const std::string& port);

// The console's port map, which COM numbers follow.
PortMap ConsolePortMap();

// Why the port did not open, from the driver's result (a SioResult).
const char* OpenProblem(int sioResult, bool unmapped);

}  // namespace kvt::cli
