// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of kvt7418-cli over the commissioning jobs and the exchange engine. Runs on a
// QCoreApplication's thread; returns the exit code.
#pragma once

#include <cstdio>

#include "args.h"

namespace kvt::cli {

int Run(const Args& args, std::FILE* out, std::FILE* err);

}  // namespace kvt::cli
