// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics served to a real Prometheus server: Debian's `prometheus` on loopback, with a
// configuration of the test's own (a temporary folder, a free port, a scrape every second,
// the test's metrics server as its one target), is asked through its query API for what it
// scraped, per station and channel, against the values this test published.
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <limits>
#include <optional>

#include "metrics.h"
#include "metricsserver.h"
#include "prometheusserver.h"

using namespace kvt;
using namespace kvt::monitor;
using kvt::testing::PrometheusServer;
using kvt::testing::SeriesKey;
using kvt::testing::Show;
using Values = kvt::testing::SeriesValues;

namespace {

// However loaded the machine: Prometheus's start, its first scrapes and the queries together.
constexpr int kOverallLimitMs = 180'000;

const std::string kPortA = "/dev/ttyUSB0";
// A port name that needs escaping in the exposition: a backslash and double quotes (no raw
// literal: moc's tokenizer misreads one that ends in a quote).
const std::string kPortB = "C:\\ports\\\"B\"";

PlantLine Line(const std::string& port, std::vector<int> stations) {
    PlantLine line;
    line.port = port;
    line.stations = std::move(stations);
    return line;
}

// Stands for the module's fault mark in the channels' tenths below.
constexpr std::int16_t kFault = std::numeric_limits<std::int16_t>::min();

StationCycle Answered(int station, const std::vector<std::int16_t>& tenths, std::int16_t cj) {
    StationCycle c;
    c.reading.station = station;
    c.reading.answered = true;
    for (std::size_t i = 0; i < tenths.size(); ++i) {
        c.reading.traces[i] =
            tenths[i] == kFault ? Temperature{true, 0} : Temperature{false, tenths[i]};
    }
    c.reading.traces[kColdJunction] = Temperature{false, cj};
    for (int ch = 0; ch < kChannels; ++ch) {
        c.inputTypes[ch] = ch < 3 ? 0x00 /* PT100 */ : 0x10 /* K */;
    }
    c.exchanges = {{ExchangeStatus::Ok, 12}, {ExchangeStatus::Ok, 30}};
    return c;
}

StationCycle Silent(int station) {
    StationCycle c;
    c.reading.station = station;
    c.exchanges = {{ExchangeStatus::Timeout, -1}, {ExchangeStatus::CrcError, -1}};
    return c;
}

}  // namespace

class PrometheusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void scrapedValuesPerStationAndChannel();
    void cleanupTestCase();

private:
    // Polls until `done` holds, or the overall limit is reached.
    bool WaitUntil(const std::function<bool()>& done);

    QDeadlineTimer deadline_{kOverallLimitMs};
    QTemporaryDir dir_;
    LatestMetrics latest_;
    std::optional<MetricsServer> server_;
    PrometheusServer prometheus_;
};

void PrometheusTest::initTestCase() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (program.isEmpty()) {
        QSKIP("prometheus is not installed (scripts/setup installs Debian's package)");
    }
    QVERIFY(dir_.isValid());
    server_.emplace(latest_);
    const QString problem = server_->Listen("127.0.0.1", 0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(prometheus_.Start(program, dir_.path(), server_->Port()),
             prometheus_.Log().constData());
    const bool ready = WaitUntil([&] {
        return prometheus_.Get(prometheus_.Url("/-/ready")).first == 200 || !prometheus_.Running();
    });
    QVERIFY2(ready && prometheus_.Running(), prometheus_.Log().constData());
}

void PrometheusTest::cleanupTestCase() {
    prometheus_.Stop();
}

bool PrometheusTest::WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (deadline_.hasExpired()) {
            return false;
        }
        QTest::qWait(100);
    }
    return true;
}

