// SPDX-License-Identifier: GPL-3.0-or-later
#include "liveline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace kvt {

LiveViewLauncher::LiveViewLauncher(frmMain& window, const live::LiveServices& services,
                                   PortRegistry* registry)
    : window_(window), line_(window), services_(services) {
    // Points the copied services at this launcher's own line_, replacing any line the caller set.
    // line_ is declared before view_, so it outlives the view that borrows through it.
    services_.line = &line_;
    // Without a registry, the driver the caller put in the services stays in use.
    if (registry) {
        // As "COM1 正由实时监视使用" names it.
        services_.driver = &registry->AddOwner(
            QCoreApplication::translate("kvt::LiveViewLauncher", "实时监视", "holder of a port"));
        services_.registry = registry;
    }
    QPushButton* button =
        window_.AddTool(QStringLiteral("cmdLiveView"),
                        QCoreApplication::translate("kvt::LiveViewLauncher", "实时监视"),
                        QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(button, &QPushButton::clicked, this, [this] {
        live::frmLive& view = View();
        view.show();
        view.raise();
        view.activateWindow();
    });
    window_.installEventFilter(this);
}

LiveViewLauncher::~LiveViewLauncher() {
    // The view gives its line back to the console window, which is still there.
    view_.reset();
}

live::frmLive& LiveViewLauncher::View() {
    // Made once and kept: closing the view does not reset view_, so a later press shows the same
    // object again.
    if (!view_) {
        view_ = std::make_unique<live::frmLive>(services_);
    }
    return *view_;
}

bool LiveViewLauncher::eventFilter(QObject* watched, QEvent* event) {
    // view_ is null until the first press, and then there is nothing to close. The event is not
    // consumed: the base filter returns false, so the window still handles its own close.
    if (watched == &window_ && event->type() == QEvent::Close && view_) {
        view_->close();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kvt
