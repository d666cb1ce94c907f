/*
 * Bundles pointers to the caller's driver and sink, which must outlive the window using them;
 * ports, registry and timeOfDay stay empty.
 */
#include "services.h"

#include "settings.h"

namespace kvt {

ConsoleServices EventLoopServices(SerialDriver& driver, MessageSink& messages) {
    ConsoleServices services;
    services.driver = &driver;
    services.clock = &SystemClock();
    services.timers = &EventLoopTimers();
    services.messages = &messages;
    services.openSettings = [] { return OpenConsoleSettings(); };
    return services;
}

}  // namespace kvt
