// SPDX-License-Identifier: GPL-3.0-or-later
#include "metrics.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <limits>
#include <thread>

#include "exposition.h"

namespace kvt::monitor {
namespace {

// Feeds hand-made station cycles into a MetricsBook and checks what it then holds, either field by
// field through Current() or as the text that MetricFamilies and TextExposition make of it. The
// book is told its lines and stations when it is built; after that a line is addressed by its
// index in that list and a station by its number. Separate tests cover the text format alone, the
// handing of snapshots to another thread through LatestMetrics, and the installed example
// configuration.
PlantLine Line(const std::string& port, std::vector<int> stations) {
    PlantLine line;
    line.port = port;
    line.stations = std::move(stations);
    return line;
}

// A reading without the fault mark, in tenths of a degree: 235 is 23.5 and -123 is -12.3.
Temperature Degrees(std::int16_t tenths) {
    return Temperature{false, tenths};
}

// Station 5 answers: CH1 23.5 °C (PT100), CH2 the fault mark (K), CH3 -12.3 °C of a type not
// read, CH4 an input-type code the module's table does not have; CH5..CH9 not read; the cold
// junction 25.0 °C. Four exchanges: two answers, a time-out, an exception answer.
StationCycle Station5Cycle() {
    StationCycle c;
    c.reading.station = 5;
    c.reading.answered = true;
    c.reading.traces[0] = Degrees(235);
    // The flag alone marks the fault. The 0 beside it must not come out as a temperature, so CH2
    // has a fault row of 1 and no temperature row.
    c.reading.traces[1] = Temperature{true, 0};
    c.reading.traces[2] = Degrees(-123);
    c.reading.traces[3] = Degrees(1000);
    c.reading.traces[kColdJunction] = Degrees(250);
    c.inputTypes[0] = 0x00;
    c.inputTypes[1] = 0x10;
    // 0x7F is 127, and the label shows that number because no type name fits. inputTypes[2] is
    // left unset, which gives CH3 an empty label instead.
    c.inputTypes[3] = 0x7F;
    // The second number is the turnaround in ms, -1 where no answer was timed. The exception
    // answer is timed too, so the histogram gets 4, 37 and 3: a count of 3, a sum of 0.044 s, two
    // within 0.005 and the third within 0.05.
    c.exchanges = {{ExchangeStatus::Ok, 4},
                   {ExchangeStatus::Timeout, -1},
                   {ExchangeStatus::Ok, 37},
                   {ExchangeStatus::Exception, 3}};
    return c;
}

std::string Text(const MetricsBook& book) {
    return TextExposition(MetricFamilies(book.Current()));
}

// The whole text is compared, so the order of families and rows, the help wording and the last
// newline all count. Station 9 has had no cycle: it shows as down with every counter and bucket at
// 0, and has no temperature, fault or cold-junction rows.
TEST(Metrics, ExpositionOfALineWithAStationThatAnsweredAndOneNotYetRead) {
    // The stations are given as 9, 5 but expected in the text as 5, 9.
    MetricsBook book({Line("/dev/ttyUSB0", {9, 5})});
    book.SetLineOpen(0, true);
    book.Record(0, Station5Cycle());
    EXPECT_EQ(
        Text(book),
        R"(# HELP kvt7418_temperature_celsius Temperature of a channel in the latest cycle; absent while the channel shows the fault mark or was not read.
# TYPE kvt7418_temperature_celsius gauge
kvt7418_temperature_celsius{port="/dev/ttyUSB0",station="5",channel="CH1",input_type="PT100"} 23.5
kvt7418_temperature_celsius{port="/dev/ttyUSB0",station="5",channel="CH3",input_type=""} -12.3
kvt7418_temperature_celsius{port="/dev/ttyUSB0",station="5",channel="CH4",input_type="127"} 100
# HELP kvt7418_channel_fault 1 while a channel shows the module's fault mark (an open input), else 0.
# TYPE kvt7418_channel_fault gauge
kvt7418_channel_fault{port="/dev/ttyUSB0",station="5",channel="CH1",input_type="PT100"} 0
kvt7418_channel_fault{port="/dev/ttyUSB0",station="5",channel="CH2",input_type="K"} 1
kvt7418_channel_fault{port="/dev/ttyUSB0",station="5",channel="CH3",input_type=""} 0
kvt7418_channel_fault{port="/dev/ttyUSB0",station="5",channel="CH4",input_type="127"} 0
# HELP kvt7418_cold_junction_celsius Cold-junction temperature of a module in the latest cycle.
# TYPE kvt7418_cold_junction_celsius gauge
kvt7418_cold_junction_celsius{port="/dev/ttyUSB0",station="5"} 25
# HELP kvt7418_cold_junction_fault 1 while the cold junction shows the fault mark, else 0.
# TYPE kvt7418_cold_junction_fault gauge
kvt7418_cold_junction_fault{port="/dev/ttyUSB0",station="5"} 0
# HELP kvt7418_station_up 1 when the station answered its latest cycle, else 0.
# TYPE kvt7418_station_up gauge
kvt7418_station_up{port="/dev/ttyUSB0",station="5"} 1
kvt7418_station_up{port="/dev/ttyUSB0",station="9"} 0
# HELP kvt7418_exchanges_total Exchanges with a station since the logger started, by result.
# TYPE kvt7418_exchanges_total counter
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="ok"} 2
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="timeout"} 1
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="crc_error"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="mismatch"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="exception"} 1
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="port_lost"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="send_failed"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="5",result="cancelled"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="ok"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="timeout"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="crc_error"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="mismatch"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="exception"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="port_lost"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="send_failed"} 0
kvt7418_exchanges_total{port="/dev/ttyUSB0",station="9",result="cancelled"} 0
# HELP kvt7418_turnaround_seconds Time from the end of a request to the end of its answer.
# TYPE kvt7418_turnaround_seconds histogram
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.002"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.005"} 2
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.01"} 2
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.02"} 2
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.05"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.1"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.2"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="0.5"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="1"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="5",le="+Inf"} 3
kvt7418_turnaround_seconds_sum{port="/dev/ttyUSB0",station="5"} 0.044
kvt7418_turnaround_seconds_count{port="/dev/ttyUSB0",station="5"} 3
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.002"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.005"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.01"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.02"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.05"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.1"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.2"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="0.5"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="1"} 0
kvt7418_turnaround_seconds_bucket{port="/dev/ttyUSB0",station="9",le="+Inf"} 0
kvt7418_turnaround_seconds_sum{port="/dev/ttyUSB0",station="9"} 0
kvt7418_turnaround_seconds_count{port="/dev/ttyUSB0",station="9"} 0
# HELP kvt7418_line_open 1 while the line's port is open, else 0.
# TYPE kvt7418_line_open gauge
kvt7418_line_open{port="/dev/ttyUSB0"} 1
)");
}

