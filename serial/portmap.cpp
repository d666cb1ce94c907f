/*
 * Builds the table from port number to device path or server address. Entries COMn of the
 * settings' Ports group keep their numbers; the system's devices, sorted naturally and without
 * those already listed, fill the free numbers from 1 up. On Windows LoadFrom reads no settings and
 * device() derives the name from the number alone.
 */
#include "portmap.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>
#include <set>

#include "settings.h"

namespace kvt {

namespace {

const char kPortsGroup[] = "Ports";
const char kSystemPortsKey[] = "SystemPorts";

// One device reached by two paths (a by-id symlink and its /dev/ttyUSB0) counts once; a path
// that does not exist stands for itself.
QString SameDeviceKey(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Digit runs compare by value, so that numbered devices keep their numeric order.
bool NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit()) {
                ++ei;
            }
            while (ej < b.size() && b[ej].isDigit()) {
                ++ej;
            }
            // Compared as numbers, ttyUSB2 comes before ttyUSB10; character by character it would
            // come after.
            const qulonglong va = a.mid(i, ei - i).toULongLong();
            const qulonglong vb = b.mid(j, ej - j).toULongLong();
            if (va != vb) {
                return va < vb;
            }
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) {
                return a[i] < b[j];
            }
            ++i;
            ++j;
        }
    }
    // Here one text has run out: the one with nothing left goes first. If both ended together they
    // differ at most in leading zeros, and plain comparison settles it, so tty01 precedes tty1 and
    // unequal paths do not tie.
    return (a.size() - i) < (b.size() - j) || (i == a.size() && j == b.size() && a < b);
}

QStringList SystemDevices() {
    QStringList devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        devices << info.systemLocation();
    }
    return devices;
}

}  // namespace

PortMap PortMap::Load() {
    return LoadFrom(*OpenConsoleSettings());
}

PortMap PortMap::LoadFrom(QSettings& settings) {
#ifdef Q_OS_WIN
    static_cast<void>(settings);
    return PortMap();
#else
    return FromSettings(settings, SystemDevices);
#endif
}

PortMap PortMap::FromSettings(QSettings& settings,
                              const std::function<QStringList()>& listSystemDevices) {
    // No leading zero is allowed, so two keys cannot mean the same port: COM5 matches, COM05 and
    // COM0 do not.
    static const QRegularExpression keyPattern(QStringLiteral("^COM([1-9][0-9]*)$"));
    std::map<int, QString> entries;
    settings.beginGroup(kPortsGroup);
    for (const QString& key : settings.childKeys()) {
        const QRegularExpressionMatch match = keyPattern.match(key);
        const QString path = settings.value(key).toString().trimmed();
        bool ok = false;
        const int port = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        // ok is also false for a number too large for int, and for keys such as SystemPorts that
        // do not match the pattern.
        if (ok && !path.isEmpty()) {
            entries[port] = path;
        }
    }
    const bool systemPorts = settings.value(kSystemPortsKey, true).toBool();
    settings.endGroup();
    // The devices are listed only when wanted; PortDriver relies on this to leave its adapter
    // details empty otherwise.
    return Build(entries, systemPorts ? listSystemDevices() : QStringList());
}

PortMap PortMap::Build(const std::map<int, QString>& entries, const QStringList& systemDevices) {
    PortMap map;
    map.devices_ = entries;
    std::set<QString> taken;
    for (const auto& [port, path] : entries) {
        taken.insert(SameDeviceKey(path));
    }
    QStringList ordered = systemDevices;
    std::sort(ordered.begin(), ordered.end(), NaturalLess);
    int next = 1;
    for (const QString& path : ordered) {
        // insert() reports false for a device already taken, by an entry or earlier in the list.
        // With entry 2 = /dev/ttyS0 and system devices ttyS0, ttyUSB0 and ttyUSB1, ttyS0 is
        // skipped, ttyUSB0 gets 1 and ttyUSB1 gets 3.
        if (!taken.insert(SameDeviceKey(path)).second) {
            continue;
        }
        while (map.devices_.count(next) != 0) {
            ++next;
        }
        map.devices_[next++] = path;
    }
    return map;
}

QString PortMap::device(int port) const {
#ifdef Q_OS_WIN
    return port > 0 ? QStringLiteral("\\\\.\\COM%1").arg(port) : QString();
#else
    const auto it = devices_.find(port);
    return it == devices_.end() ? QString() : it->second;
#endif
}

}  // namespace kvt
