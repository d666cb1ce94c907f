// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics logger's figures, as scripts/bench collects them into docs/performance.md: of
// kvt7418-cli serve itself (Qt HTTP Server with the text exposition of exposition.h) reading 4
// lines of 8 simulated modules, and for the comparison of the two HTTP sides, of a stand-in
// with prometheus-cpp's exposer (this program with `logger LIB`), which holds 4 lines of 8
// stations, records a cycle of every station each second as the poller would (nine channels,
// the cold junction, its exchanges) and publishes the snapshot. Each is scraped once a second
// while its CPU time (all threads) and resident memory are measured; then the scrape latency:
// scrapes one after another, each on a new connection with the headers a Prometheus server
// sends, timed from the connect to the last byte of the body.
//
//   serve_bench [--quick]        --quick: a shorter window and fewer scrapes
//   serve_bench logger qt|prometheus-cpp WARMUP_S WINDOW_S
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchrow.h"
#include "metrics.h"
#include "metricsserver.h"
#include "processfigures.h"
#include "simprocess.h"
#ifdef KVT_HAVE_PROMETHEUS_CPP
#include "promcppmetricsserver.h"
#endif

namespace kvt::bench {
namespace {

using namespace kvt::monitor;

constexpr int kLines = 4;
constexpr int kStations = 8;
constexpr double kScrapeGoalMs = 5;
constexpr double kCpuGoalPercent = 1;
constexpr double kMemoryGoalMB = 25;

struct Library {
    const char* key;
    const char* title;
};
constexpr Library kLibraries[] = {
    {"qt", "Qt HTTP Server 6.4, text exposition of its own"},
#ifdef KVT_HAVE_PROMETHEUS_CPP
    {"prometheus-cpp", "prometheus-cpp 1.0 (civetweb)"},
#endif
};

// ---------------------------------------------------------------------------------------------
// The logger stand-in

std::vector<PlantLine> Plant() {
    std::vector<PlantLine> lines;
    for (int l = 0; l < kLines; ++l) {
        PlantLine line;
        line.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K" + std::to_string(l) +
                    "XYZ-if00-port0";
        for (int s = 1; s <= kStations; ++s) {
            line.stations.push_back(s + 10 * l);
        }
        lines.push_back(line);
    }
    return lines;
}

// A cycle of every channel and the cold junction, each moving a little; now and then a fault
// mark or a time-out.
StationCycle CycleOf(int station, std::int64_t cycle) {
    StationCycle c;
    c.reading.station = station;
    c.reading.timeMs = cycle * 1000;
    c.reading.answered = (cycle + station) % 97 != 0;
    c.exchanges.push_back({c.reading.answered ? ExchangeStatus::Ok : ExchangeStatus::Timeout,
                           c.reading.answered ? 3 + static_cast<int>((cycle + station) % 5) : -1});
    if (c.reading.answered) {
        for (int trace = 0; trace < kTraces; ++trace) {
            const bool fault = trace == 4 && (cycle / 30 + station) % 7 == 0;
            c.reading.traces[trace] = Temperature{
                fault,
                static_cast<std::int16_t>(
                    fault ? 0 : 200 + 10 * trace + std::lround(30 * std::sin(cycle / 60.0)))};
        }
        c.exchanges.push_back({ExchangeStatus::Ok, 4});
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        c.inputTypes[channel] = channel < 4 ? 0x00 : 0x10;
    }
    return c;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Resident memory from /proc/self/statm (its second field, in pages), in MB of 10^6 bytes.
double ResidentMB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string Problem(const QString& text) {
    return text.toStdString();
}
[[maybe_unused]] std::string Problem(const std::string& text) {
    return text;
}

template <typename Server>
int RunLogger(int argc, char** argv, int warmupS, int windowS) {
    QCoreApplication app(argc, argv);
    MetricsBook book(Plant());
    LatestMetrics latest;
    for (int l = 0; l < kLines; ++l) {
        book.SetLineOpen(l, true);
    }
    latest.Publish(book.Current());
    Server server(latest);
    const std::string problem = Problem(server.Listen("127.0.0.1", 0));
    if (!problem.empty()) {
        std::fprintf(stderr, "serve_bench: %s\n", problem.c_str());
        return 1;
    }
    std::printf("port %u\n", server.Port());
    std::fflush(stdout);

    std::int64_t cycle = 0;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++cycle;
        for (int l = 0; l < kLines; ++l) {
            for (int s = 1; s <= kStations; ++s) {
                book.Record(l, CycleOf(s + 10 * l, cycle));
            }
        }
        latest.Publish(book.Current());
    });
    poll.start(1000);

