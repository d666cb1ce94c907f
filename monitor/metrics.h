// SPDX-License-Identifier: GPL-3.0-or-later
// What `kvt7418-cli serve` tells a monitoring system, without the HTTP side: per line and
// station the temperatures of the latest cycle (the fault mark kept apart from the numbers),
// whether the station answered it, and since the logger started its exchanges by result and
// their turnaround. The poller hands each station's cycle to a MetricsBook; LatestMetrics hands
// the book's latest snapshot to the scrapes, which may run on another thread, so a scrape
// reads a finished snapshot and never waits for a line or sees half a cycle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine.h"
#include "plantconfig.h"
#include "reading.h"

namespace kvt::monitor {

// How one exchange ended: the engine's status and turnaround (-1 without an answer).
struct ExchangeOutcome {
    ExchangeStatus status = ExchangeStatus::Ok;
    int turnaroundMs = -1;
};

// What the poller hands over for one station after each of its cycles.
struct StationCycle {
    StationReading reading;
    // Each channel's input-type code as last read from the module; empty where not known.
    std::array<std::optional<std::uint8_t>, kChannels> inputTypes{};
    // Every exchange the cycle made with the station.
    std::vector<ExchangeOutcome> exchanges;
};

// The results the exchanges are counted by, in this order, with their label values.
struct ExchangeResultName {
    ExchangeStatus status;
    const char* label;
};
inline constexpr std::array<ExchangeResultName, 8> kExchangeResults = {{
    {ExchangeStatus::Ok, "ok"},
    {ExchangeStatus::Timeout, "timeout"},
    {ExchangeStatus::CrcError, "crc_error"},
    {ExchangeStatus::Mismatch, "mismatch"},
    {ExchangeStatus::Exception, "exception"},
    {ExchangeStatus::PortLost, "port_lost"},
    {ExchangeStatus::SendFailed, "send_failed"},
    {ExchangeStatus::Cancelled, "cancelled"},
}};
// The index of a status in kExchangeResults; -1 for one it does not name.
int ExchangeResultIndex(ExchangeStatus status);

// The turnaround histogram's upper bucket bounds in ms; one more bucket takes all above.
inline constexpr std::array<int, 9> kTurnaroundBoundsMs = {2, 5, 10, 20, 50, 100, 200, 500, 1000};

struct TurnaroundCounts {
    // Answers per bucket (not cumulative): at or below each bound and above the one before;
    // the last, above the last bound.
    std::array<std::int64_t, kTurnaroundBoundsMs.size() + 1> buckets{};
    std::int64_t count = 0;
    std::int64_t sumMs = 0;
};

struct StationMetrics {
    int station = 0;
    bool up = false;  // answered its latest cycle; false before the first
    // Of the latest cycle, by trace (CH1..CH9, the cold junction); empty where not read.
    std::array<std::optional<Temperature>, kTraces> traces{};
    std::array<std::optional<std::uint8_t>, kChannels> inputTypes{};
    // Since the logger started, by kExchangeResults.
    std::array<std::int64_t, kExchangeResults.size()> exchanges{};
    TurnaroundCounts turnaround;
};

struct LineMetrics {
    std::string port;  // as the plant configuration writes it
    bool open = false;
    std::vector<StationMetrics> stations;  // ascending
};

struct MetricsSnapshot {
    std::vector<LineMetrics> lines;
};

// The figures of every line and station of the plant, kept by the poller.
class MetricsBook {
public:
    // Every station of every line, not up, nothing read, each count 0.
    explicit MetricsBook(const std::vector<PlantLine>& lines);

    // The latest cycle of the station cycle.reading.station of line `line` (an index into the
    // lines the book was made with). A line or station the book does not hold is ignored.
    void Record(int line, const StationCycle& cycle);
    // A line whose port closes (or is lost) takes its stations down and their values away;
    // their counts stay.
    void SetLineOpen(int line, bool open);

    const MetricsSnapshot& Current() const { return snapshot_; }

private:
    StationMetrics* Find(int line, int station);

    MetricsSnapshot snapshot_;
};

// The snapshot a scrape reads: published by the poller, read from any thread.
class LatestMetrics {
public:
    void Publish(MetricsSnapshot snapshot);
    std::shared_ptr<const MetricsSnapshot> Get() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const MetricsSnapshot> latest_ = std::make_shared<const MetricsSnapshot>();
};

}  // namespace kvt::monitor
