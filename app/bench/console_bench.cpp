// SPDX-License-Identifier: GPL-3.0-or-later
// The console's performance figures, as scripts/bench collects them into docs/performance.md:
//   latency  from a button press to its field update, against the simulated module with line
//            timing, beside the floor that the design's own waits set;
//   idle     CPU time per second and resident memory of the console program left alone, port
//            closed and port open, beside a minimal Qt Widgets program with a 50 ms timer; all
//            three run at the same time, so they share the machine's conditions;
//   startup  from launching the program to its splash and to its main window shown.
// Each figure is printed as a table row (benchrow.h) after lines of commentary. The processes
// run under the platform plugin of the environment (QT_QPA_PLATFORM).
//
//   console_bench [--quick] [latency] [idle] [startup]      none named: all three
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "benchrow.h"
#include "ccomm.h"
#include "frmmain.h"
#include "portmapping.h"
#include "processfigures.h"
#include "qtserialdriver.h"
#include "services.h"
#include "simprocess.h"

#ifndef KVT_CONSOLE_PATH
#error "KVT_CONSOLE_PATH must name the console executable"
#endif
#ifndef KVT_CONSOLE_OPEN_PATH
#error "KVT_CONSOLE_OPEN_PATH must name the console program that opens its port"
#endif
#ifndef KVT_IDLE_REFERENCE_PATH
#error "KVT_IDLE_REFERENCE_PATH must name the minimal reference program"
#endif

