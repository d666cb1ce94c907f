// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include <QStringList>
#include <algorithm>

namespace kvt::live {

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

QString RecordedStatus(const Cycle& cycle) {
    if (!cycle.answered()) {
        return cycle.status;
    }
    QStringList faulty;
    for (int t = 0; t < kTraces; ++t) {
        if (cycle.cells[t].state == CellState::Fault) {
            faulty << TraceName(t);
        }
    }
    if (faulty.isEmpty()) {
        return cycle.status;
    }
    return QString::fromLatin1(status::kFault) + QLatin1Char(' ') + faulty.join(QLatin1Char(' '));
}

void CycleStats::Add(const Cycle& cycle) {
    ++cycles_;
    if (!cycle.answered()) {
        ++unanswered_;
        return;
    }
    const qint64 ms = cycle.time.toMSecsSinceEpoch();
    for (int t = 0; t < kTraces; ++t) {
        const Cell& cell = cycle.cells[t];
        if (cell.state == CellState::Missing) {
            continue;
        }
        TraceStats& s = traces_[t];
        s.latest = cell;
        s.latestTime = cycle.time;
        s.latestMs = ms;
        if (cell.state == CellState::Fault) {
            ++s.faults;
            continue;
        }
        s.min = s.values == 0 ? cell.celsius : std::min(s.min, cell.celsius);
        s.max = s.values == 0 ? cell.celsius : std::max(s.max, cell.celsius);
        s.sum += cell.celsius;
        ++s.values;
    }
}

}  // namespace kvt::live
