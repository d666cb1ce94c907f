// SPDX-License-Identifier: GPL-3.0-or-later
// The live view's performance figures, as scripts/bench collects them into docs/performance.md:
//   day      24 h of polling at 1 s in virtual time (the simulated module behind the fake driver),
//            the window and its chart shown; resident memory before and after;
//   first    from 开始 to the first value drawn on the chart, over the Qt serial driver against
//            kvt7418-sim --pace on a pseudo-terminal, beside one cycle's line time;
//   redraw   the live chart with 9 traces of 200,000 points: full-span redraws, and pans and
//            zooms of a tenth of the span; 50 each, median and maximum;
//   week     the chart with its store fed 7 days × 8 stations × 10 traces at 1 s (virtual
//            time): peak resident memory, and 50 full-span redraws (10 with --quick);
//   fast     an hour (a minute with --quick, N with --minutes) at "尽快" over the Qt serial
//            driver against kvt7418-sim --pace at 115200 baud, the chart shown: the cycle rate
//            and the process's CPU over the whole run;
//   eight    as long, stations 1-8 of kvt7418-sim --pace --modules 1-8 every second at 9600 baud
//            with the cold junction: rounds missed.
// Each figure is printed as a table row (benchrow.h) after lines of commentary.
//
//   live_bench [--quick] [--minutes N] [day] [first] [redraw] [week] [fast] [eight]
//   none named: all
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "benchrow.h"
#include "frmlive.h"
#include "linelimit.h"
#include "livechart.h"
#include "moduledevice.h"
#include "portmapping.h"
#include "qcustomplot.h"
#include "qtserialdriver.h"
#include "simprocess.h"
#include "weekreadings.h"

