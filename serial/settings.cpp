/*
 * Opens the per-user settings store under the executable's base name and reads the restart value
 * from it, with a default for unusable text.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "registers.h"

namespace kvt {

QString ConsoleSettingsName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

std::unique_ptr<QSettings> OpenConsoleSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       ConsoleSettingsName());
}

std::uint16_t RestartValue(QSettings& settings) {
    const QString text = settings.value(setting::RestartValue).toString().trimmed();
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    // "0x1F" gives 31; a missing key gives empty text, which fails to parse, and "70000" parses
    // but exceeds 16 bits.
    const uint n = hex ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || n > 0xFFFF) {
        return kRestartConfirmValue;
    }
    return static_cast<std::uint16_t>(n);
}

}  // namespace kvt