void PrometheusTest::scrapedValuesPerStationAndChannel() {
    // Line A: station 1 answers, CH5 with the fault mark; station 2 does not. Line B: station 7
    // answers, CH9 with the fault mark.
    MetricsBook book({Line(kPortA, {1, 2}), Line(kPortB, {7})});
    book.SetLineOpen(0, true);
    book.SetLineOpen(1, true);
    book.Record(0, Answered(1, {201, 212, 223, 234, kFault, 256, 267, 278, 289}, 245));
    book.Record(0, Silent(2));
    book.Record(1, Answered(7, {-55, 0, 1, 10000, -2000, 3333, 4, 5, kFault}, -15));
    latest_.Publish(book.Current());

    // The first scrape: `up` is 1 when it took the exposition whole, 0 when it failed (the
    // target's last error says why).
    QVERIFY2(WaitUntil([&] { return !prometheus_.Series("up").empty(); }),
             prometheus_.Log().constData());
    if (prometheus_.Series("up").begin()->second != 1) {
        QFAIL(prometheus_.Get(prometheus_.Url("/api/v1/targets")).second.constData());
    }

    const auto A = [](const char* station, const char* channel = "") {
        return SeriesKey{kPortA, station, channel};
    };
    const auto B = [](const char* station, const char* channel = "") {
        return SeriesKey{kPortB, station, channel};
    };
    std::map<SeriesKey, QString> types;
    const Values temperatures =
        prometheus_.Series("kvt7418_temperature_celsius", "input_type", &types);
    QCOMPARE(Show(temperatures), Show({
                                     {A("1", "CH1"), 20.1},
                                     {A("1", "CH2"), 21.2},
                                     {A("1", "CH3"), 22.3},
                                     {A("1", "CH4"), 23.4},
                                     {A("1", "CH6"), 25.6},
                                     {A("1", "CH7"), 26.7},
                                     {A("1", "CH8"), 27.8},
                                     {A("1", "CH9"), 28.9},
                                     {B("7", "CH1"), -5.5},
                                     {B("7", "CH2"), 0},
                                     {B("7", "CH3"), 0.1},
                                     {B("7", "CH4"), 1000},
                                     {B("7", "CH5"), -200},
                                     {B("7", "CH6"), 333.3},
                                     {B("7", "CH7"), 0.4},
                                     {B("7", "CH8"), 0.5},
                                 }));
    QCOMPARE(temperatures.at(A("1", "CH1")), 20.1);  // exactly, not only as shown
    QCOMPARE(temperatures.at(B("7", "CH6")), 333.3);
    QCOMPARE(types[A("1", "CH1")], QStringLiteral("PT100"));
    QCOMPARE(types[A("1", "CH3")], QStringLiteral("PT100"));
    QCOMPARE(types[B("7", "CH4")], QStringLiteral("K"));

    QCOMPARE(Show(prometheus_.Series("kvt7418_channel_fault == 1")),
             Show({{A("1", "CH5"), 1}, {B("7", "CH9"), 1}}));
    QCOMPARE(Show(prometheus_.Series("count(kvt7418_channel_fault)")), Show({{SeriesKey{}, 18}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_cold_junction_celsius")),
             Show({{A("1"), 24.5}, {B("7"), -1.5}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_station_up")),
             Show({{A("1"), 1}, {A("2"), 0}, {B("7"), 1}}));
    QCOMPARE(Show(prometheus_.Series(R"(kvt7418_exchanges_total{result="ok"})")),
             Show({{A("1"), 2}, {A("2"), 0}, {B("7"), 2}}));
    QCOMPARE(Show(prometheus_.Series(R"(kvt7418_exchanges_total{result="timeout"})")),
             Show({{A("1"), 0}, {A("2"), 1}, {B("7"), 0}}));
    QCOMPARE(Show(prometheus_.Series(R"(kvt7418_exchanges_total{result="crc_error"})")),
             Show({{A("1"), 0}, {A("2"), 1}, {B("7"), 0}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_turnaround_seconds_count")),
             Show({{A("1"), 2}, {A("2"), 0}, {B("7"), 2}}));
    QCOMPARE(Show(prometheus_.Series(R"(kvt7418_turnaround_seconds_bucket{le="0.02"})")),
             Show({{A("1"), 1}, {A("2"), 0}, {B("7"), 1}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_turnaround_seconds_sum")),
             Show({{A("1"), 0.042}, {A("2"), 0}, {B("7"), 0.042}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_line_open")), Show({{A(""), 1}, {B(""), 1}}));

    // The next snapshot: station 2 answers, station 1's CH1 shows the fault mark, line B's port
    // is lost. Prometheus's next scrape has it all, and no longer the value CH1 had.
    book.Record(0, Answered(2, {300, 301, 302, 303, 304, 305, 306, 307, 308}, 250));
    book.Record(0, Answered(1, {kFault, 212, 223, 234, kFault, 256, 267, 278, 289}, 245));
    book.Record(1, Silent(7));
    book.SetLineOpen(1, false);
    latest_.Publish(book.Current());
    QVERIFY(WaitUntil([&] {
        return prometheus_.Series("kvt7418_station_up == 1") == Values{{A("1"), 1}, {A("2"), 1}};
    }));
    const Values now = prometheus_.Series("kvt7418_temperature_celsius");
    QCOMPARE(now.size(), std::size_t{7 + 9});
    QCOMPARE(now.count(A("1", "CH1")), std::size_t{0});
    QCOMPARE(now.at(A("2", "CH1")), 30.0);
    QCOMPARE(now.at(A("2", "CH9")), 30.8);
    QCOMPARE(Show(prometheus_.Series("kvt7418_channel_fault == 1")),
             Show({{A("1", "CH1"), 1}, {A("1", "CH5"), 1}}));
    QCOMPARE(Show(prometheus_.Series("kvt7418_line_open")), Show({{A(""), 1}, {B(""), 0}}));
    QCOMPARE(Show(prometheus_.Series(R"(kvt7418_exchanges_total{station="7",result="timeout"})")),
             Show({{B("7"), 1}}));
}

QTEST_GUILESS_MAIN(PrometheusTest)
#include "tst_prometheus.moc"
