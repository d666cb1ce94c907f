// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual milliseconds for tests: a TickClock and a TimerFactory whose timers fire only when the
// test advances the time, each at its exact deadline.
//
//   kvt::VirtualTime time;                     // the clock reads 0
//   kvt::cComm comm(driver, time);
//   kvt::ManualTimer poll(time);               // or time.create(parent) for a TimerFactory user
//   comm.InitObject(&poll);
//   time.advance(150);                         // three polls, at 50, 100 and 150 ms
//   time.setNow(INT32_MAX - 20);               // the next ticks wrap the 32-bit reading
//   time.monotonicMs();                        // 150: never wraps, setNow leaves it alone
//
// Rules of advance(ms):
// - Due timers fire one at a time in deadline order (equal deadlines: the one armed first), and
//   the clock reads each timer's deadline while its timeout handlers run; at the end it reads
//   the start plus ms.
// - A repeating timer is re-armed one interval after its deadline before its handlers run, so
//   a handler may stop() it, start() it again (counting from the deadline) or change its
//   interval; timers started by a handler fire within the same advance when they fall due.
// - A timer with interval 0 fires every millisecond.
// - Timers may be deleted at any time, also from their own handler.
// Nothing here runs the Qt event loop: handlers connected directly are called synchronously.
#pragma once

#include <cstdint>
#include <vector>

#include "clock.h"

namespace kvt {

class VirtualTime;

class ManualTimer final : public Timer {
    Q_OBJECT
public:
    explicit ManualTimer(VirtualTime& time, QObject* parent = nullptr);
    ~ManualTimer() override;

    void start() override;
    void stop() override;
    void setInterval(int ms) override;
    int interval() const override { return interval_; }
    bool isActive() const override { return active_; }
    void setPrecise(bool) override {}

    // Times this timer has fired.
    int fired() const { return fired_; }

private:
    friend class VirtualTime;
    void Arm();

    VirtualTime* time_;
    int interval_ = 0;
    bool active_ = false;
    std::int64_t deadline_ = 0;  // on VirtualTime's unwrapped time line
    std::uint64_t armOrder_ = 0;
    int fired_ = 0;
};

class VirtualTime final : public TickClock, public TimerFactory {
public:
    explicit VirtualTime(std::int32_t start = 0);
    ~VirtualTime() override;

    // The clock's 32-bit reading.
    std::int32_t now() override;
    // Sets the reading, e.g. close below INT32_MAX or UINT32 wrap. Running timers keep their
    // remaining time.
    void setNow(std::int32_t reading);
    // Milliseconds advanced since construction, not wrapped.
    std::int64_t elapsed() const { return time_; }
    // The 64-bit reading: elapsed(); setNow() does not move it.
    std::int64_t monotonicMs() override { return time_; }

    void advance(int ms);

    // A ManualTimer owned by parent.
    Timer* create(QObject* parent) override;

private:
    friend class ManualTimer;
    ManualTimer* NextDue(std::int64_t until) const;

    std::int64_t time_ = 0;
    std::uint32_t offset_ = 0;
    std::uint64_t nextArmOrder_ = 0;
    std::vector<ManualTimer*> timers_;
};

}  // namespace kvt
