// SPDX-License-Identifier: GPL-3.0-or-later
// One serial port: open/configure/close, write frames, gather replies by polling and signal the
// end of a reply after a silence on the line.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <vector>

#include "clock.h"
#include "framecodec.h"
#include "sio.h"

namespace kvt {

// The write time-out of a frame sent at `baud` bits per second (0 or less: a fast line): the time
// of 512 bits, at least 512 ms.
int SendTimeoutMs(int baud);

// The driver and the clock must outlive the object. Its signals are meant for direct
// (same-thread) connections: handlers run synchronously, in the order they were connected,
// inside the call that raises them.
class cComm : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBufSize = 1024;
    static constexpr int kDataBufSize = 20480;
    static constexpr int kPollIntervalMs = 50;
    static constexpr int kPortListSize = 100;

    explicit cComm(SerialDriver& driver, TickClock& clock = SystemClock(),
                   QObject* parent = nullptr);
    // Stops the poll timer (when it still exists) and closes the port.
    ~cComm() override;

    // Stops the timer, sets its interval to 50 ms and polls on each of its ticks from then on.
    // The timer is not owned; adopting another one releases the previous one.
    void InitObject(Timer* oFrmTimer);
    // Opens and closes every port number 1 to 100; outComPortList becomes 100 entries holding
    // the numbers that opened, and those the program holds (SIO_HELD, not touched), in ascending
    // order, then zeros. Returns their count. A port that is busy or held is not closed.
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    // StopBit 0 one / 1 two stop bits, Parity 0 none / 1 odd / 2 even; other values keep the
    // previous choice. Returns 0 opened, 1 did not open or refused its settings (see
    // LastOpenError), 2 already open (nothing changed), 3 rate not in the baud table. A port
    // that did not open is closed again, unless it is busy or held (then it is someone else's).
    // An open reads and drops what the port held already (OpenLeftovers): it answers no request
    // of this object's.
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                          std::int32_t Parity);
    // Driver close of PortNo, also when nothing is open. Leaves the poll timer running and the
    // received bytes in place.
    void CloseComm();
    bool PortOpen() const { return portOpen_; }

    // Writes all of arrData under a write time-out sized from the port's rate. True and OnSend
    // when every byte went out; false when the write failed or wrote short (see LastSendError).
    bool SendData(const Bytes& arrData);
    // Every byte received since the last call; when none came, one byte: the first byte that
    // the previous call returned (0 before anything was received).
    Bytes GetData();
    std::int32_t DataLen() const { return dataLen_; }
    // When the bytes GetData would return began to arrive: the driver's notice of the first of
    // them (sio_notify), or the poll that brought them when the driver gave none. Meaningful
    // while DataLen() > 0.
    std::int32_t FirstArrival() const { return firstArrival_; }
    // When bytes last arrived at the open port, as this object learnt of them; none before.
    std::optional<std::int32_t> LastArrival() const { return lastArrival_; }
    // Drops every byte received and not yet taken and ends a reply in progress without OnComm.
    void DiscardInput();

    // The SioResult of the driver call that made the last OpenComm return 1; SIO_OK after one
    // that returned 0 or 3.
    int LastOpenError() const { return lastOpenError_; }
    // Why the last SendData returned false: the driver's SioResult, or SIO_TIMEOUT for a short
    // write. SIO_OK after a full write.
    int LastSendError() const { return lastSendError_; }
    // Received bytes dropped because the data buffer was full.
    std::int64_t DroppedBytes() const { return dropped_; }
    // The bytes the port held when the last OpenComm that returned 0 opened it (at most
    // kDataBufSize), dropped.
    const Bytes& OpenLeftovers() const { return openLeftovers_; }

    std::int32_t PortNo() const { return portNo_; }
    std::int16_t BaudCode() const { return baudCode_; }
    std::int16_t ParityCode() const { return parityCode_; }
    std::int16_t StopBitsCode() const { return stopBitsCode_; }
    bool RecvIdle() const { return recvIdle_; }

    // While held, the poll sleeps: another reader owns the port's input. Letting go
    // reads and drops whatever that reader left behind, so none of its traffic reaches this
    // object's replies; a loss found then is raised as OnPortLost. It also sets the port back
    // to this object's rate, parity and stop bits, and wakes the poll again.
    void HoldLine(bool held);
    bool LineHeld() const { return held_; }

    // The poll; runs on every tick of the adopted timer.
    void Poll();

signals:
    // A reply has ended: no byte for more than 100 ms. Take the bytes with GetData.
    void OnComm();
    // The bytes SendData has just written in full.
    void OnSend(const kvt::Bytes& SendBytes);
    // The open port went away (for instance a USB adapter pulled out). Raised once, from the
    // poll; the port is closed and PortOpen is false by then.
    void OnPortLost(std::int32_t port);

private:
    bool SetPortParams();
    // From the open and while no other reader holds the line: the driver's notice of bytes.
    void WatchArrivals();
    void Noticed();

    SerialDriver& driver_;
    TickClock& clock_;

    Bytes ReadBuf;
    std::int32_t LastRecvTick = 0;
    bool recvIdle_ = true;
    std::int32_t SilenceMs = 100;
    Bytes DataBuf;
    std::int32_t dataLen_ = 0;
    bool portOpen_ = false;
    std::int32_t portNo_ = 1;
    std::int16_t baudCode_ = 12;
    std::int16_t parityCode_ = 0;
    std::int16_t DataBitsCode = 3;
    std::int16_t stopBitsCode_ = 0;
    std::int16_t HwFlow = 0;
    std::int16_t SwFlow = 0;
    std::int16_t DtrMode = 1;
    std::int16_t RtsMode = 1;
    QPointer<Timer> oTimer;
    QMetaObject::Connection pollConnection_;

    int lastOpenError_ = SIO_OK;
    int lastSendError_ = SIO_OK;
    std::int64_t dropped_ = 0;
    Bytes openLeftovers_;
    bool held_ = false;
    bool noticed_ = false;  // the driver announced bytes that no poll has read yet
    std::int32_t noticedAt_ = 0;
    std::int32_t firstArrival_ = 0;
    std::optional<std::int32_t> lastArrival_;
};

}  // namespace kvt

Q_DECLARE_METATYPE(kvt::Bytes)
