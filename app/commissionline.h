// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning windows' tool buttons on the console window and the line the window lends
// them: app/ wires the windows so that none knows the other.
#pragma once

#include <QObject>
#include <memory>

#include "frmmain.h"
#include "frmprofile.h"
#include "frmscan.h"
#include "mainwindowline.h"

namespace kvt {

// Adds "配置文件" (Ctrl+P) and "站地址扫描" (Ctrl+B) to the console window; each window is made
// at its first press and closes with the console window.
class CommissionLauncher : public QObject {
    Q_OBJECT
public:
    CommissionLauncher(frmMain& window, const CommissionServices& services);
    ~CommissionLauncher() override;

    frmProfile& Profiles();
    frmScan& Scan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmMain& window_;
    MainWindowLine line_;
    CommissionServices services_;
    std::unique_ptr<frmProfile> profiles_;
    std::unique_ptr<frmScan> scan_;
};

}  // namespace kvt
