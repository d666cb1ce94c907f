// SPDX-License-Identifier: GPL-3.0-or-later
// The live view window in virtual time, simulated modules behind the fake driver: cycles on
// their schedule and the table, faulty readings and lost answers as gaps, the line borrowed and
// given back or opened and closed, the port lost, recording through the window and the stop
// on a write error, opening a recorded file; several stations each on their own rows and
// traces, alarms, notes, the burn-in report and station 0 in the main window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "frmlive.h"
#include "livechart.h"
#include "moduledevice.h"
#include "pdftext.h"
#include "qcustomplot.h"
#include "recordformat.h"

using namespace kvt;
using namespace kvt::live;

namespace {

constexpr int kPort = 1;
// The module's default set points (kvt7418-sim --help): CH1 23.5 … CH9 20.6, cold junction 25.
const char* const kSetPoints[] = {"23.5", "21.0", "25.2", "19.8", "30.4",
                                  "22.7", "18.3", "26.9", "20.6"};
const Bytes kChannelRead = {0x01, 0x03, 0x00, 0x28, 0x00, 0x09, 0x05, 0xC4};
const Bytes kJunctionRead = {0x01, 0x03, 0x00, 0x20, 0x00, 0x01, 0x85, 0xC0};
const Bytes kIdRead = {0x01, 0x03, 0x00, 0x21, 0x00, 0x01, 0xD4, 0x00};
const Bytes kTypesRead = {0x01, 0x03, 0x00, 0xDC, 0x00, 0x09, 0x44, 0x36};

class StubLine : public LineSource {
public:
    explicit StubLine(FakeDriver& driver) : driver_(driver) {}
    bool PortOpen() const override { return open; }
    std::optional<Lease> Borrow(const QString& why) override {
        log << QStringLiteral("Borrow(%1)").arg(why);
        if (lent) {
            return std::nullopt;
        }
        lent = true;
        return Lease{&driver_, kPort, 9600, station};
    }
    void GiveBack(bool portLost) override {
        log << QStringLiteral("GiveBack(%1)").arg(portLost);
        lent = false;
    }
    bool open = true;
    bool lent = false;
    QString station = QStringLiteral(" 1");
    QStringList log;

private:
    FakeDriver& driver_;
};

struct Rig {
    explicit Rig(sim::ModuleSettings settings = testing::ModuleDevice::Steady())
        : device(driver, time, kPort, settings), line(driver) {
        driver.sio_open(kPort);  // the main window's open port
        services.driver = &driver;
        services.clock = &time;
        services.timers = &time;
        services.line = &line;
        services.wallClock = [this] { return kStart.addMSecs(time.elapsed() + wallStepMs); };
        services.askLine = [this](QWidget*) {
            asked++;
            return choice;
        };
        services.chooseFile = [this](QWidget*, const FileRequest& request) {
            offered << request.name;
            switch (request.kind) {
                case FileKind::Recording:
                    return request.mode == FileMode::Open ? openPath : recordPath;
                case FileKind::Chart:
                    return chartPath;
                case FileKind::BurnInReport:
                    return reportPath;
                default:
                    return QString();
            }
        };
        services.warn = [this](QWidget*, const QString& title, const QString& text) {
            warnings << title + QStringLiteral(": ") + text;
        };
        services.ask = [this](QWidget*, const QString& title, const QString& text) {
            questions << title + QStringLiteral(": ") + text;
            return answer;
        };
        services.notify = [this](const QString& summary, const QString& body) {
            notices << summary + QStringLiteral(": ") + body;
        };
        window = std::make_unique<frmLive>(services);
        window->show();
    }

    QString cell(int row, int column) const { return table()->item(row, column)->text(); }
    bool stale(int row) const { return table()->item(row, 1)->font().italic(); }
    void setInterval(int ms) {
        auto* list = window->findChild<QComboBox*>("cboInterval");
        list->setCurrentIndex(list->findData(ms));
    }
    // The readings recorded to recordPath.
    std::vector<monitor::StationReading> recorded() const {
        std::vector<monitor::StationReading> readings;
        QFile file(recordPath);
        if (file.open(QIODevice::ReadOnly)) {
            for (const monitor::RecordedRow& row : monitor::ReadRecording(file.readAll()).rows) {
                if (row.kind == monitor::RowKind::Reading) {
                    readings.push_back(row.reading);
                }
            }
        }
        return readings;
    }
    // The requests written to the port that are `frame`.
    int sent(const Bytes& frame) {
        const std::vector<Bytes>& all = driver.writes(kPort);
        return int(std::count(all.begin(), all.end(), frame));
    }
    monitor::TraceFigures figures(int station, int trace) const {
        return window->Stats()->Trace(station, trace, time.elapsed());
    }
    QTableWidget* table() const { return window->findChild<QTableWidget*>("tblStats"); }
    QTableWidget* stations() const { return window->findChild<QTableWidget*>("tblStations"); }
    void setStations(const QString& text) {
        window->findChild<QLineEdit*>("edStations")->setText(text);
    }
    // The background of the row's current value.
    QColor background(int row) const { return table()->item(row, 1)->background().color(); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(name); }
    int writes() { return int(driver.writes(kPort).size()); }

    static inline const QDateTime kStart =
        QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    FakeDriver driver;
    VirtualTime time;
    qint64 wallStepMs = 0;  // the machine's time set forward (or back) by this
    testing::ModuleDevice device;
    StubLine line;
    LiveServices services;
    std::optional<LineChoice> choice;
    int asked = 0;
    QString recordPath;
    QString openPath;
    QString chartPath;
    QString reportPath;
    QStringList offered;  // the names the file dialogs offered
    QStringList warnings;
    QStringList questions;
    bool answer = false;
    QStringList notices;
    std::unique_ptr<frmLive> window;
};

enum Column { ColTrace, ColLatest, ColMin, ColMax, ColMean, ColFaults };
enum StationColumn { StStation, StAnswers, StTimeouts, StFailures, StLastSeen, StState };

const QColor kStanding(0xff, 0xd0, 0xd0);  // an alarm standing
const QColor kCleared(0xff, 0xf0, 0xb8);   // raised in this run, cleared since

// The module at `station`, every set point `by` degrees above the default module's.
sim::ModuleSettings Raised(int station, double by) {
    sim::ModuleSettings settings = testing::ModuleDevice::Steady();
    settings.station = station;
    for (sim::ChannelSettings& ch : settings.channels) {
        ch.setPoint += by;
    }
    return settings;
}

QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

double KeyAt(int ms) {
    return Rig::kStart.addMSecs(ms).toMSecsSinceEpoch() / 1000.0;
}

}  // namespace

