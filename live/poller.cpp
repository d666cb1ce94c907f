// SPDX-License-Identifier: GPL-3.0-or-later
#include "poller.h"

#include <algorithm>

namespace kvt::live {

// Runs register reads as a chain of asynchronous cycles and emits each finished one. BeginCycle
// stamps the cycle and sends the channel read; its callback either ends the cycle or sends the
// cold-junction read, whose callback ends it. EndCycle emits the result, then begins the next
// cycle or arms the single-use timer that leads back to BeginCycle. The callbacks capture run_,
// which changes on start, stop and port loss, so a late answer from an earlier run is dropped.
LivePoller::LivePoller(LineEngine& engine, TickClock& clock, TimerFactory& timers,
                       std::function<QDateTime()> wallClock, QObject* parent)
    : QObject(parent),
      engine_(engine),
      clock_(clock),
      wallClock_(std::move(wallClock)),
      next_(timers.create(this)) {
    next_->setPrecise(true);
    connect(next_, &Timer::timeout, this, [this] {
        next_->stop();
        BeginCycle();
    });
}

void LivePoller::Start(std::uint8_t station, int intervalMs, bool coldJunction) {
    // Ends a run still under way, with its read and its timer, so that two chains of cycles do not
    // run side by side.
    Stop();
    station_ = station;
    SetInterval(intervalMs);
    coldJunction_ = coldJunction;
    running_ = true;
    ++run_;
    BeginCycle();
}

void LivePoller::Stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    inCycle_ = false;
    // Changed before the engine is cancelled, so a callback that arrives during or after Cancel()
    // finds its run outdated and returns.
    ++run_;
    next_->stop();
    engine_.Cancel();
}

void LivePoller::BeginCycle() {
    inCycle_ = true;
    started_ = Cycle();
    started_.monotonicMs = clock_.monotonicMs();
    started_.time = wallClock_();
    const std::uint64_t run = run_;
    engine_.ReadRegisters(
        station_, reg::ChannelTemp, kChannels, [this, run](const ExchangeResult& channels) {
            if (run != run_) {
                return;
            }
            Cycle cycle = started_;
            cycle.channels = OutcomeOf(channels, kChannels);
            if (!cycle.answered()) {
                EndCycle(cycle);
                return;
            }
            for (int ch = 0; ch < kChannels; ++ch) {
                cycle.cells[ch] = CellOfRegister(channels.registers[ch]);
            }
            if (!coldJunction_) {
                EndCycle(cycle);
                return;
            }
            engine_.ReadRegisters(station_, reg::DeviceTemp, 1,
                                  [this, run, cycle](const ExchangeResult& junction) mutable {
                                      if (run != run_) {
                                          return;
                                      }
                                      // The channels were read: the cycle stands, its status
                                      // naming a failed cold-junction read (an empty cell, a
                                      // gap). A lost port still ends the run.
                                      cycle.coldJunction = OutcomeOf(junction, 1);
                                      if (cycle.coldJunction.ok()) {
                                          cycle.cells[kColdJunction] =
                                              CellOfRegister(junction.registers[0]);
                                      }
                                      EndCycle(cycle);
                                  });
        });
}

void LivePoller::EndCycle(Cycle& cycle) {
    inCycle_ = false;
    ++cycles_;
    const auto failed = [&cycle](ReadStatus status) {
        return cycle.channels.status == status || cycle.coldJunction.status == status;
    };
    const bool lost = failed(ReadStatus::PortLost);
    // Settled before either signal goes out, so handlers already find Running() false.
    if (lost) {
        running_ = false;
        ++run_;
    }
    emit cycleDone(cycle);
    if (lost) {
        emit portLost();
        return;
    }
    if (!running_) {
        return;  // stopped by a cycleDone handler
    }
    const int period =
        failed(ReadStatus::SendFailed) ? std::max(intervalMs_, kSendRetryMs) : intervalMs_;
    // Counted from the start of the cycle, not its end: at 1000 ms a cycle that took 300 ms leaves
    // 700 ms to wait, and one that took 1200 ms leaves -200, so the next begins at once.
    const std::int64_t wait = period - (clock_.monotonicMs() - cycle.monotonicMs);
    if (wait <= 0) {
        BeginCycle();
        return;
    }
    next_->setInterval(static_cast<int>(wait));
    next_->start();
}

}  // namespace kvt::live
