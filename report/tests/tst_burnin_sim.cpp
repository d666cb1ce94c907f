// SPDX-License-Identifier: GPL-3.0-or-later
// The burn-in report of a short run against three simulated modules on one pseudo-terminal:
// each cycle reads every station's nine channels and cold junction in turn through the
// exchange engine, the run statistics take the readings, and the report's figures are checked
// against what the simulator's own log says it answered.
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <memory>

#include "burnin.h"
#include "burnintext.h"
#include "simline.h"
#include "values.h"

using namespace kvt;

namespace {

// Drives real exchanges and both report writers, then judges the CSV and the PDF by a second,
// independent decoding of the same traffic. The test slot fills the run description and the
// statistics from the engine's answers; FromLog rebuilds the readings from the simulator's frames,
// and Figures turns them into the expected text. The two sides meet on the pair of station and
// trace index, where 0 to 8 are the channels and 9 is the cold junction. The log may be parsed
// only after it has caught up with the exchanges made.
constexpr int kCycles = 12;
// Must name the same stations as the --modules argument; the literal 3 in the checks of the
// announced modules and of the CSV row count depends on it too.
const std::vector<int> kStations = {1, 2, 3};

// The values of one trace as the simulator answered them.
struct Logged {
    // Degrees in the order logged; fault marks are counted apart so that they never enter minimum,
    // maximum or mean.
    std::vector<double> values;
    std::int64_t faults = 0;
};

// By station and trace, what the log's answers to the reads of the channels (0x0028, nine
// registers) and of the cold junction (0x0020) held: each answer paired with the request
// logged before it.
std::map<std::pair<int, int>, Logged> FromLog(const QString& log) {
    std::map<std::pair<int, int>, Logged> traces;
    // The lazy group ends at two spaces and a bracket or at the end of the line, so a remark after
    // the bytes stays out of the hex text.
    const QRegularExpression frame(" (RX|AN) ([0-9A-F ]+?)(  \\(|$)");
    Bytes request;
    for (const QString& line : log.split('\n')) {
        const QRegularExpressionMatch m = frame.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        // Text that is not valid hex becomes an empty frame, which the length checks below then
        // skip.
        const Bytes bytes =
            GetByteArrForHexString(m.captured(2).trimmed().toStdString(), " ").value_or(Bytes{});
        if (m.captured(1) == "RX") {
            request = bytes;
            continue;
        }
        // Skips answers without a usable request, from another station, or with a function code
        // other than 3. A Modbus exception sets the top bit of the code (0x83), so it is skipped
        // here too.
        if (request.size() < 8 || bytes.size() < 5 || bytes[0] != request[0] || bytes[1] != 3) {
            continue;
        }
        const int address = request[2] << 8 | request[3];
        // Maps the start address to the first trace index. Reads of other registers, such as the
        // hardware ID and input types, give -1, and the loop below does not run.
        const int first = address == 0x0028 ? 0 : address == 0x0020 ? 9 : -1;
        for (int i = 0; first >= 0 && i < bytes[2] / 2; ++i) {
            // Registers come high byte first after the three bytes of station, function and byte
            // count. An 18-byte answer to a channel read gives i from 0 to 8.
            const std::uint16_t raw =
                static_cast<std::uint16_t>(bytes[3 + 2 * i] << 8 | bytes[4 + 2 * i]);
            // Creates the entry even for a fault, so a channel that never gave a value is still
            // found in the map.
            Logged& t = traces[{bytes[0], first + i}];
            if (raw == 0xF800) {
                ++t.faults;
            } else {
                // The cast restores the sign before scaling: 0xFF80 is -128, hence -12.8 degrees.
                t.values.push_back(static_cast<std::int16_t>(raw) / 10.0);
            }
        }
    }
    return traces;
}

// Counts and extremes are compared as text, exactly as printed; the mean stays a number because it
// is compared with a tolerance. An empty min marks a trace without any valid value.
struct Expected {
    QString samples, faults, min, max;
    double mean = 0;
};

Expected Figures(const Logged& t) {
    Expected e{QString::number(t.values.size()), QString::number(t.faults), "", "", 0};
    // Without values there is no extreme to dereference and no count to divide by, so min and max
    // stay empty.
    if (t.values.empty()) {
        return e;
    }
    double sum = 0;
    for (double x : t.values) {
        sum += x;
    }
    e.mean = sum / static_cast<double>(t.values.size());
    e.min = QString::number(*std::min_element(t.values.begin(), t.values.end()), 'f', 1);
    e.max = QString::number(*std::max_element(t.values.begin(), t.values.end()), 'f', 1);
    return e;
}

}  // namespace

