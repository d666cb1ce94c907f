// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine's cycle rate "as fast as the line allows": the nine channels in one read
// (request 8 bytes, answer 23), the next request as soon as an answer is in, over the Qt serial
// driver against `kvt7418-sim --pace`, which sends its answers character by character at the
// line's rate. Beside it, against the same simulator in the same run, mbpoll at its fastest
// poll rate; and kvt7418-cli watch at interval 0, the command line's "as fast as the line allows",
// with and without the cold junction. The line limit is, per read, one request, the module's
// 3.5-character gap, one answer and the silence Modbus RTU asks of the master before its next
// request (3.5 characters, 1.75 ms above 19200 baud), at 10 bits a character.
//
//   link_bench [seconds]     each measurement runs this long (default 10)
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <optional>

#include "benchrow.h"
#include "engine.h"
#include "global.h"
#include "linelimit.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "registers.h"
#include "simprocess.h"
#include "values.h"

namespace {

using namespace kvt;

constexpr int kPort = 1;
constexpr int kLine8N1 = 3;
// Cycles per second the line carries at `baud`: the nine channels, and the cold junction too.
double LineLimit(int baud, bool coldJunction = false) {
    return bench::LineLimit(baud,
                            coldJunction ? bench::kChannelsAndColdJunction : bench::kChannelsRead);
}

struct RateCase {
    int baud;
    double goal;  // of the line limit
};
const RateCase kCases[] = {{9600, 0.9}, {115200, 0.8}};

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

struct EngineFigures {
    double cyclesPerSecond = 0;
    std::int64_t failed = 0;
    LinkStats stats;
};

// Cycles for `seconds`, counted from the first answer so that opening the port stays out.
std::optional<EngineFigures> MeasureEngine(int baud, double seconds) {
    QtSerialDriver driver;
    if (driver.sio_open(kPort) != SIO_OK ||
        driver.sio_ioctl(kPort, GetBaudCode(baud), kLine8N1) != SIO_OK) {
        std::fprintf(stderr, "link_bench: the simulator's port did not open at %d baud\n", baud);
        return std::nullopt;
    }
    EngineFigures figures;
    {
        LineEngine engine(driver, kPort, baud, SystemClock(), EventLoopTimers());
        // As the live view tells it of a line at 8N1.
        engine.SetCharBits(bench::kBitsPerChar);
        QElapsedTimer clock;
        std::int64_t cycles = -1;  // the first answer starts the count
        std::function<void(const ExchangeResult&)> next = [&](const ExchangeResult& r) {
            if (!r.ok()) {
                ++figures.failed;
            } else if (++cycles == 0) {
                clock.start();
            }
            if (cycles > 0 && clock.nsecsElapsed() >= seconds * 1e9) {
                figures.cyclesPerSecond =
                    static_cast<double>(cycles) / (clock.nsecsElapsed() / 1e9);
                figures.stats = engine.Stats();
                QCoreApplication::exit();
                return;
            }
            engine.Submit(ReadRequest(1, reg::ChannelTemp, reg::ChannelCount), next);
        };
        engine.Submit(ReadRequest(1, reg::ChannelTemp, reg::ChannelCount), next);
        QCoreApplication::exec();
    }
    driver.sio_close(kPort);
    return figures;
}

// What a running program prints (its standard output, or both channels merged) until SIGINT,
// `seconds` from now, has ended it.
QByteArray InterruptAfter(QProcess& program, double seconds) {
    QByteArray out;
    QTimer::singleShot(static_cast<int>(seconds * 1000),
                       [&] { ::kill(static_cast<pid_t>(program.processId()), SIGINT); });
    while (program.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        out += program.readAllStandardOutput();
    }
    return out + program.readAllStandardOutput();
}

// mbpoll polling the nine channels every 10 ms (its shortest rate) for `seconds`: the polls it
// counts as received per second.
std::optional<double> MeasureMbpoll(const QString& device, int baud, double seconds) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (program.isEmpty()) {
        std::fprintf(stderr, "link_bench: mbpoll is not installed (scripts/setup installs it)\n");
        return std::nullopt;
    }
    // Into a pipe mbpoll's output is block-buffered: its first "-- Polling" would come only
    // once a few kilobytes of polls are out, and the count would start late. Line-buffered, it
    // comes with the first poll.
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    if (stdbuf.isEmpty()) {
        std::fprintf(stderr, "link_bench: stdbuf (coreutils) is not installed\n");
        return std::nullopt;
    }
    QProcess mbpoll;
    mbpoll.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    mbpoll.start(stdbuf, {"-oL",
                          program,
                          "-m",
                          "rtu",
                          "-a",
                          "1",
                          "-0",
                          "-r",
                          QString::number(reg::ChannelTemp),
                          "-c",
                          QString::number(reg::ChannelCount),
                          "-t",
                          "4",
                          "-b",
                          QString::number(baud),
                          "-P",
                          "none",
                          "-l",
                          "10",
                          "-o",
                          "1",
                          device});
    if (!mbpoll.waitForStarted(5000)) {
        return std::nullopt;
    }
    // Counted from its first poll, as the engine's.
    QByteArray out;
    while (!out.contains("-- Polling") && mbpoll.waitForReadyRead(5000)) {
        out += mbpoll.readAll();
    }
    const qint64 startNs = clock.nsecsElapsed();
    out += InterruptAfter(mbpoll, seconds);
    const double elapsed = (clock.nsecsElapsed() - startNs) / 1e9;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) received")).match(QString::fromUtf8(out));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "link_bench: no statistics from mbpoll:\n%s\n", out.constData());
        return std::nullopt;
    }
    return m.captured(1).toDouble() / elapsed;
}

