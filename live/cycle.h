// SPDX-License-Identifier: GPL-3.0-or-later
// What one cycle of the live view read: the nine channels and the cold junction at one moment,
// each a value in °C, a faulty-reading mark or nothing, and what became of the exchange. The
// statistics the table shows are kept here too, so that the window, the recorder and the
// reader of recorded files share one notion of a reading.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "reading.h"
#include "readstatus.h"
#include "registers.h"

namespace kvt::live {

constexpr int kChannels = reg::ChannelCount;
constexpr int kColdJunction = kChannels;  // index of the cold junction among the traces
constexpr int kTraces = kChannels + 1;

enum class CellState { Missing, Value, Fault };

struct Cell {
    CellState state = CellState::Missing;
    double celsius = 0;
    bool operator==(const Cell& other) const {
        return state == other.state && (state != CellState::Value || celsius == other.celsius);
    }
};

// A temperature register: tenths of a degree, or the faulty-reading mark.
Cell CellOfRegister(std::uint16_t raw);

// What became of one read of a cycle, and its key in files and on the command line.
using monitor::OutcomeOfKey;
using monitor::ReadOutcome;
using monitor::ReadStatus;
using monitor::StatusKey;

struct Cycle {
    QDateTime time;  // the wall clock when the first read was sent: the cycle's label
    // The same moment on the monotonic clock (TickClock::monotonicMs); 0 in a recorded file.
    std::int64_t monotonicMs = 0;
    std::array<Cell, kTraces> cells{};
    // The read of the nine channels: Ok, or why the cycle has no readings. Faulty readings are
    // in the cells; the recorded status names them (RecordedStatus).
    ReadOutcome channels;
    // The read of the cold junction after answered channels, when it failed (its cell is then
    // empty); Ok when it was read or not asked for.
    ReadOutcome coldJunction;

    bool answered() const { return channels.ok(); }
};

// The status column of a cycle: the channels' key when they were not answered; otherwise "ok",
// or what went wrong in an answered cycle: "fault" and the faulty traces ("CH1".."CH9", "CJ"),
// "cj" and the cold junction's key, both joined by "; " ("fault CH6; cj timeout").
QString RecordedStatus(const Cycle& cycle);
// The cycle's outcomes and faulty cells from its status column; false for text RecordedStatus
// would not write for it (unknown words, a fault in a cell that holds a value).
bool ApplyRecordedStatus(const QString& text, Cycle& cycle);
// "CH1".."CH9", "CJ" for the cold junction.
QString TraceName(int trace);

// The cycle as the recordings' reading of a station (station 0: one that files name not), and
// back.
monitor::StationReading ReadingOf(const Cycle& cycle);
Cycle CycleOf(const monitor::StationReading& reading);
// The same, as one station's reading at `timeMs` (on the chart's clock).
monitor::StationReading ReadingOf(const Cycle& cycle, int station, std::int64_t timeMs);

struct TraceStats {
    Cell latest;           // the last reading (value or fault) of an answered cycle
    QDateTime latestTime;  // when it was read (wall clock, for showing); invalid before the first
    std::int64_t latestMonotonicMs = 0;  // the same moment on the monotonic clock
    double min = 0;
    double max = 0;
    double sum = 0;
    std::int64_t values = 0;
    std::int64_t faults = 0;

    double mean() const { return values > 0 ? sum / static_cast<double>(values) : 0; }
    // Older than `staleMs` at `nowMonotonicMs` (also before the first reading). On the
    // monotonic clock: a step of the wall clock changes no reading's age.
    bool stale(std::int64_t nowMonotonicMs, std::int64_t staleMs) const {
        return !latestTime.isValid() || nowMonotonicMs - latestMonotonicMs > staleMs;
    }
};

// Per-trace latest, min, max, mean and fault count since the start.
class CycleStats {
public:
    void Add(const Cycle& cycle);
    const TraceStats& operator[](int trace) const { return traces_[trace]; }
    std::int64_t cycles() const { return cycles_; }
    std::int64_t unanswered() const { return unanswered_; }

private:
    std::array<TraceStats, kTraces> traces_{};
    std::int64_t cycles_ = 0;
    std::int64_t unanswered_ = 0;
};

}  // namespace kvt::live
