/*
 * Logs start-up steps against one shared clock, which StartStartupClock() must start before the
 * first LogStartup().
 */
#include "startuplog.h"

#include <QElapsedTimer>

namespace kvt {

Q_LOGGING_CATEGORY(lcStartup, "kvt.startup", QtWarningMsg)

namespace {

QElapsedTimer& StartupClock() {
    static QElapsedTimer clock;
    return clock;
}

}  // namespace

void StartStartupClock() {
    StartupClock().start();
}

void LogStartup(const char* what) {
    // Nanoseconds to milliseconds: 1,500,000 prints as 1.5.
    qCInfo(lcStartup, "%s, %.1f ms after main()", what, StartupClock().nsecsElapsed() / 1e6);
}

}  // namespace kvt
