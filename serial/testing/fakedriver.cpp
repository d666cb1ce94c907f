/*
 * Simulates serial ports in memory and logs the calls made on them. Apart from sio_notify, a sio_
 * call is first recorded, then checked against the scripted results, and only then answered from
 * the port's state. A scripted failure returns before that state changes, while a scripted SIO_OK
 * mostly skips the checks for an open port or a known device. Bytes from deliver wait in a queue
 * for sio_read, and losePort leaves that queue in place, so the loss is reported after the last
 * byte.
 */
#include "fakedriver.h"

#include <algorithm>

#include "global.h"

namespace kvt {

// Compares only the text before the first bracket, so operations holds bare names such as
// "sio_read".
QStringList FakeDriver::callsExcept(const QStringList& operations) const {
    QStringList kept;
    for (const QString& call : calls_) {
        if (!operations.contains(call.section(QLatin1Char('('), 0, 0))) {
            kept << call;
        }
    }
    return kept;
}

void FakeDriver::setResult(const QString& operation, int result, int port) {
    results_[{operation, port}] = result;
}

void FakeDriver::clearResult(const QString& operation, int port) {
    results_.erase({operation, port});
}

// Counts chunks, not bytes: one delivery of five bytes counts as 1 until its last byte is read.
int FakeDriver::undelivered(int port) const {
    const auto it = pending_.find(port);
    return it == pending_.end() ? 0 : static_cast<int>(it->second.size());
}

// Queued before the notification runs, so a reader may call sio_read from inside it. The port need
// not be open: sio_open keeps what is pending.
void FakeDriver::deliver(int port, const Bytes& bytes) {
    pending_[port].push_back(bytes);
    notify_.Run(port);
}

// Only a port that was open becomes lost. It also stops being present, so an unscripted sio_open
// then gives SIO_NODEVICE.
void FakeDriver::losePort(int port) {
    if (open_.erase(port) != 0) {
        lost_.insert(port);
    }
    present_.erase(port);
    notify_.Run(port);
}

void FakeDriver::sio_notify(int port, std::function<void()> notify) {
    notify_.Set(port, std::move(notify));
}

std::optional<int> FakeDriver::Scripted(const QString& operation, int port) const {
    // A result set for this very port wins over one set for kAnyPort.
    for (const int key : {port, static_cast<int>(kAnyPort)}) {
        const auto it = results_.find({operation, key});
        if (it != results_.end()) {
            return it->second;
        }
    }
    return std::nullopt;
}

void FakeDriver::Record(const QString& operation, int port, const QString& args) {
    calls_ << (args.isEmpty() ? QStringLiteral("%1(%2)").arg(operation).arg(port)
                              : QStringLiteral("%1(%2, %3)").arg(operation).arg(port).arg(args));
}

int FakeDriver::sio_open(int port) {
    Record("sio_open", port);
    const std::optional<int> scripted = Scripted("sio_open", port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    // With a scripted SIO_OK an open port can be opened again, which resets its settings to a
    // fresh PortState.
    if (!scripted) {
        if (isOpen(port)) {
            return SIO_BUSY;
        }
        if (present_.count(port) == 0) {
            return SIO_NODEVICE;
        }
    }
    lost_.erase(port);
    open_[port] = PortState();
    return SIO_OK;
}

int FakeDriver::sio_close(int port) {
    Record("sio_close", port);
    const std::optional<int> scripted = Scripted("sio_close", port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    // Closing a lost port still drops its unread bytes and the unreported loss, though it returns
    // SIO_NOTOPEN.
    lost_.erase(port);
    pending_.erase(port);
    notify_.End(port);
    const bool wasOpen = open_.erase(port) != 0;
    return scripted || wasOpen ? SIO_OK : SIO_NOTOPEN;
}

int FakeDriver::sio_ioctl(int port, int baud, int mode) {
    Record("sio_ioctl", port, QStringLiteral("%1, %2").arg(baud).arg(mode));
    const std::optional<int> scripted = Scripted("sio_ioctl", port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    // Checked before open_[port] is used, since the subscript would create an entry for a closed
    // port.
    if (!isOpen(port)) {
        return scripted ? SIO_OK : SIO_NOTOPEN;
    }
    if (!scripted && BaudRateOfCode(baud) < 0) {
        return SIO_UNSUPPORTED;
    }
    open_[port].baudCode = baud;
    open_[port].lineMode = mode;
    return SIO_OK;
}

// The member pointer picks which PortState field takes the mode, so the three callers share one
// set of rules.
int FakeDriver::SetLineState(const QString& operation, int port, int mode, int PortState::*state) {
    Record(operation, port, QString::number(mode));
    const std::optional<int> scripted = Scripted(operation, port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    if (!isOpen(port)) {
        return scripted ? SIO_OK : SIO_NOTOPEN;
    }
    open_[port].*state = mode;
    return SIO_OK;
}

int FakeDriver::sio_flowctrl(int port, int mode) {
    return SetLineState("sio_flowctrl", port, mode, &PortState::flowMode);
}

int FakeDriver::sio_DTR(int port, int mode) {
    return SetLineState("sio_DTR", port, mode, &PortState::dtr);
}

int FakeDriver::sio_RTS(int port, int mode) {
    return SetLineState("sio_RTS", port, mode, &PortState::rts);
}

int FakeDriver::sio_getbaud(int port) {
    Record("sio_getbaud", port);
    if (const std::optional<int> scripted = Scripted("sio_getbaud", port)) {
        return *scripted;
    }
    return isOpen(port) ? BaudRateOfCode(open_[port].baudCode) : SIO_NOTOPEN;
}

int FakeDriver::sio_SetWriteTimeouts(int port, int totalMs) {
    Record("sio_SetWriteTimeouts", port, QString::number(totalMs));
    const std::optional<int> scripted = Scripted("sio_SetWriteTimeouts", port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    if (!isOpen(port)) {
        return scripted ? SIO_OK : SIO_NOTOPEN;
    }
    open_[port].writeTimeoutMs = totalMs;
    return SIO_OK;
}

int FakeDriver::sio_GetWriteTimeouts(int port, int& totalMs) {
    Record("sio_GetWriteTimeouts", port);
    const std::optional<int> scripted = Scripted("sio_GetWriteTimeouts", port);
    if (scripted && *scripted != SIO_OK) {
        return *scripted;
    }
    // On this path totalMs stays as the caller passed it, even when the scripted result is SIO_OK.
    if (!isOpen(port)) {
        return scripted ? SIO_OK : SIO_NOTOPEN;
    }
    totalMs = open_[port].writeTimeoutMs;
    return SIO_OK;
}

int FakeDriver::sio_read(int port, char* buf, int len) {
    Record("sio_read", port, QString::number(len));
    if (const std::optional<int> scripted = Scripted("sio_read", port)) {
        return *scripted;
    }
    if (!isOpen(port) && lost_.count(port) == 0) {
        return SIO_NOTOPEN;
    }
    auto& queue = pending_[port];
    if (queue.empty()) {
        // Erasing the mark makes the loss show once; the next read finds the port neither open nor
        // lost and gives SIO_NOTOPEN.
        return lost_.erase(port) != 0 ? SIO_LOST : 0;
    }
    Bytes& chunk = queue.front();
    // A read never joins chunks: deliveries of 5 and 3 bytes read with len 4 come back as 4, 1 and
    // 3.
    const int n = std::min(len, static_cast<int>(chunk.size()));
    // An empty chunk has no storage to copy from, not even zero bytes of it.
    std::copy_n(chunk.begin(), n, buf);
    chunk.erase(chunk.begin(), chunk.begin() + n);
    if (chunk.empty()) {
        queue.pop_front();
    }
    return n;
}

int FakeDriver::sio_write(int port, const char* buf, int len) {
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(buf),
                      reinterpret_cast<const std::uint8_t*>(buf) + len);
    Record("sio_write", port, QString::fromStdString(GetHEXString(bytes)));
    const std::optional<int> scripted = Scripted("sio_write", port);
    if (!scripted && !isOpen(port)) {
        return lost_.count(port) != 0 ? SIO_LOST : SIO_NOTOPEN;
    }
    // A scripted result is a byte count here: 3 for an 8-byte write gives a short write of 3, 20
    // is capped to 8, and SIO_OK means nothing was written. The call log above still shows all the
    // bytes.
    const int written = scripted ? std::min(*scripted, len) : len;
    if (written < 0) {
        return written;
    }
    timeoutsUsed_.push_back(isOpen(port) ? open_[port].writeTimeoutMs : 0);
    const Bytes reached(bytes.begin(), bytes.begin() + written);
    writes_[port].push_back(reached);
    // Runs after the write is stored and before sio_write returns, so a handler that calls deliver
    // has its answer queued for the caller's next read.
    if (writeHandler_) {
        writeHandler_(port, reached);
    }
    return written;
}

}  // namespace kvt
