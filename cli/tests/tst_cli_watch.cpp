// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli watch over several simulated modules on a pseudo-terminal: each reading with its
// own station's values (also with misaddressed and late answers in the mix), recordings that
// rotate at a size, alarms raised and cleared across a pulled cable that the watch survives,
// the run's report against figures computed from the simulator's log, and the files checked
// before the port opens.
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <vector>

#include "clirun.h"
#include "pdftext.h"
#include "simlog.h"
#include "simprocess.h"

using namespace kvt;

namespace {

// An unreadable file gives a text of its own rather than nothing, so a comparison that fails on it
// shows why, and CsvRows makes no rows of it.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces what the file held. A write that takes fewer bytes than given counts as failed, like a
// file that does not open.
bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A line that is not a JSON object still gives an entry, an empty object, so the count and the
// positions of the others stay those of the output's lines.
QList<QJsonObject> JsonLines(const QString& out) {
    QList<QJsonObject> objects;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        objects << QJsonDocument::fromJson(line.toUtf8()).object();
    }
    return objects;
}

// The rows of a CSV file after its header, without their CR LF.
QStringList CsvRows(const QString& path) {
    QStringList rows = QString::fromUtf8(ReadAll(path)).split("\r\n");
    // The header goes unchecked here: tests that care about it compare the file's first bytes with
    // kRecordingHeader.
    rows.removeFirst();
    // A file that ends in CR LF leaves an empty piece after the last split. Only that one is
    // dropped; an empty row elsewhere stays and upsets the counts.
    if (!rows.isEmpty() && rows.last().isEmpty()) {
        rows.removeLast();
    }
    return rows;
}

// The command line writes its recordings' header in English.
const QByteArray kRecordingHeader =
    "\xEF\xBB\xBFtime,station,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),"
    "CH8 (°C),CH9 (°C),CJ (°C),status\r\n";
// A match is 29 characters long: 10 for the date, the T, 8 for the time, 4 for the milliseconds
// and 6 for the offset. The tests cut rows at 29 by it.
const QString kTime =
    QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d");

// What a module answered in the log, by station: the nine channels and the cold junction (as
// JSON reads them: °C, null for the fault mark).
std::map<int, QJsonArray> AnsweredValues(const QString& log) {
    // The word is a signed number of tenths: 0x00EB is 235, so 23.5, and 0xFFCE is -50, so -5.
    // 0xF800 is -2048, the fault mark, and becomes null.
    const auto degrees = [](std::uint16_t word) {
        const auto tenths = static_cast<std::int16_t>(word);
        return tenths == -2048 ? QJsonValue() : QJsonValue(tenths / 10.0);
    };
    const std::map<int, std::vector<std::uint16_t>> coldJunctions = LastAnswers(log, 0x0020);
    std::map<int, QJsonArray> values;
    for (const auto& [station, words] : LastAnswers(log, 0x0028)) {
        QJsonArray& v = values[station];
        for (const std::uint16_t w : words) {
            v.append(degrees(w));
        }
        // The cold junction goes last, at index 9 after the nine channels, as in the JSON
        // readings, so that whole arrays can be compared. A station whose cold junction was never
        // answered gets null there.
        const auto cj = coldJunctions.find(station);
        v.append(cj == coldJunctions.end() ? QJsonValue() : degrees(cj->second[0]));
    }
    return values;
}

}  // namespace

