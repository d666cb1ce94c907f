// Time behind seams so that polling and time-outs can be driven tick by tick in tests.
#pragma once

#include <QObject>
#include <cstdint>

namespace kvt {

// Milliseconds since some fixed start, wrapping at 32 bits.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual std::int32_t now() = 0;
};

// Elapsed milliseconds from `since` to `now`, right across a wrap of the counter.
inline std::int32_t ElapsedMs(std::int32_t since, std::int32_t now) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(since));
}

TickClock& SystemClock();

// A repeating interval timer. EventLoopTimers() makes ones that run on the Qt event loop; tests use a
// ManualTimer that fires only when its scheduler says so.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr) : QObject(parent) {}
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// Makes the timers of a window; production timers run on the Qt event loop.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual Timer* create(QObject* parent) = 0;
};

TimerFactory& EventLoopTimers();

}  // namespace kvt
