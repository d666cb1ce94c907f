// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcpdriver.h"

#include <QNetworkProxy>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "global.h"
#include "mbap.h"

namespace kvt {

namespace {

int ConnectFailure(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return SIO_REFUSED;
        case QAbstractSocket::HostNotFoundError:
        case QAbstractSocket::NetworkError:
        case QAbstractSocket::SocketTimeoutError:
            return SIO_UNREACHABLE;
        default:
            return SIO_FAILED;
    }
}

// Counts the driver's own calls, so that a socket signal raised inside one of them (a write that
// finds the connection gone) notifies after it.
class InCall {
public:
    explicit InCall(int& depth) : depth_(depth) { ++depth_; }
    ~InCall() { --depth_; }
    InCall(const InCall&) = delete;
    InCall& operator=(const InCall&) = delete;

private:
    int& depth_;
};

}  // namespace

TcpDriver::TcpDriver(QObject* parent) : QObject(parent) {}

TcpDriver::~TcpDriver() {
    for (auto& [port, open] : open_) {
        if (open.socket) {
            open.socket->disconnect(this);
            open.socket->abort();
        }
    }
}

void TcpDriver::SetTargets(std::map<int, PortTarget> targets) {
    targets_ = std::move(targets);
}

TcpDriver::OpenPort* TcpDriver::Ready(int port, int& why) {
    const auto it = open_.find(port);
    if (it == open_.end() || it->second.state == OpenPort::State::Lost) {
        why = SIO_NOTOPEN;
        return nullptr;
    }
    if (it->second.state == OpenPort::State::Failed) {
        why = it->second.failure;
        return nullptr;
    }
    if (it->second.state == OpenPort::State::Unconnected) {
        why = Connect(port, it->second);
        if (why != SIO_OK) {
            open_.erase(it);
            return nullptr;
        }
    }
    return &it->second;
}

int TcpDriver::sio_open(int port) {
    if (open_.count(port) != 0) {
        return SIO_BUSY;
    }
    const auto target = targets_.find(port);
    if (target == targets_.end()) {
        return SIO_NODEVICE;
    }
    const auto background = background_.find(port);
    if (background != background_.end() && target->second.status != PortTextStatus::Ok) {
        return SIO_BADADDRESS;
    }
    OpenPort& open = open_[port];
    open.opening = ++openings_;
    open.modbus = target->second.kind == PortKind::ModbusTcp;
    if (background != background_.end()) {
        open.connected = background->second;
        ConnectInBackground(port, open);
    }
    return SIO_OK;
}

void TcpDriver::sio_background(int port, std::function<void(int result)> connected) {
    if (connected) {
        background_[port] = std::move(connected);
    } else {
        background_.erase(port);
    }
}

QTcpSocket& TcpDriver::NewSocket(OpenPort& open) {
    open.socket = std::make_unique<QTcpSocket>();
    // A device server sits on the local network; a proxy setting of the desktop must not
    // reroute the line.
    open.socket->setProxy(QNetworkProxy::NoProxy);
    open.socket->setReadBufferSize(kReadBufferBytes);
    return *open.socket;
}

int TcpDriver::Connect(int port, OpenPort& open) {
    const PortTarget& target = targets_.at(port);
    if (target.status != PortTextStatus::Ok) {
        return SIO_BADADDRESS;
    }
    QTcpSocket& socket = NewSocket(open);
    socket.connectToHost(QString::fromStdString(target.host), target.port);
    if (!socket.waitForConnected(connectTimeoutMs_)) {
        const int failure = ConnectFailure(socket.error());
        socket.abort();
        return failure;
    }
    Established(port, open);
    return SIO_OK;
}

void TcpDriver::ConnectInBackground(int port, OpenPort& open) {
    const PortTarget& target = targets_.at(port);
    QTcpSocket* raw = &NewSocket(open);
    open.state = OpenPort::State::Connecting;
    // Queued, so that the outcome always comes from the event loop, also when the connection
    // fails at once inside connectToHost (a refusal on this host).
    const std::uint64_t opening = open.opening;
    connect(
        raw, &QTcpSocket::connected, this,
        [this, port, opening] { EndConnecting(port, opening, SIO_OK); }, Qt::QueuedConnection);
    connect(
        raw, &QTcpSocket::errorOccurred, this,
        [this, port, opening](QAbstractSocket::SocketError error) {
            EndConnecting(port, opening, ConnectFailure(error));
        },
        Qt::QueuedConnection);
    // Ends with the socket: a close cancels it.
    QTimer::singleShot(connectTimeoutMs_, raw,
                       [this, port, opening] { EndConnecting(port, opening, SIO_UNREACHABLE); });
    raw->connectToHost(QString::fromStdString(target.host), target.port);
}