namespace kvt::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Lets the event loop run for ms milliseconds; nothing here sleeps, so timers and the serial
// port's notifications keep their timing.
void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds after one of the object's signals, or until timeoutMs.
template <typename Sender, typename Signal>
bool RunUntil(Sender* sender, Signal signal, const std::function<bool()>& done, int timeoutMs) {
    if (done()) {
        return true;
    }
    QEventLoop loop;
    const auto connection = QObject::connect(sender, signal, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return done();
}

// Message boxes of the window under test, told on stderr instead of waiting for a click.
class PrintingSink : public MessageSink {
public:
    void show(QWidget*, const QString& title, const QString& text, Icon) override {
        std::fprintf(stderr, "message box: %s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    }
};

// ---------------------------------------------------------------------------------------------
// Latency

// The design's waits after the last byte of an answer has reached the port: the poll takes it
// at its next tick; the answer has ended at the first tick more than 100 ms of silence later,
// which at the 50 ms grain is the third; the reply timer then runs 300 ms before the decoding.
constexpr int kSilenceMs = 100;
constexpr int kSilenceEndMs =
    (kSilenceMs / cComm::kPollIntervalMs + 1) * cComm::kPollIntervalMs;  // 150
constexpr int kReplyTimerMs = 300;
constexpr int kRequestBytes = 8;
constexpr int kBitsPerCharacter = 10;  // start bit, 8 data bits, 1 stop bit
constexpr int kLatencyGoalPercent = 103;

struct LatencyCase {
    const char* button;
    const char* field;  // the last field the answer fills
    int registers;
    const char* label;
};

constexpr LatencyCase kLatencyCases[] = {
    {"Command41", "PT_T1", 1, "CH1读取 (1 register)"},
    {"Command45", "PT_T9", 9, "读取全部 (9 registers)"},
};
constexpr int kLatencyRates[] = {9600, 115200};

// The window's timers, noting each tick of the serial poll and how many bytes the poll held
// just before it.
class PollTickRecorder : public TimerFactory {
public:
    struct Tick {
        Clock::time_point at;
        std::int32_t heldBefore;
    };

    Timer* create(QObject* parent) override {
        Timer* timer = EventLoopTimers().create(parent);
        // Connected before the poll itself: the time noted is the tick's own.
        QObject::connect(timer, &Timer::timeout, timer, [this, timer] {
            if (timer->interval() == cComm::kPollIntervalMs) {
                ticks.push_back({Clock::now(), comm ? comm->DataLen() : 0});
            }
        });
        return timer;
    }

    // The tick after `since` whose poll took the answer's last byte: the one before the first
    // tick that finds `bytes` held.
    std::optional<Clock::time_point> TookAll(Clock::time_point since, std::int32_t bytes) const {
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            if (ticks[i - 1].at >= since && ticks[i].heldBefore >= bytes) {
                return ticks[i - 1].at;
            }
        }
        return std::nullopt;
    }

    const cComm* comm = nullptr;
    std::vector<Tick> ticks;
};

int ReplyBytes(const LatencyCase& c) {
    return 5 + 2 * c.registers;
}

double LineTimeMs(const LatencyCase& c, int baud) {
    return (kRequestBytes + ReplyBytes(c)) * kBitsPerCharacter * 1000.0 / baud;
}

struct PressFigures {
    std::vector<double> latencyMs;
    std::vector<double> floorMs;
    std::vector<double> ratio;
};

// Presses the button `presses` times, each after a pause drawn at random so that the presses
// fall at every point of the poll's 50 ms grain, and times each from the click to the change
// of the field that the answer fills last.
std::optional<PressFigures> PressAndTime(frmMain& window, PollTickRecorder& recorder,
                                         const LatencyCase& c, int baud, int presses,
                                         std::mt19937& random) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(c.button));
    auto* field = window.findChild<QLineEdit*>(QString::fromLatin1(c.field));
    const int replyBytes = ReplyBytes(c);
    std::uniform_int_distribution<int> pause(100, 199);

    PressFigures figures;
    for (int i = 0; i < presses; ++i) {
        RunEventLoop(pause(random));
        Clock::time_point updated{};
        const auto filled = [&] { return updated != Clock::time_point{}; };
        const auto connection =
            QObject::connect(field, &QLineEdit::textChanged, field, [&](const QString& text) {
                // The press blanks the field first.
                if (!text.trimmed().isEmpty()) {
                    updated = Clock::now();
                }
            });
        const Clock::time_point pressed = Clock::now();
        button->click();
        const bool answered = RunUntil(field, &QLineEdit::textChanged, filled, 5000);
        QObject::disconnect(connection);
        if (!answered) {
            std::fprintf(stderr, "%s at %d baud: no answer within 5 s\n", c.button, baud);
            return std::nullopt;
        }
        const std::optional<Clock::time_point> take = recorder.TookAll(pressed, replyBytes);
        if (!take) {
            std::fprintf(stderr, "%s at %d baud: no poll took the answer\n", c.button, baud);
            return std::nullopt;
        }
        const double floor = Ms(*take - pressed) + kSilenceEndMs + kReplyTimerMs;
        const double latency = Ms(updated - pressed);
        figures.latencyMs.push_back(latency);
        figures.floorMs.push_back(floor);
        figures.ratio.push_back(latency / floor);
    }
    return figures;
}

