#include "services.h"

#include "qtserialdriver.h"
#include "settings.h"

namespace kvt {

ConsoleServices ProductionServices() {
    static QtSerialDriver driver;
    static DialogSink dialogs;
    ConsoleServices services;
    services.driver = &driver;
    services.clock = &SystemClock();
    services.timers = &EventLoopTimers();
    services.messages = &dialogs;
    services.openSettings = [] { return OpenConsoleSettings(); };
    return services;
}

}  // namespace kvt