void TcpDriver::EndConnecting(int port, std::uint64_t opening, int result) {
    const auto it = open_.find(port);
    if (it == open_.end() || it->second.opening != opening ||
        it->second.state != OpenPort::State::Connecting) {
        return;
    }
    OpenPort& open = it->second;
    open.socket->disconnect(this);
    if (result == SIO_OK) {
        Established(port, open);
    } else {
        // The time-out runs in a timer that belongs to the socket: it goes once that returned.
        open.socket->abort();
        open.socket.release()->deleteLater();
        open.state = OpenPort::State::Failed;
        open.failure = result;
    }
    const std::function<void(int)> connected = std::move(open.connected);
    open.connected = nullptr;
    if (connected) {
        connected(result);
    }
}

void TcpDriver::Established(int port, OpenPort& open) {
    QTcpSocket* raw = open.socket.get();
    // Frames are a few bytes each and must go out at once; keep-alive notices a server that
    // vanished while the line is idle.
    raw->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    raw->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(raw, &QTcpSocket::readyRead, this, [this, port, raw] {
        const auto it = open_.find(port);
        if (it != open_.end() && it->second.socket.get() == raw) {
            Pull(it->second);
            Notify(port);
        }
    });
    connect(raw, &QTcpSocket::disconnected, this, [this, port, raw] { MarkLost(port, raw); });
    connect(raw, &QTcpSocket::errorOccurred, this, [this, port, raw] { MarkLost(port, raw); });
    open.state = OpenPort::State::Connected;
}

void TcpDriver::Pull(OpenPort& open) {
    QTcpSocket& socket = *open.socket;
    if (!open.modbus) {
        const qint64 room = kReadBufferBytes - open.in.size();
        if (room > 0 && socket.bytesAvailable() > 0) {
            open.in.append(socket.read(room));
        }
        return;
    }
    const QByteArray bytes = socket.readAll();
    open.stream.insert(open.stream.end(), bytes.begin(), bytes.end());
    while (true) {
        const MbapFrame frame = TakeMbapFrame(open.stream, open.expected);
        if (frame.status == MbapStatus::Incomplete) {
            return;
        }
        open.stream.erase(open.stream.begin(),
                          open.stream.begin() + static_cast<std::ptrdiff_t>(frame.consumed));
        if (frame.status == MbapStatus::Ok && open.in.size() < kReadBufferBytes) {
            open.in.append(reinterpret_cast<const char*>(frame.rtu.data()),
                           static_cast<qsizetype>(frame.rtu.size()));
        }
    }
}

void TcpDriver::MarkLost(int port, QTcpSocket* socket) {
    const auto it = open_.find(port);
    if (it == open_.end() || it->second.socket.get() != socket) {
        return;
    }
    // What came before the end is still delivered, ahead of the loss itself. The socket is
    // inside its own signal: it goes once that has returned.
    Pull(it->second);
    socket->disconnect(this);
    it->second.socket.release()->deleteLater();
    it->second.state = OpenPort::State::Lost;
    it->second.stream.clear();
    Notify(port);
}

void TcpDriver::Notify(int port) {
    if (!notify_.Has(port)) {
        return;
    }
    if (calling_ > 0) {
        QMetaObject::invokeMethod(
            this, [this, port] { Notify(port); }, Qt::QueuedConnection);
        return;
    }
    notify_.Run(port);
}

void TcpDriver::sio_notify(int port, std::function<void()> notify) {
    notify_.Set(port, std::move(notify));
}

int TcpDriver::sio_close(int port) {
    notify_.End(port);
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return SIO_NOTOPEN;
    }
    const bool wasOpen = it->second.state != OpenPort::State::Lost;
    if (it->second.socket) {
        it->second.socket->disconnect(this);
        it->second.socket->abort();
    }
    open_.erase(it);
    return wasOpen ? SIO_OK : SIO_NOTOPEN;
}

