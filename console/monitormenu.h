// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor box's context menu: "保存记录..." writes the box to a UTF-8 text file, "显示时间"
// (off at start) puts the time of day to the millisecond in front of each new entry, for timing
// a module's answers, and below them the box's own menu (复制, 全选, and for notes typed into the
// box undo, cut, paste) in Qt's words. The window installs it on its box and passes each new
// entry through Stamped(), with how long ago its bytes came for an entry of received bytes; the
// file name is asked through the MessageSink.
#pragma once

#include <QObject>
#include <QString>
#include <QTime>
#include <functional>
#include <memory>

#include "messagesink.h"

class QAction;
class QMenu;
class QPlainTextEdit;

namespace kvt {

class MonitorMenu : public QObject {
    Q_OBJECT
public:
    using TimeOfDay = std::function<QTime()>;
    // The menu's own actions are children of the box (object names actSaveLog, actShowTime).
    // now: the clock of the time stamps, the system's by default.
    MonitorMenu(QPlainTextEdit& box, MessageSink& dialogs, TimeOfDay now = {});

    // An entry as it goes into the box: "[hh:mm:ss.zzz] " in front while the time is shown, the
    // time of day msAgo milliseconds before now (when the entry's bytes came).
    QString Stamped(const QString& entry, int msAgo = 0) const;
    // Writes the box's text as UTF-8; on failure tells the technician why and returns false.
    bool SaveTo(const QString& path);
    // The menu as the box's context menu shows it.
    std::unique_ptr<QMenu> Build() const;

private:
    void Save();

    QPlainTextEdit& box_;
    MessageSink& dialogs_;
    TimeOfDay now_;
    QAction* save_ = nullptr;
    QAction* showTime_ = nullptr;
};

}  // namespace kvt
