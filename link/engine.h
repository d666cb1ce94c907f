// LineEngine: the one owner of an open serial line for everything beyond the console window's
// own buttons (live view, profiles, station scan, command line).
//
// One exchange at a time, in the order submitted: input that belongs to no exchange is
// discarded before a request goes out, the request is written, and the reply is taken the moment
// it is complete by the length the request implies (protocol/replycheck.h) with a valid CRC, or
// judged as it stands when the time-out runs out. The time-out is sized from the line: the frame
// times of request and answer at the port's rate plus a turnaround margin. Reading is driven by
// the driver's notification (SerialDriver::sio_notify), never by a fixed poll; time comes from a
// TickClock and a TimerFactory, so tests run it in virtual time on the fake driver.
#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "clock.h"
#include "framecodec.h"
#include "replycheck.h"
#include "sio.h"

namespace kvt {

enum class ExchangeStatus {
    Ok,          // a matching answer; `registers` holds what it carries
    Exception,   // a matching Modbus exception answer; see exceptionCode
    Timeout,     // nothing came within the time-out
    CrcError,    // bytes came, but none made a CRC-valid frame
    Mismatch,    // a CRC-valid frame that is not the answer (see `check`: station, function, length)
    PortLost,    // the port went away before the answer was complete
    SendFailed,  // the request could not be written in full
    Cancelled,   // Cancel() ended it, or it never went out
};

struct ExchangeResult {
    ExchangeStatus status = ExchangeStatus::Cancelled;
    ReplyCheck check = ReplyCheck::Empty;  // the protocol's verdict on the bytes taken
    Bytes request;                         // the frame that went out, with its CRC
    Bytes reply;                           // the bytes taken as the answer (with its CRC)
    // A read: the register values, in order. A single write: the echoed register and value.
    std::vector<std::uint16_t> registers;
    std::uint8_t exceptionCode = 0;
    // Milliseconds from the end of the write to the complete answer; -1 without one.
    int turnaroundMs = -1;

    bool ok() const { return status == ExchangeStatus::Ok; }
};

// Counts since the engine took the line.
struct LinkStats {
    std::int64_t requests = 0;
    std::int64_t answers = 0;  // Ok and Exception
    std::int64_t timeouts = 0;
    std::int64_t crcErrors = 0;
    std::int64_t exceptions = 0;
    std::int64_t mismatches = 0;
    std::int64_t discardedBytes = 0;  // stale input dropped before requests
    // Turnaround of the answers, ms; -1 before the first.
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
    // sizes the time-out; 0 or less counts as a fast line). The driver, clock and timers must
    // outlive the engine. The destructor ends the notification; it never closes the port.
    LineEngine(SerialDriver& driver, int port, int baud, TickClock& clock, TimerFactory& timers,
               QObject* parent = nullptr);
    ~LineEngine() override;

    // Queues a request frame given without its CRC (the engine adds it); `done` runs once
    // with the result, from the engine's own event handling, never from inside Submit.
    void Submit(const Bytes& requestWithoutCrc, Done done);
    void ReadRegisters(std::uint8_t station, std::uint16_t reg, std::uint16_t count, Done done);
    void WriteRegister(std::uint8_t station, std::uint16_t reg, std::uint16_t value, Done done);

    // Ends the exchange in flight and drops the queued ones; each gets Cancelled.
    void Cancel();
    bool Busy() const;
    int Queued() const;

    // Turnaround margin on top of the frame times (ms).
    void SetMarginMs(int ms);
    int MarginMs() const { return marginMs_; }
    // The time-out of a request of `requestBytes` whose answer is `replyBytes` long.
    int TimeoutMs(std::size_t requestBytes, std::size_t replyBytes) const;

    const LinkStats& Stats() const { return stats_; }
    int Port() const { return port_; }
    int Baud() const { return baud_; }

signals:
    // After every exchange, with its result (also for Submit's callers).
    void Finished(const kvt::ExchangeResult& result);
    // The port went away; raised once. Every queued exchange ends with PortLost.
    void PortLost();

private:
    int marginMs_ = kDefaultMarginMs;
    int port_;
    int baud_;
    LinkStats stats_;
};

}  // namespace kvt
