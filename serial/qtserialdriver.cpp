/*
 * Carries the driver's numbered-port calls out on QSerialPort objects kept in open_. An open
 * resolves the number, connects the port's signals and sets aside bytes the device already held;
 * reads hand those out before live data. A device that disappears passes through two steps:
 * MarkLost flags it from the error signal, then DropLost, from the event loop or the next read,
 * saves its last bytes and removes it. The loss is reported by one read after those bytes. Reads,
 * writes, signals and notifications share the per-number maps without locking, so all of it
 * belongs on one thread.
 */
#include "qtserialdriver.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include "global.h"

namespace kvt {

namespace {

// The canonical path follows symlinks, so a link to a pseudo-terminal counts as one. The match
// respects case: /dev/ttys003 is a pseudo-terminal, /dev/ttyS0 is not.
bool IsPseudoTerminal(const QString& device) {
#ifdef Q_OS_UNIX
    // Linux and BSD-style slave names (/dev/pts/N), and macOS ones (/dev/ttysNNN).
    static const QRegularExpression pattern(QStringLiteral("^/dev/(pts/[0-9]+|ttys[0-9]+)$"));
    return pattern.match(QFileInfo(device).canonicalFilePath()).hasMatch();
#else
    Q_UNUSED(device);
    return false;
#endif
}

// Reads the error left by the failed open, so it must run before anything clears it.
int OpenFailure(const QSerialPort& serial, const QString& device) {
    switch (serial.error()) {
        case QSerialPort::DeviceNotFoundError:
            return SIO_NODEVICE;
        case QSerialPort::PermissionError:
#ifdef Q_OS_UNIX
            // Qt reports a device locked or held exclusively by another program as a
            // permission error too; only the file's own permissions tell them apart.
            {
                const QFileInfo file(device);
                return file.isReadable() && file.isWritable() ? SIO_BUSY : SIO_DENIED;
            }
#else
            // Windows answers "access denied" for a port that another program holds.
            Q_UNUSED(device);
            return SIO_BUSY;
#endif
        case QSerialPort::OpenError:
            return SIO_BUSY;
        default:
            return SIO_FAILED;
    }
}

QSerialPort::DataBits DataBitsOf(int mode) {
    static constexpr QSerialPort::DataBits kBits[] = {QSerialPort::Data5, QSerialPort::Data6,
                                                      QSerialPort::Data7, QSerialPort::Data8};
    // The masked bits index the table directly: 0 is five data bits, 3 is eight.
    return kBits[mode & sio::DATA_BITS_MASK];
}

// Sets parity only when it returns true; the caller must not use it otherwise.
bool ParityOf(int mode, QSerialPort::Parity& parity) {
    switch (mode & sio::PARITY_MASK) {
        case sio::P_NONE:
            parity = QSerialPort::NoParity;
            return true;
        case sio::P_ODD:
            parity = QSerialPort::OddParity;
            return true;
        case sio::P_EVEN:
            parity = QSerialPort::EvenParity;
            return true;
        case sio::P_MARK:
            parity = QSerialPort::MarkParity;
            return true;
        case sio::P_SPACE:
            parity = QSerialPort::SpaceParity;
            return true;
        default:
            return false;
    }
}

}  // namespace

QtSerialDriver::QtSerialDriver(QObject* parent) : QtSerialDriver(PortMap::Load(), parent) {}

QtSerialDriver::QtSerialDriver(PortMap ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {}

QtSerialDriver::~QtSerialDriver() {
    for (auto& [port, open] : open_) {
        // Closed while all members still exist. They are destroyed in reverse order, notify_
        // before open_, and the ports' signal handlers use both.
        open.serial->close();
    }
}

void QtSerialDriver::RescanPorts() {
    SetPorts(PortMap::Load());
}

// The mapping is consulted only when a port is opened, so a new one takes effect at the next
// sio_open of a number.
void QtSerialDriver::SetPorts(PortMap ports) {
    ports_ = std::move(ports);
}

// A lost port counts as not open for the settings calls. sio_read and sio_write search open_
// themselves because they have to report SIO_LOST.
QtSerialDriver::OpenPort* QtSerialDriver::Usable(int port) {
    const auto it = open_.find(port);
    return it == open_.end() || it->second.lost ? nullptr : &it->second;
}

int QtSerialDriver::Applied(OpenPort& open, bool ok) {
    if (ok) {
        return SIO_OK;
    }
    // The refusal is answered through the return value, so its error must not linger on the port.
    open.serial->clearError();
    return open.pty ? SIO_OK : SIO_UNSUPPORTED;
}

int QtSerialDriver::sio_open(int port) {
    // A lost port stays in open_, and so busy, until DropLost or sio_close removes it.
    if (open_.count(port) != 0) {
        return SIO_BUSY;
    }
    // Bytes or a loss that nobody read from an earlier session would otherwise come out of the
    // first reads of this one.
    lostToReport_.erase(port);
    unread_.erase(port);
    const QString device = ports_.device(port);
    if (device.isEmpty()) {
        return SIO_NODEVICE;
    }
    auto serial = std::make_unique<QSerialPort>(device);
    serial->setReadBufferSize(kReadBufferBytes);
    if (!serial->open(QIODevice::ReadWrite)) {
        return OpenFailure(*serial, device);
    }
    // The pointer outlives the move into open_ and lets MarkLost recognise which object raised the
    // error.
    QSerialPort* raw = serial.get();
    connect(raw, &QSerialPort::errorOccurred, this,
            [this, port, raw](QSerialPort::SerialPortError error) {
                // Other errors do not mean a lost device; a wait that times out, for one, raises
                // an error too.
                if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
                    MarkLost(port, raw);
                }
            });
    // The notification is looked up when bytes arrive, so sio_notify may set or replace it at any
    // time without a new connection.
    connect(raw, &QSerialPort::readyRead, this, [this, port] { notify_.Run(port); });
    OpenPort& open = open_[port];
    open.serial = std::move(serial);
    open.pty = IsPseudoTerminal(device);
    // Comes after the port is entered in open_, so that a loss noticed while reading the leftovers
    // finds its entry in MarkLost.
    TakeLeftovers(port, *raw);
    return SIO_OK;
}

void QtSerialDriver::TakeLeftovers(int port, QSerialPort& serial) {
    // A wait of 0 reads what the device holds now, without running the event loop.
    QByteArray held;
    while (held.size() < kReadBufferBytes && serial.waitForReadyRead(0)) {
        held += serial.readAll();
    }
    // Takes what is still in QSerialPort's buffer, since clearing the input below discards that
    // buffer as well.
    held += serial.readAll();
    serial.clear(QSerialPort::Input);
    serial.clearError();  // the wait that found nothing more
    if (!held.isEmpty()) {
        unread_[port] = held;
    }
}

void QtSerialDriver::MarkLost(int port, QSerialPort* serial) {
    const auto it = open_.find(port);
    // An error from an object no longer registered under this number is ignored, and the lost flag
    // keeps repeated errors from queuing DropLost again.
    if (it == open_.end() || it->second.serial.get() != serial || it->second.lost) {
        return;
    }
    // Qt repeats the error as fast as the event loop turns while the port stays open, so it is
    // closed at once - but not from inside QSerialPort's own error signal, which still uses the
    // port's buffers after emitting it.
    it->second.lost = true;
    QMetaObject::invokeMethod(
        this, [this, port] { DropLost(port); }, Qt::QueuedConnection);
}

void QtSerialDriver::DropLost(int port) {
    const auto it = open_.find(port);
    // The queued call may come late: sio_read may have dropped the port already, or the number may
    // be open anew with an entry that is not lost.
    if (it == open_.end() || !it->second.lost) {
        return;
    }
    // Bytes that came before the loss are still delivered, ahead of the loss itself.
    const QByteArray rest = it->second.serial->readAll();
    if (!rest.isEmpty()) {
        unread_[port] = rest;
    }
    it->second.serial->close();
    open_.erase(it);
    lostToReport_.insert(port);
    // Runs last, so a handler that calls sio_read finds the saved bytes and the loss already
    // recorded.
    notify_.Run(port);
}

void QtSerialDriver::sio_notify(int port, std::function<void()> notify) {
    notify_.Set(port, std::move(notify));
}

// Clears leftovers, an unreported loss and the notification even if the port is not in open_, as
// after DropLost; the answer is then SIO_NOTOPEN.
int QtSerialDriver::sio_close(int port) {
    lostToReport_.erase(port);
    unread_.erase(port);
    notify_.End(port);
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return SIO_NOTOPEN;
    }
    it->second.serial->close();
    open_.erase(it);
    return SIO_OK;
}

