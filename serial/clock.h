// SPDX-License-Identifier: GPL-3.0-or-later
// Time behind seams so that polling and time-outs can be driven tick by tick in tests.
#pragma once

#include <QObject>
#include <cstdint>

namespace kvt {

// Milliseconds since some fixed start (the system's start for SystemClock), wrapping at 32 bits.
// monotonicMs() is the same count unwrapped: durations and ages that may grow beyond 24.8 days
// (a live view's run) are taken on it.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::int32_t now() = 0;
    // Milliseconds on a clock that only goes forward and never wraps; unlike the wall clock, a
    // change of the machine's time does not move it.
    virtual std::int64_t monotonicMs() = 0;
};

// Elapsed milliseconds from `since` to `now`, right across a wrap of the counter.
inline std::int32_t ElapsedMs(std::int32_t since, std::int32_t now) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(since));
}

// The monotonic millisecond counter of the machine, read as a wrapping 32-bit signed value.
TickClock& SystemClock();

// A repeating interval timer, as a window's timer control behaves:
// - start() (re)starts the count: the first timeout comes one interval after the call, also
//   when the timer was running already;
// - setInterval() on a running timer restarts the count with the new interval;
// - stop() on a stopped timer does nothing; a timeout never comes after stop().
// - setPrecise(true) keeps each timeout to the millisecond. Otherwise an event-loop timer is
//   coarse, as Qt's are by default: each timeout may move by up to 5 % of the interval towards
//   a round time, and a repeating timer carries the shift on from tick to tick.
// EventLoopTimers() makes ones that run on the Qt event loop; tests use the ManualTimer of
// serial/testing/virtualtime.h, which fires only when its VirtualTime advances, always exactly.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr) : QObject(parent) {}
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;
    virtual void setPrecise(bool precise) = 0;

signals:
    void timeout();
};

// Makes the timers of a window (interval 0, stopped); the parent owns each timer.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual Timer* create(QObject* parent) = 0;
};

// QTimer-backed timers on the thread's Qt event loop.
TimerFactory& EventLoopTimers();

}  // namespace kvt
