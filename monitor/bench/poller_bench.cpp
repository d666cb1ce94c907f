// SPDX-License-Identifier: GPL-3.0-or-later
// The round-robin poller's and the recordings' figures, as scripts/bench collects them into
// docs/performance.md:
// - the schedule of 8 stations with the cold junction every second at 9600 baud for an hour in
//   virtual time (simulated modules on the fake driver, each answer after its line time), and
//   the same for some minutes in real time against `kvt7418-sim --modules 1,...,8 --pace`: the
//   rounds missed and how late each round started against its slot;
// - the round rate of those 8 stations as fast as the line allows, at 9600 and 115200 baud,
//   against the line limit: per station one read of the channels (8 + 23 bytes) and one of the
//   cold junction (8 + 7 bytes), each with the module's 3.5-character gap and the master's
//   silence before the next request, 10 bits a character (linelimit.h);
// - the time to open a day's recording of 8 stations at 1 s (86,400 × 8 rows).
// Each figure is printed as a table row (benchrow.h) after lines of commentary.
//
//   poller_bench [--quick]     --quick: 30 s of real-time schedule instead of 180 s, shorter rates
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "benchrow.h"
#include "linelimit.h"
#include "engine.h"
#include "fakedriver.h"
#include "modulebus.h"
#include "portopener.h"
#include "recorder.h"
#include "simprocess.h"
#include "stationpoller.h"
#include "virtualtime.h"