int QtSerialDriver::sio_ioctl(int port, int baud, int mode) {
    OpenPort* open = Usable(port);
    if (!open) {
        return SIO_NOTOPEN;
    }
    const std::int32_t rate = BaudRateOfCode(baud);
    QSerialPort::Parity parity;
    // Everything is checked before the first setter, so an unknown code or mode leaves the line as
    // it was.
    if (rate < 0 || !KnownLineMode(mode) || !ParityOf(mode, parity)) {
        return SIO_UNSUPPORTED;
    }
    const QSerialPort::StopBits stopBits =
        (mode & sio::STOP_MASK) != 0 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    QSerialPort& serial = *open->serial;
    // The settings are applied in turn up to the first refusal, and those before it stay in force.
    // On a pseudo-terminal Applied turns refusals into SIO_OK, so all four are tried.
    int result = Applied(*open, serial.setBaudRate(rate));
    if (result == SIO_OK) {
        result = Applied(*open, serial.setDataBits(DataBitsOf(mode)));
    }
    if (result == SIO_OK) {
        result = Applied(*open, serial.setParity(parity));
    }
    if (result == SIO_OK) {
        result = Applied(*open, serial.setStopBits(stopBits));
    }
    return result;
}

int QtSerialDriver::sio_flowctrl(int port, int mode) {
    OpenPort* open = Usable(port);
    if (!open) {
        return SIO_NOTOPEN;
    }
    QSerialPort::FlowControl flow;
    switch (mode) {
        case sio::FLOW_NONE:
            flow = QSerialPort::NoFlowControl;
            break;
        case sio::FLOW_HW:
            flow = QSerialPort::HardwareControl;
            break;
        case sio::FLOW_SW:
            flow = QSerialPort::SoftwareControl;
            break;
        default:
            // One direction only, or both handshakes at once: QSerialPort has no such mode.
            return SIO_UNSUPPORTED;
    }
    return Applied(*open, open->serial->setFlowControl(flow));
}

