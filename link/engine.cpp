// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "ccomm.h"
#include "values.h"

namespace kvt {

namespace {

// The answer to a request whose length is not known is waited for as if it were the longest
// frame, and input beyond that is not kept.
constexpr std::size_t kMaxFrame = kMaxFrameBytes;
constexpr int kReadChunk = 256;

ExchangeStatus StatusOf(ReplyCheck check) {
    switch (check) {
        case ReplyCheck::Valid:
            return ExchangeStatus::Ok;
        case ReplyCheck::Exception:
            return ExchangeStatus::Exception;
        case ReplyCheck::BadCrc:
            return ExchangeStatus::CrcError;
        case ReplyCheck::WrongStation:
        case ReplyCheck::WrongFunction:
        case ReplyCheck::WrongLength:
        case ReplyCheck::WrongCount:
        case ReplyCheck::WrongEcho:
            return ExchangeStatus::Mismatch;
        case ReplyCheck::Incomplete:
        case ReplyCheck::Empty:
            break;
    }
    return ExchangeStatus::Timeout;
}

// What the bytes of an exchange that ended early amount to.
ReplyCheck PartialCheck(const Bytes& reply) {
    return reply.empty() ? ReplyCheck::Empty : ReplyCheck::Incomplete;
}

Bytes WithCrc(Bytes frame) {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    GetCRC(frame, static_cast<std::int16_t>(std::min<std::size_t>(frame.size(), kMaxFrame)), low,
           high);
    frame.push_back(low);
    frame.push_back(high);
    return frame;
}

}  // namespace

LineEngine::LineEngine(SerialDriver& driver, int port, int baud, TickClock& clock,
                       TimerFactory& timers, QObject* parent)
    : QObject(parent),
      driver_(driver),
      clock_(clock),
      port_(port),
      baud_(baud),
      timer_(timers.create(this)),
      dispatch_(timers.create(this)),
      rules_(LineDiscipline::LineWaits(baud, kDefaultMarginMs)) {
    timer_->setPrecise(true);
    dispatch_->setInterval(0);
    connect(timer_, &Timer::timeout, this, &LineEngine::OnTimer);
    connect(dispatch_, &Timer::timeout, this, &LineEngine::Dispatch);
    // The lender's write time-out comes back when the engine ends.
    int saved = 0;
    if (driver_.sio_GetWriteTimeouts(port_, saved) == SIO_OK) {
        savedWriteTimeoutMs_ = saved;
    }
    driver_.sio_SetWriteTimeouts(port_, SendTimeoutMs(baud_));
    driver_.sio_notify(port_, [this] { Drain(); });
    // What the port holds already answers none of this engine's requests.
    Drain();
}

LineEngine::~LineEngine() {
    driver_.sio_notify(port_, {});
    if (savedWriteTimeoutMs_ >= 0 && !lost_) {
        driver_.sio_SetWriteTimeouts(port_, savedWriteTimeoutMs_);
    }
}

void LineEngine::Submit(const Bytes& requestWithoutCrc, Done done) {
    Exchange exchange{WithCrc(requestWithoutCrc), std::move(done)};
    if (lost_) {
        ExchangeResult result;
        result.status = ExchangeStatus::PortLost;
        result.check = ReplyCheck::Empty;
        result.request = std::move(exchange.request);
        Post(std::move(result), std::move(exchange.done));
        return;
    }
    queue_.push_back(std::move(exchange));
    StartNext();
}

void LineEngine::ReadRegisters(std::uint8_t station, std::uint16_t reg, std::uint16_t count,
                               Done done) {
    Submit(ReadRequest(station, reg, count), std::move(done));
}

void LineEngine::WriteRegister(std::uint8_t station, std::uint16_t reg, std::uint16_t value,
                               Done done) {
    Submit(WriteRequest(station, reg, value), std::move(done));
}

void LineEngine::Cancel() {
    if (state_ == State::Waiting) {
        const std::int32_t deadline = deadline_;
        const int station = current_.request[0];
        const bool quiet = reply_.empty();
        Complete(ExchangeStatus::Cancelled, PartialCheck(reply_));
        // Its answer may still come until its time-out would have ended, and late after that.
        rules_.Failed(deadline, station, quiet);
    }
    EndQueued(ExchangeStatus::Cancelled);
    if (state_ == State::Idle) {
        Hold();
    }
}

bool LineEngine::Busy() const {
    return state_ != State::Idle || !queue_.empty();
}

int LineEngine::Queued() const {
    return static_cast<int>(queue_.size());
}

void LineEngine::SetMarginMs(int ms) {
    marginMs_ = std::max(ms, 0);
    rules_.SetWaits(LineDiscipline::LineWaits(baud_, marginMs_, charBits_));
}

void LineEngine::SetCharBits(int bits) {
    charBits_ = bits > 0 ? bits : kLongestCharBits;
    rules_.SetWaits(LineDiscipline::LineWaits(baud_, marginMs_, charBits_));
}

int LineEngine::TimeoutMs(std::size_t requestBytes, std::size_t replyBytes) const {
    int frames = 0;
    if (baud_ > 0) {
        const double chars = static_cast<double>(requestBytes + replyBytes) + 3.5;
        frames = static_cast<int>(std::ceil(chars * kLongestCharBits * 1000.0 / baud_));
    }
    return frames + marginMs_;
}

const LinkStats& LineEngine::Stats() const {
    if (statsStale_) {
        stats_.turnaroundMin = turnaround_.Min();
        stats_.turnaroundMedian = turnaround_.Percentile(50);
        stats_.turnaroundP99 = turnaround_.Percentile(99);
        statsStale_ = false;
    }
    return stats_;
}

void LineEngine::StartNext() {
    if (state_ == State::Waiting || lost_) {
        return;
    }
    // Whatever came since the last answer is stale; reading it may also find the port gone.
    Drain();
    if (lost_ || Hold()) {
        return;
    }
    const bool held = state_ == State::Holding;
    timer_->stop();
    state_ = State::Idle;
    if (!queue_.empty()) {
        SendFront();
    } else if (held) {
        emit Quiet();  // last: a handler may delete the engine
    }
}

bool LineEngine::Hold() {
    const std::int32_t now = clock_.now();
    // The station of the request that waits: a late answer may be harmless to it.
    const int next = queue_.empty() ? -1 : queue_.front().request[0];
    const int wait = rules_.WaitMs(now, next);
    // Nothing came since the hold began: its timer ends it, unless the request now waiting may
    // go sooner.
    if (state_ == State::Holding && rules_.Armed() && wait > 0 &&
        ElapsedMs(now, holdEnd_) <= wait) {
        return true;
    }
    if (wait <= 0 || (queue_.empty() && !rules_.Settling(now))) {
        return false;
    }
    state_ = State::Holding;
    const int interval = rules_.Arm(now, next);
    holdEnd_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) +
                                         static_cast<std::uint32_t>(interval));
    timer_->setInterval(interval);
    timer_->start();
    return true;
}

