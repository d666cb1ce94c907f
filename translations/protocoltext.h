// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol's texts (protocol/message.h) in the UI's language.
#pragma once

#include <QString>
#include <string>

#include "message.h"

namespace kvt {

QString ProtocolText(const char* text);
QString ProtocolText(const std::string& text);
QString ProtocolText(const Message& message);

}  // namespace kvt
