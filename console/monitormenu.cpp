// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitormenu.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace kvt {

// The box is the parent of this object and of both actions, so they go when it goes and need no
// destructor here.
MonitorMenu::MonitorMenu(QPlainTextEdit& box, MessageSink& dialogs, TimeOfDay now)
    : QObject(&box),
      box_(box),
      dialogs_(dialogs),
      now_(now ? std::move(now) : TimeOfDay([] { return QTime::currentTime(); })) {
    save_ = new QAction(tr("保存记录..."), &box);
    save_->setObjectName(QStringLiteral("actSaveLog"));
    connect(save_, &QAction::triggered, this, &MonitorMenu::Save);

    showTime_ = new QAction(tr("显示时间"), &box);
    showTime_->setObjectName(QStringLiteral("actShowTime"));
    showTime_->setCheckable(true);

    box.setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the signal's position is in viewport coordinates, hence the mapping
    // through viewport(). The menu is a temporary that lives until exec returns.
    connect(&box, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { Build()->exec(box_.viewport()->mapToGlobal(pos)); });
}

// The caller owns the menu, but insertAction takes no ownership: save_ and showTime_ outlive it
// and the check mark carries over to the next menu.
std::unique_ptr<QMenu> MonitorMenu::Build() const {
    std::unique_ptr<QMenu> menu(box_.createStandardContextMenu());
    // Null for an empty menu, in which case the inserts append.
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, save_);
    menu->insertAction(first, showTime_);
    menu->insertSeparator(first);
    return menu;
}

QString MonitorMenu::Stamped(const QString& entry, int msAgo) const {
    if (!showTime_->isChecked()) {
        return entry;
    }
    // QTime wraps at midnight: 300 ms before 00:00:00.100 is stamped 23:59:59.800.
    const QTime at = now_().addMSecs(-msAgo);
    return QStringLiteral("[%1] ").arg(at.toString(QStringLiteral("HH:mm:ss.zzz"))) + entry;
}

void MonitorMenu::Save() {
    const QString suggested =
        QStringLiteral("kvt7418-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString path =
        dialogs_.askSaveFileName(box_.window(), tr("保存记录"), suggested, tr("文本文件 (*.txt)"));
    if (!path.isEmpty()) {
        SaveTo(path);
    }
}

bool MonitorMenu::SaveTo(const QString& path) {
    // Written aside and renamed over the old file once complete: a failed save leaves the old one.
    QSaveFile file(path);
    // The order matters: commit is reached only after a good write, and without it QSaveFile
    // discards the new data. An empty box writes 0 bytes, which still counts as success.
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) &&
        file.write(box_.toPlainText().toUtf8()) >= 0 && file.commit()) {
        return true;
    }
    dialogs_.show(box_.window(), tr("警告"),
                  tr("记录无法保存到 %1: %2").arg(path, file.errorString()),
                  MessageSink::Icon::Warning);
    return false;
}

}  // namespace kvt