namespace kvt::bench {
namespace {

using monitor::PollPlan;
using monitor::StationPoller;
using monitor::StationReading;

constexpr int kStations = 8;
constexpr double kRateGoal = 0.9;
constexpr double kOpenGoalS = 2.0;

std::vector<int> Stations() {
    std::vector<int> s;
    for (int i = 1; i <= kStations; ++i) {
        s.push_back(i);
    }
    return s;
}

double LineLimit(int baud) {
    return bench::LineLimit(baud, kChannelsAndColdJunction) / kStations;
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QDateTime Now() {
    return QDateTime::currentDateTime();
}

// How the rounds of a run at a fixed interval kept their slots: each round's first reading
// against the slot the schedule gave it.
struct ScheduleFigures {
    std::int64_t rounds = 0;
    std::int64_t missed = 0;
    std::int64_t lateMaxMs = 0;   // the latest start of a round after its slot
    std::int64_t roundMaxMs = 0;  // the longest round, first request to last answer
    std::int64_t unanswered = 0;  // readings without their channels
};

class ScheduleWatch {
public:
    ScheduleWatch(StationPoller& poller, TickClock& clock, int intervalMs)
        : clock_(clock), intervalMs_(intervalMs) {
        QObject::connect(&poller, &StationPoller::readingDone, [this](const StationReading& r) {
            if (r.station == 1) {
                if (figures.rounds == 0 && firstMs_ < 0) {
                    firstMs_ = r.timeMs;
                }
                roundStartMs_ = r.timeMs;
                figures.lateMaxMs = std::max(
                    figures.lateMaxMs, r.timeMs - (firstMs_ + (r.round + missed_) * intervalMs_));
            }
            figures.unanswered += r.answered ? 0 : 1;
        });
        QObject::connect(&poller, &StationPoller::roundDone, [this, &poller](std::int64_t) {
            ++figures.rounds;
            figures.roundMaxMs = std::max(figures.roundMaxMs, clock_.monotonicMs() - roundStartMs_);
            missed_ = poller.MissedRounds();
            figures.missed = missed_;
        });
    }
    ScheduleFigures figures;

private:
    TickClock& clock_;
    int intervalMs_;
    std::int64_t firstMs_ = -1;
    std::int64_t roundStartMs_ = 0;
    std::int64_t missed_ = 0;
};

void PrintSchedule(const QString& what, const ScheduleFigures& f, std::int64_t expected,
                   const QString& against) {
    const bool met = f.missed == 0 && f.rounds >= expected && f.roundMaxMs < 1000;
    PrintRow(what,
             QStringLiteral("%1 rounds, %2 missed; latest start %3 ms after its slot; longest "
                            "round %4 ms")
                 .arg(f.rounds)
                 .arg(f.missed)
                 .arg(f.lateMaxMs)
                 .arg(f.roundMaxMs),
             against, QStringLiteral("no round missed"), met);
}

// An hour of rounds every second in virtual time.
void VirtualHour() {
    VirtualTime time;
    FakeDriver driver;
    constexpr int kPort = 1;
    testing::ModuleBus bus(driver, time, kPort, 9600);
    for (int s : Stations()) {
        sim::ModuleSettings settings;
        settings.station = static_cast<std::uint16_t>(s);
        bus.add(settings, false);
    }
    driver.sio_open(kPort);
    LineEngine engine(driver, kPort, 9600, time, time);
    StationPoller poller(time, time, &Now);
    ScheduleWatch watch(poller, time, 1000);
    poller.Start(engine, {Stations(), 1000, true});
    time.advance(3600 * 1000 - 1);
    poller.Stop();
    std::printf("  virtual hour: %lld rounds, %lld readings unanswered, %d requests\n",
                static_cast<long long>(watch.figures.rounds),
                static_cast<long long>(watch.figures.unanswered), bus.totalRequests());
    PrintSchedule(QStringLiteral("Round-robin schedule, 8 stations with cold junction every "
                                 "second, 9600 baud, 1 h (virtual time)"),
                  watch.figures, 3600,
                  QStringLiteral("3600 slots; each answer after its line time"));
}

// The simulator of 8 paced modules at `baud` and the poller over the Qt serial driver.
struct PacedLine {
    SimProcess sim;
    std::unique_ptr<monitor::PortTextOpener> opener;
    std::unique_ptr<LineEngine> engine;

    bool Start(int baud) {
        QStringList args{"--pace",    "--no-drift",
                         "--baud",    QString::number(baud),
                         "--modules", QStringLiteral("1,2,3,4,5,6,7,8")};
        if (!sim.start(args)) {
            std::fprintf(stderr, "poller_bench: the simulator did not start\n");
            return false;
        }
        opener = std::make_unique<monitor::PortTextOpener>(sim.device(),
                                                           monitor::PortSettings{baud, 0, 0});
        int sioError = SIO_OK;
        const std::optional<monitor::PortOpener::Line> line = opener->Open(sioError);
        if (!line) {
            std::fprintf(stderr, "poller_bench: the simulator's port did not open (%d)\n",
                         sioError);
            return false;
        }
        engine = std::make_unique<LineEngine>(*line->driver, line->port, baud, SystemClock(),
                                              EventLoopTimers());
        engine->SetCharBits(line->charBits);  // as the line keeper does
        return true;
    }
};

void RealTimeSchedule(int seconds) {
    PacedLine line;
    if (!line.Start(9600)) {
        return;
    }
    StationPoller poller(SystemClock(), EventLoopTimers(), &Now);
    ScheduleWatch watch(poller, SystemClock(), 1000);
    poller.Start(*line.engine, {Stations(), 1000, true});
    QElapsedTimer clock;
    clock.start();
    while (watch.figures.rounds < seconds) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    poller.Stop();
    std::printf("  real time: %lld rounds in %.1f s, %lld readings unanswered\n",
                static_cast<long long>(watch.figures.rounds), clock.elapsed() / 1000.0,
                static_cast<long long>(watch.figures.unanswered));
    PrintSchedule(QStringLiteral("Round-robin schedule, 8 stations with cold junction every "
                                 "second, 9600 baud, %1 s against kvt7418-sim --pace")
                      .arg(seconds),
                  watch.figures, seconds,
                  QStringLiteral("%1 readings unanswered; a round's line time %2 ms")
                      .arg(watch.figures.unanswered)
                      .arg(Fixed(1000 / LineLimit(9600), 0)));
}

void Rate(int baud, double seconds) {
    PacedLine line;
    if (!line.Start(baud)) {
        return;
    }
    StationPoller poller(SystemClock(), EventLoopTimers(), &Now);
    std::int64_t rounds = -1;  // the first round's end starts the count
    std::int64_t unanswered = 0;
    QElapsedTimer clock;
    QObject::connect(&poller, &StationPoller::readingDone,
                     [&](const StationReading& r) { unanswered += r.answered ? 0 : 1; });
    QObject::connect(&poller, &StationPoller::roundDone, [&](std::int64_t) {
        if (++rounds == 0) {
            clock.start();
        }
    });
    poller.Start(*line.engine, {Stations(), 0, true});
    while (rounds < 1 || clock.nsecsElapsed() < seconds * 1e9) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    const double rate = static_cast<double>(rounds) / (clock.nsecsElapsed() / 1e9);
    poller.Stop();
    const double limit = LineLimit(baud);
    const LinkStats& s = line.engine->Stats();
    std::printf("  %d baud: %.2f rounds/s (%.3f of the line limit %.2f/s), %lld unanswered\n", baud,
                rate, rate / limit, limit, static_cast<long long>(unanswered));
    const bool goal = baud == 9600;
    PrintRow(QStringLiteral("Round rate, 8 stations with cold junction (16 reads a round), %1 "
                            "baud, as fast as the line allows")
                 .arg(baud),
             QStringLiteral("%1 rounds/s (%2 × line limit); turnaround median %3 ms, p99 %4 ms")
                 .arg(Fixed(rate, 2), Fixed(rate / limit, 3))
                 .arg(s.turnaroundMedian)
                 .arg(s.turnaroundP99),
             QStringLiteral("line limit %1 rounds/s; %2 readings unanswered")
                 .arg(Fixed(limit, 2))
                 .arg(unanswered),
             goal ? QStringLiteral("≥ %1 × line limit").arg(kRateGoal) : QStringLiteral("—"),
             !goal || rate / limit >= kRateGoal);
}

double PeakResidentMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
}

// A day of 8 stations at 1 s: slowly moving values, now and then a fault mark, a missed answer
// or a failed cold-junction read.
StationReading ReadingAt(int station, int second, const QDateTime& start) {
    StationReading r;
    r.station = station;
    r.time = start.addMSecs(second * 1000LL + station * 55);
    r.answered = (second + station) % 5000 != 0;
    r.channels =
        r.answered ? monitor::ReadOutcome{} : monitor::ReadOutcome{monitor::ReadStatus::Timeout};
    if (!r.answered) {
        return r;
    }
    for (int t = 0; t < monitor::kChannels; ++t) {
        const double swing = 50 * std::sin(second / 3600.0 + t);
        r.traces[t] =
            (second * 7 + t + station) % 20011 == 0
                ? Temperature{true, 0}
                : Temperature{false, static_cast<std::int16_t>(200 + 100 * station + 10 * t +
                                                               std::lround(swing))};
    }
    if ((second + 3 * station) % 7001 == 0) {
        r.coldJunction = {monitor::ReadStatus::Timeout};
    } else {
        r.traces[monitor::kColdJunction] =
            Temperature{false, static_cast<std::int16_t>(250 + second % 7)};
    }
    return r;
}

void OpenDay(int runs) {
    QTemporaryDir dir;
    const QString base = dir.filePath("day");
    const QDateTime start(QDate(2026, 12, 31), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600);
    QElapsedTimer wall;
    wall.start();
    {
        QString error;
        // A whole day in one file, as one day's rotation leaves it.
        auto recorder = monitor::RunRecorder::Create(base, {}, start, error);
        if (!recorder) {
            std::fprintf(stderr, "poller_bench: %s\n", qPrintable(error));
            return;
        }
        for (int second = 0; second < 86400; ++second) {
            for (int station = 1; station <= kStations; ++station) {
                recorder->Write(ReadingAt(station, second, start));
            }
        }
        if (!recorder->Error().isEmpty() || recorder->Files().size() != 1) {
            std::fprintf(stderr, "poller_bench: %s\n", qPrintable(recorder->Error()));
            return;
        }
    }
    const QString file = monitor::RecordingSet(base).value(0);
    const double mb = QFileInfo(file).size() / 1e6;
    std::printf("  a day of %d stations written in %.1f s: %.1f MB\n", kStations,
                wall.elapsed() / 1000.0, mb);
    std::vector<double> seconds;
    std::size_t rows = 0;
    int skipped = 0;
    const double before = PeakResidentMB();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const monitor::RunContents run = monitor::ReadRecordingSet(base);
        seconds.push_back(t.nsecsElapsed() / 1e9);
        rows = run.contents.rows.size();
        skipped = run.contents.skippedRows;
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    PrintRow(QStringLiteral("Opening a day's recording, 86400 × %1 rows (%2 MB)")
                 .arg(kStations)
                 .arg(Fixed(mb, 1)),
             QStringLiteral("median %1 s, max %2 s of %3")
                 .arg(Fixed(median, 2), Fixed(seconds.back(), 2))
                 .arg(runs),
             QStringLiteral("%1 rows read, %2 skipped; peak resident %3 MB (%4 MB before)")
                 .arg(rows)
                 .arg(skipped)
                 .arg(Fixed(PeakResidentMB(), 0), Fixed(before, 0)),
             QStringLiteral("≤ %1 s").arg(kOpenGoalS),
             median <= kOpenGoalS && rows == 86400u * kStations && skipped == 0);
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("Round-robin polling of 8 stations and the recordings (%s).\n",
                quick ? "quick" : "full");
    std::fflush(stdout);
    kvt::bench::VirtualHour();
    kvt::bench::RealTimeSchedule(quick ? 30 : 180);
    kvt::bench::Rate(9600, quick ? 5 : 15);
    kvt::bench::Rate(115200, quick ? 3 : 10);
    kvt::bench::OpenDay(quick ? 1 : 3);
    return 0;
}