int QtSerialDriver::sio_DTR(int port, int mode) {
    OpenPort* open = Usable(port);
    return open ? Applied(*open, open->serial->setDataTerminalReady(mode != 0)) : SIO_NOTOPEN;
}

int QtSerialDriver::sio_RTS(int port, int mode) {
    OpenPort* open = Usable(port);
    return open ? Applied(*open, open->serial->setRequestToSend(mode != 0)) : SIO_NOTOPEN;
}

int QtSerialDriver::sio_getbaud(int port) {
    OpenPort* open = Usable(port);
    // The rate in baud, not the code that sio_ioctl takes.
    return open ? static_cast<int>(open->serial->baudRate()) : SIO_NOTOPEN;
}

int QtSerialDriver::sio_SetWriteTimeouts(int port, int totalMs) {
    OpenPort* open = Usable(port);
    if (!open) {
        return SIO_NOTOPEN;
    }
    // A negative time-out becomes 0, with which sio_write does not wait at all.
    open->writeTimeoutMs = std::max(totalMs, 0);
    return SIO_OK;
}

int QtSerialDriver::sio_GetWriteTimeouts(int port, int& totalMs) {
    OpenPort* open = Usable(port);
    if (!open) {
        return SIO_NOTOPEN;
    }
    totalMs = open->writeTimeoutMs;
    return SIO_OK;
}

// The order of the checks is the contract: saved bytes, then the loss once, then SIO_NOTOPEN. With
// no notification set, a port lost with 5 bytes buffered and read with len 3 gives 3, 2, SIO_LOST,
// SIO_NOTOPEN.
int QtSerialDriver::sio_read(int port, char* buf, int len) {
    auto it = open_.find(port);
    if (it != open_.end() && it->second.lost) {
        DropLost(port);
        // DropLost has erased the entry, so the old iterator must not be used again.
        it = open_.end();
    }
    if (const auto rest = unread_.find(port); rest != unread_.end()) {
        const int n = std::min(len, static_cast<int>(rest->second.size()));
        std::memcpy(buf, rest->second.constData(), n);
        rest->second.remove(0, n);
        if (rest->second.isEmpty()) {
            unread_.erase(rest);
        }
        return n;
    }
    // erase returns 1 only while the loss is unreported, so testing and forgetting it are one
    // step.
    if (lostToReport_.erase(port) != 0) {
        return SIO_LOST;
    }
    if (it == open_.end()) {
        return SIO_NOTOPEN;
    }
    QSerialPort& serial = *it->second.serial;
    // The port's notifier has moved every received byte into its buffer already. With nothing
    // there, QIODevice::read would still set up and drop a buffer chunk, at every idle poll.
    if (serial.bytesAvailable() == 0) {
        return 0;
    }
    const qint64 n = serial.read(buf, len);
    return n < 0 ? SIO_FAILED : static_cast<int>(n);
}

int QtSerialDriver::sio_write(int port, const char* buf, int len) {
    const auto it = open_.find(port);
    if (it == open_.end()) {
        return SIO_NOTOPEN;
    }
    OpenPort& open = it->second;
    if (open.lost) {
        return SIO_LOST;
    }
    QSerialPort& serial = *open.serial;
    const qint64 queued = serial.write(buf, len);
    if (queued < 0) {
        serial.clearError();
        return SIO_FAILED;
    }
    // The time-out covers the whole call, not each wait: of 1000 ms, a first wait of 300 leaves at
    // most 700 for the next.
    QElapsedTimer elapsed;
    elapsed.start();
    // waitForBytesWritten with nothing pending would block for the whole time-out.
    while (serial.bytesToWrite() > 0 && !open.lost) {
        const qint64 left = open.writeTimeoutMs - elapsed.elapsed();
        if (left <= 0 || !serial.waitForBytesWritten(static_cast<int>(left))) {
            break;
        }
    }
    // The flag can turn during the wait, when the error signal runs MarkLost.
    if (open.lost) {
        return SIO_LOST;
    }
    const qint64 pending = serial.bytesToWrite();
    if (pending > 0) {
        // What did not go out in time is given up, as the write time-out promises.
        serial.clear(QSerialPort::Output);
    }
    serial.clearError();
    // With 100 bytes queued and 30 still pending at the time-out, the caller gets 70.
    return static_cast<int>(queued - pending);
}

}  // namespace kvt
