// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli watch: the stations of one line read round-robin (monitor/stationpoller.h), a line
// per station and cycle on standard output, recorded (monitor/recorder.h), alarmed
// (monitor/alarms.h) and summed up for the report (monitor/runstats.h), over a line that is
// looked for again when its port goes away (monitor/linekeeper.h). Runs on the
// QCoreApplication's thread; returns the exit code.
#pragma once

#include <cstdio>

#include "args.h"

namespace kvt::cli {

int RunWatch(const Args& args, std::FILE* out, std::FILE* err);

}  // namespace kvt::cli
