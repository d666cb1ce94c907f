// SPDX-License-Identifier: GPL-3.0-or-later
#include "poller.h"

namespace kvt::live {

QString StatusOf(const ExchangeResult& result) {
    switch (result.status) {
        case ExchangeStatus::Ok:
            return QString::fromLatin1(status::kOk);
        case ExchangeStatus::Exception:
            return QStringLiteral("%1 %2")
                .arg(QLatin1String(status::kException))
                .arg(result.exceptionCode);
        case ExchangeStatus::Timeout:
            return QString::fromLatin1(status::kTimeout);
        case ExchangeStatus::CrcError:
            return QString::fromLatin1(status::kCrcError);
        case ExchangeStatus::Mismatch:
            return QString::fromLatin1(status::kMismatch);
        case ExchangeStatus::PortLost:
            return QString::fromLatin1(status::kPortLost);
        case ExchangeStatus::SendFailed:
        case ExchangeStatus::Cancelled:
            break;
    }
    return QString::fromLatin1(status::kSendFailed);
}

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
    Stop();
    station_ = station;
    SetInterval(intervalMs);
    coldJunction_ = coldJunction;
    running_ = true;
    ++run_;
    startTick_ = clock_.now();
    startWall_ = wallClock_();
    BeginCycle();
}

void LivePoller::Stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    inCycle_ = false;
    ++run_;
    next_->stop();
    engine_.Cancel();
}

QDateTime LivePoller::WallNow() {
    return startWall_.addMSecs(ElapsedMs(startTick_, clock_.now()));
}

void LivePoller::BeginCycle() {
    inCycle_ = true;
    cycleTick_ = clock_.now();
    cycleTime_ = WallNow();
    const std::uint64_t run = run_;
    engine_.ReadRegisters(
        station_, reg::ChannelTemp, kChannels, [this, run](const ExchangeResult& channels) {
            if (run != run_) {
                return;
            }
            Cycle cycle;
            cycle.time = cycleTime_;
            cycle.status = StatusOf(channels);
            if (!channels.ok() || channels.registers.size() != std::size_t(kChannels)) {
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
                                      // The channels were read: the cycle stands, with no
                                      // cold junction (an empty cell, a gap) when its read
                                      // failed; the line statistics count the failure. A lost
                                      // port still ends the run.
                                      if (junction.status == ExchangeStatus::PortLost) {
                                          cycle.status = StatusOf(junction);
                                      } else if (junction.ok() && junction.registers.size() == 1) {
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
    const bool lost = cycle.status == QLatin1String(status::kPortLost);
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
    const int wait = intervalMs_ - ElapsedMs(cycleTick_, clock_.now());
    if (wait <= 0) {
        BeginCycle();
        return;
    }
    next_->setInterval(wait);
    next_->start();
}

}  // namespace kvt::live
