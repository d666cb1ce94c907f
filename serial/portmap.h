// SPDX-License-Identifier: GPL-3.0-or-later
// Which device a driver port number (1 = COM1) opens. Users find the rules in the README,
// under "Ports and devices".
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace kvt {

class PortMap {
public:
    // Windows: every number n is \\.\COMn. Elsewhere: the "Ports" section of the console's
    // settings store, then (unless Ports/SystemPorts is false) the serial devices the system
    // lists. With SystemPorts false the system's devices are not even enumerated.
    static PortMap Load();
    // The same from a given store, with the system's devices.
    static PortMap LoadFrom(QSettings& settings);
    // The same from a given store; listSystemDevices is called only when the store allows.
    static PortMap FromSettings(QSettings& settings,
                                const std::function<QStringList()>& listSystemDevices);
    // Entries (number -> device path) win; the system devices, in natural order of their paths
    // ("ttyUSB2" before "ttyUSB10"), take the lowest numbers that no entry uses, skipping devices
    // an entry names already (also through a symlink).
    static PortMap Build(const std::map<int, QString>& entries, const QStringList& systemDevices);

    // The device path (or Windows port name) of a number; empty when none.
    QString device(int port) const;
    const std::map<int, QString>& devices() const { return devices_; }

private:
    std::map<int, QString> devices_;
};

}  // namespace kvt
