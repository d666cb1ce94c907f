// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli serve: the metrics logger. Each line of the plant (a configuration file, or one
// line given by the options) is read round-robin by a line of its own that survives a lost port
// (monitor/linekeeper.h); each station's cycle, with the engine's exchanges of it and its
// input types, goes to the metrics book, whose snapshot the HTTP side serves at /metrics
// (monitor/metricsserver.h), so that a scrape never touches a line. Runs until SIGINT or
// SIGTERM on the QCoreApplication's thread; returns the exit code.
#pragma once

#include <cstdio>

#include "args.h"

namespace kvt::cli {

int RunServe(const Args& args, std::FILE* err);

}  // namespace kvt::cli
