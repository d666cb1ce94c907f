// SPDX-License-Identifier: GPL-3.0-or-later
#include "commissionline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace kvt {

namespace {

// Adds three tool buttons to the console window and owns the windows they open. Each window is
// made at its first use and then reused, so a later click raises the same object. All get the same
// services, through which they share one line and can set the console window's station.
void ShowWindow(QWidget& w) {
    w.show();
    w.raise();
    w.activateWindow();
}

}  // namespace

CommissionLauncher::CommissionLauncher(frmMain& window, const CommissionServices& services)
    : window_(window), line_(window), services_(services) {
    // This fills in the launcher's own copy of the services, before a click can make a window from
    // it.
    services_.line = &line_;
    services_.setStation = [this](const QString& station) { window_.SetStation(station); };
    QPushButton* profiles =
        window_.AddTool(QStringLiteral("cmdProfiles"),
                        QCoreApplication::translate("kvt::CommissionLauncher", "配置文件"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(profiles, &QPushButton::clicked, this, [this] { ShowWindow(Profiles()); });
    QPushButton* scan =
        window_.AddTool(QStringLiteral("cmdScan"),
                        QCoreApplication::translate("kvt::CommissionLauncher", "站地址扫描"),
                        QKeySequence(Qt::CTRL | Qt::Key_B));
    connect(scan, &QPushButton::clicked, this, &CommissionLauncher::ShowScan);
    QPushButton* wizard =
        window_.AddTool(QStringLiteral("cmdOffsetWizard"),
                        QCoreApplication::translate("kvt::CommissionLauncher", "偏移向导"),
                        QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(wizard, &QPushButton::clicked, this, [this] { ShowWindow(Wizard()); });
    // The filter lets the launcher see the console window's close event before that window handles
    // it.
    window_.installEventFilter(this);
}

CommissionLauncher::~CommissionLauncher() {
    // The windows give their line back to the console window, which is still there.
    profiles_.reset();
    scan_.reset();
    wizard_.reset();
}

frmProfile& CommissionLauncher::Profiles() {
    if (!profiles_) {
        profiles_ = std::make_unique<frmProfile>(services_);
    }
    return *profiles_;
}

frmScan& CommissionLauncher::Scan() {
    if (!scan_) {
        scan_ = std::make_unique<frmScan>(services_);
    }
    return *scan_;
}

void CommissionLauncher::ShowScan() {
    ShowWindow(Scan());
}

// Empty when the scan window was never made; asking does not make it, unlike Scan().
std::vector<int> CommissionLauncher::LastScan() const {
    return scan_ ? scan_->Stations() : std::vector<int>{};
}

frmOffsetWizard& CommissionLauncher::Wizard() {
    if (!wizard_) {
        wizard_ = std::make_unique<frmOffsetWizard>(services_);
    }
    return *wizard_;
}

bool CommissionLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{profiles_.get(), scan_.get(), wizard_.get()}) {
            // Null for a window that was never opened.
            if (w) {
                w->close();
            }
        }
    }
    // The close event is passed on, so the console window still handles it itself.
    return QObject::eventFilter(watched, event);
}

}  // namespace kvt
