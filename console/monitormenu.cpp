// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitormenu.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace kvt {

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

    copy_ = new QAction(tr("复制"), &box);
    copy_->setObjectName(QStringLiteral("actCopy"));
    copy_->setShortcut(QKeySequence::Copy);
    copy_->setEnabled(false);
    connect(copy_, &QAction::triggered, &box, &QPlainTextEdit::copy);
    connect(&box, &QPlainTextEdit::copyAvailable, copy_, &QAction::setEnabled);

    selectAll_ = new QAction(tr("全选"), &box);
    selectAll_->setObjectName(QStringLiteral("actSelectAll"));
    selectAll_->setShortcut(QKeySequence::SelectAll);
    connect(selectAll_, &QAction::triggered, &box, &QPlainTextEdit::selectAll);

    box.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&box, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { Build()->exec(box_.viewport()->mapToGlobal(pos)); });
}

std::unique_ptr<QMenu> MonitorMenu::Build() const {
    auto menu = std::make_unique<QMenu>(&box_);
    menu->addAction(save_);
    menu->addAction(showTime_);
    menu->addSeparator();
    menu->addAction(copy_);
    menu->addAction(selectAll_);
    return menu;
}

QString MonitorMenu::Stamped(const QString& entry) const {
    if (!showTime_->isChecked()) {
        return entry;
    }
    return QStringLiteral("[%1] ").arg(now_().toString(QStringLiteral("HH:mm:ss.zzz"))) + entry;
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