struct WatchFigures {
    double cyclesPerSecond = 0;
    int rows = 0;
    int failed = 0;  // rows of cycles not answered in full
};

// kvt7418-cli watch --interval 0 against the simulator for `seconds`, then SIGINT: its cycles per
// second from the labels of its first and last rows (each the time the cycle's first request
// went out), so that starting the program and opening the port stay out.
std::optional<WatchFigures> MeasureWatch(const QString& device, int baud, bool coldJunction,
                                         double seconds) {
    QProcess watch;
    QStringList args{"--port", device,  "--baud",     QString::number(baud),
                     "--json", "watch", "--interval", "0"};
    if (!coldJunction) {
        args << "--no-cj";
    }
    watch.start(QStringLiteral(KVT_CLI_PATH), args);
    if (!watch.waitForStarted(5000)) {
        std::fprintf(stderr, "link_bench: kvt7418-cli did not start\n");
        return std::nullopt;
    }
    const QByteArray out = InterruptAfter(watch, seconds);
    WatchFigures figures;
    QDateTime first;
    QDateTime last;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        if (row.isEmpty()) {
            continue;
        }
        const QDateTime time =
            QDateTime::fromString(row.value("time").toString(), Qt::ISODateWithMs);
        first = first.isValid() ? first : time;
        last = time;
        ++figures.rows;
        figures.failed += row.value("status").toString() == "ok" ? 0 : 1;
    }
    if (figures.rows < 2) {
        std::fprintf(stderr, "link_bench: watch printed %d rows\n", figures.rows);
        return std::nullopt;
    }
    figures.cyclesPerSecond = (figures.rows - 1) / (first.msecsTo(last) / 1000.0);
    // The answer to a request SIGINT cut short may still be on its way to the next reader.
    QThread::msleep(300);
    return figures;
}

