// SPDX-License-Identifier: GPL-3.0-or-later
#include "serve.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "linekeeper.h"
#include "metrics.h"
#include "metricsserver.h"
#include "outputfiles.h"
#include "plantconfig.h"
#include "portname.h"
#include "portopener.h"
#include "stationfacts.h"
#include "stopsignals.h"

namespace kvt::cli {

namespace {

using namespace kvt::monitor;

// A plant configuration is a few lines of JSON.
constexpr qint64 kMaxConfigBytes = 256 * 1024;

QDateTime Now() {
    return QDateTime::currentDateTime();
}

// One line of the plant: its stations polled, their cycles and exchanges into the book.
class ServedLine {
public:
    ServedLine(int index, const PlantLine& line, int marginMs, MetricsBook& book,
               LatestMetrics& latest, std::FILE* err)
        : index_(index),
          plan_{line.stations, static_cast<int>(line.intervalMs), true},
          name_(NamePort(line.port)),
          opener_(QString::fromStdString(line.port), {line.baud, line.stopCode, line.parityCode},
                  SystemDevices(), &ConsolePortMap),
          keeper_(opener_, SystemClock(), EventLoopTimers(), &Now),
          facts_(false),
          book_(book),
          latest_(latest),
          err_(err) {
        if (marginMs >= 0) {
            keeper_.SetMarginMs(marginMs);
        }
        QObject::connect(&keeper_, &LineKeeper::stateChanged, &keeper_,
                         [this](LineKeeper::State s) { OnState(s); });
        QObject::connect(&keeper_, &LineKeeper::readingDone, &keeper_,
                         [this](const StationReading& r) { OnReading(r); });
        QObject::connect(&keeper_, &LineKeeper::portLost, &keeper_, [this] {
            Message(QStringLiteral("the port went away; looking for it every %1 s")
                        .arg(keeper_.RetryMs() / 1000));
        });
        QObject::connect(&keeper_, &LineKeeper::portBack, &keeper_,
                         [this] { Message(QStringLiteral("the port is back")); });
    }

    // Reads the line, or looks for its port until it opens.
    void Start() {
        int sioError = SIO_OK;
        keeper_.Start(plan_, sioError, true);
        if (keeper_.state() == LineKeeper::State::Looking) {
            Message(QStringLiteral("cannot open: %1; looking for it every %2 s")
                        .arg(QString::fromLatin1(OpenProblem(sioError, name_.unmapped)))
                        .arg(keeper_.RetryMs() / 1000));
        }
    }
    void Stop() { keeper_.Stop(); }

private:
    void OnState(LineKeeper::State s) {
        const bool open = s == LineKeeper::State::Reading;
        book_.SetLineOpen(index_, open);
        latest_.Publish(book_.Current());
        if (!open) {
            return;
        }
        // Before the first cycle on the port: the module behind a station may have changed
        // while it was away.
        LineEngine& engine = *keeper_.engine();
        QObject::connect(&engine, &LineEngine::Finished, &keeper_, [this](const ExchangeResult& r) {
            if (!r.request.empty()) {
                pending_[r.request[0]].push_back({r.status, r.turnaroundMs});
            }
        });
        facts_.Forget();
        for (const int station : plan_.stations) {
            facts_.Read(engine, station);
        }
    }

    void OnReading(const StationReading& r) {
        if (r.answered && !facts_.Known(r.station) && keeper_.engine()) {
            facts_.Read(*keeper_.engine(), r.station);  // it did not answer them before
        }
        // The engine tells of the last exchange of the reading only once its answer has been
        // handed out: the reading goes to the book with it, from the event loop.
        QMetaObject::invokeMethod(
            &keeper_,
            [this, r] {
                std::vector<ExchangeOutcome>& exchanges = pending_[r.station];
                book_.Record(index_, {r, facts_.Of(r.station).inputTypes, std::move(exchanges)});
                exchanges.clear();
                latest_.Publish(book_.Current());
            },
            Qt::QueuedConnection);
    }