    double cpuStart = 0;
    QTimer::singleShot(warmupS * 1000, [&] { cpuStart = ProcessCpuMs(); });
    QTimer::singleShot((warmupS + windowS) * 1000, [&] {
        const double ms = ProcessCpuMs() - cpuStart;
        std::printf("cpu %.4f ms/s rss %.2f MB cycles %lld\n", ms / windowS, ResidentMB(),
                    static_cast<long long>(cycle));
        std::fflush(stdout);
    });
    return app.exec();
}

// ---------------------------------------------------------------------------------------------
// The scraper

struct Scrape {
    double ms = -1;  // -1: failed
    std::size_t bodyBytes = 0;
    bool gzip = false;
    QByteArray body;
};

// One scrape on a new connection, as a Prometheus server asks.
Scrape ScrapeOnce(std::uint16_t port) {
    QElapsedTimer timer;
    timer.start();
    Scrape result;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return result;
    }
    const std::string request =
        "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nUser-Agent: Prometheus/2.42.0\r\n"
        "Accept: application/openmetrics-text;version=1.0.0,application/openmetrics-text;"
        "version=0.0.1;q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1\r\n"
        "Accept-Encoding: gzip\r\nX-Prometheus-Scrape-Timeout-Seconds: 1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return result;
    }
    std::string in;
    std::size_t headerEnd = std::string::npos;
    std::size_t length = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        in.append(buffer, static_cast<std::size_t>(n));
        if (headerEnd == std::string::npos) {
            headerEnd = in.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                continue;
            }
            std::string head = in.substr(0, headerEnd);
            std::transform(head.begin(), head.end(), head.begin(), ::tolower);
            const std::size_t field = head.find("content-length:");
            if (field == std::string::npos) {
                break;
            }
            length = std::stoul(head.substr(field + 15));
            result.gzip = head.find("content-encoding: gzip") != std::string::npos;
        }
        if (in.size() >= headerEnd + 4 + length) {
            result.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            result.bodyBytes = length;
            result.body = QByteArray::fromStdString(in.substr(headerEnd + 4, length));
            break;
        }
    }
    ::close(fd);
    return result;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t rank =
        static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// A logger's CPU time per wall second and resident memory over its window.
struct LoggerFigures {
    double cpuMsPerS = 0;
    double residentMB = 0;
};

// Scrapes one after another, 10 ms apart; the rows of the scrapes, CPU and memory.
int ScrapeAndReport(std::uint16_t port, int scrapes, const QString& subject,
                    const LoggerFigures& logger, const QString& cpuNote,
                    const QString& memoryNote) {
    std::vector<double> times;
    std::size_t bytes = 0;
    bool gzip = false;
    int failed = 0;
    for (int i = 0; i < scrapes; ++i) {
        const Scrape s = ScrapeOnce(port);
        if (s.ms < 0) {
            ++failed;
            continue;
        }
        times.push_back(s.ms);
        bytes = s.bodyBytes;
        gzip = s.gzip;
        QThread::usleep(10000);
    }
    if (times.empty()) {
        std::printf("  no scrape answered\n");
        return 1;
    }
    const double p99 = Percentile(times, 99);
    const double median = Percentile(times, 50);
    std::printf("  %zu scrapes: median %.3f ms, p99 %.3f ms, max %.3f ms, %d failed\n",
                times.size(), median, p99, *std::max_element(times.begin(), times.end()), failed);
    PrintRow(QStringLiteral("Metrics scrape, %1").arg(subject),
             QStringLiteral("p99 %1 ms, median %2 ms of %3")
                 .arg(p99, 0, 'f', 2)
                 .arg(median, 0, 'f', 2)
                 .arg(times.size()),
             QStringLiteral("%1 kB a scrape%2; %3 failed")
                 .arg(static_cast<double>(bytes) / 1000, 0, 'f', 1)
                 .arg(gzip ? QStringLiteral(", gzip") : QString())
                 .arg(failed),
             QStringLiteral("≤ %1 ms p99").arg(kScrapeGoalMs), failed == 0 && p99 <= kScrapeGoalMs);
    PrintRow(QStringLiteral("Metrics logger CPU, %1, scraped every second").arg(subject),
             QStringLiteral("%1 ms/s (%2 % of a core)")
                 .arg(logger.cpuMsPerS, 0, 'f', 3)
                 .arg(logger.cpuMsPerS / 10, 0, 'f', 3),
             cpuNote, QStringLiteral("≤ %1 % of a core").arg(kCpuGoalPercent),
             logger.cpuMsPerS / 10 <= kCpuGoalPercent);
    PrintRow(QStringLiteral("Metrics logger resident memory, %1").arg(subject),
             QStringLiteral("%1 MB").arg(logger.residentMB, 0, 'f', 1), memoryNote,
             QStringLiteral("≤ %1 MB").arg(kMemoryGoalMB), logger.residentMB <= kMemoryGoalMB);
    return 0;
}