namespace kvt::bench {
namespace {

using live::frmLive;
using live::LineChoice;
using live::LiveServices;

// Takes its values by copy, so the sort leaves the caller's list in the order of the runs. An even
// count gives the mean of the two middle values: 50 redraws average sorted entries 24 and 25,
// while the 3 quick runs of MeasureFirst give entry 1. The list must hold at least one value,
// since the index arithmetic has no meaning for an empty one.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The list must not be empty: max_element then returns end(), which may not be dereferenced. The
// callers get here only after at least one timed run.
double Max(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Resident memory of the process now, in MiB, from the kernel's own figure: "VmRSS: 65536 kB"
// gives 64. A file that cannot be read, or has no such field, gives 0 rather than an error.
double RssMiB() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Static, so the expression is compiled once although the figure is asked for repeatedly
    // during a run.
    static const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const QRegularExpressionMatch m = rss.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

// One cycle on the line: the 8-byte request, the 3.5-character gap, the 23-byte answer, at 10
// bits a character (8N1).
double CycleLineMs(int baud) {
    // Adds up to 34.5 characters, or 345 bits: about 35.9 ms at 9600 baud and about 3.0 ms at
    // 115200.
    return (8 + 3.5 + 23) * 10 * 1000.0 / baud;
}

// CPU time of the whole process (every thread), ms.
double ProcessCpuMs() {
    timespec t{};
    // The CPU time of all threads is added up, so the difference of two readings over the wall
    // time between them is a share of one core, and can exceed 1 when several threads are busy.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// No line of the console window: the live view opens its own port.
class ClosedLine : public LineSource {
public:
    bool PortOpen() const override { return false; }
    // Nothing is ever lent, so GiveBack has nothing to take back.
    std::optional<Lease> Borrow(const QString&) override { return std::nullopt; }
    void GiveBack(bool) override {}
};

// Starts from the services of the real dialogs and replaces what would need a person: the line is
// answered at once with the given port and baud rate, and warnings go to stderr instead of a
// message box that would hold up an unattended run. The driver and the line are kept as pointers,
// so both must outlive whatever uses the result.
LiveServices Services(SerialDriver& driver, LineSource& line, int port, int baud) {
    LiveServices s = live::DialogLiveServices();
    s.driver = &driver;
    s.line = &line;
    s.askLine = [port, baud](QWidget*) { return LineChoice{port, baud, 1}; };
    s.warn = [](QWidget*, const QString& title, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    };
    return s;
}

// The live view, shown, opening kvt7418-sim --pace at `baud` itself over the Qt serial driver.
struct PacedLiveView {
    explicit PacedLiveView(int baud) : baud(baud) {}

    // False when the simulator does not come up. `modules`: its options of the modules on the
    // line; none: one module.
    bool Start(const QStringList& modules = {}) {
        // The simulator has to run first, because its device name exists only then. On failure the
        // view stays null, so a caller must not touch `view` after false.
        if (!sim.start(QStringList{QStringLiteral("--pace"), QStringLiteral("--baud"),
                                   QString::number(baud)} +
                       modules)) {
            std::fprintf(stderr, "the simulator did not start\n");
            return false;
        }
        // Port 1 becomes the simulator's pseudo-terminal. This has to come before the driver is
        // made, and the number must match the port handed to Services below.
        mapping.map(1, sim.device());
        driver = std::make_unique<QtSerialDriver>();  // reads the ports as mapped
        view = std::make_unique<frmLive>(Services(*driver, line, 1, baud));
        view->show();
        return true;
    }

    // The order of the members matters: they are destroyed from the last to the first, so the view
    // goes while the driver and the line it points to still exist, and the simulator stops only
    // after the driver is gone.
    int baud;
    SimProcess sim;
    PortMapping mapping;
    ClosedLine line;
    std::unique_ptr<QtSerialDriver> driver;
    std::unique_ptr<frmLive> view;
};

// ---------------------------------------------------------------------------------------------

constexpr double kDayGoalMiB = 64;

// Runs the real window on a simulated clock, so that a day of polling passes as fast as the
// program can work through it. The result says only whether cycles came in; whether the memory
// goal was met is shown in the printed row.
bool MeasureDay(int hours) {
    std::printf(
        "Day: %d h of polling at 1 s in virtual time, the window shown, "
        "VmRSS before the first cycle and after the last.\n",
        hours);
    FakeDriver driver;
    VirtualTime time;
    testing::ModuleDevice module(driver, time, 1, sim::ModuleSettings());
    ClosedLine line;
    LiveServices services = Services(driver, line, 1, 9600);
    // Clock and timers are the same object, so one advance() moves the time the view reads and the
    // timers it waits for together.
    services.clock = &time;
    services.timers = &time;
    const QDateTime start = QDateTime::currentDateTime();
    // The time of day follows the virtual clock too. With the real one, 24 hours of samples would
    // be stamped within the few seconds the run takes.
    services.wallClock = [&] { return start.addMSecs(time.elapsed()); };
    frmLive view(services);
    view.show();
    // The window is brought up before the first figure is taken, so that what showing it costs is
    // not counted as growth.
    QApplication::processEvents();
    const double before = RssMiB();
    QElapsedTimer wall;
    wall.start();
    view.StartPolling();
    for (int minute = 0; minute < hours * 60; ++minute) {
        // Virtual time goes forward a minute at a time, 1440 steps for 24 hours, which gives the
        // loop a place to empty the driver's record before it can grow into the measurement.
        time.advance(60 * 1000);
        // The fake driver's record of its calls is the test double's, not the program's.
        driver.clearCalls();
        // True at the end of an hour: minutes 59, 119 and so on, printed as hours 1, 2 and so on.
        if (minute % 60 == 59) {
            QApplication::processEvents();  // the chart draws what came in the hour
            std::printf("  %2d h: %.1f MiB\n", minute / 60 + 1, RssMiB());
            std::fflush(stdout);
        }
    }
    // Draws once more before the last figure, so that it includes what the chart needs for the
    // complete day.
    view.Chart().Replot();
    const double after = RssMiB();
    const qint64 cycles = view.Cycles();
    // Trace 0 of station 1 stands for the others in the row.
    const int points = view.Chart().PointCount({1, 0});
    view.StopPolling();
    std::printf("  %lld cycles in %.1f s of wall time\n", static_cast<long long>(cycles),
                wall.elapsed() / 1000.0);
    const double growth = after - before;
    const double goal = kDayGoalMiB;
    PrintRow(QStringLiteral("Memory growth, %1 h of polling at 1 s (virtual time), chart shown")
                 .arg(hours),
             QStringLiteral("%1 MiB (VmRSS %2 → %3 MiB)")
                 .arg(Fixed(growth, 1), Fixed(before, 1), Fixed(after, 1)),
             QStringLiteral("%1 cycles; the chart holds %2 samples and buckets per trace")
                 .arg(cycles)
                 .arg(points),
             QStringLiteral("≤ %1 MiB").arg(Fixed(goal, 0)), growth <= goal);
    return cycles > 0;
}

// ---------------------------------------------------------------------------------------------

constexpr int kFirstGoalMarginMs = 50;

// Uses one window and one simulator for all runs. Each run starts polling, waits for the first
// drawing that has a point, stops and pauses. It gives up with false when the simulator does not
// start or a run sees no value within 3 s.
bool MeasureFirst(int runs) {
    std::printf(
        "First value: 开始 clicked to the end of the chart's first drawing with a point, "
        "Qt serial driver, kvt7418-sim --pace at 9600 baud, %d runs.\n",
        runs);
    PacedLiveView paced(9600);
    if (!paced.Start()) {
        return false;
    }
    frmLive& view = *paced.view;
    QCustomPlot* plot = view.Chart().Plot();
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        bool drawn = false;
        // The signal comes at the end of a drawing, so the time includes the painting and not only
        // the arrival of the value. Drawings without a point are passed over, and `drawn` keeps
        // later ones of the same run from adding a second time.
        const QMetaObject::Connection c = QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
            if (!drawn && view.Chart().PointCount({1, 0}) > 0) {
                drawn = true;
                ms.push_back(timer.nsecsElapsed() / 1e6);
            }
        });
        timer.start();
        // Clicks the button instead of calling StartPolling as the other measurements do, so that
        // the button's own handling is part of the time.
        view.findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
        QElapsedTimer limit;
        limit.start();
        while (!drawn && limit.elapsed() < 3000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        // The handler refers to `timer` and `drawn` of this run, so it must be gone before they
        // are. That is why it is disconnected ahead of the failure return as well.
        QObject::disconnect(c);
        view.StopPolling();
        if (!drawn) {
            std::fprintf(stderr, "first: no value within 3 s\n");
            return false;
        }
        QTimer pause;
        QEventLoop loop;
        // An event loop instead of a plain sleep, so that the window and the driver can finish
        // what stopping left to do before the next run.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double cycleMs = CycleLineMs(9600);
    // At 9600 baud this is about 35.9 + 50 = 85.9 ms. The slowest run is held against it, not the
    // median.
    const double goal = cycleMs + kFirstGoalMarginMs;
    PrintRow(
        QStringLiteral("开始 to the first value on the chart, 9600 baud, %1 runs").arg(runs),
        QStringLiteral("median %1 ms, max %2 ms").arg(Fixed(Median(ms), 1), Fixed(Max(ms), 1)),
        QStringLiteral("one cycle's line time %1 ms").arg(Fixed(cycleMs, 1)),
        QStringLiteral("≤ one cycle + %1 ms (%2 ms)").arg(kFirstGoalMarginMs).arg(Fixed(goal, 1)),
        Max(ms) <= goal);
    return true;
}

// ---------------------------------------------------------------------------------------------

constexpr int kFastBaud = 115200;
// The share of the line's theoretical cycle rate that has to be reached; LineLimit gives the rate
// itself.
constexpr double kFastGoalRatio = 0.8;
constexpr double kFastGoalCpu = 0.5;  // of a core

// Polls without a pause for the given minutes and compares the cycles with what the line could
// carry. Counting starts at the first cycle, so opening the port and starting up lower neither the
// rate nor the CPU share. False means that the simulator or the first cycle did not come; a missed
// goal still returns true.
bool MeasureFast(int minutes) {
    const double limit = LineLimit(kFastBaud, kChannelsRead);
    std::printf(
        "As fast as the line allows: the live view, its chart shown, reads kvt7418-sim --pace at "
        "%d baud at \"尽快\" for %d min over the Qt serial driver; cycles and the process's CPU "
        "time over the whole run, from the first cycle (line limit %.1f cycles/s).\n",
        kFastBaud, minutes, limit);
    PacedLiveView paced(kFastBaud);
    if (!paced.Start()) {
        return false;
    }
    frmLive& view = *paced.view;
    auto* interval = view.findChild<QComboBox*>(QStringLiteral("cboInterval"));
    // The entry is found by its data, 0 for 尽快, and not by its place, so reordering the list does
    // no harm. MeasureEight finds the one-second entry by 1000 in the same way.
    interval->setCurrentIndex(interval->findData(0));
    view.StartPolling();
    QElapsedTimer limitTimer;
    limitTimer.start();
    while (view.Cycles() == 0 && limitTimer.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    if (view.Cycles() == 0) {
        std::fprintf(stderr, "fast: no cycle within 3 s\n");
        return false;
    }
    // The starting points that are subtracted at the end. CPU time spent earlier, by other parts
    // in the same process too, drops out this way.
    const qint64 firstCycles = view.Cycles();
    const double firstCpu = ProcessCpuMs();
    QElapsedTimer wall;
    wall.start();
    // A line a minute (ten seconds in a run of a minute): the rate and CPU of that stretch.
    const int stepMs = minutes > 1 ? 60000 : 10000;
    // Where the current stretch began. The handler below moves all three on together, so each line
    // it prints covers its own stretch and not the run so far.
    qint64 stepCycles = firstCycles;
    double stepCpu = firstCpu;
    qint64 stepStart = 0;
    std::vector<double> rates;
    QTimer step;
    // Qt's default coarse timers may be off by 5 %, which is 3 s in a minute.
    step.setTimerType(Qt::PreciseTimer);
    QObject::connect(&step, &QTimer::timeout, [&] {
        const qint64 now = wall.elapsed();
        const qint64 cycles = view.Cycles();
        const double cpu = ProcessCpuMs();
        const double seconds = (now - stepStart) / 1000.0;
        // For example, 1500 more cycles after a stretch of 60 s are 25 cycles/s. CPU time and
        // stretch are both in milliseconds, so 15000 over 60000 prints as 25 % of a core.
        rates.push_back((cycles - stepCycles) / seconds);
        std::printf("  %6.0f s: %.1f cycles/s, %.1f %% of a core; %.1f MiB\n", now / 1000.0,
                    rates.back(), 100 * (cpu - stepCpu) / (now - stepStart), RssMiB());
        std::fflush(stdout);
        stepCycles = cycles;
        stepCpu = cpu;
        stepStart = now;
    });
    // The last tick falls due at about the moment the run ends, so the final stretch may be absent
    // from `rates`. The row therefore also copes with an empty list and shows the overall rate
    // instead.
    step.start(stepMs);
    QEventLoop loop;
    QTimer::singleShot(minutes * 60000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // The time that really passed is used, not the minutes asked for, so a late end of the loop
    // does not raise the rate.
    const double seconds = wall.nsecsElapsed() / 1e9;
    const qint64 cycles = view.Cycles() - firstCycles;
    // A fraction of one core over the whole run: 18000 ms of CPU time in 60 s is 0.3, printed as
    // 30 %.
    const double cpu = (ProcessCpuMs() - firstCpu) / (seconds * 1000);
    const qint64 unanswered = view.Unanswered();
    view.StopPolling();
    const double rate = cycles / seconds;
    const double ratio = rate / limit;
    PrintRow(
        QStringLiteral("Live view at 尽快, %1 baud, chart shown, %2 min")
            .arg(kFastBaud)
            .arg(minutes),
        QStringLiteral("%1 cycles/s (%2 × line limit), %3 % of a core")
            .arg(Fixed(rate, 1), Fixed(ratio, 3), Fixed(100 * cpu, 1)),
        QStringLiteral("line limit %1/s; %2 cycles, %3 unanswered; slowest %4 cycles/s, "
                       "last %5 cycles/s")
            .arg(Fixed(limit, 1))
            .arg(cycles)
            .arg(unanswered)
            .arg(Fixed(rates.empty() ? rate : *std::min_element(rates.begin(), rates.end()), 1),
                 Fixed(rates.empty() ? rate : rates.back(), 1)),
        QStringLiteral("≥ %1 × line limit, ≤ %2 % of a core over the whole run")
            .arg(Fixed(kFastGoalRatio, 1))
            .arg(Fixed(100 * kFastGoalCpu, 0)),
        ratio >= kFastGoalRatio && cpu <= kFastGoalCpu);
    return true;
}

// ---------------------------------------------------------------------------------------------

constexpr int kEightBaud = 9600;
// Only labels the row. The simulator's module list and the text of the stations field in
// MeasureEight name the stations themselves and have to be changed along with it.
constexpr int kEightStations = 8;

// Eight stations with their cold junctions every second at 9600 baud: rounds on their schedule,
// none missed. A round takes 500 ms of line time, the master's silences included.
bool MeasureEight(int minutes) {
    std::printf(
        "Eight stations: the live view, its chart shown, reads stations 1-8 of kvt7418-sim "
        "--pace --modules 1-8 at %d baud every second with the cold junction, for %d min over the "
        "Qt serial driver; rounds against the seconds of the run.\n",
        kEightBaud, minutes);
    PacedLiveView paced(kEightBaud);
    // Station 1 alone is the simulator's default here, so the eight modules have to be named for
    // the other stations to answer.
    if (!paced.Start({QStringLiteral("--modules"), QStringLiteral("1,2,3,4,5,6,7,8")})) {
        return false;
    }
    frmLive& view = *paced.view;
    // Stations, cold junction and interval are set through the window's own fields, before polling
    // starts, so that the first round already has the full load.
    view.findChild<QLineEdit*>(QStringLiteral("edStations"))->setText(QStringLiteral("1-8"));
    view.findChild<QCheckBox*>(QStringLiteral("chkColdJunction"))->setChecked(true);
    auto* interval = view.findChild<QComboBox*>(QStringLiteral("cboInterval"));
    interval->setCurrentIndex(interval->findData(1000));
    // Taken before the start, unlike in MeasureFast, because the round at second 0 belongs to the
    // schedule that is checked.
    const double firstCpu = ProcessCpuMs();
    QElapsedTimer wall;
    wall.start();
    view.StartPolling();
    QEventLoop loop;
    // Until shortly before the slot after the last, for the last round's readings to come in.
    QTimer::singleShot(minutes * 60000 + 900, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    // The round at second 0 makes it one more than the seconds: 61 in a minute, 3601 in an hour. A
    // one-minute run ends at 60.9 s, after the round begun at 60 s has had its 500 ms and before
    // the one at 61 s.
    const qint64 due = minutes * 60 + 1;  // rounds at 0, 1, ..., minutes × 60 s
    const qint64 rounds = view.Cycles();
    const qint64 missed = view.MissedRounds();
    // Both times are in milliseconds, so the quotient is the share of one core.
    const double cpu = (ProcessCpuMs() - firstCpu) / wall.elapsed();
    const qint64 unanswered = view.Unanswered();
    view.StopPolling();
    PrintRow(QStringLiteral("Live view, %1 stations with CJ at 1 s, %2 baud, %3 min")
                 .arg(kEightStations)
                 .arg(kEightBaud)
                 .arg(minutes),
             QStringLiteral("%1 of %2 rounds, %3 missed").arg(rounds).arg(due).arg(missed),
             QStringLiteral("%1 readings unanswered; %2 % of a core")
                 .arg(unanswered)
                 .arg(Fixed(100 * cpu, 1)),
             QStringLiteral("no round missed"), missed == 0 && unanswered == 0);
    return true;
}

// ---------------------------------------------------------------------------------------------

constexpr int kTracePoints = 200000;
constexpr int kRedraws = 50;
// One frame at 30 pictures a second, 1000 / 30 ms, rounded down.
constexpr double kRedrawGoalMs = 33;

// The time of each of `runs` redraws, in ms, each after `change(run)` (a range change, so that
// nothing of the last picture can be reused).
std::vector<double> TimeRedraws(QCustomPlot& plot, int runs,
                                const std::function<void(int)>& change) {
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
        // The range is changed before the timer starts, so only the drawing is timed.
        change(run);
        QElapsedTimer timer;
        timer.start();
        // An immediate refresh draws and repaints before the call returns. A queued one would
        // return early and leave the work outside the timed stretch.
        plot.replot(QCustomPlot::rpImmediateRefresh);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    return ms;
}

// Fills a chart directly, with no window of the live view and no driver, then times three kinds of
// redraw on the same data. Pan and zoom build on each other, so their order has to stay.
bool MeasureRedraw() {
    std::printf(
        "Redraw: the live chart, 1000 × 600 px, 9 traces × %d points at 1 s, "
        "%d redraws each.\n",
        kTracePoints, kRedraws);
    live::LiveChart chart;
    chart.resize(1000, 600);
    // The readings below fill only the channels, so the cold junction has nothing to show.
    chart.SetTraceVisible({1, live::kColdJunction}, false);
    const QDateTime start = QDateTime::currentDateTime();
    const double before = RssMiB();
    for (int i = 0; i < kTracePoints; ++i) {
        monitor::StationReading reading;
        reading.station = 1;
        reading.timeMs = i * std::int64_t{1000};
        reading.time = start.addSecs(i);
        reading.answered = true;
        for (int ch = 0; ch < live::kChannels; ++ch) {
            // Each channel swings by 3 degrees around its own level, 5 degrees above the one
            // before, with a small step from sample to sample so that the curve is not smooth.
            // Channel 0 starts at 20.0, stored as 200 tenths; channel 1 at 25 + 3 × sin 1, about
            // 27.5, stored as 275.
            const double celsius = 20 + ch * 5 + 3 * std::sin(i / 500.0 + ch) + (i % 7) * 0.1;
            reading.traces[ch] =
                Temperature{false, static_cast<std::int16_t>(std::lround(celsius * 10))};
        }
        chart.Add(reading, reading.time);
    }
    // Taken before the chart is shown, so the figure covers the samples held and not the drawing.
    const double held = RssMiB() - before;
    chart.show();
    chart.SetFollow(false);
    chart.ShowAll();
    chart.Replot();
    QCustomPlot* plot = chart.Plot();
    const auto time = [&](const std::function<void(int)>& change) {
        return TimeRedraws(*plot, kRedraws, change);
    };
    // Read after everything has been brought into view. The full-span and pan ranges are worked
    // out from this copy, so no error builds up from one run to the next.
    const QCPRange full = plot->xAxis->range();
    // The lower end moves by one unit on every other run, too little to change the load but enough
    // to make each range differ from the last.
    const std::vector<double> redraw =
        time([&](int run) { plot->xAxis->setRange(full.lower - (run % 2), full.upper); });
    // The window is a tenth of the span and moves on by a tenth of its own width, a hundredth of
    // the span, per run. After 50 runs it covers the span from 49 to 59 hundredths.
    const std::vector<double> pan = time([&](int run) {
        const double tenth = full.size() / 10;
        plot->xAxis->setRange(full.lower + run * tenth / 10, full.lower + run * tenth / 10 + tenth);
    });
    // Goes on from the last pan window. Even runs divide the visible width by 1.1 and odd runs
    // multiply it again, so the view swings between two widths and does not drift away over the 50
    // runs.
    const std::vector<double> zoom = time([&](int run) {
        plot->xAxis->scaleRange(run % 2 ? 1.1 : 1 / 1.1, plot->xAxis->range().center());
    });
    PrintRow(QStringLiteral("Live chart full-span redraw, 9 traces × %1 points").arg(kTracePoints),
             QStringLiteral("median %1 ms, max %2 ms of %3")
                 .arg(Fixed(Median(redraw), 1), Fixed(Max(redraw), 1))
                 .arg(kRedraws),
             QStringLiteral("the chart and its store hold them in %1 MiB").arg(Fixed(held, 1)),
             QStringLiteral("≤ %1 ms median").arg(kRedrawGoalMs), Median(redraw) <= kRedrawGoalMs);
    // One row for both, met only if the pan median and the zoom median each stay within the goal.
    PrintRow(QStringLiteral("Live chart pan and zoom, 9 traces × %1 points").arg(kTracePoints),
             QStringLiteral("pan median %1 ms, max %2 ms; zoom median %3 ms, max %4 ms")
                 .arg(Fixed(Median(pan), 1), Fixed(Max(pan), 1), Fixed(Median(zoom), 1),
                      Fixed(Max(zoom), 1)),
             QStringLiteral("a tenth of the span shown; zoom steps of 1.1 ×"),
             QStringLiteral("≤ %1 ms median (a frame at 30/s)").arg(kRedrawGoalMs),
             Median(pan) <= kRedrawGoalMs && Median(zoom) <= kRedrawGoalMs);
    return true;
}

// ---------------------------------------------------------------------------------------------

constexpr double kWeekMemoryGoalMB = 200;

// Resident memory now and its peak since the last ResetPeakResident, in MB of 10^6 bytes.
double StatusMB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Built anew on each call because the field differs. The kernel's kB are 1024 bytes, so 204800
    // kB are 209.7 MB here but 200 in RssMiB; figures of the two functions must not be mixed.
    const QRegularExpression line(QStringLiteral("%1:\\s+(\\d+) kB").arg(field));
    const QRegularExpressionMatch m = line.match(QString::fromLatin1(file.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() * 1024 / 1e6 : 0;
}

// Lets the peak be measured for one part alone, although other parts may have run earlier in the
// process. If the file cannot be opened nothing is reset, and a peak read later can still stem
// from those parts.
void ResetPeakResident() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write("5");  // the peak (VmHWM) back to what is resident now
    }
}

// Feeds a week of readings straight into the chart, then draws it at full span. `runs` is the
// number of redraws, and must be at least 1 for the median.
bool MeasureWeek(int runs) {
    using monitor::kTraces;
    std::printf(
        "Week: the live chart, 1000 × 600 px, fed 7 days at 1 s of %d stations × %d traces in "
        "virtual time (a slow swing, an hourly spike, now and then a fault mark or a missed "
        "answer); the process's peak resident memory (VmHWM) from before the chart was made; "
        "%d full-span redraws.\n",
        kWeekStations, kTraces, runs);
    // Comes before the chart exists, so that filling it counts towards the peak.
    ResetPeakResident();
    const double before = StatusMB("VmRSS");
    live::LiveChart chart;
    chart.resize(1000, 600);
    const QDateTime start = QDateTime::currentDateTime();
    QElapsedTimer wall;
    wall.start();
    for (std::int64_t second = 0; second < kWeekSeconds; ++second) {
        // All stations of one second go in before the next second, so each station's readings
        // arrive in the order of time, interleaved as in a real round.
        for (int station = 1; station <= kWeekStations; ++station) {
            chart.Add(WeekReadingAt(station, second), start);
        }
        // The last second of a day: 86399 is reported as day 1.
        if (second % (24 * 3600) == 24 * 3600 - 1) {
            std::printf("  day %lld: %.1f MB resident\n",
                        static_cast<long long>(second / (24 * 3600) + 1), StatusMB("VmRSS"));
            std::fflush(stdout);
        }
    }
    std::printf("  %lld readings in %.1f s of wall time\n",
                static_cast<long long>(kWeekSeconds * kWeekStations), wall.elapsed() / 1000.0);
    chart.show();
    chart.SetFollow(false);
    chart.ShowAll();
    chart.Replot();
    QCustomPlot* plot = chart.Plot();
    const QCPRange full = plot->xAxis->range();
    const std::vector<double> redraw = TimeRedraws(
        *plot, runs, [&](int run) { plot->xAxis->setRange(full.lower - (run % 2), full.upper); });
    // Read after the redraws, so memory needed only for a moment while drawing is in the peak as
    // well.
    const double peak = StatusMB("VmHWM");
    PrintRow(
        QStringLiteral("Live chart with its store, 7 days × %1 stations × %2 traces at 1 s "
                       "(virtual time), resident memory")
            .arg(kWeekStations)
            .arg(kTraces),
        QStringLiteral("peak %1 MB (%2 MB before the chart)").arg(Fixed(peak, 1), Fixed(before, 1)),
        QStringLiteral("the whole process, Qt included"),
        QStringLiteral("≤ %1 MB resident").arg(Fixed(kWeekMemoryGoalMB, 0)),
        peak <= kWeekMemoryGoalMB);
    PrintRow(QStringLiteral("Live chart full-span redraw, 7 days × %1 stations × %2 traces")
                 .arg(kWeekStations)
                 .arg(kTraces),
             QStringLiteral("median %1 ms, max %2 ms of %3")
                 .arg(Fixed(Median(redraw), 1), Fixed(Max(redraw), 1))
                 .arg(runs),
             QStringLiteral("the week at %1 pixel columns, %2 traces")
                 .arg(plot->axisRect()->width())
                 .arg(kWeekStations * kTraces),
             QStringLiteral("≤ %1 ms median").arg(kRedrawGoalMs), Median(redraw) <= kRedrawGoalMs);
    return true;
}

}  // namespace
}  // namespace kvt::bench

// Takes the options out of the argument list first; what remains are the names of the parts, run
// in the order given and in one process. The exit code is 0 when each could be measured, 1 when
// one could not, and 2 for an unknown name.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Asked of the application and not taken from argv, so that options Qt handles itself, such as
    // -platform, are already gone.
    QStringList parts = app.arguments().mid(1);
    const bool quick = parts.removeAll(QStringLiteral("--quick")) > 0;
    int fastMinutes = quick ? 1 : 60;
    // An explicit number wins over --quick. The word after the option is taken as N whatever it
    // is: "--minutes 5 fast" leaves only "fast", while text that is no number reads as 0 and is
    // raised to 1 minute. As the last argument the option changes nothing, and only itself is
    // removed.
    if (const qsizetype at = parts.indexOf(QStringLiteral("--minutes")); at >= 0) {
        fastMinutes = at + 1 < parts.size() ? std::max(1, parts[at + 1].toInt()) : fastMinutes;
        parts.remove(at, std::min<qsizetype>(2, parts.size() - at));
    }
    // Must follow the removal of the options, or "--quick" alone would not count as naming no
    // part.
    if (parts.isEmpty()) {
        parts = {QStringLiteral("day"),  QStringLiteral("first"), QStringLiteral("redraw"),
                 QStringLiteral("week"), QStringLiteral("fast"),  QStringLiteral("eight")};
    }
    bool ok = true;
    for (const QString& part : parts) {
        if (part == QLatin1String("day")) {
            // The measurement stands to the left of && here and below, so it runs even when an
            // earlier part has failed.
            ok = kvt::bench::MeasureDay(24) && ok;  // a few seconds: no shorter day for --quick
        } else if (part == QLatin1String("first")) {
            ok = kvt::bench::MeasureFirst(quick ? 3 : 10) && ok;
        } else if (part == QLatin1String("redraw")) {
            ok = kvt::bench::MeasureRedraw() && ok;
        } else if (part == QLatin1String("week")) {
            ok = kvt::bench::MeasureWeek(quick ? 10 : 50) && ok;
        } else if (part == QLatin1String("fast")) {
            ok = kvt::bench::MeasureFast(fastMinutes) && ok;
        } else if (part == QLatin1String("eight")) {
            ok = kvt::bench::MeasureEight(fastMinutes) && ok;
        } else {
            // Names are checked only when their turn comes, so the parts before an unknown one
            // have already run and printed their rows.
            std::fprintf(
                stderr,
                "usage: live_bench [--quick] [--minutes N] [day] [first] [redraw] [week] [fast] "
                "[eight]\n");
            return 2;
        }
    }
    // A goal that was missed does not show here: the parts report it in their rows and return
    // false only when there was nothing to measure.
    return ok ? 0 : 1;
}