class LiveViewTest : public QObject {
    Q_OBJECT
private slots:
    void cyclesOnTheirScheduleFillTheTable();
    void lostAnswersAreGapsAndGoStale();
    void aStatusLineTooLongShowsItsBeginning();
    void aValueGoesStaleBetweenCycles();
    void aStepOfTheWallClockChangesNoAge();
    void aRunPastTheWrapOfTheTickCount();
    void theChartIsDrawnAtADisplayRate();
    void theChartExportsAsPngAndPdf();
    void failingSendsAreRetriedEverySecond();
    void theLineGoesBackOnceQuiet();
    void theStoredMarginSizesTheTimeout_data();
    void theStoredMarginSizesTheTimeout();
    void faultyReadingsAreGapsWithAMarker();
    void coldJunctionOnRequest();
    void closedPortIsOpenedHereAndClosedAgain();
    void thePortDialogOffersParityAndStopBits();
    void stationTextThatIsNoStation();
    void portLostStopsAndReportsOnce();
    void recordingThroughTheWindow();
    void openingARecordedFile();
    void severalStationsEachOnTheirOwnRows();
    void alarmsRaisedAndCleared();
    void aNoteIsAMarkerAndARow();
    void stationZeroOffersTheScan_data();
    void stationZeroOffersTheScan();
    void theLastScansStations();
    void theBurnInReport();
};

void LiveViewTest::cyclesOnTheirScheduleFillTheTable() {
    Rig rig;
    rig.button("cmdStart")->click();
    QCOMPARE(rig.line.log, QStringList{"Borrow(实时监视正在使用串口)"});
    QVERIFY(!rig.button("cmdStart")->isEnabled());
    QVERIFY(rig.button("cmdStop")->isEnabled());
    // The first cycle goes out at once, the next one each second after it; after the first
    // answer the module's hardware ID and input types are read once, between the cycles.
    QCOMPARE(rig.sent(kChannelRead), 1);
    rig.time.advance(4500);
    QCOMPARE(rig.sent(kChannelRead), 5);
    QCOMPARE(rig.sent(kIdRead) + rig.sent(kTypesRead), 2);
    QCOMPARE(rig.writes(), 7);
    QCOMPARE(rig.window->Cycles(), 5);
    for (int ch = 0; ch < 9; ++ch) {
        QCOMPARE(rig.cell(ch, ColLatest), QString(kSetPoints[ch]));
        QCOMPARE(rig.cell(ch, ColMin), QString(kSetPoints[ch]));
        QCOMPARE(rig.cell(ch, ColMax), QString(kSetPoints[ch]));
        QCOMPARE(rig.cell(ch, ColFaults), QString("0"));
        QCOMPARE(rig.window->Chart().PointCount({1, ch}), 5);
    }
    // Each channel's input type beside its name, as the module reports it.
    QCOMPARE(rig.cell(0, ColTrace), QString("CH1 PT100"));
    QCOMPARE(rig.cell(9, ColTrace), QString("冷端"));
    QCOMPARE(rig.cell(0, ColMean), QString("23.50"));
    QCOMPARE(rig.cell(9, ColLatest), QString());  // the cold junction is not read
    const QString status = rig.window->StatusText();
    for (const char* part :
         {"COM1", "9600 bps", "站号 1", "周期 5", "请求 7", "应答 7", "超时 0"}) {
        QVERIFY2(status.contains(QString::fromUtf8(part)), qPrintable(status));
    }

    rig.window->findChild<QComboBox*>("cboInterval")
        ->setCurrentIndex(
            int(std::find(frmLive::Intervals().begin(), frmLive::Intervals().end(), 5000) -
                frmLive::Intervals().begin()));
    // A longer interval counts from the last cycle's start (4 s): the next one at 9 s.
    rig.time.advance(4499);
    QCOMPARE(rig.sent(kChannelRead), 5);
    rig.time.advance(1);
    QCOMPARE(rig.sent(kChannelRead), 6);
    rig.time.advance(5000);
    QCOMPARE(rig.sent(kChannelRead), 7);

    rig.button("cmdStop")->click();
    QCOMPARE(rig.line.log.last(), QString("GiveBack(0)"));
    rig.time.advance(20000);
    QCOMPARE(rig.sent(kChannelRead), 7);
    QVERIFY(rig.button("cmdStart")->isEnabled());
    // The run's final figures stay in the status line.
    for (const char* part : {"周期 6", "请求 9", "应答 9", "超时 0", "已停止"}) {
        QVERIFY2(rig.window->StatusText().contains(QString::fromUtf8(part)),
                 qPrintable(rig.window->StatusText()));
    }
    // A stopped run is history: its readings are not shown as stale.
    QVERIFY(!rig.table()->item(0, ColLatest)->font().italic());
}

// A long status line (the English one, say) is cut at its end, never at its beginning, and
// shown whole in its tooltip.
void LiveViewTest::aStatusLineTooLongShowsItsBeginning() {
    Rig rig;
    rig.window->StartPolling();
    rig.time.advance(1500);
    auto* status = rig.window->findChild<QLineEdit*>("lblStatus");
    QVERIFY(status);
    const QString full = rig.window->StatusText();
    QVERIFY(full.startsWith("COM1"));
    status->resize(120, status->height());
    QVERIFY2(status->text().endsWith(QChar(0x2026)), qPrintable(status->text()));
    QVERIFY2(status->text().startsWith("COM1"), qPrintable(status->text()));
    QVERIFY(status->text().size() < full.size());
    QCOMPARE(status->toolTip(), full);
    QCOMPARE(status->cursorPosition(), 0);
}

void LiveViewTest::lostAnswersAreGapsAndGoStale() {
    Rig rig;
    rig.window->StartPolling();
    rig.time.advance(1500);  // cycles at 0 and 1000 answered
    rig.device.mute(true);
    rig.time.advance(2550);  // cycles at 2000 and 3000 time out; the one at 4000 waits
    QCOMPARE(rig.window->Cycles(), 4);
    QCOMPARE(rig.window->Unanswered(), 2);
    QVERIFY(rig.window->StatusText().contains("超时 2"));
    // Every cycle is a point of every trace; the unanswered ones are breaks (NaN).
    QCOMPARE(rig.window->Chart().PointCount({1, 0}), 4);
    const QString readout = rig.window->Chart().ReadoutAt(KeyAt(3500));
    QVERIFY2(readout.contains("CH1 —"), qPrintable(readout));
    QVERIFY2(rig.window->Chart().ReadoutAt(KeyAt(1500)).contains("CH1 23.5"),
             qPrintable(rig.window->Chart().ReadoutAt(KeyAt(1500))));
    // The last value stays in the table, marked stale once two intervals old.
    QCOMPARE(rig.cell(0, ColLatest), QString("23.5"));
    QVERIFY(rig.table()->item(0, ColLatest)->font().italic());
    QVERIFY(rig.table()->item(0, ColLatest)->toolTip().startsWith("已过时"));
    QCOMPARE(rig.cell(0, ColFaults), QString("0"));

    rig.device.mute(false);
    rig.time.advance(2000);
    QVERIFY(!rig.table()->item(0, ColLatest)->font().italic());
    QVERIFY(rig.warnings.isEmpty());
}

