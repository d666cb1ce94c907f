// SPDX-License-Identifier: GPL-3.0-or-later
// A serial device server for tests, in the test's own process: listens on 127.0.0.1 and joins
// each connection to a serial device (the simulator's pseudo-terminal), either passing bytes
// through (raw TCP) or as a Modbus TCP gateway. The gateway side is written apart from the
// console's own Modbus TCP framing, byte by byte, so that it checks that framing instead of
// mirroring it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <memory>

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

private:
    void Accept();
    void FromClient();
    void FromDevice();
    void AnswerEnded();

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
    quint16 port_ = 0;
};

}  // namespace kvt