    void Message(const QString& text) {
        std::fprintf(err_, "kvt7418-cli: serve: %s: %s\n", name_.text.toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
    }

    const int index_;
    const PollPlan plan_;
    const PortName name_;
    PortTextOpener opener_;
    LineKeeper keeper_;
    FactsReader facts_;
    MetricsBook& book_;
    LatestMetrics& latest_;
    std::FILE* err_;
    // The exchanges of each station since its last cycle went to the book.
    std::map<int, std::vector<ExchangeOutcome>> pending_;
};

// The plant: the configuration file's, or one line of the options.
std::optional<PlantConfig> Plant(const Args& a, std::FILE* err) {
    if (a.config.empty()) {
        PlantConfig config;
        PlantLine line;
        line.port = a.port;
        line.baud = a.baud;
        line.stopCode = static_cast<std::uint16_t>(a.stopCode);
        line.parityCode = static_cast<std::uint16_t>(a.parityCode);
        line.stations = a.stations;
        line.intervalMs = a.intervalMs;
        config.lines.push_back(line);
        return config;
    }
    QByteArray bytes;
    QString why;
    if (!ReadSmallFile(QString::fromStdString(a.config), kMaxConfigBytes, bytes, why)) {
        std::fprintf(err, "kvt7418-cli: cannot read %s: %s\n", a.config.c_str(),
                     why.toLocal8Bit().constData());
        return std::nullopt;
    }
    PlantConfigRead read = ReadPlantConfig(bytes);
    if (!read.config) {
        std::fprintf(err, "kvt7418-cli: %s: %s\n", a.config.c_str(),
                     read.problem.text.toLocal8Bit().constData());
    }
    return read.config;
}

}  // namespace

int RunServe(const Args& args, std::FILE* err) {
    std::optional<PlantConfig> plant = Plant(args, err);
    if (!plant) {
        return exitcode::Usage;
    }
    if (!args.listenHost.empty()) {
        plant->listenHost = args.listenHost;
        plant->listenPort = args.listenPort;
    }
    // The logger serves no TLS and needs no plugin: without a plugin path Qt HTTP Server
    // loads no TLS backend, which would bring OpenSSL (some 4 MB resident).
    QCoreApplication::setLibraryPaths({});
    MetricsBook book(plant->lines);
    LatestMetrics latest;
    latest.Publish(book.Current());
    MetricsServer server(latest);
    const QString problem = server.Listen(plant->listenHost, plant->listenPort);
    if (!problem.isEmpty()) {
        std::fprintf(err, "kvt7418-cli: serve: %s\n", problem.toLocal8Bit().constData());
        return exitcode::Port;
    }
    const QString host = QString::fromStdString(plant->listenHost);
    std::fprintf(err, "kvt7418-cli: serve: metrics at http://%s:%u/metrics\n",
                 (host.contains(':') ? '[' + host + ']' : host).toLocal8Bit().constData(),
                 server.Port());

    QEventLoop loop;
    int stoppedBy = 0;
    const StopSignals stop;
    QObject::connect(&stop, &StopSignals::received, &loop, [&](int signal) {
        stoppedBy = signal;
        loop.quit();
    });
    std::vector<std::unique_ptr<ServedLine>> lines;
    for (std::size_t i = 0; i < plant->lines.size(); ++i) {
        lines.push_back(std::make_unique<ServedLine>(static_cast<int>(i), plant->lines[i],
                                                     args.timeoutMs, book, latest, err));
        lines.back()->Start();
    }
    loop.exec();
    for (const std::unique_ptr<ServedLine>& line : lines) {
        line->Stop();
    }
    std::fprintf(err, "kvt7418-cli: serve: stopped by %s\n",
                 SignalName(stoppedBy).toLocal8Bit().constData());
    return exitcode::Ok;
}

}  // namespace kvt::cli
