// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up timing, off unless asked for:
//   QT_LOGGING_RULES="kvt.startup.info=true" kvt7418-console
// Each line says what has just happened and how many milliseconds after main() began. A tool
// that launched the program and wants the time from its own launch puts the monotonic clock in
// front of each line with the message pattern: QT_MESSAGE_PATTERN="%{time boot} %{message}".
#pragma once

#include <QLoggingCategory>

namespace kvt {

Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// Starts the clock the lines count from; the first thing main() does.
void StartStartupClock();
void LogStartup(const char* what);

}  // namespace kvt
