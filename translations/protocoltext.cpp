// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocoltext.h"

#include <QCoreApplication>

namespace kvt {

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
    const QString text = ProtocolText(message.text);
    return message.arg ? text.arg(ProtocolText(message.arg)) : text;
}

}  // namespace kvt