void LiveViewTest::aValueGoesStaleBetweenCycles() {
    Rig rig;
    rig.window->findChild<QComboBox*>("cboInterval")
        ->setCurrentIndex(
            int(std::find(frmLive::Intervals().begin(), frmLive::Intervals().end(), 5000) -
                frmLive::Intervals().begin()));
    rig.window->StartPolling();
    rig.time.advance(100);  // the cycle at 0 answered
    rig.device.mute(true);
    QTableWidgetItem* latest = rig.table()->item(0, ColLatest);
    // Two intervals after its reading, while the cycle at 10 s still waits for its time-out.
    rig.time.advance(9900);
    QVERIFY(!latest->font().italic());
    rig.time.advance(2);
    QVERIFY(latest->font().italic());
    QCOMPARE(latest->text(), QString("23.5"));
}

void LiveViewTest::aStepOfTheWallClockChangesNoAge() {
    Rig rig;
    rig.window->StartPolling();
    rig.time.advance(1500);
    // The machine's time set an hour ahead: the next reading is as fresh as any.
    rig.wallStepMs = 3600 * 1000;
    rig.time.advance(1000);
    QVERIFY(!rig.stale(0));
    // And an hour back: a reading that stops coming still goes stale two intervals after it.
    rig.wallStepMs = -3600 * 1000;
    rig.time.advance(1000);  // the cycle at 3000, answered
    rig.device.mute(true);
    rig.time.advance(1400);
    QVERIFY(!rig.stale(0));
    rig.time.advance(200);
    QVERIFY(rig.stale(0));
    // The labels follow the wall clock, read at each cycle.
    QCOMPARE(rig.window->Latest(1, 0).time, Rig::kStart.addMSecs(3000 - 3600 * 1000));
    // The chart's time goes on from the run's start whatever the machine's clock does: the
    // cycle at 3 s follows the one at 2 s, and the view follows it there.
    QCOMPARE(rig.window->Chart().PointCount({1, 0}), 5);  // 0 to 4000, the last unanswered
    QVERIFY2(rig.window->Chart().ReadoutAt(KeyAt(2500)).contains("CH1 23.5"),
             qPrintable(rig.window->Chart().ReadoutAt(KeyAt(2500))));
    const QCPRange shown = rig.window->Chart().Plot()->xAxis->range();
    QVERIFY2(
        shown.contains(KeyAt(3000)) && shown.upper < KeyAt(3000 + 3600 * 1000),
        qPrintable(QStringLiteral("%1..%2").arg(shown.lower, 0, 'f').arg(shown.upper, 0, 'f')));
}

void LiveViewTest::aRunPastTheWrapOfTheTickCount() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("month.csv");
    rig.setInterval(3600 * 1000);
    rig.window->StartRecording();
    rig.window->StartPolling();
    // 26 days: past the 24.8 days after which a 32-bit millisecond count turns negative.
    for (int hour = 0; hour < 26 * 24; ++hour) {
        rig.time.advance(3600 * 1000);
    }
    const std::vector<monitor::StationReading> cycles = rig.recorded();
    QCOMPARE(int(cycles.size()), 26 * 24);  // the last one's answer is handed over next
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        QCOMPARE(cycles[i].time, Rig::kStart.addSecs(qint64(i) * 3600));
    }
    QVERIFY(!rig.stale(0));
}

void LiveViewTest::theChartIsDrawnAtADisplayRate() {
    Rig rig;
    rig.setInterval(0);  // as fast as the line allows: a cycle every few milliseconds
    QCustomPlot* plot = rig.window->Chart().Plot();
    auto* status = rig.window->findChild<QLineEdit*>("lblStatus");
    int drawn = 0;
    int statusShown = 0;
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++drawn; });
    QObject::connect(status, &QLineEdit::textChanged, [&] { ++statusShown; });
    rig.window->StartPolling();
    // A second, the event loop turning between the cycles as it does in a real run.
    for (int ms = 0; ms < 1000; ++ms) {
        rig.time.advance(1);
        QApplication::processEvents();
    }
    // Each cycle waits for the line's silence before its request, 3.5 characters at 9600 baud
    // (4 whole ms and the clock's millisecond): many more cycles than frames.
    const qint64 cycles = rig.window->Cycles();
    QVERIFY2(cycles > 100, qPrintable(QString::number(cycles)));
    // Once a frame of 40 ms at most (and the first at once), however many cycles came.
    QVERIFY2(drawn >= 20 && drawn <= 1000 / 40 + 1, qPrintable(QString::number(drawn)));
    QVERIFY2(statusShown >= 20 && statusShown <= 1000 / 40 + 2,
             qPrintable(QString::number(statusShown)));
    // The last cycle is shown within a frame of it: the view follows it, the status counts it.
    rig.window->StopPolling();
    rig.time.advance(40);
    QApplication::processEvents();
    const qint64 last = rig.window->Cycles();
    QVERIFY2(rig.window->StatusText().contains(QStringLiteral("周期 %1").arg(last)),
             qPrintable(rig.window->StatusText()));
    // Following, the view ends a twentieth of its span after the latest reading.
    const QCPRange shown = plot->xAxis->range();
    QCOMPARE(shown.upper - shown.size() * 0.05, KeyAt(int(rig.window->Latest(1, 0).monotonicMs)));
}

