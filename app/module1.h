// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the program-wide splash flag and the entry procedure that shows the splash.
#pragma once

#include "frmsplash.h"

namespace kvt {

// True while the splash runs and the main window has not been shown yet.
extern bool SplashActive;

// Sets SplashActive and shows the splash (not modally); the splash hands over to the main
// window and frees itself when it closes. The program then runs until its last window closes.
frmSplash* Main(SplashSetup setup);

}  // namespace kvt
