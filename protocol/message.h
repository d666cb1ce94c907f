// SPDX-License-Identifier: GPL-3.0-or-later
// Texts for the technician. protocol/ has no Qt, so its Chinese texts are only marked here for
// Qt's translation tools, under the context kTextContext; a window translates them as it shows
// them (translations/protocoltext.h).
#pragma once

#include <string>

// Qt's own definition when Qt is in the translation unit, the same no-op otherwise.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace kvt {

inline constexpr char kTextContext[] = "protocol";

// A refusal or similar message: text, with "%1" standing for arg where arg is set. Both are
// marked texts (static storage).
struct Message {
    const char* text = nullptr;
    const char* arg = nullptr;

    bool empty() const { return text == nullptr; }
    // The message in the source language, arg filled in.
    std::string str() const {
        if (!text) {
            return {};
        }
        std::string s = text;
        if (const auto at = s.find("%1"); arg && at != std::string::npos) {
            s.replace(at, 2, arg);
        }
        return s;
    }
};

}  // namespace kvt
