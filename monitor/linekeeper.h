// SPDX-License-Identifier: GPL-3.0-or-later
// LineKeeper: the owner of one line that a run reads for days, surviving a pulled cable or a
// dropped gateway. It opens the port through a PortOpener, runs a LineEngine and a
// StationPoller over it and hands out the poller's readings. When the port is lost, reading
// pauses: the poller's "port-lost" reading is the one reading of the loss and portLost() the one
// report; the engine ends, the port is closed, and the port is looked for again every RetryMs
// (a USB adapter by what it is known by, a server by connecting again). Once it opens, reading
// resumes with the same stations, counts and health, after portBack(). Stop ends it at any
// time, also while looking: the reads in flight are cancelled and the port closed.
//
// The keeper never hands its line to another reader, so it closes its port without waiting
// for the engine's quiet time.
#pragma once

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

#include "clock.h"
#include "engine.h"
#include "portopener.h"
#include "stationpoller.h"

namespace kvt::monitor {

class LineKeeper : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Reading, Looking };
    static constexpr int kDefaultRetryMs = 3000;

    LineKeeper(PortOpener& opener, TickClock& clock, TimerFactory& timers,
               std::function<QDateTime()> wallClock, QObject* parent = nullptr);
    ~LineKeeper() override;

    // Opens the port and starts reading. When the port does not open: false with the driver's
    // result in `sioError`, and the keeper stays stopped, unless `keepLooking` (a service that
    // starts before its adapter is plugged in): then it looks for the port as after a loss.
    bool Start(PollPlan plan, int& sioError, bool keepLooking = false);
    void Stop();
    State state() const { return state_; }

    // From the next search on; at least 100 ms.
    void SetRetryMs(int ms);
    int RetryMs() const { return retryMs_; }
    // The engine's turnaround margin, for each engine from the next one on (<0: its default).
    void SetMarginMs(int ms) { marginMs_ = ms; }

    StationPoller& poller() { return poller_; }
    // The engine while reading; null otherwise.
    LineEngine* engine() { return engine_.get(); }
    PortOpener& opener() { return opener_; }
    // Times the port was lost and found again since Start.
    int Losses() const { return losses_; }

signals:
    void readingDone(const kvt::monitor::StationReading& reading);
    void roundDone(std::int64_t round);
    // Once per loss, after the loss's reading.
    void portLost(const QDateTime& time);
    // Once the port is open again, before the first reading after it.
    void portBack(const QDateTime& time);
    void stateChanged(kvt::monitor::LineKeeper::State state);

private:
    bool OpenLine(int& sioError);
    void CloseLine();
    void OnPortLost();
    void Look();
    void SetState(State state);

    PortOpener& opener_;
    TickClock& clock_;
    TimerFactory& timers_;
    std::function<QDateTime()> wallClock_;
    StationPoller poller_;
    Timer* retry_;
    std::unique_ptr<LineEngine> engine_;
    PollPlan plan_;
    State state_ = State::Stopped;
    int retryMs_ = kDefaultRetryMs;
    int marginMs_ = -1;
    int losses_ = 0;
    bool started_ = false;  // the poller has run once in this run: the next open resumes it
};

}  // namespace kvt::monitor