// A cycle without an answer takes the station's values away (no stale figures) while its
// counts go on; the answer after it brings them back.
TEST(Metrics, AStationThatStopsAnsweringLosesItsValuesButKeepsItsCounts) {
    // SetLineOpen is not called here: Record takes cycles for a line that was never marked open,
    // and the values still show.
    MetricsBook book({Line("COM3", {5})});
    book.Record(0, Station5Cycle());
    // Only the station and the exchanges are filled in; answered and the traces keep their
    // defaults, which stand for a cycle without an answer.
    StationCycle silent;
    silent.reading.station = 5;
    silent.exchanges = {{ExchangeStatus::Timeout, -1}, {ExchangeStatus::CrcError, -1}};
    book.Record(0, silent);

    const StationMetrics& s = book.Current().lines[0].stations[0];
    EXPECT_FALSE(s.up);
    for (const auto& trace : s.traces) {
        EXPECT_FALSE(trace.has_value());
    }
    const std::string text = Text(book);
    // The brace limits the search to data rows, since in HELP and TYPE lines a space follows the
    // name.
    EXPECT_EQ(text.find("kvt7418_temperature_celsius{"), std::string::npos);
    EXPECT_EQ(text.find("kvt7418_channel_fault{"), std::string::npos);
    EXPECT_EQ(text.find("kvt7418_cold_junction_celsius{"), std::string::npos);
    EXPECT_NE(text.find("kvt7418_station_up{port=\"COM3\",station=\"5\"} 0\n"), std::string::npos);
    // One time-out from the first cycle and one from the second. The newline in the searched text
    // makes the match exact, so 20 would not pass for 2.
    EXPECT_NE(text.find("{port=\"COM3\",station=\"5\",result=\"timeout\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("{port=\"COM3\",station=\"5\",result=\"crc_error\"} 1\n"),
              std::string::npos);
    // Neither failed exchange has a turnaround, so the count stays at the 3 of the first cycle.
    EXPECT_NE(text.find("kvt7418_turnaround_seconds_count{port=\"COM3\",station=\"5\"} 3\n"),
              std::string::npos);

    book.Record(0, Station5Cycle());
    // The fault row of CH1 carries the same labels, but its value is 0 or 1, so 23.5 can only be
    // the temperature.
    EXPECT_NE(Text(book).find("{port=\"COM3\",station=\"5\",channel=\"CH1\",input_type=\"PT100\"} "
                              "23.5\n"),
              std::string::npos);
}

// While a line's port is away no cycle comes: its stations are down and show no values.
TEST(Metrics, ALostPortTakesItsStationsDown) {
    // Both lines have a station 5, so the test also shows that stations are kept apart by line and
    // not by number alone.
    MetricsBook book({Line("COM1", {5}), Line("COM2", {5})});
    book.SetLineOpen(0, true);
    book.SetLineOpen(1, true);
    book.Record(0, Station5Cycle());
    book.Record(1, Station5Cycle());
    // No cycle is recorded after this, so closing the line must by itself mark the station down
    // and drop its values, while the ok count stays at 2.
    book.SetLineOpen(0, false);
    const std::string text = Text(book);
    EXPECT_NE(text.find("kvt7418_station_up{port=\"COM1\",station=\"5\"} 0\n"), std::string::npos);
    EXPECT_EQ(text.find("kvt7418_temperature_celsius{port=\"COM1\""), std::string::npos);
    EXPECT_EQ(text.find("kvt7418_cold_junction_celsius{port=\"COM1\""), std::string::npos);
    EXPECT_NE(text.find("{port=\"COM1\",station=\"5\",result=\"ok\"} 2\n"), std::string::npos);
    EXPECT_NE(text.find("kvt7418_line_open{port=\"COM1\"} 0\n"), std::string::npos);
    // The other line goes on.
    EXPECT_NE(text.find("kvt7418_station_up{port=\"COM2\",station=\"5\"} 1\n"), std::string::npos);
    EXPECT_NE(text.find("kvt7418_temperature_celsius{port=\"COM2\",station=\"5\",channel=\"CH1\""),
              std::string::npos);
}

TEST(Metrics, CyclesOfALineOrStationTheBookDoesNotHoldAreIgnored) {
    MetricsBook book({Line("COM1", {1, 2}), Line("COM2", {3})});
    const std::string before = Text(book);
    StationCycle c = Station5Cycle();
    book.Record(0, c);   // station 5 is not on COM1
    book.Record(2, c);   // no third line
    book.Record(-1, c);  // nor a line before the first
    c.reading.station = 3;
    book.Record(0, c);  // station 3 is on COM2, not COM1
    book.SetLineOpen(5, true);
    // Comparing the full text shows that no count, row or open flag changed, and that no line or
    // station was added for the unknown ones.
    EXPECT_EQ(Text(book), before);
    book.Record(1, c);
    EXPECT_TRUE(book.Current().lines[1].stations[0].up);
}

// A turnaround on a bucket's bound counts in that bucket; beyond the last bound, only in +Inf.
TEST(Metrics, TurnaroundBuckets) {
    MetricsBook book({Line("COM1", {1})});
    StationCycle c;
    c.reading.station = 1;
    c.reading.answered = true;
    // The bounds are 2, 5, 10, 20, 50, 100, 200, 500 and 1000 ms. 0 and 2 fall in the first
    // bucket, 3 in the second, 1000 in the ninth, 1001 and 70000 in the tenth, which has no bound.
    // A turnaround of 0 is a real measurement, unlike -1.
    c.exchanges = {{ExchangeStatus::Ok, 0},    {ExchangeStatus::Ok, 2},
                   {ExchangeStatus::Ok, 3},    {ExchangeStatus::Ok, 1000},
                   {ExchangeStatus::Ok, 1001}, {ExchangeStatus::Ok, 70000}};
    book.Record(0, c);
    const TurnaroundCounts& t = book.Current().lines[0].stations[0].turnaround;
    // Each bucket here holds only its own turnarounds. The running totals that the le labels call
    // for appear in the text: these counts would read 2, 3, 3 and so on, then 4 at 1 s and 6 at
    // +Inf.
    const std::array<std::int64_t, 10> expected = {2, 1, 0, 0, 0, 0, 0, 0, 1, 2};
    EXPECT_EQ(t.buckets, expected);
    EXPECT_EQ(t.count, 6);
    EXPECT_EQ(t.sumMs, 0 + 2 + 3 + 1000 + 1001 + 70000);
}

// Label values and help texts escaped as the text format requires; numbers as Prometheus
// parses them.
TEST(Metrics, TextExpositionEscapesAndNumbers) {
    // Quotes in the help text stay as they are, while backslash and newline are escaped; in a
    // label value all three are escaped.
    MetricFamily f{"m", "a \\ back\nslash \"quoted\"", MetricType::Gauge, {}};
    MetricSeries s;
    s.labels = {{"port", "C:\\a \"b\"\nc"}};
    s.value = 0.1;
    f.series.push_back(s);
    // Without labels the row has no braces at all, just the name and the value.
    s.labels = {};
    s.value = -std::numeric_limits<double>::infinity();
    f.series.push_back(s);
    s.value = 1e-7;
    f.series.push_back(s);
    // All twelve digits must come out. The default six-digit precision of a C++ stream would turn
    // this into 1.23457e+11.
    s.value = 123456789012.0;
    f.series.push_back(s);
    EXPECT_EQ(TextExposition({f}),
              "# HELP m a \\\\ back\\nslash \"quoted\"\n"
              "# TYPE m gauge\n"
              "m{port=\"C:\\\\a \\\"b\\\"\\nc\"} 0.1\n"
              "m -Inf\n"
              "m 1e-07\n"
              "m 123456789012\n");
}

// A scrape on another thread sees whole snapshots only: every station of the one it got
// counts the same number of cycles, however the publishing interleaves.
TEST(Metrics, LatestMetricsHandsOutWholeSnapshots) {
    MetricsBook book({Line("COM1", {1, 2, 3, 4, 5, 6, 7, 8})});
    LatestMetrics latest;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            // The shared pointer keeps this snapshot alive while it is being checked, even if a
            // newer one is published meanwhile.
            const std::shared_ptr<const MetricsSnapshot> s = latest.Get();
            // Until the first Publish there are no lines to index, but Get must already return a
            // pointer that can be followed.
            if (s->lines.empty()) {
                continue;
            }
            const std::int64_t first = s->lines[0].stations[0].exchanges[0];
            for (const StationMetrics& station : s->lines[0].stations) {
                // A failed ASSERT returns from the lambda only, so the reader thread ends, the
                // failure is recorded and the join below still completes.
                ASSERT_EQ(station.exchanges[0], first);
            }
        }
    });
    for (int cycle = 0; cycle < 2000; ++cycle) {
        for (int station = 1; station <= 8; ++station) {
            StationCycle c;
            c.reading.station = station;
            c.reading.answered = true;
            c.exchanges = {{ExchangeStatus::Ok, 3}};
            book.Record(0, c);
        }
        // Publishing waits until all eight stations have their cycle. Inside the station loop it
        // would hand out uneven counts, and the reader's check would fail although the snapshot
        // was whole.
        latest.Publish(book.Current());
    }
    // This has to come before the join, because the reader loops until it sees the flag and the
    // join would otherwise wait forever.
    done = true;
    reader.join();
    EXPECT_EQ(latest.Get()->lines[0].stations[7].exchanges[0], 2000);
}

// The configuration the package installs for the service is one the logger takes, and listens
// on this machine only.
TEST(Metrics, TheServicesExampleConfigurationReads) {
    // KVT_SERVE_EXAMPLE must expand to a string literal, as QStringLiteral does not take a
    // variable.
    QFile file(QStringLiteral(KVT_SERVE_EXAMPLE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PlantConfigRead read = ReadPlantConfig(file.readAll());
    ASSERT_TRUE(read.config.has_value()) << read.problem.text.toStdString();
    EXPECT_EQ(read.config->listenHost, "127.0.0.1");
    EXPECT_EQ(read.config->listenPort, 9741);
    // An ASSERT, because the checks below index lines[0].
    ASSERT_EQ(read.config->lines.size(), 1u);
    EXPECT_EQ(read.config->lines[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(read.config->lines[0].stations, std::vector<int>{1});
}

}  // namespace
}  // namespace kvt::monitor
