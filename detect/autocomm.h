// SPDX-License-Identifier: GPL-3.0-or-later
// cAutoComm: searches COM1 to COM16, each at the rates of BaudList from the lowest up, for a
// module that answers a probe frame, and reports every attempt and the first answer.
//
// It has no port and no timer of its own: it borrows the window's serial object and reply timer
// and runs as a state machine on that timer's ticks. The window's own handlers of both are
// connected first, so they run before the detector's (direct connections run in connect order).
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ccomm.h"
#include "clock.h"
#include "framecodec.h"

namespace kvt {

class cAutoComm : public QObject {
    Q_OBJECT
public:
    static constexpr std::int32_t kFirstPort = 1;
    static constexpr std::int32_t kLastPort = 16;
    // Delay before the first attempt, and before an answer whose end was signalled is taken.
    static constexpr int kSettleMs = 300;
    // Pause between the end of one attempt and the start of the next.
    static constexpr int kGapMs = 10;
    static constexpr int kMinWaitMs = 100;

    enum Mode : std::int32_t {
        Prepared = 0,
        NextAttemptDue = 1,
        WaitingForAnswer = 2,
        AnswerArrived = 3
    };

    explicit cAutoComm(QObject* parent = nullptr);
    ~cAutoComm() override;

    // Closes the port, stops the timer (interval 300 ms), adopts both and keeps a copy of the
    // probe frame. The serial object and the timer are not owned and must outlive the detector.
    void InitComm(cComm* oFrmComm, Timer* oFrmTimer, const Bytes& arrSendBuff);
    // The first attempt begins 300 ms later.
    void StartAutoDetect();

    static bool CheckCRC(const Bytes& Data, std::int16_t Nums) { return kvt::CheckCRC(Data, Nums); }
    static void GetCRC(const Bytes& Data, std::int16_t Nums, std::uint8_t& crcL,
                       std::uint8_t& crcH) {
        kvt::GetCRC(Data, Nums, crcL, crcH);
    }
    static std::string GetHEXString(const Bytes& bData) { return kvt::GetHEXString(bData); }
    static std::optional<Bytes> GetByteArrForHexString(const std::string& inHexString,
                                                       const std::string& Delimiter) {
        return kvt::GetByteArrForHexString(inHexString, Delimiter);
    }

    // Port number of the current attempt; 0 before the first.
    std::int32_t ComPort() const { return comPort_; }
    // Rate of the current attempt; 0 while none is current (before the first rate of a port).
    std::int32_t Baudrate() const;

    std::int32_t DetectMode() const { return detectMode_; }
    std::int32_t BaudIndex() const { return BaudIndex_; }
    const std::vector<std::int32_t>& BaudList() const { return BaudList_; }

    // n × 10 / rate × 4.5 × 1000 ms, rounded half to even, at least 100 ms.
    static int AnswerWaitMs(std::size_t probeBytes, std::int32_t rate);

    // Stops receiving the serial object's events and the timer's ticks, then frees the detector.
    // Called from inside one of the detector's own events, the freeing waits until the tick
    // that raised it has returned.
    void Release();

signals:
    // An answer that passes the CRC test arrived; a handler that sets isContinue makes the
    // search go on with the next rate of the same port.
    void RecvData(const kvt::Bytes& outData, bool& isContinue);
    void StartDetect(int CurCommPort, int CurBaudrate);
    void EndDetect(int CurCommPort, int CurBaudrate, bool isOK);
    void AllOK();
    // Bytes came at an attempt but fail the CRC test (noise at a wrong rate): they are no
    // answer, the attempt ends without one and the search goes on.
    void RecvInvalid(const kvt::Bytes& outData);

private:
    void Tick();
    void Step();
    void NextAttempt();
    void AnswerWaitOver();
    void TakeAnswer();
    void AnswerEnded();
    void Disconnect();
    void RunTimer(int ms);
    void NextAttemptIn(int ms);
    // Lets pending events run; false when the detector was released or lost its serial object
    // or timer meanwhile, so the tick must end at once.
    bool LetEventsRun();
    bool Usable() const { return !released_ && oComm && oTimer; }

    std::int32_t detectMode_ = Prepared;
    std::vector<std::int32_t> BaudList_;
    std::int32_t comPort_ = 0;
    std::int32_t BaudIndex_ = -1;
    Bytes ProbeFrame;
    Bytes ReplyData;
    bool ContinueFlag = false;
    QPointer<cComm> oComm;
    QPointer<Timer> oTimer;

    // The answer wait ran out while bytes of this attempt were still coming in.
    bool waitExtended_ = false;
    bool inTick_ = false;
    bool released_ = false;
    QMetaObject::Connection tickConnection_;
    QMetaObject::Connection commConnection_;
};

// Owns a detector and releases it with cAutoComm::Release, which is safe from inside the
// detector's own events (for instance from a handler of AllOK).
struct ReleaseAutoComm {
    void operator()(cAutoComm* detector) const {
        if (detector) {
            detector->Release();
        }
    }
};
using AutoCommPtr = std::unique_ptr<cAutoComm, ReleaseAutoComm>;

}  // namespace kvt
