// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning windows' tool buttons on the console window and the line the window lends
// them: app/ wires the windows so that none knows the other.
#pragma once

#include <QObject>
#include <memory>

#include "frmmain.h"
#include "frmoffset.h"
#include "frmprofile.h"
#include "frmscan.h"
#include "mainwindowline.h"

namespace kvt {

// Adds "配置文件" (Ctrl+P), "站地址扫描" (Ctrl+B) and "偏移向导" (Ctrl+O) to the console window;
// each window is made at its first press and closes with the console window.
class CommissionLauncher : public QObject {
    Q_OBJECT
public:
    CommissionLauncher(frmMain& window, const CommissionServices& services);
    ~CommissionLauncher() override;

    frmProfile& Profiles();
    frmScan& Scan();
    frmOffsetWizard& Wizard();
    // Shows the station scan window, made if need be.
    void ShowScan();
    // The stations the scan window found, ascending; empty before any scan.
    std::vector<int> LastScan() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmMain& window_;
    MainWindowLine line_;
    CommissionServices services_;
    std::unique_ptr<frmProfile> profiles_;
    std::unique_ptr<frmScan> scan_;
    std::unique_ptr<frmOffsetWizard> wizard_;
};

}  // namespace kvt
