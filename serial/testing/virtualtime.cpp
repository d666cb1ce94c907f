/*
 * Timers enlist in the clock's list when constructed; the clock repeatedly picks the earliest due
 * one, moves its time there and emits the timeout synchronously. Deadlines lie on a 64-bit time
 * line, while the 32-bit reading adds an offset to it. Clock and timers may be destroyed in either
 * order, as each destructor unhooks the other side.
 */
#include "virtualtime.h"

#include <algorithm>

namespace kvt {

ManualTimer::ManualTimer(VirtualTime& time, QObject* parent) : Timer(parent), time_(&time) {
    time_->timers_.push_back(this);
}

ManualTimer::~ManualTimer() {
    if (time_) {
        auto& timers = time_->timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
}

void ManualTimer::Arm() {
    // At least 1 ms: with a zero step the deadline would never pass advance()'s end and its loop
    // would not finish.
    deadline_ = time_->time_ + std::max(interval_, 1);
    armOrder_ = time_->nextArmOrder_++;
}

void ManualTimer::start() {
    active_ = true;
    if (time_) {
        Arm();
    }
}

void ManualTimer::stop() {
    active_ = false;
}

void ManualTimer::setInterval(int ms) {
    interval_ = ms;
    if (active_ && time_) {
        Arm();
    }
}

VirtualTime::VirtualTime(std::int32_t start) : offset_(static_cast<std::uint32_t>(start)) {}

VirtualTime::~VirtualTime() {
    for (ManualTimer* timer : timers_) {
        timer->time_ = nullptr;
    }
}

std::int32_t VirtualTime::now() {
    return static_cast<std::int32_t>(offset_ + static_cast<std::uint32_t>(time_));
}

void VirtualTime::setNow(std::int32_t reading) {
    // With time_ at 150, setNow(100) stores -50 modulo 2^32; now() then adds 150 and reads 100.
    offset_ = static_cast<std::uint32_t>(reading) - static_cast<std::uint32_t>(time_);
}

ManualTimer* VirtualTime::NextDue(std::int64_t until) const {
    ManualTimer* next = nullptr;
    for (ManualTimer* timer : timers_) {
        if (timer->active_ && timer->deadline_ <= until &&
            (!next || timer->deadline_ < next->deadline_ ||
             (timer->deadline_ == next->deadline_ && timer->armOrder_ < next->armOrder_))) {
            next = timer;
        }
    }
    return next;
}

void VirtualTime::advance(int ms) {
    const std::int64_t until = time_ + std::max(ms, 0);
    while (ManualTimer* timer = NextDue(until)) {
        time_ = timer->deadline_;
        timer->Arm();
        ++timer->fired_;
        // Keep this last: a handler may delete the timer, so the next round searches the list
        // afresh.
        emit timer->timeout();
    }
    time_ = until;
}

Timer* VirtualTime::create(QObject* parent) {
    return new ManualTimer(*this, parent);
}

}  // namespace kvt
