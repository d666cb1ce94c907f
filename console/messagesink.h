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
};

// Modal QMessageBox with a single OK button.
class DialogSink : public MessageSink {
public:
    void show(QWidget* parent, const QString& title, const QString& text, Icon icon) override;
};

}  // namespace kvt
