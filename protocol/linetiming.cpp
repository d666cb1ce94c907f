// SPDX-License-Identifier: GPL-3.0-or-later
#include "linetiming.h"

#include <algorithm>

namespace kvt {

namespace {

// Modbus RTU fixes the gap above this rate instead of counting characters.
constexpr int kCountedGapMaxBaud = 19200;
// 1.75 ms, rounded up.
constexpr int kFixedGapMs = 2;

// Milliseconds from reading `since` to reading `now`, across a wrap of the counter.
std::int32_t Diff(std::int32_t since, std::int32_t now) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(since));
}

// Milliseconds from `now` until `ms` have surely passed since reading `since`. An event seen at
// an earlier reading may have happened up to 1 ms before the readings say; one of the same
// reading happened before now. A reading still to come is a moment, not an event seen.
int Remaining(std::int32_t since, int ms, std::int32_t now) {
    const std::int32_t elapsed = Diff(since, now);
    if (elapsed <= 0) {
        return ms - elapsed;
    }
    return std::max(0, ms + 1 - elapsed);
}

}  // namespace

int InterFrameGapMs(int baud, int charBits) {
    if (baud <= 0 || baud > kCountedGapMaxBaud) {
        return kFixedGapMs;
    }
    // 3.5 characters: 3500 / baud ms per bit of a character.
    return static_cast<int>((3500LL * charBits + baud - 1) / baud);
}

int LineTimeMs(int baud, int bytes, int charBits) {
    if (baud <= 0) {
        return 0;
    }
    return static_cast<int>((1000LL * bytes * charBits + baud - 1) / baud);
}

LineDiscipline::Waits LineDiscipline::LineWaits(int baud, int lateMs, int charBits) {
    return {InterFrameGapMs(baud, charBits), std::max(lateMs, 0),
            LineTimeMs(baud, kMaxFrameBytes, charBits)};
}

bool LineDiscipline::See(std::int32_t at) {
    // A reading seen already adds nothing: a wait armed since still tells the end.
    if (heard_ && Diff(lastByte_, at) <= 0) {
        return false;
    }
    // A byte after the window has passed in silence belongs to no failed exchange.
    if (failed_ && SettleLeft(at) == 0) {
        failed_ = false;
    }
    armed_ = false;
    clear_ = false;
    return true;
}

void LineDiscipline::Heard(std::int32_t at) {
    const bool silence = !heard_ || Diff(lastByte_, at) >= waits_.gapMs;
    if (!See(at)) {
        return;
    }
    // Until the owner says the bytes were its answer, they may be the late one.
    strayHeard_ = true;
    if (!inBurst_ || silence) {
        inBurst_ = true;
        burstStart_ = at;
    }
    heard_ = true;
    lastByte_ = at;
}

void LineDiscipline::Sent(std::int32_t at) {
    if (See(at)) {
        heard_ = true;
        lastByte_ = at;
        inBurst_ = false;
    }
}

void LineDiscipline::Failed(std::int32_t at, int station, bool quiet) {
    if (failed_ && Diff(failedAt_, at) <= 0) {
        // A second failure within the window: whatever came, a late answer stays possible.
        failedQuiet_ = false;
        failedTwice_ = true;
        return;
    }
    failedAt_ = at;
    failed_ = true;
    failedStation_ = station;
    failedQuiet_ = quiet;
    failedTwice_ = false;
    strayHeard_ = false;
    armed_ = false;
    clear_ = false;
}

void LineDiscipline::Answered() {
    // An answer is whole from its first byte on, so no late byte ran into it.
    strayHeard_ = false;
}

void LineDiscipline::LateAnswerCame() {
    if (failed_ && !failedTwice_) {
        failed_ = false;
        strayHeard_ = false;
    }
}

bool LineDiscipline::LateAnswerHarmless(int station) const {
    return failedQuiet_ && !strayHeard_ && station > 0 && failedStation_ > 0 &&
           station != failedStation_;
}

int LineDiscipline::Arm(std::int32_t now, int station) {
    armed_ = true;
    return WaitMs(now, station);
}

void LineDiscipline::RanOut() {
    if (armed_) {
        clear_ = true;
        failed_ = false;
    }
    armed_ = false;
}

bool LineDiscipline::Chattering() const {
    // Two of the longest frames: two answers, say, may run together within the gap.
    return inBurst_ && Diff(burstStart_, lastByte_) > 2 * waits_.frameMs + waits_.gapMs;
}

int LineDiscipline::SettleLeft(std::int32_t now) const {
    if (!failed_ || clear_) {
        return 0;
    }
    const bool fromByte = heard_ && !Chattering() && Diff(failedAt_, lastByte_) > 0;
    return Remaining(fromByte ? lastByte_ : failedAt_, waits_.gapMs + waits_.lateMs, now);
}

bool LineDiscipline::Settling(std::int32_t now) const {
    return SettleLeft(now) > 0;
}

int LineDiscipline::WaitMs(std::int32_t now, int station) const {
    if (clear_) {
        return 0;
    }
    const int gap = heard_ && !Chattering() ? Remaining(lastByte_, waits_.gapMs, now) : 0;
    int settle = SettleLeft(now);
    // A cancelled exchange's answer is still due until its time-out would have ended; silent
    // until then, it is late, and harmless to another station's request.
    if (settle > 0 && LateAnswerHarmless(station)) {
        settle = std::max(0, Diff(now, failedAt_));
    }
    return std::max(gap, settle);
}

}  // namespace kvt