void LiveViewTest::theChartExportsAsPngAndPdf() {
    Rig rig;
    QTemporaryDir dir;
    rig.window->StartPolling();
    rig.time.advance(5500);
    rig.window->StopPolling();
    rig.time.advance(100);
    QCustomPlot* plot = rig.window->Chart().Plot();
    QVERIFY(rig.button("cmdExportChart"));

    // A picture of the chart as shown: CH1's line (#1f77b4, smoothed into the white) where its
    // reading at 2 s lies.
    rig.chartPath = dir.filePath("chart");  // no suffix: a PNG
    rig.button("cmdExportChart")->click();
    QImage picture(dir.filePath("chart.png"));
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), plot->size());
    const int x = int(plot->xAxis->coordToPixel(KeyAt(2000)));
    const int y = int(plot->yAxis->coordToPixel(23.5));
    bool ch1 = false;
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor c = picture.pixelColor(x, y + dy);
        ch1 = ch1 || (c.blue() - c.red() > 50 && c.blue() > c.green());
    }
    QVERIFY(ch1);

    // A PDF page with its text: the value axis's label, the time axis's dates and times, the
    // legend's names.
    rig.chartPath = dir.filePath("chart.PDF");
    rig.button("cmdExportChart")->click();
    QVERIFY(QFileInfo(rig.chartPath).size() > 1000);
    QCOMPARE(PdfPages(rig.chartPath), 1);
    const QStringList lines = PdfLines(rig.chartPath);
    const QString text = lines.join('\n');
    // The ticks in the machine's local time.
    const QString day = Rig::kStart.toLocalTime().toString("yyyy-MM-dd");
    QVERIFY2(text.contains(day) && text.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d")),
             qPrintable(text));
    QVERIFY2(!LineWith(lines, {"CH1"}).isEmpty() && !LineWith(lines, {"CH9"}).isEmpty(),
             qPrintable(text));
    QVERIFY(rig.warnings.isEmpty());

    // Neither picture nor PDF, or a folder that is not there: a message, no file.
    rig.chartPath = dir.filePath("chart.jpg");
    rig.button("cmdExportChart")->click();
    QVERIFY(!QFile::exists(rig.chartPath));
    rig.chartPath = dir.filePath("no/such/folder/chart.pdf");
    rig.button("cmdExportChart")->click();
    QCOMPARE(rig.warnings, (QStringList{"导出图表: 图表只能导出为 PNG 或 PDF 文件，不能导出为“" +
                                            dir.filePath("chart.jpg") + "”。",
                                        "导出图表: 无法写入文件 " + rig.chartPath + "。"}));
    // Cancelled: nothing.
    rig.chartPath.clear();
    rig.button("cmdExportChart")->click();
    QCOMPARE(rig.warnings.size(), 2);
}

void LiveViewTest::failingSendsAreRetriedEverySecond() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("failing.csv");
    rig.setInterval(0);  // as fast as the line allows
    rig.driver.setResult("sio_write", SIO_NOTOPEN, kPort);
    rig.window->StartRecording();
    rig.window->StartPolling();
    rig.time.advance(10);
    QCOMPARE(rig.window->Cycles(), 1);
    QVERIFY2(rig.window->StatusText().contains("发送失败 1  ·  请求发送失败，每 1 秒重试"),
             qPrintable(rig.window->StatusText()));
    // One attempt a second, each one row.
    rig.time.advance(10000 - 10 + 5);
    QCOMPARE(rig.window->Cycles(), 11);
    QCOMPARE(rig.window->Unanswered(), 11);
    const std::vector<monitor::StationReading> rows = rig.recorded();
    QCOMPARE(int(rows.size()), 11);
    QCOMPARE(monitor::RecordedStatus(rows.back()), QString("send-failed"));
    QCOMPARE(rows.back().time, Rig::kStart.addMSecs(10000));
    QVERIFY(rig.warnings.isEmpty());

    // Sending works again: from the next attempt on (at 11 s), as fast as the line allows.
    rig.driver.clearResult("sio_write", kPort);
    rig.time.advance(990);
    QCOMPARE(rig.window->Cycles(), 11);
    rig.time.advance(100);
    // A cycle at least every 7 ms: the answer comes at once; the silence before each request is
    // 3.5 characters of 12 bits at 9600 baud (4.4 ms: 5 whole ms, and the clock's millisecond).
    QVERIFY2(rig.window->Cycles() > 11 + 100 / 7,
             qPrintable(QString::number(rig.window->Cycles())));
    QCOMPARE(rig.window->Unanswered(), 11);
    QVERIFY2(rig.window->StatusText().contains("发送失败 11"),
             qPrintable(rig.window->StatusText()));
    QVERIFY(!rig.window->StatusText().contains("重试"));
}

void LiveViewTest::theLineGoesBackOnceQuiet() {
    const QStringList borrowed{"Borrow(实时监视正在使用串口)"};
    for (bool lose : {false, true}) {
        Rig rig;
        rig.device.mute(true);
        rig.window->StartPolling();
        rig.time.advance(50);  // the first request waits for its answer
        rig.button("cmdStop")->click();
        QVERIFY(!rig.window->Polling());
        // Not back while the answer may still come, nor can a new run start meanwhile.
        QCOMPARE(rig.line.log, borrowed);
        QVERIFY(!rig.button("cmdStart")->isEnabled());
        rig.time.advance(10);
        if (lose) {
            // The port goes during the quiet time: the line goes back at once, as lost.
            rig.driver.losePort(kPort);
            rig.time.advance(1);
            QCOMPARE(rig.line.log, borrowed + QStringList{"GiveBack(1)"});
        } else {
            // The late answer goes to the engine, not to the next reader.
            rig.driver.deliver(kPort, {0x01, 0x03, 0x12});
            QCOMPARE(rig.driver.undelivered(kPort), 0);
            rig.time.advance(30);
            QCOMPARE(rig.line.log, borrowed);
        }
        rig.time.advance(2000);
        QCOMPARE(rig.line.log, borrowed + QStringList{lose ? "GiveBack(1)" : "GiveBack(0)"});
        QVERIFY(rig.button("cmdStart")->isEnabled());
        QCOMPARE(rig.writes(), 1);
        QVERIFY(rig.warnings.isEmpty());
    }
}

void LiveViewTest::theStoredMarginSizesTheTimeout_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("marginMs");
    QTest::newRow("absent") << QVariant() << 100;
    QTest::newRow("250") << QVariant("250") << 250;
    QTest::newRow("0, spaced") << QVariant(" 0 ") << 0;
    QTest::newRow("the largest") << QVariant("10000") << 10000;
    QTest::newRow("too large") << QVariant("10001") << 100;
    QTest::newRow("negative") << QVariant("-5") << 100;
    QTest::newRow("no number") << QVariant("fast") << 100;
}

