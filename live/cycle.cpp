// SPDX-License-Identifier: GPL-3.0-or-later
#include "cycle.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kvt::live {

namespace {

struct StatusName {
    ReadStatus status;
    const char* key;
};
constexpr StatusName kStatusKeys[] = {
    {ReadStatus::Ok, "ok"},
    {ReadStatus::Timeout, "timeout"},
    {ReadStatus::CrcError, "crc-error"},
    {ReadStatus::Mismatch, "mismatch"},
    {ReadStatus::Exception, "exception"},  // followed by " <code>"
    {ReadStatus::PortLost, "port-lost"},
    {ReadStatus::SendFailed, "send-failed"},
};

constexpr char kFault[] = "fault";
constexpr char kColdJunctionWord[] = "cj";
const QString kPartSeparator = QStringLiteral("; ");

int TraceOfName(const QString& name) {
    for (int trace = 0; trace < kTraces; ++trace) {
        if (TraceName(trace) == name) {
            return trace;
        }
    }
    return -1;
}

}  // namespace

Cell CellOfRegister(std::uint16_t raw) {
    const auto value = static_cast<std::int16_t>(raw);
    if (value == kTempErrorValue) {
        return {CellState::Fault, 0};
    }
    return {CellState::Value, value / 10.0};
}

QString StatusKey(const ReadOutcome& outcome) {
    for (const StatusName& name : kStatusKeys) {
        if (name.status == outcome.status) {
            const QString key = QString::fromLatin1(name.key);
            return outcome.status == ReadStatus::Exception
                       ? key + QLatin1Char(' ') + QString::number(outcome.exceptionCode)
                       : key;
        }
    }
    return {};
}

std::optional<ReadOutcome> OutcomeOfKey(const QString& key) {
    const QString word = key.section(QLatin1Char(' '), 0, 0);
    for (const StatusName& name : kStatusKeys) {
        if (word == QLatin1String(name.key)) {
            ReadOutcome outcome{name.status, 0};
            if (name.status == ReadStatus::Exception) {
                bool ok = false;
                const uint code = key.mid(word.size() + 1).toUInt(&ok);
                if (!ok || code > 0xFF) {
                    return std::nullopt;
                }
                outcome.exceptionCode = static_cast<std::uint8_t>(code);
            }
            // Only the form StatusKey writes.
            if (StatusKey(outcome) != key) {
                return std::nullopt;
            }
            return outcome;
        }
    }
    return std::nullopt;
}

QString TraceName(int trace) {
    return trace == kColdJunction ? QStringLiteral("CJ") : QStringLiteral("CH%1").arg(trace + 1);
}

monitor::StationReading ReadingOf(const Cycle& cycle, int station, std::int64_t timeMs) {
    static_assert(monitor::kTraces == kTraces);
    monitor::StationReading reading{station, timeMs, cycle.answered(), {}};
    if (!reading.answered) {
        return reading;
    }
    for (int t = 0; t < kTraces; ++t) {
        const Cell& cell = cycle.cells[t];
        if (cell.state == CellState::Fault) {
            reading.traces[t] = Temperature{true, 0};
        } else if (cell.state == CellState::Value) {
            const double tenths = std::clamp(std::round(cell.celsius * 10), -32768.0, 32767.0);
            reading.traces[t] = Temperature{false, static_cast<std::int16_t>(tenths)};
        }
    }
    return reading;
}

QString RecordedStatus(const Cycle& cycle) {
    if (!cycle.answered()) {
        return StatusKey(cycle.channels);
    }
    QStringList faulty;
    for (int t = 0; t < kTraces; ++t) {
        if (cycle.cells[t].state == CellState::Fault) {
            faulty << TraceName(t);
        }
    }
    QStringList parts;
    if (!faulty.isEmpty()) {
        parts << QString::fromLatin1(kFault) + QLatin1Char(' ') + faulty.join(QLatin1Char(' '));
    }
    if (!cycle.coldJunction.ok()) {
        parts << QString::fromLatin1(kColdJunctionWord) + QLatin1Char(' ') +
                     StatusKey(cycle.coldJunction);
    }
    return parts.isEmpty() ? StatusKey(cycle.channels) : parts.join(kPartSeparator);
}

bool ApplyRecordedStatus(const QString& text, Cycle& cycle) {
    cycle.channels = {};
    cycle.coldJunction = {};
    const std::optional<ReadOutcome> whole = OutcomeOfKey(text);
    if (whole) {
        cycle.channels = *whole;
        return true;
    }
    for (const QString& part : text.split(kPartSeparator)) {
        const QString word = part.section(QLatin1Char(' '), 0, 0);
        const QString rest = part.mid(word.size() + 1);
        if (word == QLatin1String(kFault)) {
            for (const QString& name : rest.split(QLatin1Char(' '))) {
                const int trace = TraceOfName(name);
                if (trace < 0 || cycle.cells[trace].state != CellState::Missing) {
                    return false;
                }
                cycle.cells[trace] = {CellState::Fault, 0};
            }
        } else if (word == QLatin1String(kColdJunctionWord)) {
            const std::optional<ReadOutcome> junction = OutcomeOfKey(rest);
            if (!junction || junction->ok() ||
                cycle.cells[kColdJunction].state != CellState::Missing) {
                return false;
            }
            cycle.coldJunction = *junction;
        } else {
            return false;
        }
    }
    // Each part once and in its place, the traces in order: as written.
    return RecordedStatus(cycle) == text;
}

void CycleStats::Add(const Cycle& cycle) {
    ++cycles_;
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
        s.min = s.values == 0 ? cell.celsius : std::min(s.min, cell.celsius);
        s.max = s.values == 0 ? cell.celsius : std::max(s.max, cell.celsius);
        s.sum += cell.celsius;
        ++s.values;
    }
}

}  // namespace kvt::live
