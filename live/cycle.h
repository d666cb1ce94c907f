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

// The exchange of a cycle as the status column records it.
namespace status {
inline constexpr char kOk[] = "ok";
inline constexpr char kTimeout[] = "timeout";
inline constexpr char kCrcError[] = "crc-error";
inline constexpr char kMismatch[] = "mismatch";
inline constexpr char kException[] = "exception";  // followed by " <code>"
inline constexpr char kPortLost[] = "port-lost";
inline constexpr char kSendFailed[] = "send-failed";
inline constexpr char kFault[] = "fault";  // "fault CH6 CJ": answered, with faulty readings
}  // namespace status

struct Cycle {
    QDateTime time;
    std::array<Cell, kTraces> cells{};
    // status::kOk, or why the cycle has no readings. Faulty readings are in the cells; the
    // recorded status names them (RecordedStatus).
    QString status = QString::fromLatin1(status::kOk);

    bool answered() const { return status == QLatin1String(status::kOk); }
};

// The status column of a cycle: its status, or for an answered one with faulty readings
// "fault" and the faulty traces ("CH1".."CH9", "CJ").
QString RecordedStatus(const Cycle& cycle);
// "CH1".."CH9", "CJ" for the cold junction.
QString TraceName(int trace);

struct TraceStats {
    Cell latest;           // the last reading (value or fault) of an answered cycle
    QDateTime latestTime;  // when it was read; invalid before the first
    qint64 latestMs = 0;   // latestTime in ms since the epoch
    double min = 0;
    double max = 0;
    double sum = 0;
    std::int64_t values = 0;
    std::int64_t faults = 0;

    double mean() const { return values > 0 ? sum / static_cast<double>(values) : 0; }
    // Older than `staleMs` at `nowMs` (ms since the epoch; also before the first reading). In
    // ms, as each conversion of a local time asks the C library for the time zone again.
    bool stale(qint64 nowMs, qint64 staleMs) const {
        return !latestTime.isValid() || nowMs - latestMs > staleMs;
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