bool MeasureLatency(int presses) {
    std::printf(
        "Latency: a press to its field update, the simulated module pacing its answers at the "
        "line's rate (--pace). Floor of each press: from the press to the poll tick that takes "
        "the answer's last byte (line time and the wait for the poll's grain) + %d ms (the end "
        "of the answer's silence at the third tick) + %d ms (reply timer).\n",
        kSilenceEndMs, kReplyTimerMs);
    PortMapping mapping;
    std::mt19937 random(7418);
    bool ok = true;
    for (const int baud : kLatencyRates) {
        SimProcess sim;
        if (!sim.start({"--pace", "--no-drift", "--baud", QString::number(baud)})) {
            std::fprintf(stderr, "latency: the simulator did not start\n");
            return false;
        }
        mapping.map(1, sim.device());
        QtSerialDriver driver;
        PrintingSink sink;
        PollTickRecorder recorder;
        ConsoleServices services = EventLoopServices(driver, sink);
        services.timers = &recorder;
        frmMain window(services);
        window.show();
        auto* rates = window.findChild<QComboBox*>(QStringLiteral("Combt"));
        rates->setCurrentIndex(rates->findText(QString::number(baud)));
        window.findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
        if (!window.Comm().PortOpen()) {
            std::fprintf(stderr, "latency: COM1 did not open at %d baud\n", baud);
            return false;
        }
        window.findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
        recorder.comm = &window.Comm();

        for (const LatencyCase& c : kLatencyCases) {
            const std::optional<PressFigures> f =
                PressAndTime(window, recorder, c, baud, presses, random);
            if (!f) {
                ok = false;
                continue;
            }
            const auto [minFloor, maxFloor] =
                std::minmax_element(f->floorMs.begin(), f->floorMs.end());
            const double worstRatio = Max(f->ratio);
            std::printf(
                "  %s at %d baud (line time %.1f ms): latency median %.1f ms, max %.1f "
                "ms; floor %.1f to %.1f ms; ratio min %.4f, median %.4f, max %.4f\n",
                c.label, baud, LineTimeMs(c, baud), Median(f->latencyMs), Max(f->latencyMs),
                *minFloor, *maxFloor, *std::min_element(f->ratio.begin(), f->ratio.end()),
                Median(f->ratio), worstRatio);
            PrintRow(
                QStringLiteral("Press to field update: %1, %2 baud, %3 presses")
                    .arg(QString::fromUtf8(c.label))
                    .arg(baud)
                    .arg(presses),
                QStringLiteral("median %1 ms, max %2 ms")
                    .arg(Fixed(Median(f->latencyMs), 1), Fixed(Max(f->latencyMs), 1)),
                QStringLiteral("floor %1–%2 ms (line time %3 ms); ratio median %4, max %5")
                    .arg(Fixed(*minFloor, 1), Fixed(*maxFloor, 1), Fixed(LineTimeMs(c, baud), 1),
                         Fixed(Median(f->ratio), 3), Fixed(worstRatio, 3)),
                QStringLiteral("≤ 1.03 × floor"), worstRatio * 100 <= kLatencyGoalPercent);
        }
        window.close();
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Processes: the console program and the reference, launched and watched from here

// A program of this build started with its own settings folder; its output is kept line by line.
class Launched {
public:
    Launched(const QString& program, const QProcessEnvironment& environment,
             const QStringList& arguments = {}) {
        process_.setProcessEnvironment(environment);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { Collect(process_.readAllStandardOutput()); });
        QObject::connect(&process_, &QProcess::readyReadStandardError, &process_,
                         [this] { Collect(process_.readAllStandardError()); });
        QElapsedTimer now;
        now.start();
        launchedAt_ = now.msecsSinceReference();
        process_.start(program, arguments);
    }
    ~Launched() { Stop(); }

    // Until one line of its output contains text; false when it did not come within timeoutMs.
    bool WaitForLine(const QString& text, int timeoutMs) {
        const auto found = [&] { return !Find(text).isEmpty(); };
        if (found()) {
            return true;
        }
        QEventLoop loop;
        onLines_ = [&] {
            if (found()) {
                loop.quit();
            }
        };
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        onLines_ = nullptr;
        return found();
    }
    QString Find(const QString& text) const {
        for (const QString& line : lines_) {
            if (line.contains(text)) {
                return line;
            }
        }
        return {};
    }
    qint64 pid() const { return process_.processId(); }
    // The monotonic clock's reading in ms just before the start, as %{time boot} gives it.
    qint64 launchedAt() const { return launchedAt_; }
    QString output() const { return lines_.join('\n'); }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    void Collect(const QByteArray& bytes) {
        pending_ += QString::fromUtf8(bytes);
        const qsizetype end = pending_.lastIndexOf('\n');
        if (end >= 0) {
            lines_ += pending_.left(end).split('\n');
            pending_ = pending_.mid(end + 1);
            if (onLines_) {
                onLines_();
            }
        }
    }

    QProcess process_;
    QStringList lines_;
    std::function<void()> onLines_;
    QString pending_;
    qint64 launchedAt_ = 0;
};

// A simulated module of its own, and a settings folder in which the console program finds it
// as COM1 at 9600 baud and none of the machine's own serial devices. Each console process gets
// one: a port opens for one process at a time, and two consoles listing their ports at the same
// moment would find it busy.
class ProgramSettings {
public:
    bool start() {
        if (!sim_.start()) {
            std::fprintf(stderr, "the simulator did not start\n");
            return false;
        }
        for (const char* program : {KVT_CONSOLE_PATH, KVT_CONSOLE_OPEN_PATH}) {
            QFile file(dir_.filePath(QFileInfo(QString::fromLocal8Bit(program)).completeBaseName() +
                                     QStringLiteral(".conf")));
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
                return false;
            }
            file.write(
                QStringLiteral("[Config]\nBaudrate=5\n\n[Ports]\nCOM1=%1\nSystemPorts=false\n")
                    .arg(sim_.device())
                    .toLocal8Bit());
        }
        return true;
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kvt.startup.info=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{time boot} %{message}"));
        return env;
    }

private:
    SimProcess sim_;
    QTemporaryDir dir_;
};

