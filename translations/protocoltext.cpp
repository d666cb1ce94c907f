// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocoltext.h"

#include <QCoreApplication>

namespace kvt {

// Looks up protocol texts in the application's installed translators; a message's text is
// translated before its placeholders are filled.
QString ProtocolText(const char* text) {
    return QCoreApplication::translate(kTextContext, text);
}

QString ProtocolText(const std::string& text) {
    return ProtocolText(text.c_str());
}

QString ProtocolText(const Message& message) {
    if (message.empty()) {
        return {};
    }
    QString text = ProtocolText(message.text);
    // QString::arg fills the lowest-numbered placeholder left, so arg goes in before detail.
    if (message.arg) {
        text = text.arg(ProtocolText(message.arg));
    }
    return message.detail ? text.arg(QString::fromUtf8(message.detail)) : text;
}

}  // namespace kvt