class BurnInSimTest : public QObject {
    Q_OBJECT

private slots:
    void reportAgreesWithTheSimulatorsLog() {
        // Channel 5 of every module broken, channel 2 a thermocouple.
        SimLine line;
        QVERIFY(line.start({"--log", "--seed", "29", "--faulty", "5", "--input-type", "2=K",
                            "--modules", "1,2,3"}));
        // Counts header reads as well as cycle reads: 3 x 2 + 12 x 3 x 2 = 78. The wait below
        // needs exactly this many answers in the log, so every read has to go through the lambda.
        int exchanges = 0;
        const auto read = [&](int station, std::uint16_t reg, std::uint16_t count) {
            ++exchanges;
            return line.exchange(ReadRequest(static_cast<std::uint8_t>(station), reg, count));
        };

        // What the run's header says of the modules, read from them.
        BurnInRun run;
        run.port = "COM1";
        run.baud = 9600;
        run.parity = "NONE";
        run.stop = "1.0";
        run.coldJunction = true;
        for (int station : kStations) {
            BurnInStation s;
            s.station = station;
            const ExchangeResult id = read(station, reg::HardwareId, 1);
            QVERIFY(id.ok());
            s.hardwareId = id.registers[0];
            const ExchangeResult types = read(station, reg::InputType, reg::ChannelCount);
            QVERIFY(types.ok());
            for (int ch = 0; ch < reg::ChannelCount; ++ch) {
                s.inputTypes[ch] = static_cast<std::uint8_t>(types.registers[ch] & 0xFF);
            }
            run.stations.push_back(s);
        }

        run.start = QDateTime::currentDateTime();
        TickClock& clock = SystemClock();
        // Starts on the same monotonic clock that stamps the readings and run.endMs, so all times
        // share one origin.
        monitor::RunStats stats(clock.monotonicMs());
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            for (int station : kStations) {
                monitor::StationReading r;
                r.station = station;
                r.timeMs = clock.monotonicMs();
                const ExchangeResult channels = read(station, reg::ChannelTemp, reg::ChannelCount);
                QVERIFY(channels.ok());
                r.answered = true;
                for (int ch = 0; ch < reg::ChannelCount; ++ch) {
                    // The report's side decodes with TemperatureOf, while FromLog does its own
                    // arithmetic; sharing the decoder would let one error cancel out.
                    r.traces[ch] = TemperatureOf(channels.registers[ch]);
                }
                const ExchangeResult cold = read(station, reg::DeviceTemp, 1);
                QVERIFY(cold.ok());
                r.traces[monitor::kColdJunction] = TemperatureOf(cold.registers[0]);
                stats.Add(r);
            }
        }
        run.end = QDateTime::currentDateTime();
        run.endMs = clock.monotonicMs();

        QTemporaryDir dir;
        const QString csv = dir.filePath("burn-in.csv");
        const QString pdf = dir.filePath("burn-in.pdf");
        QString error;
        QVERIFY2(WriteBurnInCsv(run, stats, csv, &error), qPrintable(error));
        QVERIFY2(WriteBurnInPdf(run, stats, {}, pdf, &error), qPrintable(error));

        // The log holds every answer before it goes out; it comes to the test a little later.
        QVERIFY(QTest::qWaitFor(
            [&] { return line.log().count(" AN ") == exchanges && line.announced().size() == 3; },
            10000));
        const std::map<std::pair<int, int>, Logged> logged = FromLog(line.log());
        const std::map<int, int> ids = line.announced();
        // Drops three leading bytes, the length of a UTF-8 byte order mark. The closing line break
        // leaves one empty piece, hence the final + 1 in the row count after the header and the
        // trace rows.
        const QStringList rows = QString::fromUtf8(ReadAll(csv).mid(3)).split("\r\n");
        QCOMPARE(rows.size(), 1 + 3 * monitor::kTraces + 1);
        const QStringList pages = ReportPages(pdf);
        // Starts past the header and is advanced by the inner loop without a reset, so the CSV
        // must list stations in order and, within each, traces in order.
        int row = 1;
        for (int station : kStations) {
            const std::map<QString, QStringList> table = StationRows(pages, station);
            QCOMPARE(table.size(), std::size_t(monitor::kTraces));
            for (int trace = 0; trace < monitor::kTraces; ++trace, ++row) {
                const QString name = QString::fromStdString(monitor::TraceName(trace));
                const auto it = logged.find({station, trace});
                QVERIFY2(it != logged.end(), qPrintable(name));
                const Expected e = Figures(it->second);
                // Every cycle's answer was logged: channel 5 with its fault mark every time.
                QCOMPARE(e.samples.toInt() + e.faults.toInt(), kCycles);
                // Trace indices start at 0, so index 4 is channel 5, the one started as faulty.
                QCOMPARE(e.faults.toInt(), trace == 4 ? kCycles : 0);

                const QStringList cells = rows[row].split(',');
                QCOMPARE(cells.value(0), QString::number(station));
                // The expected ID is the one the simulator announced, not the one read over the
                // line into the run.
                QCOMPARE(cells.value(1), QString::number(ids.at(station)));
                QCOMPARE(cells.value(2), name);
                QCOMPARE(cells.value(3), trace == 1                        ? "K"
                                         : trace == monitor::kColdJunction ? ""
                                                                           : "PT100");
                QCOMPARE(cells.value(4), e.samples);
                QCOMPARE(cells.value(5), e.faults);
                QCOMPARE(cells.value(6), e.min);
                QCOMPARE(cells.value(7), e.max);

                const QStringList printed =
                    table.at(trace == monitor::kColdJunction ? QString("冷端") : name);
                QCOMPARE(printed.value(2), e.samples);
                QCOMPARE(printed.value(3), e.faults);
                // The PDF prints a dash where the CSV leaves the cell empty.
                QCOMPARE(printed.value(4), e.min.isEmpty() ? QString("—") : e.min);
                QCOMPARE(printed.value(5), e.max.isEmpty() ? QString("—") : e.max);
                for (const QString& mean : {cells.value(8), printed.value(6)}) {
                    if (e.min.isEmpty()) {
                        QVERIFY(mean.isEmpty() || mean == "—");
                    } else {
                        // Half a unit of the second decimal, plus a little for binary rounding: a
                        // mean of 23.456 shown as 23.46 is 0.004 off and passes, while 23.5 is
                        // 0.044 off and fails.
                        QVERIFY2(std::fabs(mean.toDouble() - e.mean) <= 0.005 + 1e-9,
                                 qPrintable(QString("station %1 %2: %3, logged %4")
                                                .arg(station)
                                                .arg(name, mean)
                                                .arg(e.mean)));
                    }
                }
            }
        }
    }
};

QTEST_MAIN(BurnInSimTest)
#include "tst_burnin_sim.moc"
