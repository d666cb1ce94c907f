// SPDX-License-Identifier: GPL-3.0-or-later
// The program as the executable runs it: the serial driver, the console window with its live
// view and commissioning windows, the splash that hands over to it. Lives between the application
// object and its event loop.
#pragma once

#include <functional>
#include <memory>

#include "commissionline.h"
#include "frmmain.h"
#include "liveline.h"
#include "messagesink.h"
#include "portdriver.h"
#include "portregistry.h"

namespace kvt {

class ConsoleProgram {
public:
    // Shows the splash. whenShown runs once the splash has shown the main window (whose first
    // showing loads it).
    explicit ConsoleProgram(std::function<void(frmMain&)> whenShown = {});
    ConsoleProgram(const ConsoleProgram&) = delete;
    ConsoleProgram& operator=(const ConsoleProgram&) = delete;

private:
    // Declared before the window, so that the ports close before the driver goes.
    PortDriver driver_;
    PortRegistry ports_{driver_};
    DialogSink dialogs_;
    std::unique_ptr<frmMain> window_;
    // After the window: the other windows go first and give their line back.
    std::unique_ptr<LiveViewLauncher> live_;
    std::unique_ptr<CommissionLauncher> commission_;
};

}  // namespace kvt
