/*
 * Reads console settings from their text form; a missing or unusable value becomes either nothing
 * or a default, so callers need no parsing of their own.
 */
#include "consolesettings.h"

#include <QSettings>

#include "settings.h"
#include "translations.h"

namespace kvt {

std::optional<int> ReadWholeNumber(QSettings& settings, const QString& key) {
    const QVariant v = settings.value(key);
    if (!v.isValid()) {
        return std::nullopt;
    }
    bool ok = false;
    // Base 10 is fixed, so " 120 " gives 120, while "0x10", "12.5", empty text or a number too
    // large for int fails.
    const int n = v.toString().trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return n;
}

QString WebAddress(QSettings& settings) {
    const QString stored = settings.value(setting::WebAddress).toString().trimmed();
    return stored.isEmpty() ? kDefaultWebAddress : stored;
}

QString WebAddress() {
    auto settings = OpenConsoleSettings();
    return WebAddress(*settings);
}

QString UiLanguage(QSettings& settings) {
    return KnownLanguage(settings.value(setting::Language).toString());
}

std::optional<int> StoredZoom(QSettings& settings) {
    const std::optional<int> zoom = ReadWholeNumber(settings, setting::Zoom);
    // Both limits are allowed: 400 is returned, 401 yields nothing rather than being clamped.
    if (zoom && *zoom >= kMinZoom && *zoom <= kMaxZoom) {
        return zoom;
    }
    return std::nullopt;
}

}  // namespace kvt