// ---------------------------------------------------------------------------------------------
// Idle CPU and memory

struct IdleSubject {
    const char* name;
    const char* program;
    const char* readyLine;  // printed once it is up (the console: after the hand-over)
    const char* argument = nullptr;
};

constexpr IdleSubject kIdleSubjects[] = {
    {"reference (one window, a 50 ms timer)", KVT_IDLE_REFERENCE_PATH, "ready"},
    {"console, port closed", KVT_CONSOLE_PATH, "main window shown"},
    {"console, port open on the simulator's pty", KVT_CONSOLE_OPEN_PATH, "port open"},
    {"console with the live view reading every second, chart shown", KVT_CONSOLE_OPEN_PATH,
     "live view reading", "--live"},
};
// The idle console that the live view's CPU is set against, and the live view itself.
constexpr std::size_t kIdleConsole = 2;
constexpr std::size_t kLiveView = 3;
constexpr double kCpuGoalRatio = 1.2;
constexpr double kLiveCpuGoalRatio = 2;
constexpr double kRssGoalMiB = 10;
// After the hand-over the splash still runs for half a second; let it close and settle.
constexpr int kSettleMs = 2000;

bool MeasureIdle(int seconds, int rounds) {
    std::printf(
        "Idle: CPU time of all threads (/proc/PID/task/*/schedstat) per wall second, "
        "and VmRSS, of %d processes side by side, %d rounds of %d s; medians.\n",
        static_cast<int>(std::size(kIdleSubjects)), rounds, seconds);
    ProgramSettings settings[std::size(kIdleSubjects)];
    std::vector<std::unique_ptr<Launched>> processes;
    for (std::size_t i = 0; i < std::size(kIdleSubjects); ++i) {
        if (!settings[i].start()) {
            return false;
        }
        const char* argument = kIdleSubjects[i].argument;
        processes.push_back(std::make_unique<Launched>(
            QString::fromLocal8Bit(kIdleSubjects[i].program), settings[i].environment(),
            argument ? QStringList{QString::fromLatin1(argument)} : QStringList{}));
    }
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (!processes[i]->WaitForLine(QString::fromLatin1(kIdleSubjects[i].readyLine), 15000)) {
            std::fprintf(stderr, "idle: %s did not come up:\n%s\n", kIdleSubjects[i].name,
                         qUtf8Printable(processes[i]->output()));
            return false;
        }
    }
    RunEventLoop(kSettleMs);

    const std::size_t n = processes.size();
    std::vector<std::vector<double>> cpu(n), rss(n);
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::optional<std::map<QString, double>>> before(n);
        for (std::size_t i = 0; i < n; ++i) {
            before[i] = ThreadCpuNs(processes[i]->pid());
        }
        const Clock::time_point start = Clock::now();
        RunEventLoop(seconds * 1000);
        const double wallS = Ms(Clock::now() - start) / 1000;
        for (std::size_t i = 0; i < n; ++i) {
            const auto after = ThreadCpuNs(processes[i]->pid());
            const std::optional<double> resident = RssMiB(processes[i]->pid());
            if (!after || !before[i] || !resident) {
                std::fprintf(stderr, "idle: %s is gone\n", kIdleSubjects[i].name);
                return false;
            }
            cpu[i].push_back(CpuNsBetween(*before[i], *after) / 1e6 / wallS);
            rss[i].push_back(*resident);
        }
        std::printf("  round %d:", round + 1);
        for (std::size_t i = 0; i < n; ++i) {
            std::printf("  %s %.3f ms/s %.1f MiB%s", kIdleSubjects[i].name, cpu[i].back(),
                        rss[i].back(), i + 1 < n ? ";" : "\n");
        }
    }

    const double refCpu = Median(cpu[0]);
    const double refRss = Median(rss[0]);
    for (std::size_t i = 1; i < n; ++i) {
        const double c = Median(cpu[i]);
        const double r = Median(rss[i]);
        const QString subject = QString::fromUtf8(kIdleSubjects[i].name);
        if (i == kLiveView) {
            // Its memory over a long run is live_bench's day.
            const double idle = Median(cpu[kIdleConsole]);
            PrintRow(QStringLiteral("CPU, %1").arg(subject),
                     QStringLiteral("%1 ms/s (%2 % of a core)").arg(Fixed(c, 3), Fixed(c / 10, 3)),
                     QStringLiteral("idle console, port open, %1 ms/s; ratio %2")
                         .arg(Fixed(idle, 3), Fixed(c / idle, 2)),
                     QStringLiteral("≤ %1 × the idle console").arg(kLiveCpuGoalRatio),
                     c <= kLiveCpuGoalRatio * idle);
            continue;
        }
        PrintRow(QStringLiteral("Idle CPU, %1").arg(subject),
                 QStringLiteral("%1 ms/s (%2 % of a core)").arg(Fixed(c, 3), Fixed(c / 10, 3)),
                 QStringLiteral("reference %1 ms/s; ratio %2")
                     .arg(Fixed(refCpu, 3), Fixed(c / refCpu, 2)),
                 QStringLiteral("≤ %1 × reference").arg(kCpuGoalRatio),
                 c <= kCpuGoalRatio * refCpu);
        PrintRow(QStringLiteral("Idle resident memory (VmRSS), %1").arg(subject),
                 QStringLiteral("%1 MiB").arg(Fixed(r, 1)),
                 QStringLiteral("reference %1 MiB; %2 MiB more")
                     .arg(Fixed(refRss, 1), Fixed(r - refRss, 1)),
                 QStringLiteral("≤ reference + %1 MiB").arg(kRssGoalMiB),
                 r <= refRss + kRssGoalMiB);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up

constexpr int kSplashGoalMs = 300;
constexpr int kHandOverMs = 1500;  // the splash's 15th tick of 100 ms
constexpr int kMainGoalPercent = 103;

// The time of a kvt.startup line, on the monotonic clock; -1 when it is not there.
struct StartupPoint {
    double atMs = -1;         // from the bench's launch
    double afterMainMs = -1;  // as the program counts, from main()
};

StartupPoint PointOf(const Launched& process, const QString& what) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d+)\\.(\\d{3}) (.+), ([0-9.]+) ms after main\\(\\)"));
    const QRegularExpressionMatch m = pattern.match(process.Find(what + QStringLiteral(", ")));
    if (!m.hasMatch()) {
        return {};
    }
    const double boot = m.captured(1).toDouble() * 1000 + m.captured(2).toDouble();
    return {boot - process.launchedAt(), m.captured(4).toDouble()};
}