void LiveViewTest::theStoredMarginSizesTheTimeout() {
    QFETCH(QVariant, stored);
    QFETCH(int, marginMs);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("kvt.conf"), QSettings::IniFormat);
    if (stored.isValid()) {
        settings.setValue("Live/AnswerMarginMs", stored);
    }
    Rig rig;
    rig.services.marginMs = StoredMarginMs(settings);
    rig.window = std::make_unique<frmLive>(rig.services);
    rig.device.mute(true);
    rig.window->StartPolling();
    // 8 + 23 characters and the 3.5 of the gap at 12 bits and 9600 baud: 44 ms, then the
    // margin; the result is handed out at the next turn of the (virtual) event loop.
    rig.time.advance(44 + marginMs - 1);
    QCOMPARE(rig.window->Cycles(), 0);
    rig.time.advance(2);
    QCOMPARE(rig.window->Cycles(), 1);
    QCOMPARE(rig.window->Unanswered(), 1);
}

void LiveViewTest::faultyReadingsAreGapsWithAMarker() {
    Rig rig(testing::ModuleDevice::Steady({6}));
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("faulty.csv");
    rig.window->StartRecording();
    rig.window->StartPolling();
    rig.time.advance(2500);
    QCOMPARE(rig.cell(5, ColLatest), QString("错误"));
    QCOMPARE(rig.cell(5, ColFaults), QString("3"));
    QCOMPARE(rig.cell(5, ColMin), QString());
    QCOMPARE(rig.cell(4, ColLatest), QString("30.4"));
    const QString readout = rig.window->Chart().ReadoutAt(KeyAt(1200));
    QVERIFY2(readout.contains("CH6 错误") && readout.contains("CH5 30.4"), qPrintable(readout));
    // No point of the trace lies at the mark's value: the value axis never reaches -204.8.
    QCPGraph* ch6 = rig.window->Chart().Graph({1, 5});
    QVERIFY(ch6 && !ch6->data()->isEmpty());
    for (auto it = ch6->data()->constBegin(); it != ch6->data()->constEnd(); ++it) {
        QVERIFY(std::isnan(it->value));
    }
    QVERIFY(rig.window->Chart().Plot()->yAxis->range().lower > 0);
    rig.window->StopRecording();
    QFile file(rig.recordPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 5);  // header, three rows, nothing after the last line end
    QCOMPARE(lines[1],
             "2026-12-31T09:00:00.000+08:00,1,23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,"
             "fault CH6\r");
    QCOMPARE(lines[3],
             "2026-12-31T09:00:02.000+08:00,1,23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,"
             "fault CH6\r");
}

void LiveViewTest::coldJunctionOnRequest() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("cj.csv");
    rig.window->StartRecording();
    rig.window->findChild<QCheckBox*>("chkColdJunction")->setChecked(true);
    rig.window->StartPolling();
    rig.time.advance(1500);
    QCOMPARE(rig.driver.writes(kPort), (std::vector<Bytes>{kChannelRead, kJunctionRead, kTypesRead,
                                                           kIdRead, kChannelRead, kJunctionRead}));
    QCOMPARE(rig.cell(9, ColLatest), QString("25.0"));
    QCOMPARE(rig.window->Cycles(), 2);

    // A cold junction that goes unanswered takes nothing from the channels read before it.
    rig.device.silence(0x0020);
    rig.time.advance(1000);
    QCOMPARE(rig.window->Cycles(), 3);
    QCOMPARE(rig.window->Unanswered(), 0);
    QCOMPARE(rig.figures(1, 0).values, std::int64_t(3));
    QCOMPARE(rig.figures(1, kColdJunction).values, std::int64_t(2));
    // After the time (the machine's local time): every channel, and no cold junction.
    QCOMPARE(rig.window->Chart().ReadoutAt(KeyAt(2100)).section("   ", 1),
             QString("CH1 23.5   CH2 21.0   CH3 25.2   CH4 19.8   CH5 30.4   CH6 22.7   CH7 18.3   "
                     "CH8 26.9   CH9 20.6   冷端 —"));
    QVERIFY(rig.window->StatusText().contains("超时 1"));
    // The row says what became of the cold junction.
    const std::vector<monitor::StationReading> rows = rig.recorded();
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(monitor::RecordedStatus(rows[1]), QString("ok"));
    QCOMPARE(rows[1].traces[kColdJunction]->tenths, 250);
    QCOMPARE(monitor::RecordedStatus(rows[2]), QString("cj timeout"));
    QVERIFY(!rows[2].traces[kColdJunction]);
}

void LiveViewTest::closedPortIsOpenedHereAndClosedAgain() {
    Rig rig;
    rig.line.open = false;
    rig.driver.sio_close(kPort);
    rig.window->StartPolling();  // the dialog is cancelled
    QCOMPARE(rig.asked, 1);
    QVERIFY(!rig.window->Polling());
    QVERIFY(!rig.driver.isOpen(kPort));

    rig.choice = LineChoice{kPort, 9600, 1};
    rig.window->StartPolling();
    QVERIFY(rig.window->Polling());
    QVERIFY(rig.driver.isOpen(kPort));
    QVERIFY(rig.line.log.isEmpty());  // nothing borrowed
    rig.time.advance(1500);
    QCOMPARE(rig.cell(0, ColLatest), QString("23.5"));
    rig.window->StopPolling();
    QVERIFY(!rig.driver.isOpen(kPort));

    // A port that does not open: a message, no run.
    rig.choice = LineChoice{7, 9600, 1};
    rig.window->StartPolling();
    QVERIFY(!rig.window->Polling());
    QCOMPARE(rig.warnings, QStringList{"实时监视: 无法打开串口 COM7。"});
}

void LiveViewTest::thePortDialogOffersParityAndStopBits() {
    Rig rig;
    rig.line.open = false;
    rig.driver.sio_close(kPort);
    rig.services.askLine = nullptr;  // the window's own dialog
    rig.window = std::make_unique<frmLive>(rig.services);
    QStringList parities, stops;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* parity = dialog->findChild<QComboBox*>("cboParity");
        auto* stop = dialog->findChild<QComboBox*>("cboStopBits");
        for (int i = 0; i < parity->count(); ++i) {
            parities << parity->itemText(i);
        }
        for (int i = 0; i < stop->count(); ++i) {
            stops << stop->itemText(i);
        }
        parity->setCurrentIndex(2);
        stop->setCurrentIndex(1);
        dialog->findChild<QSpinBox*>("spnStation")->setValue(1);
        dialog->accept();
    });
    rig.window->StartPolling();
    QCOMPARE(parities, (QStringList{"NONE", "ODD", "EVEN"}));
    QCOMPARE(stops, (QStringList{"1.0", "2.0"}));
    QVERIFY(rig.window->Polling());
    // 8 data bits (3), 2 stop bits (4), even parity (24)
    QCOMPARE(rig.driver.lineMode(kPort), 3 | 4 | 24);

    // Odd parity, one stop bit, through the services' choice.
    rig.window->StopPolling();
    rig.services.askLine = [](QWidget*) { return LineChoice{kPort, 9600, 1, 1, 1}; };
    rig.window = std::make_unique<frmLive>(rig.services);
    rig.window->StartPolling();
    QCOMPARE(rig.driver.lineMode(kPort), 3 | 0 | 8);
}

