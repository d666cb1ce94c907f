// SPDX-License-Identifier: GPL-3.0-or-later
#include "portdriver.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kvt {

namespace {

const char kConnectTimeoutKey[] = "Ports/ConnectTimeoutMs";
constexpr int kMinConnectTimeoutMs = 100;
constexpr int kMaxConnectTimeoutMs = 60000;

// Resolves symlinks so that a by-id path and its /dev/ttyUSB0 give one key in adapters_.
// canonicalFilePath() is empty for a path that does not exist; the path then stands for itself.
QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

}  // namespace

int ConnectTimeoutMs(QSettings& settings) {
    bool ok = false;
    // Read as text so that ok tells a number from anything else: a missing key gives an empty
    // string, which fails to parse and yields the default. A value outside the range, such as 50,
    // yields the default too and is not clamped to 100.
    const int ms = settings.value(kConnectTimeoutKey).toString().trimmed().toInt(&ok);
    return ok && ms >= kMinConnectTimeoutMs && ms <= kMaxConnectTimeoutMs
               ? ms
               : TcpDriver::kDefaultConnectTimeoutMs;
}

PortDriver::PortDriver(QObject* parent) : PortDriver(&OpenConsoleSettings, {}, parent) {}

// Both drivers start without entries; Rescan in the body gives them their ports, so the object can
// be used as soon as it is constructed.
PortDriver::PortDriver(std::function<std::unique_ptr<QSettings>()> openStore,
                       std::map<int, QString> entries, QObject* parent)
    : QObject(parent),
      openStore_(std::move(openStore)),
      entries_(std::move(entries)),
      serial_(PortMap()),
      tcp_() {
    Rescan();
}

// Merges the fixed entries with the store's, then splits the result by what each text denotes:
// addresses for tcp_, device paths for serial_. It leaves serialOpen_ alone, which is how For
// still finds the right driver for a port opened before the scan.
void PortDriver::Rescan() {
    // One enumeration gives the numbers and the descriptions. Without the system's devices
    // (Ports/SystemPorts false) there is none, as in PortMap::Load: entries show their paths only.
    adapters_.clear();
    std::map<int, QString> devices = entries_;
    if (openStore_) {
        auto settings = openStore_();
        // The lambda runs only when the store wants the system's devices, and fills adapters_ as a
        // side effect of listing them. It is called before FromSettings returns, so capturing this
        // is enough.
        const PortMap stored = PortMap::FromSettings(*settings, [this] {
            QStringList found;
            for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
                found << info.systemLocation();
                adapters_[Canonical(info.systemLocation())] = info;
            }
            return found;
        });
        // std::map::insert leaves existing keys as they are: if both have number 3, the text from
        // entries_ stays.
        devices.insert(stored.devices().begin(), stored.devices().end());  // entries_ win
        tcp_.SetConnectTimeout(ConnectTimeoutMs(*settings));
    }
    // The system's devices already have their numbers in the merged map; the empty list keeps
    // Build from adding any.
    map_ = PortMap::Build(devices, {});

    targets_.clear();
    std::map<int, QString> serialEntries;
    for (const auto& [port, text] : map_.devices()) {
        const PortTarget target = ParsePortText(text.toStdString());
        // A malformed address also goes to targets_, so that Describe can say what is wrong with
        // it and the serial driver never gets it as a device path.
        if (target.tcp() || target.status != PortTextStatus::Ok) {
            targets_[port] = target;
        } else {
            serialEntries[port] = text;
        }
    }
    tcp_.SetTargets(targets_);
    serial_.SetPorts(PortMap::Build(serialEntries, {}));
}

