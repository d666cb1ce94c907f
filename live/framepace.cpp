// SPDX-License-Identifier: GPL-3.0-or-later
#include "framepace.h"

#include <algorithm>

namespace kvt::live {

// Gathers change requests into one timed drawing: Request arms the timer unless it already runs,
// and Draw stops it and notes the time.
FramePace::FramePace(TickClock& clock, TimerFactory& timers, std::function<void()> draw,
                     QObject* parent)
    : QObject(parent), clock_(clock), timer_(timers.create(this)), draw_(std::move(draw)) {
    connect(timer_, &Timer::timeout, this, &FramePace::Draw);
}

void FramePace::Request() {
    if (timer_->isActive()) {
        return;
    }
    // With the last drawing at 1000 and now 1015, the wait is 25 ms; after a long pause it is
    // negative and becomes 0.
    const std::int64_t wait = lastMs_ + kFrameMs - clock_.monotonicMs();
    timer_->setInterval(static_cast<int>(std::clamp<std::int64_t>(wait, 0, kFrameMs)));
    timer_->start();
}

void FramePace::Draw() {
    timer_->stop();
    lastMs_ = clock_.monotonicMs();
    draw_();
}

}  // namespace kvt::live
