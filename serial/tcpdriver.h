// SPDX-License-Identifier: GPL-3.0-or-later
// The driver for ports on serial device servers: raw TCP (the server passes RTU bytes through)
// and Modbus TCP (the gateway speaks MBAP; this driver turns each RTU frame written into one
// request and each answer back into an RTU frame with its CRC). Line settings are accepted and
// kept without effect: the server's own serial side has its settings. Lives on the UI thread:
// received bytes, and the outcome of a connection made in the background, arrive through its
// event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "framecodec.h"
#include "portnotify.h"
#include "porttext.h"
#include "sio.h"

namespace kvt {

class TcpDriver : public QObject, public SerialDriver {
    Q_OBJECT
public:
    static constexpr int kDefaultConnectTimeoutMs = 3000;
    // Kept and reported like a serial port's, for the callers that set and restore it; writes
    // here never wait (sio_write).
    static constexpr int kDefaultWriteTimeoutMs = 1000;
    // Most received bytes a port holds for sio_read; beyond it a raw port leaves them to TCP's
    // own flow control, a Modbus TCP port drops answers.
    static constexpr int kReadBufferBytes = 16 * 1024;

    explicit TcpDriver(QObject* parent = nullptr);
    ~TcpDriver() override;

    // The TCP targets by port number (each parsed from a port entry, malformed ones included:
    // they fail to open with SIO_BADADDRESS). Open ports stay open.
    void SetTargets(std::map<int, PortTarget> targets);
    bool HasTarget(int port) const { return targets_.count(port) != 0; }
    // Open (connected or not yet), or lost and the loss not yet read.
    bool Holds(int port) const { return open_.count(port) != 0; }
    void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }

    // SIO_OK for any port with a target, at once: the connection is made by the first call that
    // needs it (any but sio_close and sio_notify), which waits at most the connect time-out. When
    // it cannot connect, that call returns SIO_REFUSED, SIO_UNREACHABLE (unknown host, no route,
    // time-out) or SIO_BADADDRESS (a malformed address), and the port is closed. So listing the
    // ports costs no network traffic, and an open's failure comes with the first setting.
    // Opened to connect in the background (sio_background), the port starts connecting here
    // instead and no call waits for it.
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
    // Hands the bytes to the connection and returns at once, without waiting for the server to
    // take them: the count the system took (short only when the server has stopped reading; the
    // rest still goes out when it reads again). Modbus TCP: buf must be one whole RTU frame with
    // a valid CRC (SIO_UNSUPPORTED otherwise, nothing sent), reported as 0 unless taken whole;
    // the answers of earlier requests are dropped from then on.
    int sio_write(int port, const char* buf, int len) override;
    void sio_notify(int port, std::function<void()> notify) override;
    void sio_background(int port, std::function<void(int result)> connected) override;

private:
    struct OpenPort {
        // Failed: a connection in the background that could not be made.
        enum class State {
            Unconnected,
            Connecting,
            Connected,
            Failed,
            Lost
        } state = State::Unconnected;
        std::unique_ptr<QTcpSocket> socket;  // while connecting or connected
        std::uint64_t opening = 0;           // which open of the port this is
        std::function<void(int)> connected;  // told the outcome of a connection in the background
        int failure = SIO_OK;                // Failed: why
        bool modbus = false;
        int baud = 9600;
        int writeTimeoutMs = kDefaultWriteTimeoutMs;
        std::uint16_t transaction = 0;
        std::optional<std::uint16_t> expected;  // the transaction of the request in flight
        Bytes stream;                           // Modbus TCP bytes not yet framed
        QByteArray in;                          // RTU bytes for sio_read
    };

    // The connected (or connecting in the background) port of a number, connecting it first
    // when it is open but not yet connected; nullptr with the reason in `why` otherwise.
    OpenPort* Ready(int port, int& why);
    // A socket for the port's target, not yet connecting.
    QTcpSocket& NewSocket(OpenPort& open);
    int Connect(int port, OpenPort& open);
    void ConnectInBackground(int port, OpenPort& open);
    // The socket has connected: from now on it carries the port's bytes.
    void Established(int port, OpenPort& open);
    // Ends the connection in the background of that open of the port, if it is still being
    // made, with its outcome.
    void EndConnecting(int port, std::uint64_t opening, int result);
    // Moves what the socket holds into `in`, unwrapping Modbus TCP frames.
    void Pull(OpenPort& open);
    void MarkLost(int port, QTcpSocket* socket);
    void Notify(int port);

    std::map<int, PortTarget> targets_;
    std::map<int, OpenPort> open_;
    std::map<int, std::function<void(int)>> background_;  // ports that open in the background
    std::uint64_t openings_ = 0;
    PortNotifications notify_;
    int connectTimeoutMs_ = kDefaultConnectTimeoutMs;
    int calling_ = 0;  // depth of the driver's own calls: a notification waits until they end
};

}  // namespace kvt
