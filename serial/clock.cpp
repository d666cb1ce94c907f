/*
 * Provides the process-wide tick source and the timers that fire on Qt's event loop, behind the
 * interfaces of clock.h. Both time readings derive from the steady clock, so the wrapping one is
 * the 64-bit count cut to 32 bits. The two accessors at the end hand out references to shared
 * objects.
 */
#include "clock.h"

#include <QTimer>
#include <chrono>

namespace kvt {

namespace {

class SteadyClock final : public TickClock {
public:
    std::int32_t now() override {
        // Keep the low 32 bits, as the platform's tick counter does when it wraps.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(monotonicMs()));
    }
    std::int64_t monotonicMs() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class EventLoopTimer final : public Timer {
public:
    explicit EventLoopTimer(QObject* parent) : Timer(parent) {
        // Signal chained to signal: each QTimer timeout is raised again as the base class's, the
        // one users of Timer connect to.
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    void setInterval(int ms) override { timer_.setInterval(ms); }
    int interval() const override { return timer_.interval(); }
    bool isActive() const override { return timer_.isActive(); }
    void setPrecise(bool precise) override {
        timer_.setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    }

private:
    QTimer timer_;
};

class EventLoopTimerFactory final : public TimerFactory {
public:
    Timer* create(QObject* parent) override { return new EventLoopTimer(parent); }
};

}  // namespace

TickClock& SystemClock() {
    // Built on the first call; later calls return the same object.
    static SteadyClock clock;
    return clock;
}

TimerFactory& EventLoopTimers() {
    static EventLoopTimerFactory factory;
    return factory;
}

}  // namespace kvt
