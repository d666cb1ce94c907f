// SPDX-License-Identifier: GPL-3.0-or-later
// The station scan against several simulated modules on one pseudo-terminal, over the Qt serial
// driver, with `kvt7418-sim --pace` sending its answers character by character at the line's
// rate: the whole range 1..247 at 9600 and 115200 baud, at the margin the simulator needs and,
// for the record, at the default margin that a module behind a USB adapter needs; the scan with
// the simulator's --fault-mix noise (no station may be listed that holds no module); how
// soon the line is free again after a Cancel; and the sweep over every serial setting, on a
// line where nothing answers and to a module at 19200 EVEN 2.
//
//   scan_bench [runs] [margin-ms]   runs of each figure (default 3), the simulator's margin
//                                   (default 10)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "benchrow.h"
#include "global.h"
#include "jobs.h"
#include "registers.h"
#include "simmoduleline.h"
#include "sweepjob.h"

namespace {

using namespace kvt;

constexpr int kFirst = 1;
constexpr int kLast = 247;
// The station register's request and answer, as the scan sends and takes them.
constexpr int kRequestBytes = 8;
constexpr int kAnswerBytes = 7;
const QString kModules = QStringLiteral("3,77,200,247");
const std::set<int> kModuleSet{3, 77, 200, 247};
// Ten modules for the noisy line, so that there is noise to count.
const QString kNoisyModules = QStringLiteral("2,3,30,31,99,128,129,200,246,247");
const std::set<int> kNoisyModuleSet{2, 3, 30, 31, 99, 128, 129, 200, 246, 247};
// Every kind of bad answer; late answers (delay, split) land in the next station's exchange.
const QString kFaultMix =
    QStringLiteral("noise=0.1,bad-crc=0.1,wrong-station=0.1,delay=0.05:60,split=0.05:30");

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString Runs(int n) {
    return n == 1 ? QStringLiteral("1 run") : QStringLiteral("%1 runs").arg(n);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// A simulator answering character by character, without drift, and the open line to it.
class Bench {
public:
    bool start(const QStringList& args, int baud) {
        if (!sim_.start(QStringList{"--pace", "--no-drift", "--baud", QString::number(baud)} + args,
                        baud)) {
            std::fprintf(stderr, "scan_bench: the simulator or its port did not come up\n");
            return false;
        }
        return true;
    }
    ModuleLine& line() { return sim_.line(); }
    // The scan's time-out at `margin`, from the engine's own sizing.
    int timeoutMs(int margin) {
        const int saved = line().engine().MarginMs();
        line().engine().SetMarginMs(margin);
        const int ms = line().engine().TimeoutMs(kRequestBytes, kAnswerBytes);
        line().engine().SetMarginMs(saved);
        return ms;
    }

private:
    SimModuleLine sim_;
};

struct ScanRun {
    double seconds = 0;
    ScanJob::Result result;
    std::set<int> stations;
};

ScanRun RunScan(ModuleLine& line, int margin) {
    ScanJob scan(line, kFirst, kLast, margin);
    QObject::connect(&scan, &Job::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    scan.Start();
    if (scan.Running()) {
        QCoreApplication::exec();
    }
    ScanRun run{clock.nsecsElapsed() / 1e9, scan.result(), {}};
    for (const ScanJob::Module& m : run.result.found) {
        run.stations.insert(m.station);
    }
    return run;
}

// The whole range on a clean line; false when a run did not list exactly the modules present.
bool WholeRange(int baud, int margin, int runs, double goalS, bool simulatorMargin) {
    Bench bench;
    if (!bench.start({"--modules", kModules}, baud)) {
        return false;
    }
    std::vector<double> seconds;
    bool exact = true;
    LinkStats stats;
    for (int i = 0; i < runs; ++i) {
        const ScanRun run = RunScan(bench.line(), margin);
        exact = exact && run.result.status == JobStatus::Ok && run.stations == kModuleSet;
        seconds.push_back(run.seconds);
        stats = bench.line().engine().Stats();
    }
    const int timeout = bench.timeoutMs(margin);
    std::printf(
        "  %d baud, margin %d ms (time-out %d ms): median %.2f s, max %.2f s; %s; the "
        "simulator's answers: turnaround min %d, median %d, p99 %d ms\n",
        baud, margin, timeout, Median(seconds), Max(seconds),
        exact ? "exactly the modules present" : "NOT exactly the modules present",
        stats.turnaroundMin, stats.turnaroundMedian, stats.turnaroundP99);
    const QString measurement =
        QStringLiteral("Station scan 1..247, %1 baud, 4 modules, %2 margin %3 ms (time-out %4 ms)")
            .arg(baud)
            .arg(simulatorMargin ? QStringLiteral("the simulator's")
                                 : QStringLiteral("the default"))
            .arg(margin)
            .arg(timeout);
    const QString result = QStringLiteral("median %1 s, max %2 s of %3; %4")
                               .arg(Fixed(Median(seconds), 2), Fixed(Max(seconds), 2))
                               .arg(Runs(runs))
                               .arg(exact ? QStringLiteral("all 4 found, none else")
                                          : QStringLiteral("**not exactly the 4 modules**"));
    const QString against =
        QStringLiteral("answers' turnaround median %1 ms, p99 %2 ms; %3 stations × time-out %4 s")
            .arg(stats.turnaroundMedian)
            .arg(stats.turnaroundP99)
            .arg(kLast - kFirst + 1 - static_cast<int>(kModuleSet.size()))
            .arg(Fixed(
                (kLast - kFirst + 1 - static_cast<int>(kModuleSet.size())) * timeout / 1000.0, 2));
    if (simulatorMargin) {
        bench::PrintRow(measurement, result, against,
                        QStringLiteral("≤ %1 s, exactly the modules present").arg(goalS),
                        exact && Max(seconds) <= goalS);
    } else {
        // A real adapter's margin: the time it costs, against no goal.
        std::printf("| %s | %s | %s | — (for a module behind a USB adapter) | — |\n",
                    qUtf8Printable(measurement), qUtf8Printable(result), qUtf8Printable(against));
    }
    std::fflush(stdout);
    return exact;
}

// The whole range on a noisy line, a new seed each run: no false module may be listed.
bool Noisy(int baud, int margin, int runs) {
    int falseModules = 0;
    int missed = 0;
    int noise = 0;
    int others = 0;
    for (int i = 0; i < runs; ++i) {
        Bench bench;
        if (!bench.start({"--modules", kNoisyModules, "--fault-mix", kFaultMix, "--seed",
                          QString::number(100 + i)},
                         baud)) {
            return false;
        }
        const ScanRun run = RunScan(bench.line(), margin);
        for (int s : run.stations) {
            falseModules += kNoisyModuleSet.count(s) == 0 ? 1 : 0;
        }
        for (int s : kNoisyModuleSet) {
            missed += run.stations.count(s) == 0 ? 1 : 0;
        }
        noise += run.result.noise;
        others += run.result.otherStations;
    }
    const int present = static_cast<int>(kNoisyModuleSet.size()) * runs;
    std::printf(
        "  noisy line, %d baud, margin %d ms: %d false, %d of %d missed; %d noisy "
        "answers, %d from other stations\n",
        baud, margin, falseModules, missed, present, noise, others);
    bench::PrintRow(
        QStringLiteral("Station scan 1..247 with --fault-mix %1, %2 baud, 10 modules, margin %3 ms")
            .arg(kFaultMix)
            .arg(baud)
            .arg(margin),
        QStringLiteral("%1 false modules in %2; %3 of %4 present missed (a late answer counts "
                       "as silence, bad bytes are asked again twice)")
            .arg(falseModules)
            .arg(Runs(runs))
            .arg(missed)
            .arg(present),
        QStringLiteral("%1 noisy answers, %2 from other stations or late, counted")
            .arg(noise)
            .arg(others),
        QStringLiteral("0 false modules"), falseModules == 0);
    return true;
}

// Cancels the scan at random moments; times to its end and to the answer of the next read,
// which goes out once the cancelled exchange's time-out is over.
bool Cancel(int baud, int runs) {
    Bench bench;
    if (!bench.start({"--modules", "5,120"}, baud)) {
        return false;
    }
    ModuleLine& line = bench.line();
    std::vector<double> toEnd;
    std::vector<double> toLine;
    bool answered = true;
    QRandomGenerator random(7);
    for (int i = 0; i < runs; ++i) {
        ScanJob scan(line);
        scan.Start();
        QTimer::singleShot(random.bounded(100, 1500), QCoreApplication::instance(),
                           &QCoreApplication::quit);
        QCoreApplication::exec();
        QElapsedTimer clock;
        clock.start();
        scan.Cancel();
        toEnd.push_back(clock.nsecsElapsed() / 1e6);
        bool ok = false;
        line.engine().ReadRegisters(5, reg::StationAddress, 1, [&](const ExchangeResult& r) {
            ok = r.ok();
            toLine.push_back(clock.nsecsElapsed() / 1e6);
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        answered = answered && ok;
    }
    const int timeout = bench.timeoutMs(ScanJob::kDefaultMarginMs);
    std::printf(
        "  cancel, %d baud, default margin (time-out %d ms): to the end median %.2f, "
        "max %.2f ms; to the next answer median %.1f, max %.1f ms\n",
        baud, timeout, Median(toEnd), Max(toEnd), Median(toLine), Max(toLine));
    bench::PrintRow(
        QStringLiteral("Station scan cancelled at a random moment, %1 baud, default margin %2 ms "
                       "(time-out %3 ms), %4 times")
            .arg(baud)
            .arg(ScanJob::kDefaultMarginMs)
            .arg(timeout)
            .arg(runs),
        QStringLiteral("to the next read's answer median %1 ms, max %2 ms")
            .arg(Fixed(Median(toLine), 1), Fixed(Max(toLine), 1)),
        QStringLiteral("to the scan's end max %1 ms; %2")
            .arg(Fixed(Max(toEnd), 2))
            .arg(answered ? QStringLiteral("every next read answered")
                          : QStringLiteral("**a next read failed**")),
        QStringLiteral("≤ 200 ms"), answered && Max(toLine) <= 200);
    return answered;
}

struct SweepRun {
    double seconds = 0;
    SweepJob::Result result;
};

SweepRun RunSweep(ModuleLine& line, bool stopAtFirst) {
    SweepJob::Options options;
    options.stopAtFirst = stopAtFirst;
    SweepJob sweep(line, options);
    QObject::connect(&sweep, &Job::finished, QCoreApplication::instance(), &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    sweep.Start();
    if (sweep.Running()) {
        QCoreApplication::exec();
    }
    return {clock.nsecsElapsed() / 1e9, sweep.result()};
}

// The sweep from a port at 9600 NONE 1, at the default margin: a line where nothing answers (each
// setting costs its station 0 read's time-out), and a module at 19200 EVEN 2 that a
// pseudo-terminal lets answer at 19200 NONE 2 too, found and confirmed at its own settings.
bool Sweep(int runs) {
    const int margin = ScanJob::kDefaultMarginMs;
    double schedule = 0;
    std::vector<double> silent;
    {
        Bench bench;
        if (!bench.start({"--no-reply"}, 9600)) {
            return false;
        }
        ModuleLine& line = bench.line();
        for (const SerialChoice& s : SweepSettings()) {
            line.Reconfigure(s.baud(), s.stopCode, s.parityCode);
            schedule += bench.timeoutMs(margin) / 1000.0;
        }
        line.Reset();
        for (int i = 0; i < runs; ++i) {
            const SweepRun run = RunSweep(line, false);
            if (run.result.status != JobStatus::Ok || !run.result.found.empty()) {
                std::fprintf(stderr, "scan_bench: the silent sweep did not end clean\n");
                return false;
            }
            silent.push_back(run.seconds);
        }
    }
    // What a sweep costs, against no goal.
    std::printf(
        "| Sweep of the 60 serial settings, no module answering, default margin %d ms | "
        "median %s s, max %s s of %s | the 60 time-outs of station 0 %s s | — | — |\n",
        margin, qUtf8Printable(Fixed(Median(silent), 2)), qUtf8Printable(Fixed(Max(silent), 2)),
        qUtf8Printable(Runs(runs)), qUtf8Printable(Fixed(schedule, 2)));
    Bench bench;
    if (!bench.start({"--baud", "19200", "--parity-code", "2", "--stop-code", "2", "--check-frame",
                      "--station", "5"},
                     9600)) {
        return false;
    }
    std::vector<double> first;
    std::vector<double> all;
    bool exact = true;
    const auto found = [](const SweepRun& run) {
        const auto& f = run.result.found;
        return run.result.status == JobStatus::Ok && f.size() == 1 && f[0].station == 5 &&
               f[0].answers == SerialChoice{ModuleBaudCode(19200), 2, 2} && !f[0].registers;
    };
    for (int i = 0; i < runs; ++i) {
        const SweepRun stop = RunSweep(bench.line(), true);
        const SweepRun every = RunSweep(bench.line(), false);
        exact = exact && found(stop) && found(every);
        first.push_back(stop.seconds);
        all.push_back(every.seconds);
    }
    std::printf("  sweep to a module at 19200 EVEN 2: first median %.2f s, all median %.2f s\n",
                Median(first), Median(all));
    bench::PrintRow(
        QStringLiteral("Sweep to a module at 19200 EVEN 2 (station 5, --check-frame) from 9600 "
                       "NONE 1, default margin %1 ms")
            .arg(margin),
        QStringLiteral("stopping at the first: median %1 s, max %2 s; all 60 settings: median "
                       "%3 s, max %4 s, of %5")
            .arg(Fixed(Median(first), 2), Fixed(Max(first), 2), Fixed(Median(all), 2),
                 Fixed(Max(all), 2))
            .arg(Runs(runs)),
        exact ? QStringLiteral("listed once, at 19200 2.0 EVEN")
              : QStringLiteral("**not listed once at 19200 2.0 EVEN**"),
        QStringLiteral("— (found, at its own settings)"), exact);
    return exact;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 1) : 3;
    const int margin = argc > 2 ? std::max(QByteArray(argv[2]).toInt(), 0) : 10;
    InitCommTables();
    std::printf(
        "Station scan of 1..247 against kvt7418-sim --pace --modules %s, %d run(s) each; "
        "the simulator's margin %d ms, the default %d ms.\n",
        qUtf8Printable(kModules), runs, margin, ScanJob::kDefaultMarginMs);
    bool ok = WholeRange(9600, margin, runs, 20, true);
    ok = WholeRange(115200, margin, runs, 4, true) && ok;
    ok = WholeRange(9600, ScanJob::kDefaultMarginMs, 1, 0, false) && ok;
    ok = WholeRange(115200, ScanJob::kDefaultMarginMs, 1, 0, false) && ok;
    ok = Noisy(115200, margin, runs + 2) && ok;
    ok = Cancel(9600, 10 * runs) && ok;
    ok = Sweep(runs) && ok;
    return ok ? 0 : 1;
}
