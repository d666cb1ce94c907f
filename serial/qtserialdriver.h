// SPDX-License-Identifier: GPL-3.0-or-later
// The serial driver over QSerialPort: port numbers resolve through a PortMap.
// Lives on the UI thread: received bytes arrive through its event loop.
#pragma once

#include <QObject>
#include <QSerialPort>
#include <map>
#include <memory>
#include <set>

#include "portmap.h"
#include "portnotify.h"
#include "sio.h"

namespace kvt {

class QtSerialDriver : public QObject, public SerialDriver {
    Q_OBJECT
public:
    // Write time-out of a freshly opened port, until sio_SetWriteTimeouts.
    static constexpr int kDefaultWriteTimeoutMs = 1000;
    // Most bytes a port holds for sio_read. Without a bound QSerialPort takes all a line sends,
    // and a line faster than the console reads (a pseudo-terminal has no baud rate) grows it
    // without end. Far above what 115200 baud brings between two polls.
    static constexpr qint64 kReadBufferBytes = 16 * 1024;

    // Resolves port numbers with PortMap::Load() (settings store and system devices) now.
    explicit QtSerialDriver(QObject* parent = nullptr);
    explicit QtSerialDriver(PortMap ports, QObject* parent = nullptr);
    ~QtSerialDriver() override;

    // Reloads the mapping, for instance after a USB adapter was plugged in. Open ports stay
    // open under their numbers.
    void RescanPorts();
    // The same with a mapping read elsewhere.
    void SetPorts(PortMap ports);
    const PortMap& Ports() const { return ports_; }

    // Bytes the device held already are the first sio_read's: they are taken in at the open and
    // the device's input is cleared, so that none of them can come later, mixed with an answer.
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
    // Runs on readyRead and once more when a lost port is closed; also from inside sio_write,
    // whose wait for the bytes to go out lets QSerialPort take in and announce received bytes.
    void sio_notify(int port, std::function<void()> notify) override;

private:
    struct OpenPort {
        std::unique_ptr<QSerialPort> serial;
        bool pty = false;   // a pseudo-terminal: no line to hold settings or modem lines
        bool lost = false;  // the device went away; closed on the next chance
        int writeTimeoutMs = kDefaultWriteTimeoutMs;
    };

    // The open, not lost port of a number, or nullptr.
    OpenPort* Usable(int port);
    // SIO_OK when a setting took, or when a pseudo-terminal refused one it cannot hold.
    static int Applied(OpenPort& open, bool ok);
    void TakeLeftovers(int port, QSerialPort& serial);
    void MarkLost(int port, QSerialPort* serial);
    void DropLost(int port);

    PortMap ports_;
    std::map<int, OpenPort> open_;
    std::set<int> lostToReport_;
    std::map<int, QByteArray> unread_;  // held at the open or received before a loss, not yet read
    PortNotifications notify_;
};

}  // namespace kvt
