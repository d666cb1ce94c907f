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

// A refusal or similar message: text, with "%1" standing for arg where arg is set and "%2" for
// detail where detail is set. arg is a marked text, detail a plain one that needs no
// translation (a range such as "-12.8~12.7"); both have static storage.
struct Message {
    const char* text = nullptr;
    const char* arg = nullptr;
    const char* detail = nullptr;

    bool empty() const { return text == nullptr; }
    // The message in the source language, arg and detail filled in.
    std::string str() const {
        if (!text) {
            return {};
        }
        std::string s = text;
        const auto fill = [&s](const char* marker, const char* value) {
            if (const auto at = s.find(marker); value && at != std::string::npos) {
                s.replace(at, 2, value);
            }
        };
        fill("%1", arg);
        fill("%2", detail);
        return s;
    }
};

}  // namespace kvt
