// SPDX-License-Identifier: GPL-3.0-or-later
// LineEngine: the one owner of an open serial line for everything beyond the console window's
// own buttons (live view, profiles, station scan, command line).
//
// One exchange at a time, in the order submitted: input that belongs to no exchange is
// discarded before a request goes out, the request is written, and the reply is taken the moment
// it is complete by the length the request implies (protocol/replycheck.h) with a valid CRC, or
// judged as it stands when the time-out runs out; only an answer whose every byte is what the
// request implies is Ok, so an Ok read carries exactly the registers asked for. The time-out is
// sized from the line: the frame times of request and answer at the port's rate plus a
// turnaround margin. Reading is driven by the driver's notification (SerialDriver::sio_notify),
// never by a fixed poll; time comes from a TickClock and a TimerFactory, so tests run it in
// virtual time on the fake driver. Input the port holds when the engine takes it over is
// discarded at once.
//
// Between frames the engine keeps the line's timing rules (protocol/linetiming.h): the
// inter-frame silence before every request, counted from the last byte seen, and after an
// exchange that ended without its answer (a time-out, a CRC error, a mismatch, a Cancel, whose
// time-out still runs to its end first) the late-answer window, the turnaround margin again.
// Meanwhile the line is held: input is discarded (and counted) and the next request waits, so a
// late answer is never taken for the next request's.
//
// Results come back through the engine's own dispatch: a zero-time timer of the factory, so
// never from inside Submit, Cancel or a driver call (the driver may notify while the engine
// writes; the engine is in its waiting state before the first byte goes out). Inside a callback
// or a Finished/PortLost handler it is safe to Submit (the request goes out as soon as the line
// allows), to Cancel, and to delete the engine (the results not yet handed out are then dropped
// without their callbacks).
//
// Giving the line back: Cancel, and once Busy() is false (at once, or at Quiet()) delete the
// engine and return the line; none of the engine's traffic, nor a late answer within the
// window, can then reach the next reader. The driver reports a lost port only once, to the
// engine: tell the lender (LineLost()).
#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "clock.h"
#include "framecodec.h"
#include "linetiming.h"
#include "replycheck.h"
#include "sio.h"
#include "turnaround.h"

namespace kvt {

enum class ExchangeStatus {
    Ok,         // a matching answer; `registers` holds what it carries
    Exception,  // a matching Modbus exception answer; see exceptionCode
    Timeout,    // nothing came within the time-out
    CrcError,   // bytes came, but none made a CRC-valid frame
    // A CRC-valid frame that is not the answer (see `check`: station, function, length, a read's
    // byte count, a write's echo).
    Mismatch,
    PortLost,    // the port went away before the answer was complete
    SendFailed,  // the request could not be written in full
    Cancelled,   // Cancel() ended it, or it never went out
};

struct ExchangeResult {
    ExchangeStatus status = ExchangeStatus::Cancelled;
    ReplyCheck check = ReplyCheck::Empty;  // the protocol's verdict on the bytes taken
    Bytes request;                         // the frame that went out, with its CRC
    Bytes reply;                           // the bytes taken as the answer (with its CRC)
    // Ok: for a read the register values, in order, as many as were asked for; for a single
    // write the echoed register and value (those of the request). Empty otherwise.
    std::vector<std::uint16_t> registers;
    std::uint8_t exceptionCode = 0;
    // Milliseconds from the end of the write to the complete answer; -1 without one.
    int turnaroundMs = -1;

