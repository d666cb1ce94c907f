// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics.h"

#include <algorithm>

namespace kvt::monitor {

// Collects what the polling cycles report and hands it to scrapes. MetricsBook lays out its lines
// and stations once; Record then replaces a station's latest readings and adds to its counts, and
// SetLineOpen drops the readings when a port goes. LatestMetrics passes on finished snapshots
// under a mutex, while MetricsBook has no lock of its own.
int ExchangeResultIndex(ExchangeStatus status) {
    for (std::size_t i = 0; i < kExchangeResults.size(); ++i) {
        if (kExchangeResults[i].status == status) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

MetricsBook::MetricsBook(const std::vector<PlantLine>& lines) {
    for (const PlantLine& plant : lines) {
        LineMetrics line;
        line.port = plant.port;
        std::vector<int> stations = plant.stations;
        // Find searches by halving and needs the stations in order and without duplicates: 3, 1, 3
        // becomes 1, 3.
        std::sort(stations.begin(), stations.end());
        stations.erase(std::unique(stations.begin(), stations.end()), stations.end());
        for (int station : stations) {
            StationMetrics s;
            s.station = station;
            line.stations.push_back(s);
        }
        snapshot_.lines.push_back(std::move(line));
    }
}

StationMetrics* MetricsBook::Find(int line, int station) {
    if (line < 0 || line >= static_cast<int>(snapshot_.lines.size())) {
        return nullptr;
    }
    std::vector<StationMetrics>& stations = snapshot_.lines[line].stations;
    const auto it =
        std::lower_bound(stations.begin(), stations.end(), station,
                         [](const StationMetrics& s, int wanted) { return s.station < wanted; });
    // The search stops at the first station not below the wanted one: looking for 2 among 1 and 3
    // lands on 3, so equality is tested as well.
    return it != stations.end() && it->station == station ? &*it : nullptr;
}

void MetricsBook::Record(int line, const StationCycle& cycle) {
    StationMetrics* s = Find(line, cycle.reading.station);
    if (s == nullptr) {
        return;
    }
    s->up = cycle.reading.answered;
    s->traces = cycle.reading.traces;
    s->inputTypes = cycle.inputTypes;
    for (const ExchangeOutcome& e : cycle.exchanges) {
        const int result = ExchangeResultIndex(e.status);
        if (result >= 0) {
            ++s->exchanges[result];
        }
        // A negative turnaround stays out of the histogram, though its result has been counted
        // above.
        if (e.turnaroundMs < 0) {
            continue;
        }
        TurnaroundCounts& t = s->turnaround;
        // Finds the first bound not below the time, so bounds are inclusive, as Prometheus' `le`
        // is. With bounds of 50 and 100, a time of 50 goes to the first bucket and 51 to the
        // second.
        const auto bound = std::lower_bound(kTurnaroundBoundsMs.begin(), kTurnaroundBoundsMs.end(),
                                            e.turnaroundMs);
        ++t.buckets[bound - kTurnaroundBoundsMs.begin()];
        ++t.count;
        t.sumMs += e.turnaroundMs;
    }
}

void MetricsBook::SetLineOpen(int line, bool open) {
    if (line < 0 || line >= static_cast<int>(snapshot_.lines.size())) {
        return;
    }
    LineMetrics& l = snapshot_.lines[line];
    l.open = open;
    if (!open) {
        // No cycle comes while the port is away: what the last one read is no longer current.
        for (StationMetrics& s : l.stations) {
            s.up = false;
            // The exchange and turnaround counts stay, as counters must not fall while the logger
            // runs.
            s.traces = {};
        }
    }
}

void LatestMetrics::Publish(MetricsSnapshot snapshot) {
    // Allocated before locking, so the lock covers no more than a pointer swap.
    auto next = std::make_shared<const MetricsSnapshot>(std::move(snapshot));
    const std::lock_guard<std::mutex> lock(mutex_);
    latest_.swap(next);
    // The one replaced is released outside the lock when `next` goes, or by the last scrape
    // still reading it.
}

std::shared_ptr<const MetricsSnapshot> LatestMetrics::Get() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

}  // namespace kvt::monitor