void LiveViewTest::stationTextThatIsNoStation() {
    Rig rig;
    rig.line.station = QStringLiteral("abc");
    rig.window->StartPolling();
    QVERIFY(!rig.window->Polling());
    QCOMPARE(rig.line.log, (QStringList{"Borrow(实时监视正在使用串口)", "GiveBack(0)"}));
    QCOMPARE(rig.warnings, QStringList{"实时监视: 主窗口的站号“abc”不是 1 到 254 之间的整数。"});
    QCOMPARE(rig.writes(), 0);
}

void LiveViewTest::portLostStopsAndReportsOnce() {
    Rig rig;
    rig.window->StartPolling();
    rig.time.advance(1500);
    rig.device.mute(true);
    rig.time.advance(600);  // the cycle at 2000 is waiting for its answer
    rig.driver.losePort(kPort);
    rig.time.advance(10);
    QVERIFY(!rig.window->Polling());
    QCOMPARE(rig.line.log.last(), QString("GiveBack(1)"));
    QCOMPARE(rig.warnings,
             QStringList{"实时监视: 串口 COM1 已断开，读取已停止。这个串口是主窗口打开的："
                         "请在主窗口中重新打开它，再按“开始”。"});
    rig.time.advance(5000);
    QCOMPARE(rig.warnings.size(), 1);
    QVERIFY(rig.button("cmdStart")->isEnabled());
}

void LiveViewTest::recordingThroughTheWindow() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("run.csv");
    rig.window->StartPolling();
    rig.button("cmdRecord")->click();
    QVERIFY(rig.window->Recording());
    QCOMPARE(rig.button("cmdRecord")->text(), QString("停止记录"));
    rig.time.advance(2500);  // the cycles at 0, 1000 and 2000
    QFile file(rig.recordPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF时间,站号,CH1 (°C),"));
    QCOMPARE(bytes.count('\n'), 4);
    QVERIFY(rig.window->StatusText().contains("记录到 run.csv（3 行）"));

    // The file goes away: the recording stops with a message, the reading goes on.
    QVERIFY(QFile::remove(rig.recordPath));
    rig.time.advance(1000);
    QVERIFY(!rig.window->Recording());
    QCOMPARE(rig.warnings.size(), 1);
    QVERIFY2(rig.warnings[0].contains("已被删除或移走。记录已停止。"), qPrintable(rig.warnings[0]));
    QCOMPARE(rig.button("cmdRecord")->text(), QString("开始记录..."));
    QVERIFY(rig.window->Polling());
    rig.time.advance(1000);
    QCOMPARE(rig.window->Cycles(), 5);

    // A file that cannot be made: a message, no recording.
    rig.recordPath = dir.filePath("no/such/folder.csv");
    rig.window->StartRecording();
    QVERIFY(!rig.window->Recording());
    QVERIFY(rig.warnings.last().contains("无法创建记录文件"));
}

void LiveViewTest::openingARecordedFile() {
    Rig rig;
    QTemporaryDir dir;
    rig.openPath = dir.filePath("bench.csv");
    QFile file(rig.openPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "\xEF\xBB\xBF时间,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),"
        "CH8 (°C),CH9 (°C),冷端 (°C),状态\r\n"
        "2026-12-31T10:00:00.000+08:00,20.0,,,,,,,,,24.0,fault CH2\r\n"
        "2026-12-31T10:00:01.000+08:00,,,,,,,,,,,timeout\r\n"
        "2026-12-31T10:00:02.000+08:00,22.0,21.0,,,,,,,,24.5,ok\r\n"
        "not a row\r\n");
    file.close();
    rig.button("cmdOpen")->click();
    QCOMPARE(rig.window->Chart().PointCount({0, 0}), 3);  // a file names no station
    QCOMPARE(rig.cell(0, ColLatest), QString("22.0"));
    QCOMPARE(rig.cell(0, ColMin), QString("20.0"));
    QCOMPARE(rig.cell(0, ColMax), QString("22.0"));
    QCOMPARE(rig.cell(0, ColMean), QString("21.00"));
    QCOMPARE(rig.cell(1, ColFaults), QString("1"));
    QCOMPARE(rig.cell(9, ColLatest), QString("24.5"));
    QVERIFY(rig.window->StatusText().contains("文件 bench.csv"));
    QVERIFY(!rig.window->Chart().Follow());
    // The whole file is in view.
    const QCPRange keys = rig.window->Chart().Plot()->xAxis->range();
    QVERIFY(keys.contains(QDateTime::fromString("2026-12-31T10:00:00.000+08:00", Qt::ISODateWithMs)
                              .toMSecsSinceEpoch() /
                          1000.0));
    QVERIFY(keys.contains(QDateTime::fromString("2026-12-31T10:00:02.000+08:00", Qt::ISODateWithMs)
                              .toMSecsSinceEpoch() /
                          1000.0));
    QCOMPARE(rig.warnings,
             QStringList{"打开记录: 文件 " + rig.openPath + " 中有 1 行不是记录，已跳过。"});

    rig.openPath = dir.filePath("missing.csv");
    rig.button("cmdOpen")->click();
    QVERIFY2(rig.warnings.last() == "打开记录: 没有记录文件 " + rig.openPath,
             qPrintable(rig.warnings.last()));
    QCOMPARE(rig.cell(0, ColLatest), QString("22.0"));  // what was shown stays

    // 开始 after a file: the chart follows the new run, not the file's span.
    rig.window->StartPolling();
    rig.time.advance(1500);
    rig.window->Chart().Replot();
    QVERIFY(rig.window->Chart().Follow());
    QCOMPARE(rig.window->Chart().PointCount({0, 0}), 0);
    const QCPRange shown = rig.window->Chart().Plot()->xAxis->range();
    QVERIFY2(
        shown.contains(KeyAt(1000)) && shown.lower > KeyAt(-3600 * 1000),
        qPrintable(QStringLiteral("%1..%2").arg(shown.lower, 0, 'f').arg(shown.upper, 0, 'f')));
    QVERIFY2(!rig.window->StatusText().contains("文件"), qPrintable(rig.window->StatusText()));
}

