// SPDX-License-Identifier: GPL-3.0-or-later
#include "portopener.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include "global.h"
#include "porttext.h"

namespace kvt::monitor {

namespace {

// Finds a serial port and opens it, again after a loss, in two ways. PortTextOpener resolves its
// text once, makes a new PortDriver for each open, and after the first success remembers what the
// device is known by, so that later opens go through FindDevice. DriverPortOpener opens a fixed
// port number through a driver it was given. Both close what they hold before opening, and give
// either a Line with SIO_OK or nothing with an error code. The device list comes in through
// DeviceList; the one here asks Qt.
class SystemDeviceList : public DeviceList {
public:
    std::vector<SerialDevice> Devices() const override {
        std::vector<SerialDevice> devices;
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            SerialDevice d;
            d.path = info.systemLocation();
            d.serialNumber = info.serialNumber();
            d.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
            d.vendor = info.vendorIdentifier();
            d.product = info.productIdentifier();
            devices.push_back(d);
        }
        return devices;
    }
    QString ByIdFolder() const override { return QStringLiteral("/dev/serial/by-id"); }
};

// Resolves links down to the real path. Qt gives an empty string for a path that does not exist,
// which is why IdentityOf leaves early on one: otherwise two missing paths would compare equal.
QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

int LineMode(const PortSettings& s) {
    // Code 1 is odd and 2 is even; any other code runs without parity.
    const int parity = s.parityCode == 1   ? sio::P_ODD
                       : s.parityCode == 2 ? sio::P_EVEN
                                           : sio::P_NONE;
    // 1.5 stop bits run as 2, which a PC port takes instead.
    const int stop = s.stopCode == 0 ? sio::STOP_1 : sio::STOP_2;
    return sio::BIT_8 | stop | parity;
}

}  // namespace

const DeviceList& SystemDevices() {
    // Made at the first call and kept until the program ends, so openers may hold a reference to
    // it.
    static const SystemDeviceList list;
    return list;
}

DeviceIdentity IdentityOf(const QString& path, const DeviceList& devices) {
    DeviceIdentity identity;
    const QString device = Canonical(path);
    if (device.isEmpty()) {
        return identity;
    }
    const QDir byId(devices.ByIdFolder());
    // QDir::System is needed because a link to a device node is not listed as a plain file.
    // Sorting by name makes the choice repeatable when several links lead to the same device.
    for (const QFileInfo& link :
         byId.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == device) {
            identity.byId = link.filePath();
            break;
        }
    }
    for (const SerialDevice& d : devices.Devices()) {
        if (Canonical(d.path) == device) {
            identity.serialNumber = d.serialNumber;
            identity.hasIds = d.hasIds;
            identity.vendor = d.vendor;
            identity.product = d.product;
            break;
        }
    }
    return identity;
}

QString FindDevice(const QString& given, const DeviceIdentity& identity,
                   const DeviceList& devices) {
    const QFileInfo info(given);
    // exists() follows links, so a link whose device is unplugged counts as not there.
    if (info.isSymLink() || !identity.known()) {
        return info.exists() ? given : QString();
    }
    if (!identity.byId.isEmpty() && QFileInfo::exists(identity.byId)) {
        return identity.byId;
    }
    if (!identity.serialNumber.isEmpty()) {
        for (const SerialDevice& d : devices.Devices()) {
            // The IDs are compared only if the identity has them; then a device that reports none
            // is refused, even with the same serial number.
            if (d.serialNumber == identity.serialNumber &&
                (!identity.hasIds ||
                 (d.hasIds && d.vendor == identity.vendor && d.product == identity.product))) {
                return d.path;
            }
        }
    }
    return QString();
}

// `devices` is kept by reference and must outlive the opener. Only the function that loads the
// port map is stored; it runs at the first open of a COMn name.
PortTextOpener::PortTextOpener(QString portText, PortSettings settings, const DeviceList& devices,
                               std::function<PortMap()> portMap)
    : text_(std::move(portText)),
      settings_(settings),
      devices_(devices),
      portMap_(std::move(portMap)) {}

