// SPDX-License-Identifier: GPL-3.0-or-later
// The console window's open line as the windows it launches borrow it.
#pragma once

#include "frmmain.h"
#include "linesource.h"

namespace kvt {

class MainWindowLine : public LineSource {
public:
    explicit MainWindowLine(frmMain& window) : window_(window) {}
    bool PortOpen() const override { return window_.PortOpen(); }
    std::optional<Lease> Borrow(const QString& why) override;
    void GiveBack(bool portLost) override { window_.ReturnLine(portLost); }

private:
    frmMain& window_;
};

}  // namespace kvt
