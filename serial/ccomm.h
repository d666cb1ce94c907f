// One serial port: open/configure/close, write frames, gather replies by polling and signal the
// end of a reply after a silence on the line.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>

#include "clock.h"
#include "framecodec.h"
#include "sio.h"

namespace kvt {

class cComm : public QObject {
    Q_OBJECT
public:
    static constexpr int kReadBufSize = 1024;
    static constexpr int kDataBufSize = 20480;

    explicit cComm(SerialDriver& driver, TickClock& clock = SystemClock(),
                   QObject* parent = nullptr);
    ~cComm() override;

    void InitObject(Timer* oFrmTimer);
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    // 0 opened, 1 did not open or refused its settings, 2 already open, 3 rate not in the table.
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                          std::int32_t Parity);
    void CloseComm();
    bool PortOpen() const { return portOpen_; }

    // False when the write failed or wrote short; OnSend is raised only for a full write.
    bool SendData(const Bytes& arrData);
    Bytes GetData();
    std::int32_t DataLen() const { return dataLen_; }

    // Why the last OpenComm returned 1: the SioResult of the failing driver call.
    int LastOpenError() const { return lastOpenError_; }
    // Why the last SendData failed: the SioResult of the write.
    int LastSendError() const { return lastSendError_; }
    // Bytes dropped because DataBuf was full.
    std::int64_t DroppedBytes() const { return dropped_; }

    std::int32_t PortNo() const { return portNo_; }
    std::int16_t BaudCode() const { return baudCode_; }
    std::int16_t ParityCode() const { return parityCode_; }
    std::int16_t StopBitsCode() const { return stopBitsCode_; }
    bool RecvIdle() const { return recvIdle_; }

    // The poll; runs on every tick of the adopted timer.
    void Poll();

signals:
    void OnComm();
    void OnSend(const kvt::Bytes& SendBytes);
    // The open port went away (for instance a USB adapter pulled out); PortOpen is now false.
    void OnPortLost(std::int32_t port);

private:
    bool SetPortParams();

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

    int lastOpenError_ = SIO_OK;
    int lastSendError_ = SIO_OK;
    std::int64_t dropped_ = 0;
};

}  // namespace kvt

Q_DECLARE_METATYPE(kvt::Bytes)
