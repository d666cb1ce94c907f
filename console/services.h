// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the console window reaches outside itself. The program wires the real serial
// driver, the system clock, event-loop timers, modal dialogs and the user's settings store;
// tests wire a fake driver, virtual time and a recording message sink.
#pragma once

#include <QSettings>
#include <functional>
#include <memory>

#include "clock.h"
#include "messagesink.h"
#include "sio.h"

namespace kvt {

struct ConsoleServices {
    SerialDriver* driver = nullptr;
    TickClock* clock = nullptr;
    TimerFactory* timers = nullptr;
    MessageSink* messages = nullptr;
    std::function<std::unique_ptr<QSettings>()> openSettings;
};

// The system clock, event-loop timers and the console's settings store, with the given driver
// and message sink.
ConsoleServices EventLoopServices(SerialDriver& driver, MessageSink& messages);

}  // namespace kvt
