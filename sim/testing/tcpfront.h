// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device server for tests, in the test's own process: listens on 127.0.0.1 and joins
// each connection to a serial device (the simulator's pseudo-terminal), either passing bytes
// through (raw TCP) or as a Modbus TCP gateway. The gateway side is written apart from the
// console's own Modbus TCP framing, byte by byte, so that it checks that framing instead of
// mirroring it. By default it passes every request on at once; actAsGateway() makes it behave
// as a real gateway does, with one request on the serial line at a time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

#include "framecodec.h"

namespace kvt {

class TcpFront : public QObject {
    Q_OBJECT
public:
    enum class Mode { Raw, Modbus };

    explicit TcpFront(QObject* parent = nullptr);
    ~TcpFront() override;

    // Opens the device at 9600 baud and listens on a free loopback port; false on failure.
    bool start(const QString& device, Mode mode);
    // "tcp://127.0.0.1:N" or "modbus-tcp://127.0.0.1:N".
    QString url() const;
    quint16 port() const { return port_; }
    // Ends the current connection, as a server that is switched off; it still listens.
    void dropClient();
    // Switched off for good: ends the connection and listens no more, until listenAgain opens
    // the same port again (false when it cannot).
    void stopListening();
    bool listenAgain();
    // Modbus TCP: answers from now on carry this much added to their request's transaction id.
    void skewTransactions(int by) { skew_ = by; }
    // Modbus TCP: from now on one request at a time goes to the line, the next when its answer
    // has come; a unit that has not answered within noAnswerMs gets exception 0x0B (target
    // device failed to respond) from the gateway, and the answer to a write to unit 0 (a
    // broadcast) is not passed back.
    void actAsGateway(int noAnswerMs);

private:
    void Accept();
    void FromClient();
    void FromDevice();
    void AnswerEnded();
    // Sends one Modbus TCP answer: unit id and PDU after the header.
    void Reply(quint16 transaction, const char* unitAndPdu, int length);
    // Gateway: the next waiting request goes to the line when it is free.
    void Pass();
    void Passed();
    void NoAnswer();

    Mode mode_ = Mode::Raw;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray request_;                // Modbus TCP bytes from the client not yet framed
    std::deque<quint16> transactions_;  // of the requests passed on, oldest first
    QByteArray answer_;                 // RTU bytes from the device since the last answer
    QTimer silence_;                    // an RTU answer ends with a pause on the line
    int skew_ = 0;
    // Gateway
    struct Request {
        quint16 transaction;
        Bytes rtu;  // with its CRC
    };
    bool gateway_ = false;
    std::deque<Request> waiting_;
    std::optional<Request> onLine_;  // the request whose answer the line owes
    QTimer noAnswer_;
    quint16 port_ = 0;
};

}  // namespace kvt
