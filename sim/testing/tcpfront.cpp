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
    // An RTU answer carries no end mark here, so its end is told by time: FromDevice restarts this
    // timer with each piece, and it fires once, 20 ms after the last.
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, &TcpFront::AnswerEnded);
    connect(&server_, &QTcpServer::newConnection, this, &TcpFront::Accept);
    noAnswer_.setSingleShot(true);
    connect(&noAnswer_, &QTimer::timeout, this, &TcpFront::NoAnswer);
}

void TcpFront::actAsGateway(int noAnswerMs) {
    // Requests that arrive from now on go through waiting_ and onLine_ instead of transactions_.
    gateway_ = true;
    noAnswer_.setInterval(noAnswerMs);
}

TcpFront::~TcpFront() {
    // The notifier must stop watching the descriptor before it is closed.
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
    // Port 0 lets the system choose a free one. The number is kept, so that listenAgain can open
    // the same port and url() stays true.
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
        // Half a frame or unanswered requests of the former client must not mix with the new
        // client's stream.
        request_.clear();
        transactions_.clear();
        waiting_.clear();
        connect(next, &QTcpSocket::readyRead, this, &TcpFront::FromClient);
    }
}

void TcpFront::dropClient() {
    if (client_) {
        client_->disconnectFromHost();
        client_->deleteLater();
        // Cleared at once, because deleteLater destroys the socket only later; Reply and
        // FromDevice then drop what still comes from the line.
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
        // The header 00 07 00 00 00 06 gives transaction 7 and length 6, so the whole frame takes
        // 12 bytes.
        const int length = byte(4) << 8 | byte(5);
        // An incomplete frame stays in request_ until more bytes arrive; several frames in one
        // read are handled in turn.
        if (request_.size() < 6 + length) {
            return;
        }
        const auto transaction = static_cast<quint16>(byte(0) << 8 | byte(1));
        // Unit id and PDU are the RTU frame without its CRC, so the six header bytes go and a CRC
        // is added.
        Bytes rtu(request_.begin() + 6, request_.begin() + 6 + length);
        std::uint8_t crcL = 0, crcH = 0;
        GetCRC(rtu, static_cast<std::int16_t>(rtu.size()), crcL, crcH);
        rtu.push_back(crcL);
        rtu.push_back(crcH);
        request_.remove(0, 6 + length);
        if (gateway_) {
            waiting_.push_back({transaction, rtu});
            Pass();
        } else {
            // The id is queued in the order of writing, since an RTU answer has no transaction id
            // to match by.
            transactions_.push_back(transaction);
            (void)::write(fd_, rtu.data(), rtu.size());
        }
    }
}

void TcpFront::Pass() {
    // Called both when a request arrives and when one is finished, so it does nothing while the
    // line is busy or the queue is empty. This keeps at most one request on the line.
    if (onLine_ || waiting_.empty()) {
        return;
    }
    onLine_ = waiting_.front();
    waiting_.pop_front();
    (void)::write(fd_, onLine_->rtu.data(), onLine_->rtu.size());
    noAnswer_.start();
}

void TcpFront::Passed() {
    // The timer is stopped and the line marked free before Pass, which may send the next request
    // and start the timer anew.
    noAnswer_.stop();
    onLine_.reset();
    Pass();
}

void TcpFront::NoAnswer() {
    if (!onLine_) {
        return;
    }
    const Bytes& rtu = onLine_->rtu;
    // Unit 0 is a broadcast, which no unit answers, so its time-out frees the line without an
    // exception.
    if (rtu[0] != 0) {
        // An exception repeats the function with its top bit set: a read (03) to unit 5 yields 05
        // 83 0B.
        const char exception[] = {static_cast<char>(rtu[0]), static_cast<char>(rtu[1] | 0x80),
                                  0x0B};
        Reply(onLine_->transaction, exception, 3);
    }
    // This clears onLine_, which rtu refers to, so the reply has to be built before it.
    Passed();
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
            // Restarting the timer joins pieces of one answer that arrive in separate reads.
            silence_.start();
        }
    }
}

void TcpFront::AnswerEnded() {
    const Bytes rtu(answer_.begin(), answer_.end());
    answer_.clear();
    // Four bytes are the least that hold a unit, a function and the CRC.
    const bool valid = rtu.size() >= 4 && CheckCRC(rtu, static_cast<std::int16_t>(rtu.size()));
    const auto* unitAndPdu = reinterpret_cast<const char*>(rtu.data());
    // Leaves out the CRC, which Modbus TCP does not carry: an eight-byte write echo gives 6. It is
    // used only for a valid answer.
    const int length = static_cast<int>(rtu.size()) - 2;
    if (gateway_) {
        // The answer of the request on the line; none for a broadcast write, whatever came (the
        // echoes of several modules collide).
        if (onLine_ && onLine_->rtu[0] == 0 && onLine_->rtu[1] == 0x06) {
            Passed();
        } else if (onLine_ && valid) {
            // Any answer with a valid CRC counts for the request on the line; its unit id is
            // passed on as it came, not compared.
            Reply(onLine_->transaction, unitAndPdu, length);
            Passed();
        }
        // Noise leaves onLine_ and its timer as they are, so the request can still be answered or
        // run into its time-out.
        return;
    }
    // A gateway passes on answers with a valid CRC, each for the oldest request waiting.
    if (!valid || transactions_.empty()) {
        return;
    }
    const quint16 transaction = transactions_.front();
    transactions_.pop_front();
    Reply(transaction, unitAndPdu, length);
}

void TcpFront::Reply(quint16 sent, const char* unitAndPdu, int length) {
    if (!client_) {
        return;
    }
    // The sum is cut to 16 bits, so id 0xFFFF with a skew of 1 goes out as 0.
    const auto transaction = static_cast<quint16>(sent + skew_);
    QByteArray adu;
    adu.append(static_cast<char>(transaction >> 8));
    adu.append(static_cast<char>(transaction & 0xFF));
    adu.append(2, '\0');
    // The length counts unit id and PDU but not the header, so a three-byte exception is sent with
    // 00 03.
    adu.append(static_cast<char>(length >> 8));
    adu.append(static_cast<char>(length & 0xFF));
    adu.append(unitAndPdu, length);
    client_->write(adu);
}

}  // namespace kvt
