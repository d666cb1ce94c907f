// SPDX-License-Identifier: GPL-3.0-or-later
// StationPoller: the stations of one line read round-robin over a LineEngine. Each round reads
// the stations in the order given, each with the nine channels in one read of 0x0028..0x0030
// and, when chosen, the cold junction (0x0020) after answered channels, and hands out each
// station's reading the moment its reads are done. A reading is built only from the answers to
// its own station's requests: the engine proves each answer against the request it was sent
// for (station, function, length), and the poller keeps every answer with the request it sent,
// so a value never lands on another station, whatever a late or misaddressed answer says.
//
// Rounds start on a fixed schedule: round n of a run at the first round's start plus n times
// the interval, on the monotonic clock; a round that ends after the next was due is followed at
// once, and a slot that a round overran entirely is skipped and counted (MissedRounds). At
// interval 0 each round follows the previous one at once, which is as fast as the line allows.
// A round in which a request could not be sent (which fails at once) ends there, and the next
// one starts only after the interval and at least kSendRetryMs, so that a failing port costs one
// reading a second, not a busy core. A lost port ends the run: the reading of the station being
// read (or of the next one, when the loss comes between rounds) is handed out with "port-lost",
// then portLost(); Resume with the engine of the port found again carries on with the same
// stations, counts and health. Each reading is labelled with the wall clock read when its first
// request was sent, so that a step of the machine's time moves the labels and nothing else.
//
// One station is the special case: the live view's cycles.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "clock.h"
#include "engine.h"
#include "reading.h"

namespace kvt::monitor {

struct PollPlan {
    std::vector<int> stations;  // in the order read; each 1..254, once
    int intervalMs = 1000;      // from round start to round start; 0: as fast as the line allows
    bool coldJunction = false;
};

// How a station has answered since the run began.
struct StationHealth {
    int station = 0;
    std::int64_t readings = 0;  // handed out
    std::int64_t answers = 0;   // with the channels answered
    std::int64_t timeouts = 0;  // no answer to the channels in time
    // Answers that were not the answer: a bad CRC, a mismatch, an exception.
    std::int64_t failures = 0;
    int missedInRow = 0;                     // time-outs and failures since the last answer
    std::optional<std::int64_t> lastSeenMs;  // the last answered reading's, monotonic clock
    QDateTime lastSeen;                      // the same reading's label

    // Counts the station's next reading.
    void Add(const StationReading& reading);
};

class StationPoller : public QObject {
    Q_OBJECT
public:
    // The shortest time from a round whose request was not sent to the next one.
    static constexpr int kSendRetryMs = 1000;

    StationPoller(TickClock& clock, TimerFactory& timers, std::function<QDateTime()> wallClock,
                  QObject* parent = nullptr);

    // A new run over `engine`, its counts and health from zero; the first round starts at once.
    // Nothing happens for a plan without stations. The engine must outlive the run.
    void Start(LineEngine& engine, PollPlan plan);
    // After portLost(): the same plan over the engine of the port found again, counts and health
    // kept; the schedule starts again with a round at once.
    void Resume(LineEngine& engine);
    // Cancels the reads in flight; no reading is handed out after it.
    void Stop();
    bool Running() const { return running_; }
    // A round is under way: its first read went out and its roundDone has not come yet.
    bool InRound() const { return running_ && roundBegun_; }

    // From the next round on.
    void SetInterval(int ms);
    void SetColdJunction(bool read) { plan_.coldJunction = read; }
    const PollPlan& Plan() const { return plan_; }

    std::int64_t Rounds() const { return rounds_; }  // ended, since Start
    std::int64_t MissedRounds() const { return missed_; }
    // One per station of the plan, in its order.
    const std::vector<StationHealth>& Health() const { return health_; }

signals:
    void readingDone(const kvt::monitor::StationReading& reading);
    // After the last reading of a round (also of one a failed send ended early).
    void roundDone(std::int64_t round);
    // The engine lost the port; the run has ended. Not raised after Stop.
    void portLost();

private:
    void Bind(LineEngine& engine);
    void BeginRound();
    void ReadStation();
    void ReadColdJunction(StationReading reading);
    void EndStation(const StationReading& reading);
    void EndRound(bool sendFailed);
    void OnLineLost();
    // Ends the run after the port was lost, without raising anything.
    void EndRun();

    TickClock& clock_;
    std::function<QDateTime()> wallClock_;
    Timer* next_;
    QPointer<LineEngine> engine_;
    QMetaObject::Connection lostConnection_;
    PollPlan plan_;
    bool running_ = false;
    // Tells the callbacks of an ended run from the current run's.
    std::uint64_t run_ = 0;

    std::size_t index_ = 0;  // of the station being read in the round
    std::int64_t round_ = 0;
    bool roundBegun_ = false;  // round_ has handed out a reading or has a read in flight
    std::int64_t roundStartMs_ = 0;
    std::int64_t gridStartMs_ = 0;  // when slot 0 of the schedule was due
    std::int64_t slot_ = 0;         // of the round in flight
    std::int64_t rounds_ = 0;
    std::int64_t missed_ = 0;
    std::vector<StationHealth> health_;
};

}  // namespace kvt::monitor
