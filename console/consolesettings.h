// SPDX-License-Identifier: GPL-3.0-or-later
// The console's own settings, kept in the per-user store shared with the port mapping.
// Stored values are text; a value that does not read as what is expected counts as absent.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "settings.h"  // setting::RestartValue, RestartValue

class QSettings;

namespace kvt {

namespace setting {
inline const QString ComPort = QStringLiteral("Config/ComPort");
inline const QString Baudrate = QStringLiteral("Config/Baudrate");
inline const QString WebAddress = QStringLiteral("Config/WebAddress");
inline const QString Language = QStringLiteral("Config/Language");
inline const QString Zoom = QStringLiteral("Config/Zoom");
}  // namespace setting

inline const QString kDefaultWebAddress = QStringLiteral("https://www.example.com");

// A whole number stored under key, or nothing when absent or not a whole number.
std::optional<int> ReadWholeNumber(QSettings& settings, const QString& key);
QString WebAddress(QSettings& settings);
// The web address from the console's settings store.
QString WebAddress();
// "en" or the default "zh_CN" (translations.h).
QString UiLanguage(QSettings& settings);

// Zoom in percent, as far as a window stays usable.
inline constexpr int kMinZoom = 50;
inline constexpr int kMaxZoom = 400;
// A stored zoom within kMinZoom..kMaxZoom; nothing when absent or out of range.
std::optional<int> StoredZoom(QSettings& settings);

}  // namespace kvt