// The stand-in of the other library, for the comparison of the two.
int MeasureStandIn(const Library& library, bool quick) {
    const int warmupS = 3;
    const int windowS = quick ? 10 : 60;
    QProcess logger;
    logger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logger.start(QCoreApplication::applicationFilePath(),
                 {"logger", library.key, QString::number(warmupS), QString::number(windowS)});
    if (!logger.waitForStarted(5000) || !logger.waitForReadyRead(10000)) {
        std::printf("%s: the logger did not start\n", library.title);
        return 1;
    }
    const std::uint16_t port =
        static_cast<std::uint16_t>(QString::fromLatin1(logger.readLine()).section(' ', 1).toUInt());
    std::printf("%s: logger stand-in PID %lld on port %u\n", library.title,
                static_cast<long long>(logger.processId()), port);

    // Scraped once a second, as a Prometheus server at a 1 s interval does, until the logger
    // has measured its window.
    while (!logger.canReadLine()) {
        ScrapeOnce(port);
        logger.waitForReadyRead(1000);
    }
    const QString line = QString::fromLatin1(logger.readLine()).trimmed();
    LoggerFigures figures;
    figures.cpuMsPerS = line.section(' ', 1, 1).toDouble();
    figures.residentMB = line.section(' ', 4, 4).toDouble();
    std::printf("  %s (over %d s, scraped every second)\n", qUtf8Printable(line), windowS);
    const int status = ScrapeAndReport(
        port, quick ? 300 : 1000,
        QStringLiteral("%1 lines × %2 stations, %3, a stand-in updated every second")
            .arg(kLines)
            .arg(kStations)
            .arg(QString::fromUtf8(library.title)),
        figures, QStringLiteral("over %1 s; a stand-in: no exchanges on a line").arg(windowS),
        QStringLiteral("VmRSS after %1 s").arg(warmupS + windowS));
    ::kill(static_cast<pid_t>(logger.processId()), SIGTERM);
    logger.waitForFinished(5000);
    return status;
}

// Stations whose latest cycle answered, by a scrape.
int StationsUp(const QByteArray& body) {
    int up = 0;
    for (const QByteArray& line : body.split('\n')) {
        up += line.startsWith("kvt7418_station_up{") && line.endsWith("} 1") ? 1 : 0;
    }
    return up;
}

