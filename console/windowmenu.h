// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own context menu, on its background and the free column right of the
// channel group: the UI's language (Config/Language) and the zoom (Config/Zoom). Both are read
// as the program starts, so a choice is stored and takes effect from the next start; the window
// says so. The window installs it on itself.
#pragma once

#include <QObject>
#include <QSettings>
#include <functional>
#include <memory>

#include "messagesink.h"

class QMenu;
class QWidget;

namespace kvt {

class WindowMenu : public QObject {
    Q_OBJECT
public:
    using OpenSettings = std::function<std::unique_ptr<QSettings>()>;
    WindowMenu(QWidget& window, OpenSettings openSettings, MessageSink& messages);

    // The menu as the window shows it, its entries checked as the settings stand.
    std::unique_ptr<QMenu> Build();

    // The zooms offered besides the automatic one, in percent.
    static const QList<int>& Zooms();

private:
    void ChooseLanguage(const QString& language);
    void ChooseZoom(int percent);  // 0: automatic

    QWidget& window_;
    OpenSettings openSettings_;
    MessageSink& messages_;
};

}  // namespace kvt