void LiveViewTest::severalStationsEachOnTheirOwnRows() {
    Rig rig;
    rig.device.add(Raised(3, 10));
    rig.setStations(" 3, 1 ");
    rig.window->StartPolling();
    rig.time.advance(2500);
    QCOMPARE(rig.window->Stations(), (std::vector<int>{1, 3}));
    QCOMPARE(rig.window->Cycles(), 3);
    // A row per station and trace, named with the station.
    QCOMPARE(rig.cell(0, ColTrace), QString("站1 CH1 PT100"));
    QCOMPARE(rig.cell(0, ColLatest), QString("23.5"));
    QCOMPARE(rig.cell(4, ColMin), QString("30.4"));
    QCOMPARE(rig.cell(kTraces, ColTrace), QString("站3 CH1 PT100"));
    QCOMPARE(rig.cell(kTraces, ColLatest), QString("33.5"));
    QCOMPARE(rig.cell(kTraces, ColMax), QString("33.5"));
    QCOMPARE(rig.window->Chart().PointCount({3, 0}), 3);
    QCOMPARE(rig.window->Chart().PointCount({1, 0}), 3);
    QCOMPARE(rig.window->Chart().PointCount({2, 0}), 0);
    QCOMPARE(rig.stations()->rowCount(), 2);
    QCOMPARE(rig.stations()->item(1, StStation)->text(), QString("3"));
    QCOMPARE(rig.stations()->item(1, StAnswers)->text(), QString("3"));
    QCOMPARE(rig.stations()->item(1, StLastSeen)->text(), QString("09:00:02"));
    QCOMPARE(rig.stations()->item(0, StState)->text(), QString("正常"));
    QVERIFY2(rig.window->StatusText().contains("站号 1,3  ·  周期 3"),
             qPrintable(rig.window->StatusText()));
    QVERIFY2(rig.window->StatusText().contains("各站都在应答"),
             qPrintable(rig.window->StatusText()));

    // Station 3 goes silent: its health, not station 1's.
    rig.device.muteStation(3, true);
    rig.time.advance(2000);
    QCOMPARE(rig.stations()->item(1, StTimeouts)->text(), QString("2"));
    QCOMPARE(rig.stations()->item(1, StState)->text(), QString("无应答 2 次"));
    QCOMPARE(rig.stations()->item(0, StTimeouts)->text(), QString("0"));
    QCOMPARE(rig.stations()->item(0, StAnswers)->text(), QString("5"));
    QVERIFY2(rig.window->StatusText().contains("无应答: 站3 ×2"),
             qPrintable(rig.window->StatusText()));
    QCOMPARE(rig.cell(kTraces, ColLatest), QString("33.5"));
    QVERIFY(rig.stale(kTraces));
    QVERIFY(!rig.stale(0));

    // The chooser: a cell shows or hides one trace, a row's heading every trace of a station.
    auto* chooser = rig.window->findChild<QTableWidget*>("tblTraces");
    QCOMPARE(chooser->verticalHeaderItem(1)->text(), QString("站3"));
    chooser->item(0, 4)->setCheckState(Qt::Unchecked);
    QVERIFY(!rig.window->Chart().TraceVisible({1, 4}));
    QVERIFY(rig.window->Chart().TraceVisible({1, 3}));
    emit chooser->verticalHeader()->sectionClicked(1);
    for (int t = 0; t < kTraces; ++t) {
        QVERIFY(!rig.window->Chart().TraceVisible({3, t}));
    }
    QVERIFY(rig.window->Chart().TraceVisible({1, 0}));
    QVERIFY(rig.warnings.isEmpty());

    // A list that does not read: a message, no run.
    rig.window->StopPolling();
    rig.time.advance(2000);
    rig.setStations("1,300");
    rig.window->StartPolling();
    QVERIFY(!rig.window->Polling());
    QCOMPARE(rig.warnings.size(), 1);
    QVERIFY2(rig.warnings[0].startsWith("实时监视: 站号“1,300”: "), qPrintable(rig.warnings[0]));
}

void LiveViewTest::alarmsRaisedAndCleared() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("run.csv");
    monitor::AlarmSettings alarms;
    alarms.defaults.high = 30.0;
    alarms.defaults.hysteresis = 0.5;
    alarms.defaults.delay = 2;
    rig.window->SetAlarms(alarms, QString());
    rig.window->findChild<QCheckBox*>("chkNotify")->setChecked(true);
    rig.window->StartRecording();
    rig.window->StartPolling();
    // CH5 reads 30.4 from the start: beyond the limit for the delay at the reading at 2 s.
    rig.time.advance(1500);
    QVERIFY(!rig.background(4).isValid() || rig.background(4) != kStanding);
    QVERIFY(rig.window->Chart().Markers().empty());
    rig.time.advance(1000);
    QCOMPARE(rig.background(4), kStanding);
    QCOMPARE(rig.table()->item(4, ColTrace)->background().color(), kStanding);
    QVERIFY(rig.background(3) != kStanding);
    const ChartMarker raised{2000, ChartMarker::Kind::AlarmRaised, "站1 CH5 高限报警 30.4"};
    QCOMPARE(rig.window->Chart().Markers(), std::deque<ChartMarker>{raised});
    QCOMPARE(rig.window->LogLines().filter("报警").size(), 1);
    QVERIFY(rig.window->LogLines().last().endsWith("2026-12-31 09:00:02  站1 CH5 高限报警 30.4"));
    QCOMPARE(rig.notices, QStringList{"KVT7418 报警: 站1 CH5 高限报警 30.4"});

    // Down to 29.6: inside the limit, not by the hysteresis; at 29.5 it clears.
    sim::ModuleSettings module = testing::ModuleDevice::Steady();
    module.channels[4].setPoint = 29.6;
    rig.device.setSettings(module);
    rig.time.advance(1000);
    QCOMPARE(rig.background(4), kStanding);
    module.channels[4].setPoint = 29.5;
    rig.device.setSettings(module);
    rig.time.advance(1000);
    QCOMPARE(rig.background(4), kCleared);
    QCOMPARE(rig.window->Chart().Markers().back(),
             (ChartMarker{4000, ChartMarker::Kind::AlarmCleared, "站1 CH5 高限报警解除 29.5"}));
    QVERIFY(rig.window->LogLines().last().endsWith("09:00:04  站1 CH5 高限报警解除 29.5"));
    QCOMPARE(rig.notices.size(), 1);  // a notice for an alarm raised only

    // The station stops answering: the no-answer alarm at the third cycle in a row.
    rig.device.mute(true);
    rig.time.advance(2000);
    QCOMPARE(rig.stations()->item(0, StState)->text(), QString("无应答 2 次"));
    rig.time.advance(1000);
    QCOMPARE(rig.stations()->item(0, StState)->text(), QString("无应答报警"));
    QCOMPARE(rig.stations()->item(0, StState)->background().color(), kStanding);
    QCOMPARE(rig.notices.last(), QString("KVT7418 报警: 站1 无应答报警"));

    rig.window->StopPolling();
    rig.window->StopRecording();
    QCOMPARE(Lines(dir.filePath("run-alarms.csv")),
             (QStringList{"\xEF\xBB\xBF时间,站号,通道,报警,事件,值 (°C)",
                          "2026-12-31T09:00:02.000+08:00,1,CH5,high,raised,30.4",
                          "2026-12-31T09:00:04.000+08:00,1,CH5,high,cleared,29.5",
                          "2026-12-31T09:00:07.000+08:00,1,,no-answer,raised,"}));
}