// The logger itself: kvt7418-cli serve reading 4 lines of 8 modules each (a simulator process
// each at 9600 baud, behind a link named as a USB adapter's /dev/serial/by-id name), every
// station with its cold junction every second. Paced, the simulator hands over each byte of an
// answer as its character ends, as a UART does, which wakes the logger for each; otherwise an
// answer comes whole, as through a USB adapter, which passes bytes on in packets.
int MeasureServe(bool quick, bool paced) {
    const int warmupS = 3;
    const int windowS = quick ? 10 : 60;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimProcess>> sims;
    QStringList lines;
    for (const PlantLine& line : Plant()) {
        const QString link = dir.filePath(QFileInfo(QString::fromStdString(line.port)).fileName());
        auto sim = std::make_unique<SimProcess>();
        QStringList args{"--link", link, "--modules", "1,2,3,4,5,6,7,8"};
        if (paced) {
            args << "--pace";
        }
        if (!sim->start(args)) {
            std::printf("kvt7418-cli serve: the simulator did not start\n");
            return 1;
        }
        sims.push_back(std::move(sim));
        lines << QStringLiteral(R"({"port": "%1", "stations": "1-8", "interval": 1})").arg(link);
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const std::uint16_t port = probe.serverPort();
    probe.close();
    QFile config(dir.filePath("serve.json"));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QStringLiteral(R"({"format": "kvt7418-serve", "version": 1,
                                        "listen": "127.0.0.1:%1", "lines": [%2]})")
                         .arg(port)
                         .arg(lines.join(','))
                         .toUtf8()) < 0) {
        return 1;
    }
    config.close();
    QProcess serve;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", dir.path());  // no port map of the user's
    serve.setProcessEnvironment(env);
    serve.start(QStringLiteral(KVT_CLI_PATH), {"serve", "--config", config.fileName()});
    if (!serve.waitForStarted(5000)) {
        std::printf("kvt7418-cli serve did not start\n");
        return 1;
    }
    // Every station answered once, then the warm-up.
    QElapsedTimer started;
    started.start();
    int stationsUp = 0;
    while (stationsUp < kLines * kStations && started.elapsed() < 30000) {
        QThread::msleep(200);
        stationsUp = StationsUp(ScrapeOnce(port).body);
    }
    QThread::sleep(warmupS);
    const auto before = ThreadCpuNs(serve.processId());
    QElapsedTimer window;
    window.start();
    while (window.elapsed() < windowS * 1000) {
        ScrapeOnce(port);  // as a Prometheus server at a 1 s interval does
        QThread::msleep(1000);
    }
    const auto after = ThreadCpuNs(serve.processId());
    const double wallS = window.nsecsElapsed() / 1e9;
    stationsUp = StationsUp(ScrapeOnce(port).body);
    LoggerFigures figures;
    figures.residentMB = RssMiB(serve.processId()).value_or(0) * 1024 * 1024 / 1e6;
    if (!before || !after) {
        std::printf("kvt7418-cli serve ended early:\n%s\n",
                    serve.readAllStandardError().constData());
        return 1;
    }
    figures.cpuMsPerS = CpuNsBetween(*before, *after) / 1e6 / wallS;
    std::printf(
        "kvt7418-cli serve PID %lld on port %u: %d of %d stations up; cpu %.4f ms/s rss "
        "%.2f MB over %.0f s\n",
        static_cast<long long>(serve.processId()), port, stationsUp, kLines * kStations,
        figures.cpuMsPerS, figures.residentMB, wallS);
    const int status = ScrapeAndReport(
        port, quick ? 300 : 1000,
        QStringLiteral("%1 lines × %2 stations, kvt7418-cli serve (Qt HTTP Server 6.4) reading "
                       "kvt7418-sim%3 every second")
            .arg(kLines)
            .arg(kStations)
            .arg(paced ? QStringLiteral(" --pace (a wake-up for each byte)")
                       : QStringLiteral(" (answers whole, as through a USB adapter)")),
        figures,
        QStringLiteral("over %1 s; its own exchanges included: %2 reads a second at 9600 baud; "
                       "%3 of %4 stations up")
            .arg(windowS)
            .arg(2 * kLines * kStations)
            .arg(stationsUp)
            .arg(kLines * kStations),
        QStringLiteral("VmRSS after %1 s of reading").arg(warmupS + windowS));
    ::kill(static_cast<pid_t>(serve.processId()), SIGTERM);
    serve.waitForFinished(5000);
    return status | (stationsUp == kLines * kStations ? 0 : 1);
}

int Run(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "logger") == 0) {
        const int warmupS = std::atoi(argv[3]);
        const int windowS = std::atoi(argv[4]);
#ifdef KVT_HAVE_PROMETHEUS_CPP
        if (std::strcmp(argv[2], "prometheus-cpp") == 0) {
            return RunLogger<PromCppMetricsServer>(argc, argv, warmupS, windowS);
        }
#endif
        return RunLogger<MetricsServer>(argc, argv, warmupS, windowS);
    }
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    std::printf(
        "kvt7418-cli serve reading %d lines x %d simulated modules every second: its CPU time "
        "(/proc/PID/task/*/schedstat) and VmRSS over a window while scraped every second; then "
        "scrapes one after another, each on a new connection, with a Prometheus server's "
        "headers. The same of a stand-in with each other library, fed a cycle of every "
        "station each second.\n",
        kLines, kStations);
    int status = MeasureServe(quick, false) | MeasureServe(quick, true);
    for (const Library& library : kLibraries) {
        if (std::strcmp(library.key, "qt") != 0) {
            status |= MeasureStandIn(library, quick);
        }
    }
#ifndef KVT_HAVE_PROMETHEUS_CPP
    std::printf("prometheus-cpp is not installed: no comparison of the two libraries\n");
#endif
    return status;
}

}  // namespace
}  // namespace kvt::bench

int main(int argc, char** argv) {
    return kvt::bench::Run(argc, argv);
}