// Looks in targets_ first, since map_ holds the text of addresses as well. For a serial device the
// adapter's details are as of the last scan, and fields the system left empty get no line.
QString PortDriver::Describe(int port) const {
    const auto target = targets_.find(port);
    if (target != targets_.end()) {
        const PortTarget& t = target->second;
        if (t.status != PortTextStatus::Ok) {
            return tr("%1\n端口地址无效: %2").arg(map_.device(port), PortTextProblem(t.status));
        }
        return QStringLiteral("%1\n%2").arg(
            QString::fromStdString(PortUrl(t)),
            t.kind == PortKind::ModbusTcp ? tr("Modbus TCP 网关") : tr("串口服务器 (TCP 透传)"));
    }
    const QString device = map_.device(port);
    if (device.isEmpty()) {
        return QString();
    }
    QStringList lines{device};
    // Looked up by canonical path because the entry may be a symlink while the scan recorded the
    // system's own location.
    const auto adapter = adapters_.find(Canonical(device));
    if (adapter != adapters_.end()) {
        const QSerialPortInfo& info = adapter->second;
        if (!info.description().isEmpty()) {
            lines << info.description();
        }
        if (!info.manufacturer().isEmpty()) {
            lines << tr("制造商: %1").arg(info.manufacturer());
        }
        if (!info.serialNumber().isEmpty()) {
            lines << tr("序列号: %1").arg(info.serialNumber());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString PortDriver::ServerAddress(int port) const {
    const auto target = targets_.find(port);
    if (target == targets_.end() || target->second.status != PortTextStatus::Ok) {
        return QString();
    }
    return QString::fromStdString(PortUrl(target->second));
}

bool PortDriver::Gateway(int port) const {
    const auto target = targets_.find(port);
    return target != targets_.end() && target->second.status == PortTextStatus::Ok &&
           target->second.kind == PortKind::ModbusTcp;
}

// The order matters: a port open through the serial driver stays with it even when a rescan has
// turned its number into an address. Next comes a port that tcp_ holds or has a target for; the
// rest are serial.
SerialDriver& PortDriver::For(int port) {
    if (serialOpen_.count(port) != 0) {
        return serial_;
    }
    if (tcp_.Holds(port) || tcp_.HasTarget(port)) {
        return tcp_;
    }
    return serial_;
}

int PortDriver::sio_open(int port) {
    SerialDriver& driver = For(port);
    const int result = driver.sio_open(port);
    // Noted only after a successful open, so a failed one does not tie the number to the serial
    // driver. TCP ports need no entry here, as For asks tcp_ itself.
    if (result == SIO_OK && &driver == &serial_) {
        serialOpen_.insert(port);
    }
    return result;
}

int PortDriver::sio_close(int port) {
    serialOpen_.erase(port);
    // Both drivers are told to close, without asking For, so the result does not depend on what
    // the map says now. One success is enough; otherwise the answer is SIO_NOTOPEN, whatever codes
    // the two returned.
    const int tcp = tcp_.sio_close(port);
    const int serial = serial_.sio_close(port);
    return tcp == SIO_OK || serial == SIO_OK ? SIO_OK : SIO_NOTOPEN;
}

// Like the calls below, picks the driver anew each time and hands its result back unchanged.
int PortDriver::sio_ioctl(int port, int baud, int mode) {
    return For(port).sio_ioctl(port, baud, mode);
}

int PortDriver::sio_flowctrl(int port, int mode) {
    return For(port).sio_flowctrl(port, mode);
}

int PortDriver::sio_DTR(int port, int mode) {
    return For(port).sio_DTR(port, mode);
}

int PortDriver::sio_RTS(int port, int mode) {
    return For(port).sio_RTS(port, mode);
}

int PortDriver::sio_getbaud(int port) {
    return For(port).sio_getbaud(port);
}

int PortDriver::sio_SetWriteTimeouts(int port, int totalMs) {
    return For(port).sio_SetWriteTimeouts(port, totalMs);
}

int PortDriver::sio_GetWriteTimeouts(int port, int& totalMs) {
    return For(port).sio_GetWriteTimeouts(port, totalMs);
}

int PortDriver::sio_read(int port, char* buf, int len) {
    return For(port).sio_read(port, buf, len);
}

int PortDriver::sio_write(int port, const char* buf, int len) {
    return For(port).sio_write(port, buf, len);
}

void PortDriver::sio_notify(int port, std::function<void()> notify) {
    For(port).sio_notify(port, std::move(notify));
}

void PortDriver::sio_background(int port, std::function<void(int result)> connected) {
    For(port).sio_background(port, std::move(connected));
}

}  // namespace kvt