void PrintWatchRow(int baud, double goal, bool coldJunction, const WatchFigures& watch,
                   const std::optional<double>& mbpoll) {
    const double limit = LineLimit(baud, coldJunction);
    const double ratio = watch.cyclesPerSecond / limit;
    std::printf(
        "  watch%s: %.1f cycles/s (%.3f of the line limit %.1f/s), %d of %d rows not "
        "answered\n",
        coldJunction ? "" : " --no-cj", watch.cyclesPerSecond, ratio, limit, watch.failed,
        watch.rows);
    // mbpoll reads the nine channels alone: ahead of it with the same reads.
    const bool ahead = coldJunction || !mbpoll || watch.cyclesPerSecond > *mbpoll;
    bench::PrintRow(
        QStringLiteral("Cycle rate, kvt7418-cli watch --interval 0%1, %2, %3 baud")
            .arg(coldJunction ? QString() : QStringLiteral(" --no-cj"),
                 coldJunction ? QStringLiteral("channels and cold junction (8 + 23 + 8 + 7 bytes)")
                              : QStringLiteral("nine channels (8 + 23 bytes)"))
            .arg(baud),
        QStringLiteral("%1 cycles/s (%2 × line limit); %3 of %4 rows not answered")
            .arg(Fixed(watch.cyclesPerSecond, 1), Fixed(ratio, 3))
            .arg(watch.failed)
            .arg(watch.rows),
        coldJunction
            ? QStringLiteral("line limit %1/s (mbpoll reads the channels alone)")
                  .arg(Fixed(limit, 1))
            : QStringLiteral("line limit %1/s; mbpoll -l 10: %2")
                  .arg(Fixed(limit, 1), mbpoll ? QStringLiteral("%1 polls/s").arg(Fixed(*mbpoll, 1))
                                               : QStringLiteral("not measured")),
        QStringLiteral("≥ %1 × line limit%2")
            .arg(Fixed(goal, 1), coldJunction ? QString() : QStringLiteral(", ahead of mbpoll")),
        ratio >= goal && ahead && watch.failed == 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(QByteArray(argv[1]).toDouble(), 1.0) : 10.0;
    InitCommTables();
    PortMapping mapping;
    std::printf(
        "Cycle rate: nine channels per read, the next request as soon as the answer is in, "
        "against kvt7418-sim --pace; then kvt7418-cli watch --interval 0 without and with the "
        "cold junction, and mbpoll -l 10, against the same simulator. %.0f s each.\n",
        seconds);
    bool ok = true;
    for (const RateCase& c : kCases) {
        SimProcess sim;
        if (!sim.start({"--pace", "--no-drift", "--baud", QString::number(c.baud)})) {
            std::fprintf(stderr, "link_bench: the simulator did not start\n");
            return 1;
        }
        mapping.map(kPort, sim.device());
        const double limit = LineLimit(c.baud);
        const std::optional<EngineFigures> engine = MeasureEngine(c.baud, seconds);
        // The command line's own, over the same line: the nine channels alone as mbpoll reads
        // them, then with the cold junction as watch reads by default. Before mbpoll, whose end
        // by SIGINT leaves bytes on the line that the next reader's first exchange would meet.
        const std::optional<WatchFigures> watchChannels =
            MeasureWatch(sim.device(), c.baud, false, seconds);
        const std::optional<WatchFigures> watchAll =
            MeasureWatch(sim.device(), c.baud, true, seconds);
        const std::optional<double> mbpoll = MeasureMbpoll(sim.device(), c.baud, seconds);
        if (!engine) {
            ok = false;
            continue;
        }
        const double ratio = engine->cyclesPerSecond / limit;
        const LinkStats& s = engine->stats;
        std::printf(
            "  %d baud: %.1f cycles/s (%.3f of the line limit %.1f/s), %lld failed; turnaround "
            "min %d, median %d, p99 %d ms; mbpoll %s polls/s\n",
            c.baud, engine->cyclesPerSecond, ratio, limit, static_cast<long long>(engine->failed),
            s.turnaroundMin, s.turnaroundMedian, s.turnaroundP99,
            mbpoll ? qPrintable(Fixed(*mbpoll, 1)) : "-");
        const bool ahead = !mbpoll || engine->cyclesPerSecond > *mbpoll;
        bench::PrintRow(
            QStringLiteral("Cycle rate, nine channels (8 + 23 bytes), %1 baud, as fast as the "
                           "line allows")
                .arg(c.baud),
            QStringLiteral("%1 cycles/s (%2 × line limit); turnaround median %3 ms, p99 %4 ms")
                .arg(Fixed(engine->cyclesPerSecond, 1), Fixed(ratio, 3))
                .arg(s.turnaroundMedian)
                .arg(s.turnaroundP99),
            QStringLiteral("line limit %1/s; mbpoll -l 10: %2")
                .arg(Fixed(limit, 1), mbpoll ? QStringLiteral("%1 polls/s").arg(Fixed(*mbpoll, 1))
                                             : QStringLiteral("not measured")),
            QStringLiteral("≥ %1 × line limit, ahead of mbpoll").arg(Fixed(c.goal, 1)),
            ratio >= c.goal && ahead && engine->failed == 0);
        for (const auto& [coldJunction, watch] :
             {std::pair{false, watchChannels}, std::pair{true, watchAll}}) {
            if (watch) {
                PrintWatchRow(c.baud, c.goal, coldJunction, *watch, mbpoll);
            }
            ok = ok && watch;
        }
    }
    return ok ? 0 : 1;
}
