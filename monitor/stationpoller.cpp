// SPDX-License-Identifier: GPL-3.0-or-later
#include "stationpoller.h"

#include <algorithm>

#include "registers.h"
#include "values.h"

namespace kvt::monitor {

namespace {

// Both reads are checked because the port can be lost, or a send can fail, at the cold-junction
// read after the channels were answered.
bool Failed(const StationReading& r, ReadStatus status) {
    return r.channels.status == status || r.coldJunction.status == status;
}

}  // namespace

// The channel read alone decides the count: a reading whose channels answered but whose
// cold-junction read timed out still counts as an answer and ends a row of misses.
void StationHealth::Add(const StationReading& reading) {
    // Counted whatever the status, so readings can exceed the sum of answers, timeouts and
    // failures by the readings that ended with a lost port or a failed send.
    ++readings;
    switch (reading.channels.status) {
        case ReadStatus::Ok:
            ++answers;
            missedInRow = 0;
            lastSeenMs = reading.timeMs;
            lastSeen = reading.time;
            break;
        case ReadStatus::Timeout:
            ++timeouts;
            ++missedInRow;
            break;
        case ReadStatus::CrcError:
        case ReadStatus::Mismatch:
        case ReadStatus::Exception:
            ++failures;
            ++missedInRow;
            break;
        case ReadStatus::PortLost:
        case ReadStatus::SendFailed:
            break;  // the line's doing, not the station's
    }
}

StationPoller::StationPoller(TickClock& clock, TimerFactory& timers,
                             std::function<QDateTime()> wallClock, QObject* parent)
    : QObject(parent), clock_(clock), wallClock_(std::move(wallClock)), next_(timers.create(this)) {
    // Round starts are worked out to the millisecond, so a coarse timer would blur the schedule.
    next_->setPrecise(true);
    connect(next_, &Timer::timeout, this, [this] {
        // Stopped first so that it fires once per wait. An active timer also means "between
        // rounds" to SetInterval and OnLineLost, which must not hold while a round is reading.
        next_->stop();
        BeginRound();
    });
}

void StationPoller::Start(LineEngine& engine, PollPlan plan) {
    // Ends a run still going; otherwise Resume below would find running_ set and return without
    // starting the new plan.
    Stop();
    plan_ = std::move(plan);
    plan_.intervalMs = std::max(plan_.intervalMs, 0);
    // Rebuilt in the plan's order, since EndStation uses the same index_ for plan_.stations and
    // health_.
    health_.clear();
    for (const int station : plan_.stations) {
        StationHealth h;
        h.station = station;
        health_.push_back(h);
    }
    round_ = 0;
    // Cleared so that Resume does not take a round left over from the earlier run for one cut
    // short; the new run's first round is number 0.
    roundBegun_ = false;
    rounds_ = 0;
    missed_ = 0;
    if (plan_.stations.empty()) {
        return;
    }
    Resume(engine);
}

void StationPoller::Resume(LineEngine& engine) {
    // Also covers a call before the first Start, when the plan has no stations yet.
    if (running_ || plan_.stations.empty()) {
        return;
    }
    Bind(engine);
    running_ = true;
    ++run_;
    // A round the loss cut short is not continued: the next is a round of its own.
    if (roundBegun_) {
        ++round_;
        roundBegun_ = false;
    }
    // A fresh schedule keeps the time without a port out of MissedRounds: at an interval of 1000
    // ms, a minute's gap on the old one would count as dozens of skipped slots.
    gridStartMs_ = clock_.monotonicMs();
    slot_ = 0;
    BeginRound();
}

void StationPoller::Stop() {
    if (!running_) {
        return;
    }
    // The run ends before the reads are cancelled, so a callback that comes out of Cancel finds
    // run_ changed and hands out nothing.
    EndRun();
    if (engine_) {
        engine_->Cancel();
    }
}

// While a round is reading, only the schedule changes and EndRound applies it. During a wait the
// timer is set again: with the last round begun at 5000 and 2000 ms set at 5600, 1400 ms remain;
// with 500 ms set, the round is overdue and starts at once.
void StationPoller::SetInterval(int ms) {
    plan_.intervalMs = std::max(ms, 0);
    // The new schedule counts from the round in flight, or the last one.
    gridStartMs_ = roundStartMs_;
    slot_ = 0;
    if (running_ && next_->isActive()) {
        next_->stop();
        const std::int64_t wait = gridStartMs_ + plan_.intervalMs - clock_.monotonicMs();
        if (wait <= 0) {
            ++slot_;
            BeginRound();
            return;
        }
        // The timer now waits for slot 1, so when that round ends EndRound looks for slot 2.
        slot_ = 1;
        next_->setInterval(static_cast<int>(wait));
        next_->start();
    }
}

void StationPoller::Bind(LineEngine& engine) {
    // Keeps a loss on the previously bound engine from ending a run on this one.
    disconnect(lostConnection_);
    engine_ = &engine;
    lostConnection_ = connect(&engine, &LineEngine::PortLost, this, &StationPoller::OnLineLost);
}

void StationPoller::BeginRound() {
    // The actual start, which may be later than the slot's due time; SetInterval and the retry
    // after a failed send count from it.
    roundStartMs_ = clock_.monotonicMs();
    roundBegun_ = true;
    index_ = 0;
    ReadStation();
}

void StationPoller::ReadStation() {
    StationReading reading;
    reading.station = plan_.stations[index_];
    reading.round = round_;
    reading.timeMs = clock_.monotonicMs();
    reading.time = wallClock_();
    // The callback keeps the number of the run it was sent in. If Stop, Start or a loss has moved
    // run_ on by the time it is called, index_ and health_ may belong to another run, so it must
    // touch nothing.
    const std::uint64_t run = run_;
    engine_->ReadRegisters(static_cast<std::uint8_t>(reading.station), reg::ChannelTemp, kChannels,
                           [this, run, reading](const ExchangeResult& result) mutable {
                               if (run != run_) {
                                   return;
                               }
                               reading.channels = OutcomeOf(result, kChannels);
                               reading.answered = reading.channels.ok();
                               // A station that did not answer its channels is not asked for its
                               // cold junction, so a silent one costs a single time-out per round.
                               if (!reading.answered) {
                                   EndStation(reading);
                                   return;
                               }
                               const std::vector<Temperature> values =
                                   TemperaturesOf(result.registers);
                               std::copy(values.begin(), values.end(), reading.traces.begin());
                               if (plan_.coldJunction) {
                                   ReadColdJunction(reading);
                                   return;
                               }
                               EndStation(reading);
                           });
}

// The reading, with its channel values already filled in, travels by value through the second
// request's callback; no member holds a half-finished reading.
void StationPoller::ReadColdJunction(StationReading reading) {
    const std::uint64_t run = run_;
    engine_->ReadRegisters(static_cast<std::uint8_t>(reading.station), reg::DeviceTemp, 1,
                           [this, run, reading](const ExchangeResult& result) mutable {
                               if (run != run_) {
                                   return;
                               }
                               // The channels were read: the reading stands, its status
                               // naming a failed cold-junction read (an empty trace).
                               reading.coldJunction = OutcomeOf(result, 1);
                               if (reading.coldJunction.ok()) {
                                   reading.traces[kColdJunction] =
                                       TemperatureOf(result.registers[0]);
                               }
                               EndStation(reading);
                           });
}

void StationPoller::EndStation(const StationReading& reading) {
    // Counted before the signal, so a readingDone handler that looks at Health() finds this
    // reading in it.
    health_[index_].Add(reading);
    const bool lost = Failed(reading, ReadStatus::PortLost);
    // Ended before any signal, so handlers already see Running() as false.
    if (lost) {
        EndRun();
    }
    // Taken after a possible EndRun, so a difference below can only come from a handler.
    const std::uint64_t run = run_;
    emit readingDone(reading);
    if (lost) {
        emit portLost();
        return;
    }
    if (run != run_) {
        return;  // stopped by a readingDone handler
    }
    const bool sendFailed = Failed(reading, ReadStatus::SendFailed);
    // A failed send leaves the rest of the round unread: with stations 3, 7, 8 and a failure at 7,
    // station 8 is not asked and the round ends.
    if (!sendFailed && ++index_ < plan_.stations.size()) {
        ReadStation();
        return;
    }
    EndRound(sendFailed);
}

void StationPoller::EndRound(bool sendFailed) {
    ++rounds_;
    const std::uint64_t run = run_;
    roundBegun_ = false;
    // round_ already names the next round while the handlers run, and roundBegun_ is false, so a
    // Resume after a Stop made here does not skip a number.
    emit roundDone(round_++);
    if (run != run_) {
        return;
    }
    const std::int64_t now = clock_.monotonicMs();
    const std::int64_t interval = plan_.intervalMs;
    std::int64_t due = now;
    if (sendFailed) {
        // A schedule of its own from the retry on.
        gridStartMs_ = roundStartMs_ + std::max<std::int64_t>(interval, kSendRetryMs);
        slot_ = 0;
        due = gridStartMs_;
    } else if (interval > 0) {
        // Example: schedule from 0, interval 1000, slot 2 ends at 5300. Slot 3 was due at 3000,
        // the current slot is 5, so slots 3 and 4 are counted as missed and slot 5 starts at once.
        // Had it ended at 3200, slot 3 would start late with none missed.
        std::int64_t next = slot_ + 1;
        due = gridStartMs_ + next * interval;
        if (due < now) {
            // Slots this round overran entirely are skipped; the one now running starts late.
            const std::int64_t current = (now - gridStartMs_) / interval;
            missed_ += std::max<std::int64_t>(current - next, 0);
            next = std::max(next, current);
        }
        slot_ = next;
    }
    if (due <= now) {
        BeginRound();
        return;
    }
    next_->setInterval(static_cast<int>(due - now));
    next_->start();
}

void StationPoller::OnLineLost() {
    // A loss during a read comes first as that read's result; between rounds it is the next
    // station's reading.
    if (!running_ || !next_->isActive()) {
        return;
    }
    next_->stop();
    index_ = 0;
    // The reading handed out below uses up this round's number, so Resume goes on with the next
    // one.
    roundBegun_ = true;
    StationReading reading;
    reading.station = plan_.stations[index_];
    reading.round = round_;
    reading.timeMs = clock_.monotonicMs();
    reading.time = wallClock_();
    reading.channels = {ReadStatus::PortLost};
    EndStation(reading);
}

// Raising run_ turns every callback still pending into one of an ended run. engine_ is kept, as
// Stop needs it for Cancel right after.
void StationPoller::EndRun() {
    running_ = false;
    ++run_;
    next_->stop();
    disconnect(lostConnection_);
}

}  // namespace kvt::monitor
