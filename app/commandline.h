// SPDX-License-Identifier: GPL-3.0-or-later
// The console's command line: --help and --version answer on standard output and end the
// program before any window is made, so they need no display. Everything else on the command
// line is left to Qt (-platform, -display, ...).
#pragma once

#include <QStringList>
#include <optional>

namespace kvt {

// The exit code when the arguments (program name first) ask for help or the version, after
// printing the answer in the UI's language; nothing otherwise.
std::optional<int> AnswerInfoOptions(const QStringList& arguments);

}  // namespace kvt