void LineEngine::SendFront() {
    current_ = std::move(queue_.front());
    queue_.pop_front();
    reply_.clear();
    late_.clear();  // from now on, input is this exchange's
    lateReply_.clear();
    // Waiting before the first byte goes out: the driver may hand over the answer while it
    // writes.
    state_ = State::Waiting;
    const std::uint64_t serial = ++exchangeSerial_;
    const std::size_t expected = ExpectedReplyLength(current_.request);
    const int timeout = TimeoutMs(current_.request.size(), expected ? expected : kMaxFrame);
    auto armDeadline = [this, timeout] {
        sentAt_ = clock_.now();
        deadline_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(sentAt_) +
                                              static_cast<std::uint32_t>(timeout));
    };
    armDeadline();
    ++stats_.requests;
    const int size = static_cast<int>(current_.request.size());
    const int written =
        driver_.sio_write(port_, reinterpret_cast<const char*>(current_.request.data()), size);
    if (serial != exchangeSerial_) {
        return;  // the answer came, or the port went, while the request went out
    }
    if (written == SIO_LOST) {
        LoseLine();
        return;
    }
    // The frame's last byte is on the line now, or what went out of it.
    rules_.Sent(clock_.now());
    if (written != size) {
        ++stats_.sendFailures;
        Complete(ExchangeStatus::SendFailed, ReplyCheck::Empty);
        return;
    }
    armDeadline();
    timer_->setInterval(timeout);
    timer_->start();
}

void LineEngine::Drain() {
    std::uint8_t buf[kReadChunk];
    for (;;) {
        const int n = driver_.sio_read(port_, reinterpret_cast<char*>(buf), kReadChunk);
        if (n > 0) {
            Take(buf, n);
            continue;
        }
        if (n == SIO_LOST && !lost_) {
            LoseLine();
        }
        return;
    }
}

void LineEngine::Take(const std::uint8_t* bytes, int n) {
    rules_.Heard(clock_.now());
    if (state_ != State::Waiting) {
        stats_.discardedBytes += n;
        TakeLate(bytes, n);
        return;
    }
    const int kept = static_cast<int>(std::min<std::size_t>(n, kMaxFrame - reply_.size()));
    reply_.insert(reply_.end(), bytes, bytes + kept);
    stats_.discardedBytes += n - kept;
    const ReplyCheck check = CheckReply(current_.request, reply_, false);
    if (check == ReplyCheck::Incomplete) {
        return;
    }
    const std::size_t frame = ReplyFrameLength(current_.request, reply_);
    stats_.discardedBytes += static_cast<std::int64_t>(reply_.size() - frame);
    reply_.resize(frame);
    Complete(StatusOf(check), check);
}

void LineEngine::TakeLate(const std::uint8_t* bytes, int n) {
    if (late_.empty()) {
        return;
    }
    lateReply_.insert(lateReply_.end(), bytes,
                      bytes + std::min<std::size_t>(n, kMaxFrame - lateReply_.size()));
    const ReplyCheck check = CheckReply(late_, lateReply_, false);
    if (check == ReplyCheck::Incomplete) {
        return;
    }
    const ExchangeStatus status = StatusOf(check);
    const bool whole = (status == ExchangeStatus::Ok || status == ExchangeStatus::Exception) &&
                       ReplyFrameLength(late_, lateReply_) == lateReply_.size();
    late_.clear();
    lateReply_.clear();
    if (whole) {
        rules_.LateAnswerCame();
        // Now only the silence after it; with nothing waiting the line is given back then.
        if (state_ == State::Holding && !Hold()) {
            timer_->setInterval(std::max(1, rules_.WaitMs(clock_.now())));
            timer_->start();
        }
    }
}

