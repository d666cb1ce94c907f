// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli serve as a service runs it: Debian's Prometheus server on loopback scrapes it while
// it reads several simulated modules, and its query API returns the modules' values per station
// and channel as the simulator's log has them; a line whose port is not there at the start, goes
// away and comes back; the lines of a plant configuration; and what stops it from starting.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <optional>

#include "clirun.h"
#include "prometheusserver.h"
#include "simlog.h"
#include "simprocess.h"
#include "tcpfront.h"

using namespace kvt;
using kvt::testing::SeriesKey;
using kvt::testing::SeriesValues;
using kvt::testing::Show;

namespace {

// However loaded the machine: Prometheus's start, its first scrapes and the queries together.
constexpr int kPrometheusLimitMs = 180'000;

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The logger started on a free port of loopback: a port free now may be taken before the
// logger listens, and then another is tried.
std::unique_ptr<RunningCli> StartServe(const QStringList& args, quint16& port) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return nullptr;
        }
        port = probe.serverPort();
        probe.close();
        auto serve = std::make_unique<RunningCli>(
            args + QStringList{"serve", "--listen", QStringLiteral("127.0.0.1:%1").arg(port)});
        if (serve->WaitErr(QStringLiteral("metrics at http://127.0.0.1:%1/metrics\n").arg(port))) {
            return serve;
        }
    }
    return nullptr;
}

// The series of a scrape, "name{labels}" -> value; empty when it does not answer.
std::map<QString, double> Scrape(quint16 port) {
    QNetworkAccessManager network;
    QNetworkReply* reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/metrics").arg(port))));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    std::map<QString, double> series;
    for (const QString& line : QString::fromUtf8(reply->readAll()).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#')) {
            series[line.section(' ', 0, -2)] = line.section(' ', -1).toDouble();
        }
    }
    reply->deleteLater();
    return series;
}

// Tenths as a scraped value: the fault mark (0xF800) as none.
std::optional<double> Degrees(std::uint16_t word) {
    const auto tenths = static_cast<std::int16_t>(word);
    return tenths == -2048 ? std::nullopt : std::optional<double>(tenths / 10.0);
}

}  // namespace

class CliServeTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