// Each slot starts its own simulators and runs the command line against them, then compares its
// output, files and exit code with fixed text or with figures taken from the simulator's log. The
// slots share only the temporary folder, so the names they use in it must differ. An exit code of
// 1 goes with a run in which some reading was not answered, 2 with a file that was refused before
// the port opened.
class CliWatchTest : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so files stay until the last slot has run and are then
    // removed with the folder.
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // One reading per station per cycle, in the order of the list, each with its own module's
    // values: in the table with a station column, in the recording and in JSON, also when
    // answers in another station's name and answers too late for their request are in the mix.
    void eachReadingHasItsOwnStationsValues() {
        // An option such as --faulty belongs to the --module before it: here CH2 of station 3 is
        // faulty. No module has station 4, so its readings time out.
        SimProcess clean;
        QVERIFY(clean.start({"--no-drift", "--module", "1", "--module", "3", "--faulty", "2"}));
        const QString csv = path("stations.csv");
        const Outcome text = Cli({"--port", clean.device(), "--stations", "1,3-4", "watch",
                                  "--interval", "0", "--count", "2", "--csv", csv});
        // Three stations in two cycles make 6 readings. Station 4 misses both of its own, which
        // leaves 4 answered and the exit code 1. A reading with a faulty channel counts as
        // answered.
        QCOMPARE(text.exit, 1);
        QCOMPARE(text.err,
                 "kvt7418-cli: watch: 4 of 6 readings answered, 6 rows written to " + csv + "\n");
        // The output ends in a line feed, so the split leaves an empty last piece. With it and the
        // heading taken off, the six readings remain.
        QStringList table = text.out.split('\n');
        QCOMPARE(table.takeFirst(),
                 "time                           station     ch1     ch2     ch3     ch4     ch5"
                 "     ch6     ch7     ch8     ch9      cj  status");
        QCOMPARE(table.takeLast(), QString());
        const QStringList tableRows{
            "        1    23.5    21.0    25.2    19.8    30.4    22.7    18.3    26.9    20.6"
            "    25.0  ok",
            "        3    24.5   fault    26.2    20.8    31.4    23.7    19.3    27.9    21.6"
            "    25.0  fault CH2",
            "        4       -       -       -       -       -       -       -       -       -"
            "       -  timeout"};
        const QStringList csvRows{"1,23.5,21.0,25.2,19.8,30.4,22.7,18.3,26.9,20.6,25.0,ok",
                                  "3,24.5,,26.2,20.8,31.4,23.7,19.3,27.9,21.6,25.0,fault CH2",
                                  "4,,,,,,,,,,,timeout"};
        QCOMPARE(ReadAll(csv).left(kRecordingHeader.size()), kRecordingHeader);
        const QStringList recorded = CsvRows(csv);
        QCOMPARE(table.size(), 6);
        QCOMPARE(recorded.size(), 6);
        // The rows repeat every three, one per station: row 4 is station 3 in the second cycle, 4
        // % 3 = 1. The time differs from run to run, so only its form is checked, and the rest is
        // compared as exact text.
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(QRegularExpression("^" + kTime + "$").match(table[i].left(29)).hasMatch(),
                     qPrintable(table[i]));
            QCOMPARE(table[i].mid(29), tableRows[i % 3]);
            QCOMPARE(recorded[i].section(',', 1), csvRows[i % 3]);
        }

        // Without the cold junction: no read of it.
        SimProcess logged;
        QVERIFY(logged.start({"--no-drift", "--log", "--modules", "1,3"}));
        const Outcome noCj = Cli({"--port", logged.device(), "--stations", "1,3", "--json", "watch",
                                  "--interval", "0", "--count", "2", "--no-cj"});
        QCOMPARE(noCj.exit, 0);
        const QList<QJsonObject> plain = JsonLines(noCj.out);
        QCOMPARE(plain.size(), 4);
        // The tenth place stays in the array without the cold junction and holds null, so the
        // channels keep their positions.
        for (const QJsonObject& o : plain) {
            QCOMPARE(o["status"].toString(), "ok");
            QVERIFY(o["channels"].toArray()[9].isNull());
        }
        // As the log writes its bytes, this is the request for the cold junction: function 03,
        // address 0x0020, one register. Its absence shows that the value was not read at all,
        // rather than read and left out.
        QVERIFY(!logged.log().contains(" 03 00 20 00 01 "));

        // Every answer may name the next station, or start up to 400 ms late: beyond the
        // time-out, into another exchange.
        SimProcess faulty;
        QVERIFY(faulty.start({"--no-drift", "--log", "--seed", "11", "--fault-mix",
                              "wrong-station=0.2,delay=0.15:400", "--module", "1", "--module", "3",
                              "--faulty", "2"}));
        const Outcome json = Cli({"--port", faulty.device(), "--stations", "1,3-4", "--json",
                                  "watch", "--interval", "0", "--count", "10"});
        // The log is taken after the run has ended, so it holds all of the run's exchanges.
        // Without drift a module's values stay the same, and one set per station serves for all
        // ten cycles. Station 4 has no module and so no entry.
        const std::map<int, QJsonArray> values = AnsweredValues(faulty.log());
        QCOMPARE(values.size(), std::size_t{2});
        const QList<QJsonObject> readings = JsonLines(json.out);
        QCOMPARE(readings.size(), 30);
        int answered = 0;
        for (int i = 0; i < readings.size(); ++i) {
            const QJsonObject& r = readings[i];
            // Ten cycles of three stations: reading 7 must be station 3, since 7 % 3 = 1. A
            // reading that failed still takes its place, so an error cannot shift the ones after
            // it.
            const int station = QList<int>{1, 3, 4}[i % 3];
            QCOMPARE(r["station"].toInt(), station);
            const QString status = r["status"].toString();
            const QJsonArray channels = r["channels"].toArray();
            QCOMPARE(channels.size(), 10);
            // These three kinds of status come with channel values: all well, some channel at the
            // fault mark, or only the cold junction failed. Any other status means the channels
            // were not answered, and then a value left from an earlier exchange would be wrong.
            if (status != "ok" && !status.startsWith("fault") && !status.startsWith("cj ")) {
                for (const QJsonValue& v : channels) {
                    QVERIFY2(v.isNull(), qPrintable(status));  // no answer, no values
                }
                continue;
            }
            // Module 3's answers may carry the name of station 4. A reading of station 4 with
            // values would mean that such an answer was taken for its own.
            QVERIFY2(station != 4, qPrintable(status));
            QJsonArray expected = values.at(station);
            if (status.contains("cj ")) {
                expected[9] = QJsonValue();  // the cold junction's read failed
            }
            // All ten values must match. The two modules differ by a degree, so an answer credited
            // to the wrong station shows up here.
            QCOMPARE(channels, expected);
            ++answered;
        }
        // The faults reached the line, and left answers.
        QVERIFY2(answered > 0 && answered < 20, qPrintable(json.out));
        QCOMPARE(json.exit, 1);
    }

    // A new file before one would grow beyond the size, named with the date; no row is split,
    // none lost.
    void aRecordingRotatesAtASize() {
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--modules", "1,2"}));
        QDir folder(path("rotated"));
        QVERIFY(folder.mkpath("."));
        // Each row takes 86 bytes here and the header 123. 22 rows make 2015 bytes and a 23rd
        // would make 2101, beyond 2048, so the 60 rows fall into files of 22, 22 and 16.
        const Outcome o =
            Cli({"--port", sim.device(), "--stations", "1,2", "watch", "--interval", "0", "--count",
                 "30", "--csv", folder.filePath("run"), "--rotate", "2k"});
        QCOMPARE(o.exit, 0);
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        const QString date = QDate::currentDate().toString(Qt::ISODate);
        // The listing is sorted by name, and a hyphen sorts before a full stop: the first file
        // written, which has no number, comes last.
        QCOMPARE(files, (QStringList{"run-" + date + "-2.csv", "run-" + date + "-3.csv",
                                     "run-" + date + ".csv"}));
        QStringList rows;
        // In the order of writing, so that the rows join into one sequence and a lost, doubled or
        // misplaced row breaks the alternation checked below.
        for (const QString& name : {files[2], files[0], files[1]}) {
            const QString file = folder.filePath(name);
            QVERIFY(QFileInfo(file).size() <= 2048);
            QCOMPARE(ReadAll(file).left(kRecordingHeader.size()), kRecordingHeader);
            rows << CsvRows(file);
        }
        QCOMPARE(rows.size(), 60);
        static const QRegularExpression row("^" + kTime + ",([12]),2[34]\\.5,.*,25\\.0,ok$");
        for (int i = 0; i < rows.size(); ++i) {
            const QRegularExpressionMatch m = row.match(rows[i]);
            QVERIFY2(m.hasMatch(), qPrintable(rows[i]));
            // The stations alternate across the file boundaries too: even rows are station 1, odd
            // rows station 2.
            QCOMPARE(m.captured(1).toInt(), 1 + i % 2);
            // Times of the same width and offset sort as text in the order of time. Equal ones are
            // allowed, as two readings may fall in the same millisecond.
            QVERIFY(i == 0 || rows[i - 1].left(29) <= rows[i].left(29));
        }
    }

    // The module is pulled while the watch runs, and another comes behind the same name: one
    // port-lost row and one message, the port looked for and found again, a port-back row, and
    // reading goes on in the same recording. Alarms are raised (a limit, the fault mark, a
    // silent station at its second silent cycle) and cleared by the module found again, on
    // standard error, in JSON and in the alarm log beside the recording.
    void alarmsAcrossAPulledCable() {
        const QString link = path("ttyKVT");
        const QString alarms = path("alarms.json");
        QVERIFY(WriteAll(alarms, R"({"format": "kvt7418-alarms", "version": 1,
                                     "noAnswerCycles": 2,
                                     "default": {"high": 25, "hysteresis": 0.5}})"));
        // Everything at 20, below the limit of 25: at the set points seen in the first test CH5
        // alone, at 30.4, would raise an alarm of its own.
        const QStringList cool{"--no-drift", "--link",          link, "--temp",
                               "all=20",     "--cold-junction", "20"};
        auto first = std::make_unique<SimProcess>();
        // The later --temp lifts CH1 of station 1 over the limit, and CH5 shows the fault mark.
        // Station 2 is watched but has no module yet, which makes it the silent one.
        QVERIFY(
            first->start(cool + QStringList{"--module", "1", "--temp", "1=30", "--faulty", "5"}));
        const QString csv = path("pulled.csv");
        RunningCli watch({"--port", link, "--stations", "1,2", "--json", "watch", "--interval",
                          "0.2", "--csv", csv, "--alarms", alarms});
        // This alarm comes last, since it needs a second silent cycle, while station 1 raises its
        // two in the first. Pulling the module sooner could lose one of the three.
        QVERIFY(watch.WaitOut("\"alarm\":\"no-answer\""));
        first.reset();  // pulled
        QVERIFY(watch.WaitErr("the port went away"));
        // Started after the loss was reported and read before the next module starts, so it
        // measures less than the whole gap: a lower bound for the times in the recording.
        QElapsedTimer down;
        down.start();
        QTest::qWait(500);
        const qint64 downMs = down.elapsed();
        SimProcess second;
        QVERIFY(second.start(cool + QStringList{"--modules", "1,2"}));
        // One for each alarm raised. Stopping before the third would leave the run's end to
        // chance.
        QVERIFY(watch.WaitOut("\"event\":\"cleared\"", 3));
        QVERIFY(watch.Stop(SIGINT));
        QCOMPARE(watch.exit(), 1);  // the port-lost reading

        const QList<QJsonObject> out = JsonLines(watch.out());
        int readings = 0;
        int answered = 0;
        int silent2 = 0;
        int lostAt = -1;
        QStringList events;
        // Readings, port events and alarms come mixed on standard output, in the order they
        // happened. The walk sorts them out and counts the readings for the closing message and
        // the recording's length.
        for (int i = 0; i < out.size(); ++i) {
            const QJsonObject& o = out[i];
            if (o.contains("alarm")) {
                events << QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(o["event"].toString())
                              .arg(o["station"].toInt())
                              .arg(o["channel"].toString("-"), o["alarm"].toString())
                              .arg(o["value"].isNull() ? QStringLiteral("-")
                                                       : QString::number(o["value"].toDouble()));
                continue;
            }
            // Not a reading, so it is not counted. It must directly follow the loss: no reading is
            // tried and no alarm changes while the port is away.
            if (o["status"] == "port-back") {
                QCOMPARE(lostAt, i - 1);
                continue;
            }
            // The port-lost reading counts here but not as answered, which is why the run ends
            // with 1.
            ++readings;
            answered += o["status"].toString().startsWith("fault") || o["status"] == "ok";
            if (o["status"] == "port-lost") {
                QCOMPARE(lostAt, -1);
                lostAt = i;
            }
            // Station 2's no-answer alarm comes with its second silent reading.
            if (o["station"] == 2 && o["status"] == "timeout" && ++silent2 == 2) {
                QCOMPARE(out.value(i + 1)["alarm"].toString(), "no-answer");
            }
        }
        QVERIFY(lostAt > 0);
        // Six events and no more: losing the port neither clears the alarms nor raises them again.
        QCOMPARE(events, (QStringList{"raised 1 CH1 high 30", "raised 1 CH5 fault -",
                                      "raised 2 - no-answer -", "cleared 1 CH1 high 20",
                                      "cleared 1 CH5 fault -", "cleared 2 - no-answer -"}));
        // The rows written are the readings and the port-back row, hence one more than the
        // readings.
        QCOMPARE(watch.err(),
                 QStringLiteral("kvt7418-cli: watch: alarm raised: station 1 CH1 high 30.0\n"
                                "kvt7418-cli: watch: alarm raised: station 1 CH5 fault\n"
                                "kvt7418-cli: watch: alarm raised: station 2 no-answer\n"
                                "kvt7418-cli: watch: the port went away; looking for it every 3 s\n"
                                "kvt7418-cli: watch: the port is back\n"
                                "kvt7418-cli: watch: alarm cleared: station 1 CH1 high 20.0\n"
                                "kvt7418-cli: watch: alarm cleared: station 1 CH5 fault\n"
                                "kvt7418-cli: watch: alarm cleared: station 2 no-answer\n"
                                "kvt7418-cli: watch: stopped by SIGINT: %1 of %2 readings "
                                "answered, 3 alarms raised, the port went away 1 time, %3 rows "
                                "written to %4\n")
                     .arg(answered)
                     .arg(readings)
                     .arg(readings + 1)
                     .arg(csv));

        // One file: the readings, the loss and after it the port found again, the gap marked.
        const QStringList rows = CsvRows(csv);
        QCOMPARE(rows.size(), readings + 1);
        // After the station come ten empty values and then the status. The port-back row belongs
        // to no station, so its second cell is empty as well.
        const int lost =
            rows.indexOf(QRegularExpression("^" + kTime + ",[12],,,,,,,,,,,port-lost$"));
        QVERIFY(lost > 0);
        QVERIFY2(QRegularExpression("^" + kTime + ",,,,,,,,,,,,port-back$")
                     .match(rows[lost + 1])
                     .hasMatch(),
                 qPrintable(rows[lost + 1]));
        // One loss and one return: further tries at the port while it is away leave no rows.
        QCOMPARE(rows.filter("port-").size(), 2);
        const auto time = [](const QString& row) {
            return QDateTime::fromString(row.section(',', 0, 0), Qt::ISODateWithMs);
        };
        QVERIFY(time(rows[lost]).msecsTo(time(rows[lost + 1])) >= downMs);
        QVERIFY(rows[lost + 2].endsWith(",ok"));
        // The alarm log takes its name from the recording: pulled.csv gives pulled-alarms.csv. The
        // time in front of each row is skipped below, and the value has one decimal here, 30.0,
        // where the JSON text above has 30.
        const QStringList logged = CsvRows(path("pulled-alarms.csv"));
        QCOMPARE(logged.size(), 6);
        const QStringList expected{"1,CH1,high,raised,30.0", "1,CH5,fault,raised,",
                                   "2,,no-answer,raised,",   "1,CH1,high,cleared,20.0",
                                   "1,CH5,fault,cleared,",   "2,,no-answer,cleared,"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(logged[i].section(',', 1), expected[i]);
        }
    }

    // At the end of the run the report: per station and trace the figures of what the modules
    // answered, computed here from the simulator's log; the hardware IDs and input types as the
    // modules hold them.
    void theReportHoldsTheRunsFigures() {
        // The values drift here, unlike in the other tests, so that minimum, maximum and deviation
        // have something to tell apart. CH3 of station 1 is faulty, and CH1 of station 2 has the
        // other input type.
        SimProcess sim;
        QVERIFY(sim.start({"--log", "--seed", "4", "--module", "1", "--faulty", "3", "--module",
                           "2", "--input-type", "1=K"}));
        const QString report = path("report.csv");
        const Outcome o = Cli({"--port", sim.device(), "--stations", "1,2", "watch", "--interval",
                               "0", "--count", "20", "--report", report});
        QCOMPARE(o.exit, 0);
        // Taken before the second run below, whose exchanges would otherwise be added to the
        // figures.
        const QString log = sim.log();

        // Faults are counted apart from the values: -204.8 in the list would spoil each of the
        // figures.
        struct Figures {
            std::vector<double> values;
            int faults = 0;
        };
        std::map<std::pair<int, int>, Figures> figures;  // station, trace
        for (const SimExchange& e : SimExchanges(log)) {
            // Exchanges without registers in the answer, and reads of anything but channels and
            // cold junction, such as that of an input type, add nothing.
            const auto words = e.Registers();
            if (!words || !(e.Reads(0x0028) || e.Reads(0x0020))) {
                continue;
            }
            for (std::size_t i = 0; i < words->size(); ++i) {
                // A channel read gives traces 0 to 8 by position. The cold junction is a read of
                // its own whose word is at position 0, so it is put at 9.
                Figures& f = figures[{e.station(), e.Reads(0x0020) ? 9 : static_cast<int>(i)}];
                const auto tenths = static_cast<std::int16_t>((*words)[i]);
                if (tenths == -2048) {
                    ++f.faults;
                } else {
                    f.values.push_back(tenths / 10.0);
                }
            }
        }
        std::map<int, int> ids;
        for (const auto& [station, id] : SimModuleIds(log)) {
            ids[station] = id;
        }

        const QStringList rows = CsvRows(report);
        QCOMPARE(rows.size(), 20);
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList cells = rows[i].split(',');
            QCOMPARE(cells.size(), 13);
            // Ten rows per station: row 13 is station 2, trace 3, which is CH4.
            const int station = 1 + i / 10;
            const int trace = i % 10;
            const Figures& f = figures[{station, trace}];
            QCOMPARE(cells[0].toInt(), station);
            QCOMPARE(cells[1].toInt(), ids[station]);
            QCOMPARE(cells[2],
                     trace == 9 ? QStringLiteral("CJ") : QStringLiteral("CH%1").arg(trace + 1));
            QCOMPARE(cells[3], trace == 9                   ? QString()
                               : station == 2 && trace == 0 ? QStringLiteral("K")
                                                            : QStringLiteral("PT100"));
            QCOMPARE(cells[4].toInt(), static_cast<int>(f.values.size()));
            QCOMPARE(cells[5].toInt(), f.faults);
            // The faulty channel has 20 faults and no values, so the five cells from the minimum
            // on must be empty rather than zero.
            if (station == 1 && trace == 2) {
                QCOMPARE(f.faults, 20);
                QCOMPARE(cells.mid(6, 5), QStringList(5, QString()));
                continue;
            }
            QCOMPARE(f.values.size(), std::size_t{20});
            double sum = 0;
            for (const double v : f.values) {
                sum += v;
            }
            const double mean = sum / f.values.size();
            double squares = 0;
            for (const double v : f.values) {
                squares += (v - mean) * (v - mean);
            }
            // The deviation of a sample: the sum of squares is divided by one less than the number
            // of values, 19 for 20 cycles.
            const double deviation = std::sqrt(squares / (f.values.size() - 1));
            // Minimum and maximum are values as the module sent them and must match. Mean and
            // deviation are rounded in the report, and two decimals put them off by up to 0.005,
            // which the tolerance just covers.
            QCOMPARE(cells[6].toDouble(), *std::min_element(f.values.begin(), f.values.end()));
            QCOMPARE(cells[7].toDouble(), *std::max_element(f.values.begin(), f.values.end()));
            QVERIFY2(std::fabs(cells[8].toDouble() - mean) < 0.0051, qPrintable(rows[i]));
            QVERIFY2(std::fabs(cells[9].toDouble() - deviation) < 0.0051, qPrintable(rows[i]));
            QCOMPARE(cells.mid(10), (QStringList{"", "0", "0.0"}));  // no drift within an hour
        }

        // FILE.pdf: the same report as pages, headed with the line and the stations' IDs.
        const QString pdf = path("report.pdf");
        // The same simulator goes on, so the hardware IDs read from its log still hold. The ending
        // of the name alone selects pages instead of CSV.
        const Outcome paged = Cli({"--port", sim.device(), "--stations", "1,2", "watch",
                                   "--interval", "0", "--count", "2", "--report", pdf});
        QCOMPARE(paged.exit, 0);
        const QStringList lines = PdfLines(pdf);
        QVERIFY2(!LineWith(lines, {"Page 1 of"}).isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY(!LineWith(lines, {QString::number(ids[1])}).isEmpty());
        QVERIFY(!LineWith(lines, {QString::number(ids[2])}).isEmpty());
    }

    // Whatever a watch would write or read is checked before the port opens (there is none).
    void filesAreCheckedBeforeThePortOpens_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QVERIFY(WriteAll(path("unknown.json"),
                         R"({"format": "kvt7418-alarms", "version": 1, "default": {"hihg": 3}})"));
        // The text breaks off after its comma, the 42nd character, which is the column the message
        // names.
        QVERIFY(WriteAll(path("broken.json"), R"({"format": "kvt7418-alarms", "version": 1,)"));
        QVERIFY(WriteAll(path("good.json"), R"({"format": "kvt7418-alarms", "version": 1})"));
        // A file that stands where the alarm log of a recording kept.csv would go. kept.csv itself
        // does not exist, so only the derived name can be the reason for the refusal.
        QVERIFY(WriteAll(path("kept-alarms.csv"), "my notes\n"));
        QTest::newRow("unknown field") << QStringList{"--alarms", path("unknown.json")}
                                       << path("unknown.json") + ": default.hihg: unknown field";
        QTest::newRow("not JSON")
            << QStringList{"--alarms", path("broken.json")}
            << path("broken.json") + ": not a JSON file: line 1, column 42, unterminated object";
        QTest::newRow("no alarm file")
            << QStringList{"--alarms", path("none.json")}
            << "cannot read " + path("none.json") + ": No such file or directory";
        QTest::newRow("alarm file a folder")
            << QStringList{"--alarms", dir_.path()}
            << "cannot read " + dir_.path() + ": not a regular file";
        QTest::newRow("report nowhere")
            << QStringList{"--report", path("missing/report.csv")}
            << "cannot write " + path("missing/report.csv") + ": No such file or directory";
        QTest::newRow("alarm log of other contents")
            << QStringList{"--csv", path("kept.csv"), "--alarms", path("good.json")}
            << "cannot write " + path("kept.csv") + ": " + path("kept-alarms.csv") +
                   ": it exists and holds no recording of these columns (--force overwrites it)";
        // With --rotate the name given is only a beginning: the message names both it and the
        // dated file that could not be made.
        QTest::newRow("rotated nowhere")
            << QStringList{"--csv", path("missing/run"), "--rotate", "daily"}
            << "cannot write " + path("missing/run") + ": Cannot create the recording file " +
                   path("missing/run-") + QDate::currentDate().toString(Qt::ISODate) +
                   ".csv: No such file or directory";
    }
    void filesAreCheckedBeforeThePortOpens() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // The port does not exist either. A message about the file, and nothing about the port,
        // shows which was looked at first.
        const Outcome o =
            Cli(QStringList{"--port", path("no-such-tty"), "watch", "--interval", "1"} + args);
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.err, "kvt7418-cli: " + message + "\n");
        // Checked for each row of data: a refused run leaves the file that was there as it was.
        QCOMPARE(ReadAll(path("kept-alarms.csv")), QByteArray("my notes\n"));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CliWatchTest)
#include "tst_cli_watch.moc"
