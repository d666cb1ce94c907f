// SPDX-License-Identifier: GPL-3.0-or-later
// When a Modbus RTU master may send its next request: the rules every owner of an exchange on
// the line keeps (the exchange engine and the console window), each with waits of its own.
//
// - Between two frames the line keeps a silence of 3.5 characters (1.75 ms above 19200 baud),
//   counted from the last byte seen on the line, received or sent, to the next request; a module
//   that enforces the gap drops a request that follows sooner.
// - After an exchange that ended without its answer (no answer in time, a broken or mismatched
//   answer, a cancel) the answer may still be on its way. Until the line has been silent for the
//   gap and the late-answer window, counted from the end of that exchange or from the last byte
//   that came since, whichever is later, input is taken as that late answer (the owner discards
//   it) and no request goes out. The window is the owner's turnaround margin again: the owner's
//   time-out gave the module the frames' line time plus that margin to answer; a module slower
//   than that starts its answer within one more margin or is out of reach of any rule, and a
//   late answer that starts in the window holds the line until it has ended. So each failed
//   exchange costs the window once more, and a late answer is never taken for the next
//   request's; a module answering later than twice its margin needs a larger margin.
//   One case needs no window: when nothing at all came for the failed exchange until its
//   time-out ended, and nothing since, a request to another station may follow after the gap. A
//   late answer from the failed station then names that station, and fails the next request's
//   station check instead of being taken for its answer (it only costs that exchange); a request to
//   the broadcast station 0, or after one, takes an answer from any station and keeps the window.
// - A line on which received bytes keep coming for longer than two of the longest frames
//   without the gap is chattering: no silence will come, so the waits for it end (the
//   late-answer window still runs its time from the end of the exchange). The owner's own
//   frames end such a run: a request and its answer are two frames, not one.
//
// Times are readings of a millisecond clock (TickClock), wrapping at 32 bits. A reading counts
// whole milliseconds, so a byte seen at an earlier reading may be up to 1 ms older than that
// reading, never younger; the waits allow for that and are never short. An owner waits on a
// timer: Arm() gives the wait, and once the timer has run out with nothing heard meanwhile,
// RanOut() ends it (a timer never runs out early), without that extra millisecond.
#pragma once

#include <cstdint>

namespace kvt {

// The longest character the module's line settings make: start, 8 data, parity, 2 stop bits.
constexpr int kLongestCharBits = 12;

// Bits of a character with 8 data bits: start, data, parity when there is one, the stop bits
// (a PC port runs 1.5 as 2).
constexpr int CharBits(bool parity, int stopBits) {
    return 1 + 8 + (parity ? 1 : 0) + stopBits;
}
// The longest Modbus RTU frame, in bytes.
constexpr int kMaxFrameBytes = 256;

// The inter-frame silence at `baud` bits per second for characters of `charBits` bits, in
// whole milliseconds rounded up: 3.5 characters up to 19200 baud, 1.75 ms above (and for a
// rate of 0 or less, which counts as a fast line).
int InterFrameGapMs(int baud, int charBits = kLongestCharBits);
// The line time of `bytes` characters of `charBits` bits at `baud`, rounded up; 0 for a rate of
// 0 or less.
int LineTimeMs(int baud, int bytes, int charBits = kLongestCharBits);

class LineDiscipline {
public:
    struct Waits {
        int gapMs = 0;    // the silence between frames
        int lateMs = 0;   // the late-answer window after an exchange without its answer
        int frameMs = 0;  // the longest frame's line time: beyond it a busy line is chattering
    };
    // The waits of a line at `baud` with characters of `charBits` bits and the given window.
    static Waits LineWaits(int baud, int lateMs, int charBits = kLongestCharBits);

    LineDiscipline() = default;
    explicit LineDiscipline(Waits waits) : waits_(waits) {}
    void SetWaits(Waits waits) { waits_ = waits; }
    const Waits& waits() const { return waits_; }

    // A byte was received at `at`. A reading no later than the last byte seen changes nothing.
    void Heard(std::int32_t at);
    // The owner's frame has gone out, its last byte at `at`.
    void Sent(std::int32_t at);
    // The exchange in flight ended without its answer; `at` is when its time-out ends (now, or
    // later for one cancelled before its end). `station`: the station it asked (-1: not told);
    // `quiet`: nothing at all came for it.
    void Failed(std::int32_t at, int station = -1, bool quiet = false);
    // The owner took an answer to its exchange: what it heard was that answer, no late one.
    void Answered();
    // The exchange that failed has had its answer after all, whole and checked against its
    // request: no other is due, so the window ends (a second failure within it keeps it).
    void LateAnswerCame();
    // Within the late-answer window: input now belongs to the exchange that failed.
    bool Settling(std::int32_t now) const;
    // Milliseconds from `now` until a request to `station` may go out (-1: any station); 0: now.
    int WaitMs(std::int32_t now, int station = -1) const;
    // WaitMs, for a timer the owner starts now.
    int Arm(std::int32_t now, int station = -1);
    // The timer of the last Arm has run out: when nothing was heard and nothing failed since,
    // the wait is over, the late-answer window included.
    void RanOut();
    // A wait was armed and nothing was heard or failed since: its timer still tells the end.
    bool Armed() const { return armed_; }

private:
    int SettleLeft(std::int32_t now) const;
    bool Chattering() const;

    Waits waits_;
    // A byte seen at `at`, received or sent; false when it is no later than the last one.
    bool See(std::int32_t at);

    bool heard_ = false;
    std::int32_t lastByte_ = 0;  // received or sent
    // Received bytes without a silence of the gap, since the owner's last frame.
    bool inBurst_ = false;
    std::int32_t burstStart_ = 0;
    // A late answer of the failed exchange could not be taken for the answer of a request to
    // `station`: it names the station that was silent.
    bool LateAnswerHarmless(int station) const;

    bool failed_ = false;
    std::int32_t failedAt_ = 0;
    int failedStation_ = -1;
    bool failedQuiet_ = false;  // nothing came for the failed exchange
    bool failedTwice_ = false;  // a second exchange failed within the window
    bool strayHeard_ = false;   // bytes came since that were not an answer the owner took
    bool armed_ = false;        // a wait was armed, and nothing was heard or failed since
    bool clear_ = false;        // an armed wait ran out; nothing was heard or failed since
};

}  // namespace kvt
