// SPDX-License-Identifier: GPL-3.0-or-later
// The time-series store's figures, as scripts/bench collects them into docs/performance.md: a
// week of readings at 1 s from 8 stations of 10 traces each (virtual time, the store alone),
// its peak resident memory, and the query of the whole week that a full-span redraw of the chart
// makes of every trace, at 1000 pixel columns. Each figure is printed as a table row
// (benchrow.h) after lines of commentary.
//
//   monitor_bench [--quick]      --quick: 10 queries instead of 50
#include <sys/resource.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchrow.h"
#include "seriesstore.h"
#include "weekreadings.h"

namespace kvt::bench {
namespace {

using monitor::kTraces;
using monitor::SeriesStore;
using monitor::StoreShape;
using monitor::TraceView;

constexpr int kColumns = 1000;
constexpr double kMemoryGoalMB = 200;
constexpr double kQueryGoalMs = 33;

// The most the process has held resident so far (the kernel's high-water mark), in MB.
double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;  // ru_maxrss is in KiB
}

int Run(bool quick) {
    const int rounds = quick ? 10 : 50;
    std::printf(
        "Store: 7 days at 1 s of %d stations x %d traces in virtual time; peak resident memory "
        "(ru_maxrss) before and after; "
        "%d full-span queries of every trace at %d columns.\n",
        kWeekStations, kTraces, rounds, kColumns);
    const StoreShape shape;
    SeriesStore store(shape);
    const double before = PeakResidentMB();
    QElapsedTimer wall;
    wall.start();
    for (std::int64_t second = 0; second < kWeekSeconds; ++second) {
        for (int station = 1; station <= kWeekStations; ++station) {
            store.Add(WeekReadingAt(station, second));
        }
        if (second % (24 * 3600) == 24 * 3600 - 1) {
            std::printf("  day %lld: peak %.1f MB, %zu samples and buckets held\n",
                        static_cast<long long>(second / (24 * 3600) + 1), PeakResidentMB(),
                        store.Stored());
            std::fflush(stdout);
        }
    }
    const double fillS = wall.elapsed() / 1000.0;
    const double after = PeakResidentMB();
    const std::size_t bound = shape.Bound() * store.Traces();
    std::printf("  %lld readings stored in %.1f s of wall time; %zu held of at most %zu\n",
                static_cast<long long>(kWeekSeconds * kWeekStations), fillS, store.Stored(), bound);

    std::vector<double> ms;
    std::size_t columnsWithSpike = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        std::size_t spikes = 0;
        for (int station = 1; station <= kWeekStations; ++station) {
            for (int trace = 0; trace < kTraces; ++trace) {
                const TraceView view =
                    store.Find(station, trace)->Query(0, (kWeekSeconds - 1) * 1000, kColumns);
                spikes += static_cast<std::size_t>(std::count_if(
                    view.columns.begin(), view.columns.end(), [](const monitor::TraceColumn& c) {
                        return c.hasValue && c.max >= kWeekSpikeTenths;
                    }));
            }
        }
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        columnsWithSpike = spikes;
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("  hourly spikes seen at full zoom-out: %zu columns of %d traces\n",
                columnsWithSpike, kWeekStations * kTraces);

    PrintRow(QStringLiteral("Time-series store, 7 days × %1 stations × %2 traces at 1 s "
                            "(virtual time), resident memory")
                 .arg(kWeekStations)
                 .arg(kTraces),
             QStringLiteral("peak %1 MB (%2 MB before the first reading)")
                 .arg(QString::number(after, 'f', 1), QString::number(before, 'f', 1)),
             QStringLiteral("%1 of %2 readings held as samples and buckets")
                 .arg(store.Stored())
                 .arg(kWeekSeconds * kWeekStations * kTraces),
             QStringLiteral("≤ %1 MB resident").arg(kMemoryGoalMB), after <= kMemoryGoalMB);
    PrintRow(QStringLiteral("Time-series store, full-span query of the week, %1 traces at %2 "
                            "columns")
                 .arg(kWeekStations * kTraces)
                 .arg(kColumns),
             QStringLiteral("median %1 ms, max %2 ms of %3")
                 .arg(QString::number(median, 'f', 2), QString::number(ms.back(), 'f', 2))
                 .arg(rounds),
             QStringLiteral("the store's part of a full-span redraw"),
             QStringLiteral("≤ %1 ms median").arg(kQueryGoalMs), median <= kQueryGoalMs);
    return 0;
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    return kvt::bench::Run(quick);
}