int TcpDriver::sio_ioctl(int port, int baud, int mode) {
    const InCall call(calling_);
    int why = SIO_OK;
    OpenPort* open = Ready(port, why);
    if (!open) {
        return why;
    }
    const std::int32_t rate = BaudRateOfCode(baud);
    if (rate < 0 || !KnownLineMode(mode)) {
        return SIO_UNSUPPORTED;
    }
    // Kept for sio_getbaud, which sizes the callers' time-outs.
    open->baud = rate;
    return SIO_OK;
}

int TcpDriver::sio_flowctrl(int port, int mode) {
    const InCall call(calling_);
    int why = SIO_OK;
    if (!Ready(port, why)) {
        return why;
    }
    return KnownFlowMode(mode) ? SIO_OK : SIO_UNSUPPORTED;
}

int TcpDriver::sio_DTR(int port, int) {
    const InCall call(calling_);
    int why = SIO_OK;
    return Ready(port, why) ? SIO_OK : why;
}

int TcpDriver::sio_RTS(int port, int) {
    const InCall call(calling_);
    int why = SIO_OK;
    return Ready(port, why) ? SIO_OK : why;
}

int TcpDriver::sio_getbaud(int port) {
    const InCall call(calling_);
    int why = SIO_OK;
    const OpenPort* open = Ready(port, why);
    return open ? open->baud : why;
}

int TcpDriver::sio_SetWriteTimeouts(int port, int totalMs) {
    const InCall call(calling_);
    int why = SIO_OK;
    OpenPort* open = Ready(port, why);
    if (!open) {
        return why;
    }
    open->writeTimeoutMs = std::max(totalMs, 0);
    return SIO_OK;
}

int TcpDriver::sio_GetWriteTimeouts(int port, int& totalMs) {
    const InCall call(calling_);
    int why = SIO_OK;
    const OpenPort* open = Ready(port, why);
    if (!open) {
        return why;
    }
    totalMs = open->writeTimeoutMs;
    return SIO_OK;
}

int TcpDriver::sio_read(int port, char* buf, int len) {
    const InCall call(calling_);
    const auto it = open_.find(port);
    if (it != open_.end() && it->second.state == OpenPort::State::Lost) {
        if (it->second.in.isEmpty()) {
            open_.erase(it);
            return SIO_LOST;
        }
    } else if (int why = SIO_OK; !Ready(port, why)) {
        return why;
    }
    OpenPort& open = open_.at(port);
    if (open.state == OpenPort::State::Connecting) {
        return 0;
    }
    const int n = std::min(len, static_cast<int>(open.in.size()));
    std::memcpy(buf, open.in.constData(), static_cast<size_t>(n));
    open.in.remove(0, n);
    if (open.socket) {
        // What the bound left in the socket.
        Pull(open);
    }
    return n;
}

int TcpDriver::sio_write(int port, const char* buf, int len) {
    const InCall call(calling_);
    const auto it = open_.find(port);
    if (it != open_.end() && it->second.state == OpenPort::State::Lost) {
        return SIO_LOST;
    }
    int why = SIO_OK;
    OpenPort* ready = Ready(port, why);
    if (!ready) {
        return why;
    }
    OpenPort& open = *ready;
    if (open.state == OpenPort::State::Connecting) {
        return SIO_CONNECTING;
    }
    QByteArray out(buf, len);
    if (open.modbus) {
        const MbapWrap wrap = WrapRtuFrame(Bytes(buf, buf + len), ++open.transaction);
        if (wrap.status != MbapWrapStatus::Ok) {
            return SIO_UNSUPPORTED;
        }
        open.expected = open.transaction;
        out = QByteArray(reinterpret_cast<const char*>(wrap.adu.data()),
                         static_cast<qsizetype>(wrap.adu.size()));
    }
    QTcpSocket* socket = open.socket.get();
    if (socket->write(out) != out.size()) {
        return SIO_FAILED;
    }
    // Into the system's send buffer now, without waiting: a frame is a few bytes, which the
    // connection takes unless the server has stopped reading, and waiting for such a server
    // would only hold up the caller's thread. Finding the connection gone takes the socket away.
    socket->flush();
    if (!open.socket) {
        return SIO_LOST;
    }
    const qint64 pending = socket->bytesToWrite();
    if (pending == 0) {
        return len;
    }
    // TCP cannot take back what it queued: a raw port reports the bytes that went; a Modbus TCP
    // request is one frame, sent whole or not at all as far as the caller can tell.
    return open.modbus ? 0 : static_cast<int>(len - std::min<qint64>(pending, len));
}

}  // namespace kvt
