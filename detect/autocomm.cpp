#include "autocomm.h"

#include <QCoreApplication>

#include "registers.h"

namespace kvt {

namespace {

// Every rate the module can be set to, lowest first, but the one the console supports nowhere.
std::vector<std::int32_t> SearchRates() {
    std::vector<std::int32_t> rates;
    for (const std::int32_t rate : kModuleBaudRates) {
        if (rate != kUnsupportedRate) {
            rates.push_back(rate);
        }
    }
    return rates;
}

// OpenComm's result for a rate that is not in the driver's baud table.
constexpr std::int32_t kRateNotInTable = 3;

}  // namespace

cAutoComm::cAutoComm(QObject* parent) : QObject(parent), BaudList_(SearchRates()) {}

cAutoComm::~cAutoComm() {
    Disconnect();
}

void cAutoComm::InitComm(cComm* oFrmComm, Timer* oFrmTimer, const Bytes& arrSendBuff) {
    if (oFrmComm) {
        oFrmComm->CloseComm();
    }
    if (oFrmTimer) {
        oFrmTimer->stop();
        oFrmTimer->setInterval(kSettleMs);
    }
    Disconnect();
    oComm = oFrmComm;
    oTimer = oFrmTimer;
    if (oTimer) {
        tickConnection_ =
            connect(oTimer, &Timer::timeout, this, &cAutoComm::Tick, Qt::DirectConnection);
    }
    if (oComm) {
        commConnection_ =
            connect(oComm, &cComm::OnComm, this, &cAutoComm::AnswerEnded, Qt::DirectConnection);
    }
    ProbeFrame = arrSendBuff;
    detectMode_ = Prepared;
    comPort_ = 0;
    BaudIndex_ = -1;
}

void cAutoComm::StartAutoDetect() {
    detectMode_ = NextAttemptDue;
    comPort_ = 0;
    BaudIndex_ = -1;
    if (Usable()) {
        oTimer->start();
    }
}

std::int32_t cAutoComm::Baudrate() const {
    if (BaudIndex_ < 0 || BaudIndex_ >= static_cast<std::int32_t>(BaudList_.size())) {
        return 0;
    }
    return BaudList_[static_cast<std::size_t>(BaudIndex_)];
}

int cAutoComm::AnswerWaitMs(std::size_t probeBytes, std::int32_t rate) {
    if (rate <= 0) {
        return kMinWaitMs;
    }
    // n × 10 / rate × 4.5 × 1000 = n × 45000 / rate, rounded in integers so that halves are exact.
    const std::int64_t num = static_cast<std::int64_t>(probeBytes) * 45000;
    std::int64_t wait = num / rate;
    const std::int64_t twiceRest = 2 * (num % rate);
    if (twiceRest > rate || (twiceRest == rate && wait % 2 != 0)) {
        ++wait;
    }
    return wait < kMinWaitMs ? kMinWaitMs : static_cast<int>(wait);
}

void cAutoComm::Release() {
    if (released_) {
        return;
    }
    released_ = true;
    Disconnect();
    if (!inTick_) {
        delete this;
    }
}

void cAutoComm::Disconnect() {
    disconnect(tickConnection_);
    disconnect(commConnection_);
}

void cAutoComm::Tick() {
    // Events let run inside a tick may include another tick of the timer: the outer tick sets
    // the mode and the timer again afterwards, so the inner one has nothing to do.
    if (inTick_ || released_) {
        return;
    }
    inTick_ = true;
    Step();
    inTick_ = false;
    if (released_) {
        delete this;
    }
}

void cAutoComm::Step() {
    if (!Usable()) {
        return;
    }
    oTimer->stop();
    switch (detectMode_) {
        case NextAttemptDue:
            NextAttempt();
            break;
        case WaitingForAnswer:
            AnswerWaitOver();
            break;
        case AnswerArrived:
            TakeAnswer();
            break;
        default:
            break;
    }
}

void cAutoComm::NextAttempt() {
    const auto lastIndex = static_cast<std::int32_t>(BaudList_.size()) - 1;
    if (BaudIndex_ == lastIndex || comPort_ == 0) {
        BaudIndex_ = -1;
        ++comPort_;
        if (comPort_ > kLastPort) {
            detectMode_ = Prepared;
            emit AllOK();
            return;
        }
    }
    ++BaudIndex_;
    const std::int32_t rate = Baudrate();
    emit StartDetect(comPort_, rate);
    if (!Usable()) {
        return;
    }

    oComm->CloseComm();
    if (!LetEventsRun()) {
        return;
    }
    const std::int32_t opened = oComm->OpenComm(comPort_, rate, 0, 0);
    if (oComm->PortOpen()) {
        // Whatever is still held from an earlier attempt (a late answer, or the window's own
        // traffic) must not be taken as the answer at this port and rate.
        oComm->DiscardInput();
        oComm->SendData(ProbeFrame);
        if (!LetEventsRun()) {
            return;
        }
        detectMode_ = WaitingForAnswer;
        waitExtended_ = false;
        RunTimer(AnswerWaitMs(ProbeFrame.size(), rate));
        return;
    }

    emit EndDetect(comPort_, rate, false);
    if (!Usable()) {
        return;
    }
    // A port that does not open at all gets a single attempt; a rate that only the serial
    // object's baud table lacks (56000) must not cost the port its faster rates.
    if (opened != kRateNotInTable) {
        BaudIndex_ = lastIndex;
    }
    NextAttemptIn(kGapMs);
}

void cAutoComm::AnswerWaitOver() {
    if (oComm->DataLen() > 0) {
        // The end of a reply is only signalled after a silence longer than the wait at the
        // faster rates, so bytes of this attempt may be arriving: wait once more for their end,
        // then take whatever came.
        if (!waitExtended_) {
            waitExtended_ = true;
            RunTimer(kSettleMs);
            return;
        }
        TakeAnswer();
        return;
    }
    oComm->CloseComm();
    NextAttemptIn(kGapMs);
    emit EndDetect(comPort_, Baudrate(), false);
}

void cAutoComm::TakeAnswer() {
    const bool anyBytes = oComm->DataLen() > 0;
    ReplyData = oComm->GetData();
    if (!anyBytes) {
        // GetData then repeats a stale byte of an earlier reply.
        ReplyData.clear();
    }
    ContinueFlag = false;
    oComm->CloseComm();

    if (BaudIndex_ < 0) {
        // The end of bytes that came before the first attempt: they answer no attempt.
        NextAttemptIn(kGapMs);
        return;
    }
    const std::int32_t rate = Baudrate();
    // The serial object holds at most 20480 bytes, well within CheckCRC's count.
    if (CheckCRC(ReplyData, static_cast<std::int16_t>(ReplyData.size()))) {
        emit RecvData(ReplyData, ContinueFlag);
        if (!Usable()) {
            return;
        }
        emit EndDetect(comPort_, rate, true);
        if (!Usable()) {
            return;
        }
        if (ContinueFlag) {
            NextAttemptIn(kGapMs);
            return;
        }
        detectMode_ = Prepared;
        emit AllOK();
        return;
    }

    if (!ReplyData.empty()) {
        emit RecvInvalid(ReplyData);
        if (!Usable()) {
            return;
        }
    }
    emit EndDetect(comPort_, rate, false);
    if (!Usable()) {
        return;
    }
    NextAttemptIn(kGapMs);
}

void cAutoComm::AnswerEnded() {
    if (!Usable()) {
        return;
    }
    oTimer->stop();
    oTimer->setInterval(kSettleMs);
    oTimer->start();
    detectMode_ = AnswerArrived;
}

void cAutoComm::RunTimer(int ms) {
    oTimer->setInterval(ms);
    oTimer->start();
}

void cAutoComm::NextAttemptIn(int ms) {
    RunTimer(ms);
    detectMode_ = NextAttemptDue;
}

bool cAutoComm::LetEventsRun() {
    QCoreApplication::processEvents();
    return Usable();
}

}  // namespace kvt