bool MeasureStartup(int runs) {
    std::printf(
        "Start-up: kvt7418-console launched %d times; its kvt.startup lines carry the "
        "monotonic clock (%%{time boot}), read against the clock at launch.\n",
        runs);
    ProgramSettings settings;
    if (!settings.start()) {
        return false;
    }
    std::vector<double> splash, main, beforeMain, handOver;
    for (int run = 0; run < runs; ++run) {
        Launched console(QStringLiteral(KVT_CONSOLE_PATH), settings.environment());
        if (!console.WaitForLine(QStringLiteral("main window shown"), 15000)) {
            std::fprintf(stderr, "startup: no main window:\n%s\n",
                         qUtf8Printable(console.output()));
            return false;
        }
        const StartupPoint s = PointOf(console, QStringLiteral("splash shown"));
        const StartupPoint m = PointOf(console, QStringLiteral("main window shown"));
        if (s.atMs < 0 || m.atMs < 0) {
            std::fprintf(stderr, "startup: unreadable log:\n%s\n",
                         qUtf8Printable(console.output()));
            return false;
        }
        splash.push_back(s.atMs);
        main.push_back(m.atMs);
        beforeMain.push_back(s.atMs - s.afterMainMs);
        handOver.push_back(m.atMs - s.atMs);
        std::printf("  run %d: splash %.0f ms, main window %.0f ms (main() began at %.0f ms)\n",
                    run + 1, s.atMs, m.atMs, beforeMain.back());
        console.Stop();
    }
    PrintRow(QStringLiteral("Launch to splash shown, %1 starts").arg(runs),
             QStringLiteral("median %1 ms, max %2 ms")
                 .arg(Fixed(Median(splash), 0), Fixed(Max(splash), 0)),
             QStringLiteral("main() begins %1 ms after launch (median)")
                 .arg(Fixed(Median(beforeMain), 0)),
             QStringLiteral("≤ %1 ms").arg(kSplashGoalMs), Max(splash) <= kSplashGoalMs);
    PrintRow(
        QStringLiteral("Launch to main window shown, %1 starts").arg(runs),
        QStringLiteral("median %1 ms, max %2 ms").arg(Fixed(Median(main), 0), Fixed(Max(main), 0)),
        // The hand-over counts from the splash, so the splash→main interval is shown beside the
        // figure from launch: it tells the design's own wait from what comes before the splash.
        QStringLiteral("hand-over %1 ms; ratio median %2, max %3; splash to main window median "
                       "%4 ms, max %5 ms")
            .arg(kHandOverMs)
            .arg(Fixed(Median(main) / kHandOverMs, 3), Fixed(Max(main) / kHandOverMs, 3),
                 Fixed(Median(handOver), 0), Fixed(Max(handOver), 0)),
        QStringLiteral("≤ 1.03 × %1 ms").arg(kHandOverMs),
        Max(main) * 100 <= kMainGoalPercent * kHandOverMs);
    return true;
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    const bool quick = parts.removeAll(QStringLiteral("--quick")) > 0;
    if (parts.isEmpty()) {
        parts = {QStringLiteral("latency"), QStringLiteral("idle"), QStringLiteral("startup")};
    }
    bool ok = true;
    for (const QString& part : parts) {
        if (part == QLatin1String("latency")) {
            ok = kvt::bench::MeasureLatency(quick ? 5 : 20) && ok;
        } else if (part == QLatin1String("idle")) {
            ok = kvt::bench::MeasureIdle(10, quick ? 1 : 3) && ok;
        } else if (part == QLatin1String("startup")) {
            ok = kvt::bench::MeasureStartup(quick ? 2 : 5) && ok;
        } else {
            std::fprintf(stderr, "usage: console_bench [--quick] [latency] [idle] [startup]\n");
            return 2;
        }
    }
    return ok ? 0 : 1;
}
