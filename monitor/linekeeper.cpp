// SPDX-License-Identifier: GPL-3.0-or-later
#include "linekeeper.h"

#include <algorithm>

namespace kvt::monitor {

namespace {

// Keeps a line's poller running across losses of its port. Start and the retry timer's Look both
// open through OpenLine, which builds the engine; a loss reported by the poller leads to
// OnPortLost, which closes the line and sets the timer that calls Look. The poller works on an
// engine it does not own, so Stop halts it before the engine goes.
constexpr int kMinRetryMs = 100;

}  // namespace

LineKeeper::LineKeeper(PortOpener& opener, TickClock& clock, TimerFactory& timers,
                       std::function<QDateTime()> wallClock, QObject* parent)
    : QObject(parent),
      opener_(opener),
      clock_(clock),
      timers_(timers),
      wallClock_(std::move(wallClock)),
      poller_(clock, timers, wallClock_),
      retry_(timers.create(this)) {
    connect(&poller_, &StationPoller::readingDone, this, &LineKeeper::readingDone);
    connect(&poller_, &StationPoller::roundDone, this, &LineKeeper::roundDone);
    connect(&poller_, &StationPoller::portLost, this, &LineKeeper::OnPortLost);
    connect(retry_, &Timer::timeout, this, &LineKeeper::Look);
}

LineKeeper::~LineKeeper() {
    Stop();
}

bool LineKeeper::Start(PollPlan plan, int& sioError, bool keepLooking) {
    Stop();
    plan_ = std::move(plan);
    losses_ = 0;
    // Makes Look begin a new run with Start if the port opens late, instead of resuming one that
    // never ran.
    started_ = false;
    if (!OpenLine(sioError)) {
        if (!keepLooking) {
            return false;
        }
        SetState(State::Looking);
        retry_->setInterval(retryMs_);
        retry_->start();
        return true;
    }
    started_ = true;
    SetState(State::Reading);
    poller_.Start(*engine_, plan_);
    return true;
}

void LineKeeper::Stop() {
    retry_->stop();
    poller_.Stop();
    CloseLine();
    SetState(State::Stopped);
}

void LineKeeper::SetRetryMs(int ms) {
    // A shorter interval is raised to the minimum: 20 becomes 100.
    retryMs_ = std::max(ms, kMinRetryMs);
}

bool LineKeeper::OpenLine(int& sioError) {
    const std::optional<PortOpener::Line> line = opener_.Open(sioError);
    if (!line) {
        return false;
    }
    engine_ = std::make_unique<LineEngine>(*line->driver, line->port, line->baud, clock_, timers_);
    engine_->SetCharBits(line->charBits);
    if (marginMs_ >= 0) {
        engine_->SetMarginMs(marginMs_);
    }
    return true;
}

void LineKeeper::CloseLine() {
    // The engine first: its end puts the driver's settings back and ends its notification.
    engine_.reset();
    opener_.Close();
}

void LineKeeper::OnPortLost() {
    // Raised from the engine's own result handling, where the engine may be deleted.
    CloseLine();
    ++losses_;
    SetState(State::Looking);
    emit portLost(wallClock_());
    // A slot of the signals above may have called Stop or Start. Without this test the timer would
    // go on searching for a stopped keeper.
    if (state_ == State::Looking) {
        retry_->setInterval(retryMs_);
        retry_->start();
    }
}

void LineKeeper::Look() {
    retry_->stop();
    int sioError = SIO_OK;
    if (!OpenLine(sioError)) {
        retry_->setInterval(retryMs_);
        retry_->start();
        return;
    }
    SetState(State::Reading);
    if (!started_) {
        started_ = true;
        poller_.Start(*engine_, plan_);
        return;
    }
    emit portBack(wallClock_());
    // Again a slot may have ended the run or lost the engine, which must exist to be passed on.
    if (state_ == State::Reading && engine_) {
        poller_.Resume(*engine_);
    }
}

void LineKeeper::SetState(State state) {
    if (state_ == state) {
        return;
    }
    // Set before the signal, so that slots asking state() see the new one.
    state_ = state;
    emit stateChanged(state);
}

}  // namespace kvt::monitor
