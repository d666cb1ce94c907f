// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the console window reaches outside itself. The program wires the real serial
// driver, the system clock, event-loop timers, modal dialogs and the user's settings store;
// tests wire a fake driver, virtual time and a recording message sink.
#pragma once

#include <QSettings>
#include <QTime>
#include <functional>
#include <memory>

#include "clock.h"
#include "messagesink.h"
#include "portcatalog.h"
#include "portregistry.h"
#include "sio.h"

namespace kvt {

struct ConsoleServices {
    SerialDriver* driver = nullptr;
    TickClock* clock = nullptr;
    TimerFactory* timers = nullptr;
    MessageSink* messages = nullptr;
    std::function<std::unique_ptr<QSettings>()> openSettings;
    // Descriptions of the ports for their tooltips, and the rescan; none: no tooltips, and a
    // rescan only lists the ports again.
    PortCatalog* ports = nullptr;
    // The program's registry of held ports, when `driver` is one of its owners: "打开" on a port
    // another window holds names that window.
    const PortRegistry* registry = nullptr;
    // The time of day of the monitor box's stamps; none: the system's.
    std::function<QTime()> timeOfDay;
};

// The system clock, event-loop timers and the console's settings store, with the given driver
// and message sink.
ConsoleServices EventLoopServices(SerialDriver& driver, MessageSink& messages);

}  // namespace kvt
