// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes go through a sink so that no test ever waits on a modal dialog.
#pragma once

#include <QString>

class QWidget;

namespace kvt {

class MessageSink {
public:
    enum class Icon { None, Information, Warning };
    virtual ~MessageSink() = default;
    virtual void show(QWidget* parent, const QString& title, const QString& text, Icon icon) = 0;
    // The name of a file to write, suggested: a file name; filter as QFileDialog takes it. Empty
    // when the technician cancels, and from a sink that asks nobody.
    virtual QString askSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                    const QString& filter) {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(suggested);
        Q_UNUSED(filter);
        return {};
    }
};

// Modal QMessageBox with a single OK button; Qt's file dialog.
class DialogSink : public MessageSink {
public:
    void show(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
    QString askSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                            const QString& filter) override;
};

}  // namespace kvt
