// SPDX-License-Identifier: GPL-3.0-or-later
// Handing a target to the desktop.
#pragma once

#include <QString>

namespace kvt {

// Show code that shows the opened window in its most recent size and position without
// activating it.
constexpr int kShowNoActivate = 4;

// Asks the desktop to open target (a file, program or web address) with its default action,
// in workDir when one is given. Returns at once and reports nothing. The show code is honoured
// where the desktop takes one (Windows).
void ShellOpen(const QString& target, const QString& workDir, int showCode);

// True for an absolute http or https address with a host: the only targets the splash hands
// to the desktop, so that a settings file cannot make the console start a program.
bool IsWebAddress(const QString& text);

}  // namespace kvt
