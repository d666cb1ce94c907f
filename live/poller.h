// SPDX-License-Identifier: GPL-3.0-or-later
// LivePoller: the live view's cycles over a LineEngine. Each cycle reads the nine channels in
// one read of 0x0028..0x0030 and, when asked, the cold junction (0x0020), then hands over one
// Cycle. Cycles start on a fixed schedule from the first (which starts at once); a cycle that
// overruns its interval is followed at once by the next, and at interval 0 each cycle follows
// the previous one as soon as it ends, which is as fast as the line allows. A cycle whose
// request could not be sent (which fails at once) is followed by the next one only after the
// interval and at least kSendRetryMs, so that a failing port costs one row a second, not a busy
// core. The schedule runs on the monotonic clock; a cycle's label is the wall clock read when its
// first read was sent, so that a step of the machine's time moves the labels and nothing else.
#pragma once

#include <QDateTime>
#include <QObject>
#include <cstdint>
#include <functional>

#include "cycle.h"
#include "engine.h"

namespace kvt::live {

// The outcome of a read of `registers` registers as a cycle records it.
using monitor::OutcomeOf;

class LivePoller : public QObject {
    Q_OBJECT
public:
    // The shortest time from a cycle whose request was not sent to the next one.
    static constexpr int kSendRetryMs = 1000;

    LivePoller(LineEngine& engine, TickClock& clock, TimerFactory& timers,
               std::function<QDateTime()> wallClock, QObject* parent = nullptr);

    void Start(std::uint8_t station, int intervalMs, bool coldJunction);
    // Cancels the cycle in flight; no cycle is handed over after it.
    void Stop();
    bool Running() const { return running_; }
    // A cycle is under way: its first read went out and its cycleDone has not come yet.
    bool InCycle() const { return inCycle_; }
    // Take effect from the next cycle.
    void SetInterval(int ms) { intervalMs_ = ms < 0 ? 0 : ms; }
    void SetColdJunction(bool read) { coldJunction_ = read; }
    int IntervalMs() const { return intervalMs_; }
    std::int64_t Cycles() const { return cycles_; }

signals:
    void cycleDone(const kvt::live::Cycle& cycle);
    // The engine lost the port; the poller has stopped.
    void portLost();

private:
    void BeginCycle();
    void EndCycle(Cycle& cycle);

    LineEngine& engine_;
    TickClock& clock_;
    std::function<QDateTime()> wallClock_;
    Timer* next_;
    std::uint8_t station_ = 1;
    int intervalMs_ = 1000;
    bool coldJunction_ = false;
    bool running_ = false;
    bool inCycle_ = false;
    Cycle started_;  // the cycle in flight as it began: its label and monotonic time
    std::int64_t cycles_ = 0;
    // Tells the callbacks of a stopped run from the current run's.
    std::uint64_t run_ = 0;
};

}  // namespace kvt::live
