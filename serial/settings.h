// SPDX-License-Identifier: GPL-3.0-or-later
// The console's per-user settings store, shared by the serial layer ("Ports") and the window
// ("Config").
#pragma once

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

namespace kvt {

namespace setting {
// What a restart writes to the module's restart register, wherever it is sent from: the
// console's "重启模块", a restore or clone, and kvt7418-cli restart.
inline const QString RestartValue = QStringLiteral("Config/RestartValue");
}  // namespace setting

// The executable's name without directory and suffix, e.g. "kvt7418". Needs a
// QCoreApplication.
QString ConsoleSettingsName();

// QSettings(NativeFormat, UserScope, ConsoleSettingsName()) with no application name: on Linux
// the file $XDG_CONFIG_HOME/<name>.conf (~/.config when unset), on Windows the registry key
// HKEY_CURRENT_USER\Software\<name>. An empty organization would give "Unknown Organization"
// and an error status, hence the executable's name as the organization.
std::unique_ptr<QSettings> OpenConsoleSettings();

// setting::RestartValue: decimal or 0x-prefixed hexadecimal 0..65535; otherwise the protocol's
// default, kRestartConfirmValue.
std::uint16_t RestartValue(QSettings& settings);

}  // namespace kvt
