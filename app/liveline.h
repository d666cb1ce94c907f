// SPDX-License-Identifier: GPL-3.0-or-later
// The live view's tool button on the console window and the line the window lends it: app/
// wires the two windows so that neither knows the other.
#pragma once

#include <memory>

#include "frmlive.h"
#include "frmmain.h"
#include "mainwindowline.h"
#include "portregistry.h"

namespace kvt {

// Adds the "实时监视" button (Ctrl+L) to the console window; the live view is made at its first
// press and closes with the console window. With a registry, the port the live view opens itself
// is held in it under the view's name, over the registry's driver (services.driver unused).
class LiveViewLauncher : public QObject {
    Q_OBJECT
public:
    LiveViewLauncher(frmMain& window, const live::LiveServices& services,
                     PortRegistry* registry = nullptr);
    ~LiveViewLauncher() override;

    // The live view, made when first asked for.
    live::frmLive& View();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmMain& window_;
    MainWindowLine line_;
    live::LiveServices services_;
    std::unique_ptr<live::frmLive> view_;
};

}  // namespace kvt
