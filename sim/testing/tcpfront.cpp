// SPDX-License-Identifier: GPL-3.0-or-later
#include "tcpfront.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kvt {

namespace {

// Longer than the simulator's 3.5 characters at 9600 baud, shorter than any reply wait.
constexpr int kSilenceMs = 20;

}  // namespace

TcpFront::TcpFront(QObject* parent) : QObject(parent) {
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, &TcpFront::AnswerEnded);
    connect(&server_, &QTcpServer::newConnection, this, &TcpFront::Accept);
}

TcpFront::~TcpFront() {
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool TcpFront::start(const QString& device, Mode mode) {
    mode_ = mode;
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        return false;
    }
    termios line{};
    if (tcgetattr(fd_, &line) != 0) {
        return false;
    }
    // The simulator answers only at its own rate, which it reads from the line.
    cfmakeraw(&line);
    cfsetspeed(&line, B9600);
    if (tcsetattr(fd_, TCSANOW, &line) != 0) {
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TcpFront::FromDevice);
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        return false;
    }
    port_ = server_.serverPort();
    return true;
}

QString TcpFront::url() const {
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(mode_ == Mode::Raw ? QStringLiteral("tcp") : QStringLiteral("modbus-tcp"))
        .arg(port());
}

void TcpFront::Accept() {
    while (QTcpSocket* next = server_.nextPendingConnection()) {
        // One client at a time, as most device servers: a new one takes the line over.
        if (client_) {
            client_->abort();
            client_->deleteLater();
        }
        client_ = next;
        request_.clear();
        transactions_.clear();
        connect(next, &QTcpSocket::readyRead, this, &TcpFront::FromClient);
    }
}

void TcpFront::dropClient() {
    if (client_) {
        client_->disconnectFromHost();
        client_->deleteLater();
        client_ = nullptr;
    }
}

void TcpFront::stopListening() {
    server_.close();
    dropClient();
}

bool TcpFront::listenAgain() {
    return server_.listen(QHostAddress::LocalHost, port_);
}

void TcpFront::FromClient() {
    if (!client_) {
        return;
    }
    const QByteArray bytes = client_->readAll();
    if (mode_ == Mode::Raw) {
        (void)::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    request_ += bytes;
    // Header: transaction (2), protocol 0 (2), length (2) counting unit id and PDU.
    while (request_.size() >= 6) {
        const auto byte = [this](int i) { return static_cast<quint8>(request_[i]); };
        const int length = byte(4) << 8 | byte(5);
        if (request_.size() < 6 + length) {
            return;
        }
        transactions_.push_back(static_cast<quint16>(byte(0) << 8 | byte(1)));
        Bytes rtu(request_.begin() + 6, request_.begin() + 6 + length);
        std::uint8_t crcL = 0, crcH = 0;
        GetCRC(rtu, static_cast<std::int16_t>(rtu.size()), crcL, crcH);
        rtu.push_back(crcL);
        rtu.push_back(crcH);
        (void)::write(fd_, rtu.data(), rtu.size());
        request_.remove(0, 6 + length);
    }
}

void TcpFront::FromDevice() {
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
        if (mode_ == Mode::Raw) {
            if (client_) {
                client_->write(buf, n);
            }
        } else {
            answer_.append(buf, static_cast<qsizetype>(n));
            silence_.start();
        }
    }
}

void TcpFront::AnswerEnded() {
    const Bytes rtu(answer_.begin(), answer_.end());
    answer_.clear();
    // A gateway passes on answers with a valid CRC, each for the oldest request waiting.
    if (rtu.size() < 4 || !CheckCRC(rtu, static_cast<std::int16_t>(rtu.size())) ||
        transactions_.empty() || !client_) {
        return;
    }
    const quint16 transaction = static_cast<quint16>(transactions_.front() + skew_);
    transactions_.pop_front();
    const int length = static_cast<int>(rtu.size()) - 2;
    QByteArray adu;
    adu.append(static_cast<char>(transaction >> 8));
    adu.append(static_cast<char>(transaction & 0xFF));
    adu.append(2, '\0');
    adu.append(static_cast<char>(length >> 8));
    adu.append(static_cast<char>(length & 0xFF));
    adu.append(reinterpret_cast<const char*>(rtu.data()), length);
    client_->write(adu);
}

}  // namespace kvt