private slots:
    // Three modules on a line and a station without one: each station's temperatures with
    // their input types, the fault mark apart, the cold junctions, who answers and how the
    // exchanges went, as Prometheus scraped them.
    void prometheusScrapesTheSimulatedModules() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (program.isEmpty()) {
            QSKIP("prometheus is not installed (scripts/setup installs Debian's package)");
        }
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--log", "--module", "1", "--module", "2", "--faulty", "4",
                           "--input-type", "1=K", "--cold-junction", "31.5", "--module", "3"}));
        quint16 port = 0;
        const std::unique_ptr<RunningCli> serve = StartServe(
            {"--port", sim.device(), "--stations", "1-4", "--interval", "0.5", "--timeout", "50"},
            port);
        QVERIFY(serve);
        QTemporaryDir folder;
        kvt::testing::PrometheusServer prometheus;
        QVERIFY2(prometheus.Start(program, folder.path(), port), prometheus.Log().constData());
        const QDeadlineTimer deadline(kPrometheusLimitMs);
        const auto waitUntil = [&](const std::function<bool()>& done) {
            while (!done()) {
                if (deadline.hasExpired()) {
                    return false;
                }
                QTest::qWait(200);
            }
            return true;
        };
        const std::string line = sim.device().toStdString();
        const auto at = [&line](int station, const QString& channel = {}) {
            return SeriesKey{line, std::to_string(station), channel.toStdString()};
        };
        // Every module's first cycle is in a scrape.
        QVERIFY2(waitUntil([&] {
                     return prometheus.Series("kvt7418_station_up") ==
                            SeriesValues{{at(1), 1}, {at(2), 1}, {at(3), 1}, {at(4), 0}};
                 }),
                 qPrintable(Show(prometheus.Series("kvt7418_station_up")) + prometheus.Log()));

        // What the modules answered, by the simulator's log.
        const QString log = sim.log();
        const std::map<int, std::vector<std::uint16_t>> channels = LastAnswers(log, 0x0028);
        const std::map<int, std::vector<std::uint16_t>> coldJunctions = LastAnswers(log, 0x0020);
        QCOMPARE(channels.size(), std::size_t{3});
        SeriesValues temperatures;
        SeriesValues faults;
        SeriesValues cj;
        std::map<SeriesKey, QString> types;
        for (const auto& [station, words] : channels) {
            for (int ch = 0; ch < 9; ++ch) {
                const QString channel = QStringLiteral("CH%1").arg(ch + 1);
                const std::optional<double> value = Degrees(words[ch]);
                if (value) {
                    temperatures[at(station, channel)] = *value;
                    types[at(station, channel)] =
                        station == 2 && ch == 0 ? QStringLiteral("K") : QStringLiteral("PT100");
                }
                faults[at(station, channel)] = value ? 0 : 1;
            }
            cj[at(station)] = *Degrees(coldJunctions.at(station)[0]);
        }
        QVERIFY(faults.at(at(2, "CH4")) == 1);
        QVERIFY(cj.at(at(2)) == 31.5);
        std::map<SeriesKey, QString> scrapedTypes;
        const SeriesValues scraped =
            prometheus.Series("kvt7418_temperature_celsius", "input_type", &scrapedTypes);
        QCOMPARE(Show(scraped), Show(temperatures));
        QCOMPARE(scrapedTypes, types);
        QCOMPARE(Show(prometheus.Series("kvt7418_channel_fault")), Show(faults));
        QCOMPARE(Show(prometheus.Series("kvt7418_cold_junction_celsius")), Show(cj));
        QCOMPARE(Show(prometheus.Series("kvt7418_line_open")),
                 Show({{SeriesKey{line, "", ""}, 1}}));
        // The silent station's exchanges timed out; the others' were answered.
        const SeriesValues timeouts =
            prometheus.Series(R"(kvt7418_exchanges_total{result="timeout"} > 0)");
        QCOMPARE(timeouts.size(), std::size_t{1});
        QCOMPARE(timeouts.count(at(4)), std::size_t{1});
        QCOMPARE(prometheus.Series(R"(kvt7418_exchanges_total{result="ok"} > 0)").size(),
                 std::size_t{3});
        QCOMPARE(prometheus.Series("kvt7418_turnaround_seconds_count > 0").size(), std::size_t{3});

        QVERIFY(serve->Stop(SIGTERM));
        QCOMPARE(serve->exit(), 0);
        QVERIFY(serve->err().endsWith("kvt7418-cli: serve: stopped by SIGTERM\n"));
    }

    // A service may start before its adapter is plugged in: it looks for the port until it is
    // there, takes the line down while it is away and reads it again when it comes back.
    void aPortAwayAndBack() {
        const QString link = dir_.filePath("ttyKVT");
        quint16 port = 0;
        const std::unique_ptr<RunningCli> serve =
            StartServe({"--port", link, "--stations", "5", "--interval", "0.2"}, port);
        QVERIFY(serve);
        QVERIFY(serve->WaitErr(QStringLiteral("kvt7418-cli: serve: %1: cannot open: no such "
                                              "device; looking for it every 3 s\n")
                                   .arg(link)));
        const QString open = QStringLiteral("kvt7418_line_open{port=\"%1\"}").arg(link);
        const QString up =
            QStringLiteral("kvt7418_station_up{port=\"%1\",station=\"5\"}").arg(link);
        const QString ch1 = QStringLiteral(
                                "kvt7418_temperature_celsius{port=\"%1\",station=\"5\","
                                "channel=\"CH1\",input_type=\"PT100\"}")
                                .arg(link);
        QCOMPARE(Scrape(port)[open], 0.0);
        QCOMPARE(Scrape(port)[up], 0.0);

        auto module = std::make_unique<SimProcess>();
        QVERIFY(
            module->start({"--no-drift", "--link", link, "--station", "5", "--temp", "1=42.5"}));
        QVERIFY(QTest::qWaitFor([&] { return Scrape(port)[up] == 1; }, 30000));
        std::map<QString, double> series = Scrape(port);
        QCOMPARE(series[open], 1.0);
        QCOMPARE(series[ch1], 42.5);

        module.reset();  // pulled
        QVERIFY(QTest::qWaitFor([&] { return Scrape(port)[open] == 0; }, 30000));
        series = Scrape(port);
        QCOMPARE(series[up], 0.0);
        QCOMPARE(series.count(ch1), std::size_t{0});  // no stale value

        // Another module behind the name, its CH1 on a thermocouple: read again, so labelled.
        SimProcess again;
        QVERIFY(again.start({"--no-drift", "--link", link, "--station", "5", "--temp", "1=17.5",
                             "--input-type", "1=K"}));
        const QString ch1K = QString(ch1).replace("PT100", "K");
        QVERIFY(QTest::qWaitFor([&] { return Scrape(port)[ch1K] == 17.5; }, 30000));
        series = Scrape(port);
        QCOMPARE(series[open], 1.0);
        QCOMPARE(series.count(ch1), std::size_t{0});
        QVERIFY(serve->Stop(SIGINT));
        QCOMPARE(serve->exit(), 0);
        QCOMPARE(serve->err().section('\n', 1),
                 QStringLiteral("kvt7418-cli: serve: %1: cannot open: no such device; looking for "
                                "it every 3 s\n"
                                "kvt7418-cli: serve: %1: the port went away; looking for it every "
                                "3 s\n"
                                "kvt7418-cli: serve: %1: the port is back\n"
                                "kvt7418-cli: serve: stopped by SIGINT\n")
                     .arg(link));
    }

    // Each line of a plant configuration with its own port, rate and stations: one on a
    // pseudo-terminal at 19200 baud, one behind a Modbus TCP gateway.
    void theLinesOfAPlantConfiguration() {
        SimProcess fast;
        QVERIFY(fast.start({"--no-drift", "--baud", "19200", "--modules", "2,3"}));
        SimProcess far;
        QVERIFY(far.start({"--no-drift", "--station", "7", "--temp", "all=-5"}));
        TcpFront gateway;
        QVERIFY(gateway.start(far.device(), TcpFront::Mode::Modbus));
        const QString config = dir_.filePath("plant.json");
        QVERIFY(WriteAll(config, QStringLiteral(R"({"format": "kvt7418-serve", "version": 1,
            "lines": [{"port": "%1", "baud": 19200, "stations": "2,3", "interval": 0.2},
                      {"port": "%2", "stations": "7", "interval": 0.3}]})")
                                     .arg(fast.device(), gateway.url())
                                     .toUtf8()));
        quint16 port = 0;
        const std::unique_ptr<RunningCli> serve = StartServe({"--config", config}, port);
        QVERIFY(serve);
        const auto up = [](const QString& line, int station) {
            return QStringLiteral("kvt7418_station_up{port=\"%1\",station=\"%2\"}")
                .arg(line)
                .arg(station);
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                std::map<QString, double> s = Scrape(port);
                return s[up(fast.device(), 2)] == 1 && s[up(fast.device(), 3)] == 1 &&
                       s[up(gateway.url(), 7)] == 1;
            },
            30000));
        std::map<QString, double> series = Scrape(port);
        const auto temperature = [](const QString& line, int station, int channel) {
            return QStringLiteral(
                       "kvt7418_temperature_celsius{port=\"%1\",station=\"%2\",channel=\"CH%3\","
                       "input_type=\"PT100\"}")
                .arg(line)
                .arg(station)
                .arg(channel);
        };
        // The second module's set points a degree above the first's.
        QCOMPARE(series[temperature(fast.device(), 2, 1)], 23.5);
        QCOMPARE(series[temperature(fast.device(), 3, 1)], 24.5);
        QCOMPARE(series[temperature(gateway.url(), 7, 9)], -5.0);
        QVERIFY(serve->Stop(SIGTERM));
        QCOMPARE(serve->exit(), 0);
    }

    // A configuration that does not read, or an address already taken, ends it at once.
    void whatStopsItFromStarting() {
        const QString twice = dir_.filePath("twice.json");
        QVERIFY(WriteAll(twice, R"({"format": "kvt7418-serve", "version": 1, "lines": [
            {"port": "/dev/ttyUSB0", "stations": "1"}, {"port": "/dev/ttyUSB0", "stations": "2"}]})"));
        const Outcome same = Cli({"serve", "--config", twice});
        QCOMPARE(same.exit, 2);
        QCOMPARE(same.err,
                 "kvt7418-cli: " + twice + ": lines[1].port: the same port as lines[0]\n");
        const Outcome missing = Cli({"serve", "--config", dir_.filePath("none.json")});
        QCOMPARE(missing.exit, 2);
        QCOMPARE(missing.err, "kvt7418-cli: cannot read " + dir_.filePath("none.json") +
                                  ": No such file or directory\n");

        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());
        const Outcome busy =
            Cli({"--port", dir_.filePath("no-such-tty"), "serve", "--listen", address});
        QCOMPARE(busy.exit, 3);
        QCOMPARE(busy.err, "kvt7418-cli: serve: Cannot serve the metrics on " + address +
                               ": The bound address is already in use\n");
    }
};

QTEST_GUILESS_MAIN(CliServeTest)
#include "tst_cli_serve.moc"