void LiveViewTest::aNoteIsAMarkerAndARow() {
    Rig rig;
    QTemporaryDir dir;
    rig.recordPath = dir.filePath("notes.csv");
    auto* note = rig.window->findChild<QLineEdit*>("edNote");
    QVERIFY(!note->isEnabled());  // no run, no note
    rig.window->StartRecording();
    rig.window->StartPolling();
    rig.time.advance(1500);
    note->setText("  heater\non ");
    QTest::keyClick(note, Qt::Key_Return);
    QVERIFY(note->text().isEmpty());
    QCOMPARE(rig.window->Chart().Markers(),
             (std::deque<ChartMarker>{{1500, ChartMarker::Kind::Note, "heater on"}}));
    QVERIFY(rig.window->LogLines().last().endsWith("09:00:01  备注: heater on"));
    rig.button("cmdNote")->click();  // nothing typed: nothing noted
    QCOMPARE(rig.window->Chart().Markers().size(), std::size_t(1));
    rig.time.advance(1000);
    rig.window->StopPolling();
    rig.window->StopRecording();
    const QStringList lines = Lines(rig.recordPath);
    QCOMPARE(lines.size(), 5);  // the header, two readings, the note, a reading
    QCOMPARE(lines[3], QString("2026-12-31T09:00:01.500+08:00,,,,,,,,,,,,note heater on"));
    QVERIFY(lines[4].startsWith("2026-12-31T09:00:02.000+08:00,1,23.5,"));
}

void LiveViewTest::stationZeroOffersTheScan_data() {
    QTest::addColumn<bool>("scanWindow");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("scans");
    QTest::addColumn<QStringList>("warnings");
    const QString why =
        "实时监视: 主窗口的地址是 0（广播地址）：线上的每个模块都会应答，读数无法分清"
        "是哪个模块的。";
    QTest::newRow("the scan taken") << true << true << 1 << QStringList{};
    QTest::newRow("the scan declined") << true << false << 0 << QStringList{};
    QTest::newRow("no scan window")
        << false << false << 0 << QStringList{why + "请在主窗口填入模块的站号。"};
}

void LiveViewTest::stationZeroOffersTheScan() {
    QFETCH(bool, scanWindow);
    QFETCH(bool, answer);
    QFETCH(int, scans);
    QFETCH(QStringList, warnings);
    Rig rig;
    int opened = 0;
    if (scanWindow) {
        rig.services.openScan = [&] { ++opened; };
        rig.window = std::make_unique<frmLive>(rig.services);
    }
    rig.answer = answer;
    rig.line.station = QStringLiteral("0");
    rig.window->StartPolling();
    QVERIFY(!rig.window->Polling());
    QCOMPARE(opened, scans);
    QCOMPARE(rig.questions.size(), scanWindow ? 1 : 0);
    if (scanWindow) {
        QVERIFY2(rig.questions[0].endsWith("要打开“站地址扫描”窗口找出线上的模块吗？扫描后可用"
                                           "“扫描结果”读取它们。"),
                 qPrintable(rig.questions[0]));
    }
    QCOMPARE(rig.warnings, warnings);
    QCOMPARE(rig.line.log, (QStringList{"Borrow(实时监视正在使用串口)", "GiveBack(0)"}));
    QCOMPARE(rig.writes(), 0);
}

void LiveViewTest::theLastScansStations() {
    Rig rig;
    std::vector<int> found;
    rig.services.lastScan = [&] { return found; };
    rig.window = std::make_unique<frmLive>(rig.services);
    rig.button("cmdLastScan")->click();
    QCOMPARE(rig.warnings,
             QStringList{"实时监视: 还没有扫描结果：请先在“站地址扫描”窗口中扫描线上的"
                         "模块。"});
    found = {1, 3, 4, 5, 9};
    rig.button("cmdLastScan")->click();
    QCOMPARE(rig.window->findChild<QLineEdit*>("edStations")->text(), QString("1,3-5,9"));
}

void LiveViewTest::theBurnInReport() {
    Rig rig;
    QTemporaryDir dir;
    QVERIFY(!rig.button("cmdReport")->isEnabled());  // before any run
    rig.recordPath = dir.filePath("burnin.csv");
    rig.window->StartRecording();
    rig.window->StartPolling();
    rig.time.advance(2500);
    // On demand during the run, as CSV: a row per trace with the run's figures.
    rig.reportPath = dir.filePath("now.csv");
    rig.button("cmdReport")->click();
    QCOMPARE(rig.offered.last(), QString("burnin-report-20261231.pdf"));
    const QStringList report = Lines(rig.reportPath);
    QVERIFY2(report.size() >= 10, qPrintable(report.join('\n')));
    QVERIFY2(
        report.filter(QRegularExpression("^1,0,CH5,PT100,3,0,30\\.4,30\\.4,30\\.40,")).size() == 1,
        qPrintable(report.join('\n')));
    // At the end of a recorded run, both beside the recording.
    rig.window->StopPolling();
    QVERIFY(QFileInfo(dir.filePath("burnin-report.pdf")).size() > 1000);
    QCOMPARE(Lines(dir.filePath("burnin-report.csv")).size(), report.size());
    QVERIFY(PdfLines(dir.filePath("burnin-report.pdf")).join('\n').contains("COM1"));
    QVERIFY(rig.warnings.isEmpty());
}

QTEST_MAIN(LiveViewTest)
#include "tst_live.moc"
