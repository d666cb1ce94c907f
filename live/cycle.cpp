// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include <algorithm>
#include <cmath>

#include "recordformat.h"

namespace kvt::live {

// Converts one measurement between three forms: the raw register, a Cycle of cells and the
// StationReading the recordings use. ReadingOf and CycleOf carry a whole cycle across, and an
// empty trace stays a Missing cell on the way, distinct from a value of 0. The status text is
// written and parsed by way of a StationReading, so its wording is left to monitor.
// CycleStats::Add folds finished cycles into figures for each trace, working from the cells alone.
Cell CellOfRegister(std::uint16_t raw) {
    const auto value = static_cast<std::int16_t>(raw);
    if (value == kTempErrorValue) {
        return {CellState::Fault, 0};
    }
    return {CellState::Value, value / 10.0};
}

QString TraceName(int trace) {
    return trace == kColdJunction ? QStringLiteral("CJ") : QStringLiteral("CH%1").arg(trace + 1);
}

monitor::StationReading ReadingOf(const Cycle& cycle) {
    monitor::StationReading reading;
    reading.time = cycle.time;
    reading.timeMs = cycle.monotonicMs;
    reading.channels = cycle.channels;
    reading.coldJunction = cycle.coldJunction;
    reading.answered = cycle.answered();
    for (int t = 0; t < kTraces; ++t) {
        const Cell& cell = cycle.cells[t];
        if (cell.state == CellState::Fault) {
            reading.traces[t] = Temperature{true, 0};
        } else if (cell.state == CellState::Value) {
            // A value beyond the register's range (a file's) at its end, never wrapped.
            const double tenths = std::clamp(std::round(cell.celsius * 10), -32768.0, 32767.0);
            // Rounding comes before this cast, as the cast cuts toward zero: a product just under
            // 853 would be stored as 852.
            reading.traces[t] = Temperature{false, static_cast<std::int16_t>(tenths)};
        }
    }
    return reading;
}

monitor::StationReading ReadingOf(const Cycle& cycle, int station, std::int64_t timeMs) {
    monitor::StationReading reading = ReadingOf(cycle);
    reading.station = station;
    reading.timeMs = timeMs;
    return reading;
}

Cycle CycleOf(const monitor::StationReading& reading) {
    Cycle cycle;
    cycle.time = reading.time;
    cycle.monotonicMs = reading.timeMs;
    cycle.channels = reading.channels;
    cycle.coldJunction = reading.coldJunction;
    for (int t = 0; t < kTraces; ++t) {
        if (const std::optional<Temperature>& value = reading.traces[t]) {
            cycle.cells[t] =
                value->fault ? Cell{CellState::Fault, 0} : Cell{CellState::Value, value->degrees()};
        }
    }
    return cycle;
}

QString RecordedStatus(const Cycle& cycle) {
    return monitor::RecordedStatus(ReadingOf(cycle));
}

bool ApplyRecordedStatus(const QString& text, Cycle& cycle) {
    monitor::StationReading reading = ReadingOf(cycle);
    // The text is applied to a converted copy, so a refused one leaves the cycle as it was.
    if (!monitor::ApplyRecordedStatus(text, reading)) {
        return false;
    }
    cycle.channels = reading.channels;
    cycle.coldJunction = reading.coldJunction;
    for (int t = 0; t < kTraces; ++t) {
        // Only faults are copied back; cells with values keep their own doubles instead of the
        // rounded tenths.
        if (reading.traces[t] && reading.traces[t]->fault) {
            cycle.cells[t] = {CellState::Fault, 0};
        }
    }
    return true;
}

void CycleStats::Add(const Cycle& cycle) {
    ++cycles_;
    // An unanswered cycle is counted but touches no trace, so the latest reading stays and ages.
    if (!cycle.answered()) {
        ++unanswered_;
        return;
    }
    for (int t = 0; t < kTraces; ++t) {
        const Cell& cell = cycle.cells[t];
        if (cell.state == CellState::Missing) {
            continue;
        }
        TraceStats& s = traces_[t];
        s.latest = cell;
        s.latestTime = cycle.time;
        s.latestMonotonicMs = cycle.monotonicMs;
        if (cell.state == CellState::Fault) {
            ++s.faults;
            continue;
        }
        // The first value sets both ends, as the initial 0 would otherwise remain the minimum:
        // 21.5 and then 20.9 give 20.9 and 21.5.
        s.min = s.values == 0 ? cell.celsius : std::min(s.min, cell.celsius);
        s.max = s.values == 0 ? cell.celsius : std::max(s.max, cell.celsius);
        s.sum += cell.celsius;
        ++s.values;
    }
}

}  // namespace kvt::live
