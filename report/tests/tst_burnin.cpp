// SPDX-License-Identifier: GPL-3.0-or-later
// The burn-in report as its readers see it: the CSV as a spreadsheet reads it, the PDF as
// pdftotext and pdfimages find it. The figures expected are computed here from the generated
// series in two plain passes, not by the run statistics.
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>

#include "burnin.h"
#include "burnintext.h"
#include "pdftext.h"
#include "translations.h"

using namespace kvt;
using kvt::monitor::kColdJunction;
using kvt::monitor::kTraces;

namespace {

// Writes burn-in reports from generated data and reads them back cell by cell. Generated makes the
// readings and AddAlarms the alarms; Run and Stats turn one series into the two inputs the writers
// take. Expected works the figures out again from the raw readings, ExpectedAlarms gives the alarm
// figures by hand, and CompareTrace holds a row of either format against them. The test slots
// share one temporary directory under different file names. inEnglish has to run last, because the
// other slots expect Chinese texts.
constexpr std::int64_t kStartMs = 5'000'000;
constexpr std::int64_t kStepMs = 10'000;

// Two hours and a half of a cycle every ten seconds: each trace a ramp of its own slope with a
// saw-tooth on it. Station 7 has a fault mark on CH3 every 50th cycle and a broken CH9;
// station 12 misses every 100th cycle and its cold junction is never read.
struct Series {
    std::vector<int> stations;
    std::vector<monitor::StationReading> readings;
    std::vector<monitor::AlarmEvent> alarms;
    std::int64_t endMs = 0;
};

Series Generated(const std::vector<int>& stations, int cycles) {
    Series s;
    s.stations = stations;
    for (int i = 0; i < cycles; ++i) {
        for (int station : stations) {
            monitor::StationReading r;
            r.station = station;
            // Adding the station number keeps the times rising within a cycle when the stations
            // are listed in ascending order, as Stats needs to merge readings and alarms by time.
            r.timeMs = kStartMs + i * kStepMs + station;  // a round takes a few ms
            // Over 900 cycles this misses cycles 42, 142 up to 842: the nine unanswered polls the
            // PDF's summary line must show.
            r.answered = !(station == 12 && i % 100 == 42);
            for (int trace = 0; r.answered && trace < kTraces; ++trace) {
                // Leaves the trace without a value, which is neither a sample nor a fault: both
                // counts are expected to be 0.
                if (station == 12 && trace == kColdJunction) {
                    continue;
                }
                // Trace 8 is CH9 and trace 2 is CH3. In 900 cycles CH3 gets 18 faults, at 0, 50 up
                // to 850, and CH9 gets 900 and no sample at all.
                if (station == 7 && (trace == 8 || (trace == 2 && i % 50 == 0))) {
                    r.traces[trace] = Temperature{true, 0};
                    continue;
                }
                // In tenths of a degree. The integer division lifts trace 0 by one tenth every 60
                // cycles, and the saw-tooth runs from -11 to +11. Station 2's CH1 starts at 200 +
                // 2 - 11 = 191, or 19.1 °C, and at cycle 60 stands at 200 + 2 + 1 + 6 - 11 = 198.
                const int tenths = 200 + 10 * trace + station + i * (trace + 1) / 60 +
                                   (i * 7 + trace * 3) % 23 - 11;
                r.traces[trace] = Temperature{false, static_cast<std::int16_t>(tenths)};
            }
            // A missed poll is recorded too, with answered false, so that the statistics can count
            // it.
            s.readings.push_back(r);
        }
    }
    // One step past the start of the last cycle: 900 cycles make 9000 s, the 2:30:00 the PDF must
    // give as duration.
    s.endMs = kStartMs + cycles * kStepMs;
    return s;
}

// Alarms of the run at seconds from its start: station 2's CH1 high twice (300 s, and the
// second still standing at the end), station 7's CH3 high and fault overlapping (100 s in
// alarm), station 12 without an answer once (40 s).
void AddAlarms(Series& s) {
    using monitor::AlarmKind;
    const auto at = [](std::int64_t seconds) { return kStartMs + seconds * 1000; };
    // Must stay sorted by time, since Stats walks it once, forwards. On station 7 the high alarm
    // comes at 1005 s, before the fault clears at 1010 s, so the time in alarm is the one stretch
    // from 1000 to 1100 s, not 10 + 95 = 105 s.
    s.alarms = {
        {2, 0, AlarmKind::High, true, 60.0, at(600)},
        {2, 0, AlarmKind::High, false, 50.0, at(900)},
        {7, 2, AlarmKind::Fault, true, std::nullopt, at(1000)},
        {7, 2, AlarmKind::High, true, 70.0, at(1005)},
        {7, 2, AlarmKind::Fault, false, std::nullopt, at(1010)},
        {7, 2, AlarmKind::High, false, 50.0, at(1100)},
        {12, -1, AlarmKind::NoAnswer, true, std::nullopt, at(4200)},
        {12, -1, AlarmKind::NoAnswer, false, std::nullopt, at(4240)},
        {2, 0, AlarmKind::High, true, 60.0, at(8000)},
    };
}

monitor::RunStats Stats(const Series& s) {
    monitor::RunStats stats(kStartMs);
    auto alarm = s.alarms.begin();
    for (const monitor::StationReading& r : s.readings) {
        // Merges the two lists by time, as a live run would deliver them. An alarm goes in ahead
        // of the first reading that is not older: the one at 600 s comes before the readings of
        // cycle 60, which are stamped a few milliseconds later.
        for (; alarm != s.alarms.end() && alarm->timeMs <= r.timeMs; ++alarm) {
            stats.Add(*alarm);
        }
        stats.Add(r);
    }
    // Alarms later than the last reading still have to be counted.
    for (; alarm != s.alarms.end(); ++alarm) {
        stats.Add(*alarm);
    }
    return stats;
}

// The literal settings here are the ones the PDF test looks for on the first page, so the two
// change together.
BurnInRun Run(const Series& s, bool coldJunction = true) {
    BurnInRun run;
    run.port = "/dev/ttyUSB0";
    run.baud = 9600;
    run.parity = "EVEN";
    run.stop = "1.0";
    run.coldJunction = coldJunction;
    for (int station : s.stations) {
        BurnInStation b;
        b.station = station;
        // Station 12 keeps no hardware ID, which must come out as an empty cell in the CSV and as
        // 未知 in the PDF.
        if (station != 12) {
            b.hardwareId = static_cast<std::uint16_t>(4000 + station);
        }
        b.inputTypes.fill(0x00);  // PT100
        b.inputTypes[1] = 0x10;   // K
        // No input type known for CH5; the cell must then show the format's sign for an empty
        // figure. ExpectedType mirrors these assignments.
        b.inputTypes[4] = std::nullopt;
        b.inputTypes[5] = 0x20;  // a code the module does not know
        run.stations.push_back(b);
    }
    run.start = QDateTime(QDate(2026, 12, 31), QTime(8, 0, 0), Qt::LocalTime);
    // Derived from the series, so that the clock times agree with the readings: 08:00:00 plus 9000
    // s is 10:30:00.
    run.end = run.start.addMSecs(s.endMs - kStartMs);
    // On the same time base as the readings and alarms, unlike start and end, which are calendar
    // times.
    run.endMs = s.endMs;
    return run;
}

// The figures of one trace as the report defines them, in two passes.
struct Plain {
    std::int64_t samples = 0;
    std::int64_t faults = 0;
    std::optional<double> min, max, mean, deviation, drift;
};

Plain Expected(const Series& s, int station, int trace) {
    Plain p;
    std::int64_t lastMinute = 0;
    for (const monitor::StationReading& r : s.readings) {
        // Taken over every station's readings, unanswered ones included, so that all traces share
        // the same last hour.
        lastMinute = std::max(lastMinute, (r.timeMs - kStartMs) / 60000);
    }
    std::vector<double> all, first, last;
    for (const monitor::StationReading& r : s.readings) {
        // The last condition skips a trace that was not read in this cycle.
        if (r.station != station || !r.answered || !r.traces[trace]) {
            continue;
        }
        // A fault is counted apart and its tenths are left out of every figure.
        if (r.traces[trace]->fault) {
            ++p.faults;
            continue;
        }
        const double x = r.traces[trace]->tenths / 10.0;
        all.push_back(x);
        const std::int64_t minute = (r.timeMs - kStartMs) / 60000;
        if (minute < 60) {
            first.push_back(x);
        }
        // With 900 cycles the last reading falls in minute 149, so this window is minutes 90 to
        // 149, sixty of them, like minutes 0 to 59 at the start.
        if (minute > lastMinute - 60) {
            last.push_back(x);
        }
    }
    // Divides by the number of values, so callers must rule out an empty list first.
    const auto mean = [](const std::vector<double>& xs) {
        double sum = 0;
        for (double x : xs) {
            sum += x;
        }
        return sum / static_cast<double>(xs.size());
    };
    p.samples = static_cast<std::int64_t>(all.size());
    if (!all.empty()) {
        p.min = *std::min_element(all.begin(), all.end());
        p.max = *std::max_element(all.begin(), all.end());
        p.mean = mean(all);
    }
    // The sample deviation divides by n - 1 and so needs two values at least.
    if (all.size() > 1) {
        double squares = 0;
        for (double x : all) {
            squares += (x - *p.mean) * (x - *p.mean);
        }
        p.deviation = std::sqrt(squares / static_cast<double>(all.size() - 1));
    }
    // Minute 119 is the first at which the opening and closing hours no longer overlap: 0 to 59
    // and 60 to 119. A shorter run has no drift, nor has a trace without a sample in either hour.
    if (lastMinute >= 119 && !first.empty() && !last.empty()) {
        p.drift = mean(last) - mean(first);
    }
    return p;
}

struct AlarmFigures {
    int raised;
    double seconds;
};

// From the alarms of AddAlarms, by hand.
AlarmFigures ExpectedAlarms(int station, int trace) {
    if (station == 2 && trace == 0) {
        // The second alarm is never cleared and counts up to the run's end at 9000 s, which makes
        // 1300 s in all. This holds only for a run of 900 cycles.
        return {2, 300 + (9000 - 8000)};
    }
    if (station == 7 && trace == 2) {
        return {2, 100};
    }
    // Station 12's alarm carries trace -1 and belongs to no row; the PDF test finds it in the
    // summary line.
    return {0, 0};
}

const char* const kTraceNames[kTraces] = {"CH1", "CH2", "CH3", "CH4", "CH5",
                                          "CH6", "CH7", "CH8", "CH9", "CJ"};

// An empty result means no type, which CompareTrace replaces with the format's own sign.
QString ExpectedType(int trace) {
    switch (trace) {
        case 1:
            return "K";
        case 4:
        case kColdJunction:
            return {};
        case 5:
            return "0x20";
        default:
            return "PT100";
    }
}

// A number of the report against its value: equal to the digits shown.
void CompareNumber(const QString& cell, const std::optional<double>& expected, int decimals,
                   const QString& none, const QString& where) {
    // Without a value the cell must hold exactly the empty sign, so a 0 printed in its place
    // fails.
    if (!expected) {
        QVERIFY2(cell == none, qPrintable(where + ": " + cell));
        return;
    }
    bool ok = false;
    const double value = cell.toDouble(&ok);
    QVERIFY2(ok, qPrintable(where + ": " + cell));
    // Half a unit of the last digit is allowed, plus a little for binary rounding at a tie. With
    // two decimals, 20.346 passes as 20.35, which is 0.004 off, but not as 20.34, which is 0.006
    // off.
    QVERIFY2(std::fabs(value - *expected) <= 0.5 * std::pow(10.0, -decimals) + 1e-9,
             qPrintable(where + QString(": %1, expected %2").arg(cell).arg(*expected, 0, 'f', 6)));
}

// The cells of a trace from the channel on, in the CSV or the PDF (none: an empty figure).
void CompareTrace(const QStringList& cells, const Series& s, int station, int trace,
                  const QString& none, bool pdf) {
    const QString where = QString("station %1 %2").arg(station).arg(kTraceNames[trace]);
    // Comes first because the indexes below rely on it. A failed check returns from this function
    // only, so the calling loop goes on to the next trace.
    QCOMPARE(cells.size(), 11);
    // The CSV names the cold junction CJ, the PDF 冷端.
    QCOMPARE(cells[0], pdf && trace == kColdJunction ? QString("冷端") : kTraceNames[trace]);
    QCOMPARE(cells[1], ExpectedType(trace).isEmpty() ? none : ExpectedType(trace));
    const Plain p = Expected(s, station, trace);
    QCOMPARE(cells[2], QString::number(p.samples));
    QCOMPARE(cells[3], QString::number(p.faults));
    CompareNumber(cells[4], p.min, 1, none, where + " min");
    CompareNumber(cells[5], p.max, 1, none, where + " max");
    CompareNumber(cells[6], p.mean, 2, none, where + " mean");
    CompareNumber(cells[7], p.deviation, 2, none, where + " deviation");
    CompareNumber(cells[8], p.drift, 2, none, where + " drift");
    const AlarmFigures a = ExpectedAlarms(station, trace);
    QCOMPARE(cells[9], QString::number(a.raised));
    if (pdf) {
        const int t = static_cast<int>(a.seconds);
        // The PDF shows hours, minutes and seconds: 1300 s must read 0:21:40, where the CSV gives
        // plain seconds.
        QCOMPARE(cells[10], QString::asprintf("%d:%02d:%02d", t / 3600, t / 60 % 60, t % 60));
    } else {
        CompareNumber(cells[10], a.seconds, 1, none, where + " time in alarm");
    }
}

// "1 800x300" for each image: its page and size, by pdfimages.
QStringList Images(const QString& pdf) {
    QProcess p;
    p.start("pdfimages", {"-list", pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        // A text no test expects, so that a failed tool shows up in the comparison instead of
        // passing for a PDF without images.
        return {"pdfimages failed"};
    }
    QStringList images;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // The first two lines of the listing are the column names and a row of dashes.
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(' ');
        // The type column sets pictures apart from their masks, which are listed as entries of
        // their own.
        if (f.size() > 4 && f[2] == "image") {
            images << QString("%1 %2x%3").arg(f[0], f[3], f[4]);
        }
    }
    return images;
}

}  // namespace

class BurnInTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void csvHoldsEveryTraceFieldByField() {
        Series s = Generated({2, 7, 12}, 900);
        AddAlarms(s);
        const QString csv = dir_.filePath("run.csv");
        QString error;
        QVERIFY2(WriteBurnInCsv(Run(s), Stats(s), csv, &error), qPrintable(error));
        const QByteArray bytes = ReadAll(csv);
        // The UTF-8 byte order mark, three bytes, which is why the text is read from byte 3 on.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        // With ten traces that is 1 + 30 + 1 = 32; the last piece is the empty one after the final
        // line end.
        QCOMPARE(lines.size(), 1 + 3 * kTraces + 1);  // the header, the rows, after the last
        QCOMPARE(lines[0],
                 "站地址,硬件 ID,通道,输入类型,样本数,故障数,最小 (°C),最大 (°C),平均 (°C),"
                 "标准差 (°C),漂移 (°C),报警次数,报警时长 (s)");
        int row = 1;
        for (int station : s.stations) {
            for (int trace = 0; trace < kTraces; ++trace, ++row) {
                // Without quotes or stray line feeds, splitting at commas is enough to get the
                // cells.
                QVERIFY(!lines[row].contains('\n') && !lines[row].contains('"'));
                const QStringList cells = lines[row].split(',');
                QCOMPARE(cells.size(), 13);
                QCOMPARE(cells[0], QString::number(station));
                QCOMPARE(cells[1], station == 12 ? QString() : QString::number(4000 + station));
                // The first two cells belong to the station; the remaining eleven are laid out as
                // in the PDF's table.
                CompareTrace(cells.mid(2), s, station, trace, QString(), false);
            }
        }
        QVERIFY(lines.back().isEmpty());
    }

    void withoutTheColdJunctionNineRowsAStation() {
        const Series s = Generated({3}, 20);
        const QString csv = dir_.filePath("nine.csv");
        QVERIFY(WriteBurnInCsv(Run(s, false), Stats(s), csv));
        const QStringList lines = QString::fromUtf8(ReadAll(csv).mid(3)).split("\r\n");
        QCOMPARE(lines.size(), 1 + 9 + 1);
        QVERIFY(lines[9].startsWith("3,4003,CH9,PT100,20,0,"));
        // Under two hours: no drift.
        QCOMPARE(lines[9].split(',')[10], QString());
    }

    void pdfHoldsTheHeadingAndEveryTraceFieldByField() {
        Series s = Generated({2, 7, 12}, 900);
        AddAlarms(s);
        QImage chart(800, 300, QImage::Format_RGB32);
        chart.fill(Qt::white);
        const QString pdf = dir_.filePath("run.pdf");
        QString error;
        QVERIFY2(WriteBurnInPdf(Run(s), Stats(s), chart, pdf, &error), qPrintable(error));
        const QStringList pages = ReportPages(pdf);
        // Two separate counts, form feeds in the text and the PDF's own page total, must agree.
        QCOMPARE(pages.size(), PdfPages(pdf));
        QStringList first;
        for (const QString& line : pages[0].split('\n')) {
            // The layout mode pads with spaces to keep columns in place; simplified, a field and
            // its value are one space apart.
            first << line.simplified();
        }
        QVERIFY2(first.contains("KVT7418 老化报告"), qPrintable(pages[0]));
        for (const char* field :
             {"串口 /dev/ttyUSB0", "波特率 9600", "校验 EVEN", "停止位 1.0", "站地址 2,7,12",
              "开始 2026-12-31 08:00:00", "结束 2026-12-31 10:30:00", "时长 2:30:00",
              "硬件 ID 站 2: 4002 站 7: 4007 站 12: 未知"}) {
            QVERIFY2(first.contains(field), field);
        }
        // Exactly one image, with the chart's own pixels: it must not be resampled on its way into
        // the PDF.
        QCOMPARE(Images(pdf), QStringList{"1 800x300"});

        for (int station : s.stations) {
            const int page = PageOfStation(pages, station);
            QVERIFY2(page >= 0, qPrintable(QString::number(station)));
            const std::map<QString, QStringList> rows = StationRows(pages, station);
            // Guards rows.at below, which throws on a missing key.
            QCOMPARE(rows.size(), std::size_t(kTraces));
            for (int trace = 0; trace < kTraces; ++trace) {
                const QString name = trace == kColdJunction ? "冷端" : kTraceNames[trace];
                CompareTrace(rows.at(name), s, station, trace, "—", true);
            }
        }
        // The search names only two of the figures, so that a wrong value elsewhere in the line is
        // shown by the comparison instead of as a line not found.
        const QString summary = LineWith(pages.join('\n').split('\n'), {"周期 900", "无应答 9"});
        QVERIFY2(
            summary.simplified() == "周期 900 · 无应答 9 · 无应答报警 1 · 无应答报警时长 0:00:40",
            qPrintable(summary));
    }

    // 16 stations of ten traces each: every table whole on one page, below it nothing but the
    // page's number, the numbers running 1..N of N.
    void sixteenStationsFitTheirPages() {
        std::vector<int> stations;
        for (int station = 1; station <= 16; ++station) {
            stations.push_back(station);
        }
        const Series s = Generated(stations, 30);
        // A chart drawn as a picture, its text kept as text: the word in its corner is on the
        // page only when the picture is scaled to the page as it should be.
        QPicture chart;
        {
            // The painter ends with this block, which completes the picture before it is handed
            // on.
            QPainter p(&chart);
            p.drawRect(0, 0, 600, 250);
            p.drawText(20, 40, "TREND-CHART");
            p.drawText(530, 240, "CORNER");
        }
        const QString pdf = dir_.filePath("sixteen.pdf");
        QVERIFY(WriteBurnInPdf(Run(s), Stats(s), chart, pdf));
        const QStringList pages = ReportPages(pdf);
        const int count = PdfPages(pdf);
        QVERIFY2(count >= 3, qPrintable(QString::number(count)));
        QCOMPARE(pages.size(), count);
        QVERIFY(pages[0].contains("TREND-CHART"));
        QVERIFY2(pages[0].contains("CORNER"), qPrintable(pages[0]));
        for (int i = 0; i < count; ++i) {
            QStringList lines = pages[i].split('\n');
            // Blank lines are dropped so that the last one left is the lowest text on the page,
            // which has to be the page number.
            while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) {
                lines.removeLast();
            }
            QVERIFY2(lines.back().simplified().endsWith(
                         QString("第 %1 页, 共 %2 页").arg(i + 1).arg(count)),
                     qPrintable(pages[i]));
        }
        for (int station : stations) {
            const int page = PageOfStation(pages, station);
            QVERIFY2(page >= 0, qPrintable(QString::number(station)));
            const std::map<QString, QStringList> rows = StationRows(pages, station);
            QCOMPARE(rows.size(), std::size_t(kTraces));
            // Cell 2 is the sample count, one for each of the 30 cycles; station 12's cold
            // junction is never read.
            QCOMPARE(rows.at("冷端").value(2), station == 12 ? "0" : "30");
        }
    }

    void anUnwritablePlaceIsNamedWithItsReason() {
        const Series s = Generated({1}, 3);
        for (const char* name : {"missing/run.csv", "missing/run.pdf"}) {
            const QString path = dir_.filePath(name);
            QString error;
            const bool written = QString(name).endsWith(".csv")
                                     ? WriteBurnInCsv(Run(s), Stats(s), path, &error)
                                     : WriteBurnInPdf(Run(s), Stats(s), {}, path, &error);
            QVERIFY(!written);
            // The size check demands some reason after the colon, whose wording is left open.
            QVERIFY2(error.startsWith("无法写入报告 " + path + ": ") &&
                         error.size() > QString("无法写入报告 " + path + ": ").size(),
                     qPrintable(error));
            QVERIFY(!QFile::exists(path));
        }
        // A device is no file to put a report in, and stays the device it is.
        for (const bool csv : {true, false}) {
            QString error;
            QVERIFY(!(csv ? WriteBurnInCsv(Run(s), Stats(s), "/dev/full", &error)
                          : WriteBurnInPdf(Run(s), Stats(s), {}, "/dev/full", &error)));
            QCOMPARE(error, QString("无法写入报告 /dev/full: 不是普通文件"));
            // Writing to a temporary file and renaming it over the device would leave a regular
            // file here.
            QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
        }
    }

    // Last: the translator stays installed.
    void inEnglish() {
        // Must come before the writers are called, as the texts expected below are the English
        // ones.
        QVERIFY(InstallTranslations(language::English));
        const Series s = Generated({5}, 3);
        const QString csv = dir_.filePath("en.csv");
        const QString pdf = dir_.filePath("en.pdf");
        QVERIFY(WriteBurnInCsv(Run(s), Stats(s), csv));
        QVERIFY(WriteBurnInPdf(Run(s), Stats(s), {}, pdf));
        QCOMPARE(QString::fromUtf8(ReadAll(csv).mid(3)).section("\r\n", 0, 0),
                 "Station,Hardware ID,Channel,Input type,Samples,Faults,Min (°C),Max (°C),"
                 "Mean (°C),Std dev (°C),Drift (°C),Alarms,Time in alarm (s)");
        const QStringList lines = ReportLines(pdf);
        QVERIFY2(!LineWith(lines, {"KVT7418 burn-in report"}).isEmpty(),
                 qPrintable(lines.join('\n')));
        QVERIFY(!LineWith(lines, {"Station 5 · hardware ID 4005"}).isEmpty());
        // Three cycles give three samples and no fault, in the order of the table's columns.
        QVERIFY(!LineWith(lines, {"Cold junction", "3", "0"}).isEmpty());
        QVERIFY(!LineWith(lines, {"Page 1 of 1"}).isEmpty());
        QString error;
        QVERIFY(!WriteBurnInCsv(Run(s), Stats(s), dir_.filePath("missing/en.csv"), &error));
        QVERIFY2(error.startsWith("Cannot write the report "), qPrintable(error));
    }
};

// The variant with a GUI application where Qt GUI is linked, which fonts and painting need;
// QTEST_GUILESS_MAIN would not do.
QTEST_MAIN(BurnInTest)
#include "tst_burnin.moc"
