// SPDX-License-Identifier: GPL-3.0-or-later
// The program's driver: every port number goes to the Qt serial driver or, when its entry in
// [Ports] is a tcp:// or modbus-tcp:// address, to the TCP driver, so that every caller sees
// one SerialDriver whatever reaches the port. Lives on the UI thread.
#pragma once

#include <QObject>
#include <QSerialPortInfo>
#include <QSettings>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "portcatalog.h"
#include "portmap.h"
#include "qtserialdriver.h"
#include "settings.h"
#include "tcpdriver.h"

namespace kvt {

// The connect time-out of a port on a serial device server: Ports/ConnectTimeoutMs, 100~60000,
// else TcpDriver::kDefaultConnectTimeoutMs.
int ConnectTimeoutMs(QSettings& settings);

class PortDriver : public QObject, public SerialDriver, public PortCatalog {
    Q_OBJECT
public:
    // Reads the port map of the console's settings store now.
    explicit PortDriver(QObject* parent = nullptr);
    // The same from the store `openStore` gives (none when it is empty: then only `entries`),
    // with `entries` (number -> device path or server address) over the store's: the command
    // line opens the console's store by its name, and a port given as a path or an address.
    PortDriver(std::function<std::unique_ptr<QSettings>()> openStore,
               std::map<int, QString> entries, QObject* parent = nullptr);

    void Rescan() override;
    QString Describe(int port) const override;
    QString ServerAddress(int port) const override;
    // The port's entry is a modbus-tcp:// address: modules answer through a Modbus TCP gateway.
    bool Gateway(int port) const;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_SetWriteTimeouts(int port, int totalMs) override;
    int sio_GetWriteTimeouts(int port, int& totalMs) override;
    int sio_read(int port, char* buf, int len) override;
    int sio_write(int port, const char* buf, int len) override;
    void sio_notify(int port, std::function<void()> notify) override;
    void sio_background(int port, std::function<void(int result)> connected) override;

private:
    // The driver that holds the port, or would open it.
    SerialDriver& For(int port);

    std::function<std::unique_ptr<QSettings>()> openStore_;
    std::map<int, QString> entries_;
    QtSerialDriver serial_;
    TcpDriver tcp_;
    PortMap map_;
    std::map<int, PortTarget> targets_;
    // The system's serial devices at the last scan, by canonical path.
    std::map<QString, QSerialPortInfo> adapters_;
    std::set<int> serialOpen_;  // opened through the serial driver, whatever the map says now
};

}  // namespace kvt
