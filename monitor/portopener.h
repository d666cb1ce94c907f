// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a line's port and opening it, again after it was lost: the seam the reconnecting line
// owner (linekeeper.h) opens through. A port given as a device path is looked for by what the
// device is known by, learnt when it first opened: a link such as /dev/serial/by-id/... or one
// the user made follows its device by itself; a USB adapter opened by its plain name
// (/dev/ttyUSB0, or COMn mapped to it) is looked for by its /dev/serial/by-id name and its serial
// number, so that it is found again under another ttyUSB number, and another device that now
// has the old name is never taken for it. A serial device server (tcp://, modbus-tcp://) is
// found by connecting again. A port of a driver the program already has (a window's owner in the
// port registry) is opened again by its number, the driver finding what the number reaches.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ccomm.h"
#include "clock.h"
#include "linetiming.h"
#include "portdriver.h"
#include "portmap.h"
#include "sio.h"

namespace kvt::monitor {

class PortOpener {
public:
    struct Line {
        SerialDriver* driver = nullptr;  // valid until Close
        int port = 0;
        int baud = 0;
        // Bits of a character at the port's settings, for the line's silences.
        int charBits = kLongestCharBits;
    };
    virtual ~PortOpener() = default;
    // Finds the port and opens it at its settings; nullopt, with the driver's result (a
    // SioResult) in `sioError`, when it is not there or does not open. May take up to a
    // server's connect time-out.
    virtual std::optional<Line> Open(int& sioError) = 0;
    // Closes the port the last Open opened, if it is still open.
    virtual void Close() = 0;
    // The port as the user gave it, for messages.
    virtual QString Name() const = 0;
};

struct SerialDevice {
    QString path;  // as the system lists it, /dev/ttyUSB0
    QString serialNumber;
    bool hasIds = false;  // USB vendor and product
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// The machine's serial devices and the folder of their stable names, behind a seam for tests.
class DeviceList {
public:
    virtual ~DeviceList() = default;
    virtual std::vector<SerialDevice> Devices() const = 0;
    virtual QString ByIdFolder() const = 0;  // /dev/serial/by-id
};
const DeviceList& SystemDevices();

// What an open device is known by.
struct DeviceIdentity {
    QString byId;  // the link in the by-id folder that leads to it
    QString serialNumber;
    bool hasIds = false;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;

    bool known() const { return !byId.isEmpty() || !serialNumber.isEmpty(); }
};

DeviceIdentity IdentityOf(const QString& path, const DeviceList& devices);
// The path to open for the device given as `given` and known as `identity`: `given` itself
// when it is a link (it follows its device) or when the device is known by nothing; otherwise
// the device's by-id link, or the device with its serial number. Empty when it is not there.
QString FindDevice(const QString& given, const DeviceIdentity& identity, const DeviceList& devices);

// The module's serial settings a port is opened at.
struct PortSettings {
    int baud = 9600;
    std::uint16_t stopCode = 0;    // the module's codes: kStopBitsTexts
    std::uint16_t parityCode = 0;  // kParityTexts
};

// A port as the user gives it: COMn (a port map, the program's own unless told otherwise, read
// at the first open), a device path, tcp://HOST:PORT or modbus-tcp://HOST:PORT. Each open goes
// through a driver of its own (PortDriver), so that the device or server reached may change
// from one open to the next.
class PortTextOpener : public PortOpener {
public:
    explicit PortTextOpener(QString portText, PortSettings settings = {},
                            const DeviceList& devices = SystemDevices(),
                            std::function<PortMap()> portMap = &PortMap::Load);
    ~PortTextOpener() override;

    std::optional<Line> Open(int& sioError) override;
    void Close() override;
    QString Name() const override { return text_; }

    // The device path the last Open opened; empty for a server.
    QString DevicePath() const { return device_; }

private:
    static constexpr int kPort = 1;

    QString text_;
    PortSettings settings_;
    const DeviceList& devices_;
    std::function<PortMap()> portMap_;
    std::optional<QString> resolved_;  // COMn as the port map has it, at the first open
    std::optional<DeviceIdentity> identity_;
    QString device_;
    std::unique_ptr<PortDriver> driver_;
};

// Port `port` of `driver` at `settings`: a window's own port, through the driver it reaches its
// ports by (and so through the program's registry of held ports), opened as the console opens a
// port (cComm: flow control off, DTR and RTS on, what the port held dropped). Closes only what it
// opened.
class DriverPortOpener : public PortOpener {
public:
    DriverPortOpener(SerialDriver& driver, TickClock& clock, int port, PortSettings settings,
                     QString name);
    ~DriverPortOpener() override;

    std::optional<Line> Open(int& sioError) override;
    void Close() override;
    QString Name() const override { return name_; }

private:
    SerialDriver& driver_;
    cComm port_;
    int number_;
    PortSettings settings_;
    QString name_;
};

}  // namespace kvt::monitor