PortTextOpener::~PortTextOpener() {
    Close();
}

std::optional<PortOpener::Line> PortTextOpener::Open(int& sioError) {
    Close();
    // Resolved once and kept, so a port map changed later does not redirect this opener.
    if (!resolved_) {
        static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
        // COM3 and com12 go through the port map; COM0 or COM12345 do not match and are taken as
        // paths as they stand.
        const QRegularExpressionMatch m = com.match(text_);
        resolved_ = m.hasMatch() ? portMap_().device(m.captured(1).toInt()) : text_;
    }
    QString entry = *resolved_;
    device_.clear();
    // Any text with "://" skips the file lookup, including a URL the parser rejects, so the driver
    // judges it instead of its being reported as a missing device.
    if (!ParsePortText(entry.toStdString()).tcp() && !entry.contains(QLatin1String("://"))) {
        if (identity_) {
            entry = FindDevice(*resolved_, *identity_, devices_);
        }
        if (entry.isEmpty() || !QFileInfo::exists(entry)) {
            sioError = SIO_NODEVICE;
            return std::nullopt;
        }
        device_ = entry;
    }
    // The driver gets a map with a single entry, so kPort means this path or URL within this
    // driver alone.
    driver_ = std::make_unique<PortDriver>(nullptr, std::map<int, QString>{{kPort, entry}});
    InitCommTables();
    int rc = driver_->sio_open(kPort);
    if (rc == SIO_OK) {
        rc = driver_->sio_ioctl(kPort, GetBaudCode(settings_.baud), LineMode(settings_));
        if (rc != SIO_OK) {
            // The port did open and only its settings were refused, so it has to be closed before
            // the driver is dropped.
            driver_->sio_close(kPort);
        }
    }
    if (rc != SIO_OK) {
        driver_.reset();
        device_.clear();
        sioError = rc;
        return std::nullopt;
    }
    // Learnt at the first successful open and then kept, so that later opens look for that same
    // device.
    if (!device_.isEmpty() && !identity_) {
        identity_ = IdentityOf(device_, devices_);
    }
    sioError = SIO_OK;
    return Line{driver_.get(), kPort, settings_.baud};
}

void PortTextOpener::Close() {
    if (driver_) {
        driver_->sio_close(kPort);
        driver_.reset();
    }
}

DriverPortOpener::DriverPortOpener(SerialDriver& driver, TickClock& clock, int port,
                                   PortSettings settings, QString name)
    : driver_(driver),
      port_(driver, clock),
      number_(port),
      settings_(settings),
      name_(std::move(name)) {}

DriverPortOpener::~DriverPortOpener() {
    Close();
}

std::optional<PortOpener::Line> DriverPortOpener::Open(int& sioError) {
    // Releases the port first, since it may still be held from the open before.
    Close();
    // cComm's stop bits: 0 one, 1 two (1.5 runs as 2).
    const int opened = port_.OpenComm(number_, settings_.baud, settings_.stopCode == 0 ? 0 : 1,
                                      settings_.parityCode);
    // Result 3 is passed on as SIO_UNSUPPORTED; for the others the code comes from LastOpenError.
    if (opened != 0) {
        sioError = opened == 3 ? SIO_UNSUPPORTED : port_.LastOpenError();
        return std::nullopt;
    }
    sioError = SIO_OK;
    // Stop bits are counted as the port was opened: every stop code but 0 counts as 2.
    return Line{&driver_, number_, settings_.baud,
                CharBits(settings_.parityCode != 0, settings_.stopCode == 0 ? 1 : 2)};
}

void DriverPortOpener::Close() {
    // The check makes a repeated Close harmless, as when the destructor runs after an explicit
    // one.
    if (port_.PortOpen()) {
        port_.CloseComm();
    }
}

}  // namespace kvt::monitor