    bool ok() const { return status == ExchangeStatus::Ok; }
};

// Counts since the engine took the line.
struct LinkStats {
    std::int64_t requests = 0;  // handed to the driver to write
    std::int64_t answers = 0;   // Ok and Exception
    std::int64_t timeouts = 0;
    std::int64_t crcErrors = 0;
    std::int64_t exceptions = 0;
    std::int64_t mismatches = 0;
    std::int64_t sendFailures = 0;
    // Input that belongs to no answer: what the port held when the engine took it, stale bytes
    // before a request, bytes after a complete answer, late answers while the line is held.
    std::int64_t discardedBytes = 0;
    // Turnaround of the answers, ms (nearest rank; see TurnaroundHistogram); -1 before the first.
    int turnaroundMin = -1;
    int turnaroundMedian = -1;
    int turnaroundP99 = -1;
};

class LineEngine : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ExchangeResult&)>;

    static constexpr int kDefaultMarginMs = 100;

    // Takes over `port` of `driver`, which must be open at `baud` bits per second (the rate
    // sizes the time-out; 0 or less counts as a fast line), with the write time-out of a frame at
    // that rate. The driver, clock and timers must outlive the engine. The destructor ends the
    // notification and puts the lender's write time-out back; it never closes the port. What is
    // in flight, queued or not yet handed out then ends without a callback.
    LineEngine(SerialDriver& driver, int port, int baud, TickClock& clock, TimerFactory& timers,
               QObject* parent = nullptr);
    ~LineEngine() override;

    // Queues a request frame given without its CRC (the engine adds it); `done` runs once
    // with the result, from the engine's own event handling, never from inside Submit. The
    // answer of a request that is not a read (03, 04) or a single write (05, 06) has no known
    // length: it is waited for as for the longest frame, 256 bytes, and judged at the time-out.
    void Submit(const Bytes& requestWithoutCrc, Done done);
    void ReadRegisters(std::uint8_t station, std::uint16_t reg, std::uint16_t count, Done done);
    void WriteRegister(std::uint8_t station, std::uint16_t reg, std::uint16_t value, Done done);

    // Ends the exchange in flight and drops the queued ones; each gets Cancelled.
    void Cancel();
    // An exchange is in flight or queued, or the line is held (after a Cancel or an exchange
    // without its answer, until a late answer can no longer come).
    bool Busy() const;
    // Requests waiting behind the one in flight.
    int Queued() const;
    // The port went away; every exchange since ends with PortLost.
    bool LineLost() const { return lost_; }

    // Turnaround margin on top of the frame times (ms), from the next exchange on; below 0
    // counts as 0. The default leaves room for the module's own turnaround and for a USB adapter,
    // which may hold received bytes for up to 16 ms before it passes them on. It is also the
    // late-answer window after an exchange without its answer.
    void SetMarginMs(int ms);
    int MarginMs() const { return marginMs_; }
    // Bits of a character at the port's settings (protocol/linetiming.h CharBits), from the next
    // exchange on: the silence between frames is 3.5 of them. Until told, the longest the module's
    // settings make, 12, so that a module at any of them hears the gap.
    void SetCharBits(int bits);
    // The time-out of a request of `requestBytes` whose answer is `replyBytes` long, counted from
    // the end of the write: both frames and the module's 3.5-character gap at the longest
    // character the module's settings make (12 bits), plus the margin.
    int TimeoutMs(std::size_t requestBytes, std::size_t replyBytes) const;

    const LinkStats& Stats() const;
    int Port() const { return port_; }
    int Baud() const { return baud_; }

signals:
    // After every exchange, with its result (also for Submit's callers).
    void Finished(const kvt::ExchangeResult& result);
    // The port went away; raised once. Every queued exchange ends with PortLost.
    void PortLost();
    // The line was held (after a Cancel, an exchange without its answer, or for the silence
    // before a request that was then cancelled), the hold is over and nothing is queued: the
    // line may be given back.
    void Quiet();

private:
    enum class State {
        Idle,     // nothing in flight
        Waiting,  // the request is out (or going out); input is its answer
        Holding,  // the line's rules want silence: input is discarded, the timer ends the hold
    };
    struct Exchange {
        Bytes request;  // with its CRC
        Done done;
    };
    struct Delivery {
        ExchangeResult result;
        Done done;
    };

    // Sends the next request when the line allows it, or holds the line until it does; emits
    // Quiet (last) when a hold ends with nothing to send.
    void StartNext();
    // Holds the line while the rules want silence and a request waits or a late answer may
    // come; false when no hold is needed.
    bool Hold();
    void SendFront();
    // Reads everything the driver holds; a loss found ends every exchange.
    void Drain();
    void Take(const std::uint8_t* bytes, int n);
    // Bytes outside an exchange: the late answer of the one that ended without it ends the hold.
    void TakeLate(const std::uint8_t* bytes, int n);
    void OnTimer();
    // Ends the exchange in flight with the bytes taken so far.
    void Complete(ExchangeStatus status, ReplyCheck check);
    void Post(ExchangeResult result, Done done);
    void EndQueued(ExchangeStatus status);
    void LoseLine();
    void Dispatch();

    SerialDriver& driver_;
    TickClock& clock_;
    int marginMs_ = kDefaultMarginMs;
    int charBits_ = kLongestCharBits;
    int port_;
    int baud_;
    int savedWriteTimeoutMs_ = -1;

    Timer* timer_;     // the answer's time-out, or the end of a hold
    Timer* dispatch_;  // zero-time: hands out results outside the caller's calls
    State state_ = State::Idle;
    Exchange current_;
    Bytes reply_;
    // The request of the exchange that ended by its time-out or a Cancel, and what came for it
    // since: its answer may yet come whole.
    Bytes late_;
    Bytes lateReply_;
    std::int32_t sentAt_ = 0;
    std::int32_t deadline_ = 0;  // of the exchange in flight, on the clock
    std::int32_t holdEnd_ = 0;   // when the timer of the hold runs out, on the clock
    std::uint64_t exchangeSerial_ = 0;
    std::deque<Exchange> queue_;
    std::deque<Delivery> deliveries_;
    bool lost_ = false;
    bool lostReported_ = false;

    LineDiscipline rules_;
    TurnaroundHistogram turnaround_;
    mutable LinkStats stats_;
    mutable bool statsStale_ = false;
};

}  // namespace kvt