void LineEngine::OnTimer() {
    timer_->stop();
    if (state_ == State::Holding) {
        rules_.RanOut();
        StartNext();
        return;
    }
    if (state_ != State::Waiting) {
        return;
    }
    // Bytes the driver holds but has not announced yet still count.
    Drain();
    if (state_ == State::Waiting) {
        const ReplyCheck check = CheckReply(current_.request, reply_, true);
        Complete(StatusOf(check), check);
    }
}

void LineEngine::Complete(ExchangeStatus status, ReplyCheck check) {
    timer_->stop();
    state_ = State::Idle;
    ++exchangeSerial_;
    ExchangeResult result;
    result.status = status;
    result.check = check;
    // A request to station 0 reaches every module: one answer that came says nothing of others.
    if ((status == ExchangeStatus::Timeout || status == ExchangeStatus::Cancelled) &&
        !current_.request.empty() && current_.request[0] != 0) {
        late_ = current_.request;
        lateReply_ = reply_;
    }
    result.request = std::move(current_.request);
    result.reply = std::move(reply_);
    reply_.clear();
    switch (status) {
        case ExchangeStatus::Ok:
            result.registers = AnswerWords(result.reply);
            break;
        case ExchangeStatus::Exception:
            result.exceptionCode = result.reply[2];
            ++stats_.exceptions;
            break;
        case ExchangeStatus::Timeout:
            ++stats_.timeouts;
            break;
        case ExchangeStatus::CrcError:
            ++stats_.crcErrors;
            break;
        case ExchangeStatus::Mismatch:
            ++stats_.mismatches;
            break;
        case ExchangeStatus::PortLost:
        case ExchangeStatus::SendFailed:
        case ExchangeStatus::Cancelled:
            break;
    }
    if (status == ExchangeStatus::Ok || status == ExchangeStatus::Exception) {
        ++stats_.answers;
        result.turnaroundMs = std::max(ElapsedMs(sentAt_, clock_.now()), 0);
        turnaround_.Add(result.turnaroundMs);
        statsStale_ = true;
    }
    const int station = result.request.empty() ? -1 : result.request[0];
    const bool quiet = result.reply.empty();
    Post(std::move(result), std::move(current_.done));
    current_ = Exchange();
    if (status == ExchangeStatus::Ok || status == ExchangeStatus::Exception) {
        rules_.Answered();
    }
    // Its answer may yet come, late; the line is held until it can no longer. Bytes that were not
    // its answer end an exchange before its time-out: its own answer may still come until then.
    if (status == ExchangeStatus::Timeout || status == ExchangeStatus::CrcError ||
        status == ExchangeStatus::Mismatch) {
        const std::int32_t now = clock_.now();
        rules_.Failed(ElapsedMs(now, deadline_) > 0 ? deadline_ : now, station, quiet);
        Hold();
    }
}

void LineEngine::Post(ExchangeResult result, Done done) {
    deliveries_.push_back({std::move(result), std::move(done)});
    if (!dispatch_->isActive()) {
        dispatch_->start();
    }
}

void LineEngine::EndQueued(ExchangeStatus status) {
    std::deque<Exchange> queued;
    queued.swap(queue_);
    for (Exchange& exchange : queued) {
        ExchangeResult result;
        result.status = status;
        result.check = ReplyCheck::Empty;
        result.request = std::move(exchange.request);
        Post(std::move(result), std::move(exchange.done));
    }
}

void LineEngine::LoseLine() {
    lost_ = true;
    if (state_ == State::Waiting) {
        Complete(ExchangeStatus::PortLost, PartialCheck(reply_));
    }
    timer_->stop();
    state_ = State::Idle;
    EndQueued(ExchangeStatus::PortLost);
    if (!dispatch_->isActive()) {
        dispatch_->start();  // raises PortLost
    }
}

void LineEngine::Dispatch() {
    dispatch_->stop();
    const QPointer<LineEngine> alive(this);
    // Only the results already there: a callback whose next request is answered at once must
    // not keep this round going for ever.
    for (std::size_t n = deliveries_.size(); n > 0 && !deliveries_.empty(); --n) {
        Delivery delivery = std::move(deliveries_.front());
        deliveries_.pop_front();
        if (delivery.done) {
            delivery.done(delivery.result);
            if (!alive) {
                return;
            }
        }
        emit Finished(delivery.result);
        if (!alive) {
            return;
        }
    }
    if (lost_ && !lostReported_ && deliveries_.empty()) {
        lostReported_ = true;
        emit PortLost();
        if (!alive) {
            return;
        }
    }
    StartNext();
}

}  // namespace kvt
