// SPDX-License-Identifier: GPL-3.0-or-later
// The live view over the program's driver against kvt7418-sim on a pseudo-terminal, the port
// opened by the view itself: a faulty channel as gaps in the table and the recorded file, each
// of the simulator's line faults as unanswered cycles with their status recorded, the same
// module behind a serial device server in either mode; several modules read round-robin, each
// value on its own station's rows and traces among misaddressed and late answers; the
// pseudo-terminal removed and made again and the server stopped and started, the run going on
// in the same recording with the gap marked.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "frmlive.h"
#include "livechart.h"
#include "portdriver.h"
#include "portmapping.h"
#include "qcustomplot.h"
#include "recordformat.h"
#include "simmodules.h"
#include "simprocess.h"
#include "tcpfront.h"

using namespace kvt;
using namespace kvt::live;
using monitor::RecordedRow;
using monitor::RowKind;
using monitor::StationReading;

namespace {

class ClosedLine : public LineSource {
public:
    bool PortOpen() const override { return false; }
    std::optional<Lease> Borrow(const QString&) override { return std::nullopt; }
    void GiveBack(bool) override {}
};

// A live view opening COM1 (mapped to `device`) itself, recording to a file of its own.
struct View {
    explicit View(const QString& device, int intervalMs = 200) : mapped(Map(mapping, device)) {
        services = DialogLiveServices();
        services.driver = &driver;
        services.line = &line;
        services.askLine = [](QWidget*) { return LineChoice{1, 9600, 1}; };
        services.chooseFile = [this](QWidget*, const FileRequest&) { return recordPath(); };
        services.warn = [this](QWidget*, const QString&, const QString& text) { warnings << text; };
        window = std::make_unique<frmLive>(services);
        window->show();
        auto* interval = window->findChild<QComboBox*>("cboInterval");
        interval->setCurrentIndex(interval->findData(intervalMs));
    }
    QString recordPath() const { return dir.filePath("e2e.csv"); }
    bool start(const QString& stations = QString()) {
        window->findChild<QLineEdit*>("edStations")->setText(stations);
        window->StartRecording();
        window->StartPolling();
        if (!window->Polling() || !window->Recording()) {
            qWarning() << "not started:" << warnings;
            return false;
        }
        return true;
    }
    bool waitForCycles(std::int64_t cycles) {
        return QTest::qWaitFor([&] { return window->Cycles() >= cycles; }, 30000);
    }
    void stop() {
        window->StopPolling();
        window->StopRecording();
    }
    std::vector<RecordedRow> rows() const {
        QFile file(recordPath());
        return file.open(QIODevice::ReadOnly) ? monitor::ReadRecording(file.readAll()).rows
                                              : std::vector<RecordedRow>{};
    }
    std::vector<StationReading> readings() const {
        std::vector<StationReading> readings;
        for (const RecordedRow& row : rows()) {
            if (row.kind == RowKind::Reading) {
                readings.push_back(row.reading);
            }
        }
        return readings;
    }
    QString cell(int row, int column) const {
        return window->findChild<QTableWidget*>("tblStats")->item(row, column)->text();
    }

    static bool Map(PortMapping& mapping, const QString& device) {
        mapping.map(1, device);
        return true;
    }

    QTemporaryDir dir;
    PortMapping mapping;
    bool mapped;  // before the driver, which reads the port map as it is made
    PortDriver driver;
    ClosedLine line;
    LiveServices services;
    QStringList warnings;
    std::unique_ptr<frmLive> window;
};

struct Run {
    std::vector<StationReading> cycles;  // as recorded
    QString tableCh1, tableCh6, faultsCh6;
    QStringList warnings;
};

// Polls the simulator started with `arguments` every 200 ms until `cycles` cycles are done,
// recording them; through a serial device server in front of it when `server` is given.
bool PollSim(const QStringList& arguments, int cycles, Run& run,
             std::optional<TcpFront::Mode> server = {}) {
    SimProcess sim;
    if (!sim.start(QStringList{"--no-drift"} + arguments)) {
        return false;
    }
    TcpFront front;
    if (server && !front.start(sim.device(), *server)) {
        return false;
    }
    View view(server ? front.url() : sim.device());
    if (!view.start() || !view.waitForCycles(cycles)) {
        return false;
    }
    view.stop();
    run.tableCh1 = view.cell(0, 1);
    run.tableCh6 = view.cell(5, 1);
    run.faultsCh6 = view.cell(5, 5);
    run.cycles = view.readings();
    run.warnings = view.warnings;
    return true;
}

// The recorded readings' values without their time and station.
QString Values(const StationReading& r) {
    return monitor::ReadingRow(r, monitor::RecordingFormat::Stations).section(',', 2);
}

}  // namespace

class LiveViewE2ETest : public QObject {
    Q_OBJECT
private slots:
    void faultyChannelAgainstTheModule();
    void lineFaultsAreUnansweredCycles_data();
    void lineFaultsAreUnansweredCycles();
    void overSerialDeviceServers_data();
    void overSerialDeviceServers();
    void eachValueOnItsStationsRowsAndTraces_data();
    void eachValueOnItsStationsRowsAndTraces();
    void thePortGoesAndComesBack_data();
    void thePortGoesAndComesBack();
};

void LiveViewE2ETest::faultyChannelAgainstTheModule() {
    Run run;
    QVERIFY(PollSim({"--faulty", "6"}, 5, run));
    QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join('|')));
    QCOMPARE(run.tableCh1, QString("23.5"));
    QCOMPARE(run.tableCh6, QString("错误"));
    QVERIFY(run.faultsCh6.toInt() >= 5);
    QVERIFY(run.cycles.size() >= 5);
    for (const StationReading& cycle : run.cycles) {
        QCOMPARE(cycle.station, 1);
        QCOMPARE(Values(cycle), QString("23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,fault CH6"));
    }
    // Never closer than the interval. A loaded machine may hold a cycle up, so how late one may
    // come is not a measure of anything here; the schedule itself is tested in virtual time.
    for (std::size_t i = 1; i < run.cycles.size(); ++i) {
        const qint64 gap = run.cycles[i - 1].time.msecsTo(run.cycles[i].time);
        QVERIFY2(gap >= 190, qPrintable(QString::number(gap)));
    }
}

void LiveViewE2ETest::lineFaultsAreUnansweredCycles_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("status");
    QTest::newRow("no reply") << QStringList{"--no-reply"} << "timeout";
    QTest::newRow("bad CRC") << QStringList{"--bad-crc"} << "crc-error";
    QTest::newRow("wrong station") << QStringList{"--wrong-station", "7"} << "mismatch";
    QTest::newRow("answered in two bursts") << QStringList{"--split", "20"} << "ok";
}

void LiveViewE2ETest::lineFaultsAreUnansweredCycles() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, status);
    Run run;
    QVERIFY(PollSim(arguments, 3, run));
    QVERIFY(run.cycles.size() >= 3);
    for (const StationReading& cycle : run.cycles) {
        QCOMPARE(monitor::RecordedStatus(cycle), status);
    }
    QCOMPARE(run.tableCh1, status == "ok" ? QString("23.5") : QString());
}

void LiveViewE2ETest::overSerialDeviceServers_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("raw TCP") << int(TcpFront::Mode::Raw);
    QTest::newRow("Modbus TCP") << int(TcpFront::Mode::Modbus);
}

void LiveViewE2ETest::overSerialDeviceServers() {
    QFETCH(int, mode);
    Run run;
    QVERIFY(PollSim({"--faulty", "6"}, 3, run, TcpFront::Mode(mode)));
    QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join('|')));
    QCOMPARE(run.tableCh1, QString("23.5"));
    QCOMPARE(run.tableCh6, QString("错误"));
    QVERIFY(run.cycles.size() >= 3);
    for (const StationReading& cycle : run.cycles) {
        QCOMPARE(Values(cycle), QString("23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,fault CH6"));
    }
}

void LiveViewE2ETest::eachValueOnItsStationsRowsAndTraces_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("answering");  // the only station answered, or 0: any
    QTest::newRow("misaddressed and late answers in the mix") << kSimMixedFaults << 0;
    // Every answer names station 2: only station 2's are its answers.
    QTest::newRow("--wrong-station 2") << QStringList{"--wrong-station", "2"} << 2;
}

void LiveViewE2ETest::eachValueOnItsStationsRowsAndTraces() {
    QFETCH(QStringList, faults);
    QFETCH(int, answering);
    const std::vector<int> stations{1, 2, 3};
    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--pace"} + SimModuleOptions(stations) + faults));
    View view(sim.device(), 0);
    view.window->findChild<QCheckBox*>("chkColdJunction")->setChecked(true);
    QVERIFY(view.start("1-3"));
    QVERIFY(view.waitForCycles(25));
    view.stop();
    QVERIFY2(view.warnings.isEmpty(), qPrintable(view.warnings.join('|')));
    QCOMPARE(view.window->Stations(), stations);

    const std::int64_t nowMs = SystemClock().monotonicMs();
    view.window->Chart().ShowAll();
    view.window->Chart().Replot();
    for (std::size_t place = 0; place < stations.size(); ++place) {
        const int s = stations[place];
        const bool answers = answering == 0 || answering == s;
        for (int t = 0; t < kTraces; ++t) {
            const int own =
                t == kColdJunction ? 300 + 10 * int(place) : kSimDefaultTenths[t] + 10 * int(place);
            const QString ownText = QString::number(own / 10.0, 'f', 1);
            const QString where = QStringLiteral("station %1 trace %2").arg(s).arg(t);
            // The figures, the table's row and the chart's trace hold the station's own value
            // only: a value of another module would move its minimum or maximum.
            const monitor::TraceFigures f = view.window->Stats()->Trace(s, t, nowMs);
            QVERIFY2(answers == (f.values > 0), qPrintable(where));
            const int row = int(place) * kTraces + t;
            QCOMPARE(view.cell(row, 1), answers ? ownText : QString());
            if (!answers) {
                continue;
            }
            QCOMPARE(view.cell(row, 2), ownText);
            QCOMPARE(view.cell(row, 3), ownText);
            QCPGraph* graph = view.window->Chart().Graph({s, t});
            QVERIFY2(graph && !graph->data()->isEmpty(), qPrintable(where));
            for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
                QVERIFY2(std::isnan(it->value) || std::lround(it->value * 10) == own,
                         qPrintable(where + QStringLiteral(": %1").arg(it->value)));
            }
        }
    }
    // The recording's rows likewise.
    int unanswered = 0;
    for (const StationReading& r : view.readings()) {
        if (!r.answered) {
            ++unanswered;
            continue;
        }
        const int place =
            int(std::find(stations.begin(), stations.end(), r.station) - stations.begin());
        QVERIFY(place < int(stations.size()));
        QVERIFY(answering == 0 || r.station == answering);
        QCOMPARE(r.traces[0]->tenths, kSimDefaultTenths[0] + 10 * place);
    }
    QVERIFY(unanswered > 0);  // the faults did reach the line
}

void LiveViewE2ETest::thePortGoesAndComesBack_data() {
    QTest::addColumn<int>("server");  // -1: the pseudo-terminal's link; else TcpFront::Mode
    QTest::newRow("pseudo-terminal removed and made again") << -1;
    QTest::newRow("tcp:// server stopped and started") << int(TcpFront::Mode::Raw);
    QTest::newRow("modbus-tcp:// server stopped and started") << int(TcpFront::Mode::Modbus);
}

void LiveViewE2ETest::thePortGoesAndComesBack() {
    QFETCH(int, server);
    const std::vector<int> stations{1, 2};
    QTemporaryDir links;
    const QString link = links.filePath("ttyKVT");
    SimProcess first;
    QVERIFY(first.start(QStringList{"--link", link} + SimModuleOptions(stations)));
    TcpFront front;
    if (server >= 0) {
        QVERIFY(front.start(first.device(), TcpFront::Mode(server)));
    }
    View view(server >= 0 ? front.url() : link);
    QVERIFY(view.start("1,2"));
    QVERIFY(view.waitForCycles(3));

    // The cable is pulled (the simulator's end and its link go), or the gateway goes away.
    SimProcess second;
    server >= 0 ? front.stopListening() : first.stop();
    QVERIFY(QTest::qWaitFor([&] { return view.window->LookingForPort(); }, 10000));
    QVERIFY(view.window->Polling());
    QVERIFY2(view.window->StatusText().contains("串口已断开，每 3 秒查找一次"),
             qPrintable(view.window->StatusText()));
    const std::int64_t atLoss = view.window->Cycles();
    QTest::qWait(500);
    QCOMPARE(view.window->Cycles(), atLoss);

    // Plugged in again: another pseudo-terminal behind the same name, or the server back.
    if (server >= 0) {
        QVERIFY(front.listenAgain());
    } else {
        QVERIFY(second.start(QStringList{"--link", link} + SimModuleOptions(stations)));
    }
    QVERIFY(QTest::qWaitFor([&] { return !view.window->LookingForPort(); }, 15000));
    QVERIFY(view.waitForCycles(view.window->Cycles() + 3));
    view.stop();
    QVERIFY2(view.warnings.isEmpty(), qPrintable(view.warnings.join('|')));

    // One line of each in the window's log, one row of each in the same recording.
    const QStringList log = view.window->LogLines();
    QCOMPARE(log.filter("串口 COM1 已断开，每 3 秒查找一次").size(), 1);
    QCOMPARE(log.filter("串口 COM1 已恢复，继续读取").size(), 1);
    const std::vector<RecordedRow> rows = view.rows();
    int lostRow = -1;
    int backRow = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[i].kind == RowKind::PortBack) {
            QCOMPARE(backRow, -1);
            backRow = i;
        } else if (rows[i].reading.channels.status == monitor::ReadStatus::PortLost) {
            QCOMPARE(lostRow, -1);
            lostRow = i;
        }
    }
    QVERIFY2(lostRow > 0 && backRow == lostRow + 1 && backRow + 1 < int(rows.size()),
             qPrintable(QStringLiteral("port-lost at row %1, port-back at %2 of %3")
                            .arg(lostRow)
                            .arg(backRow)
                            .arg(rows.size())));
    QVERIFY(rows[backRow + 1].reading.answered);
    // The chart has a gap there: every trace of both stations is empty half-way through it.
    const QDateTime lost = rows[lostRow].reading.time;
    const QDateTime back = rows[backRow].reading.time;
    const double middle = (lost.toMSecsSinceEpoch() + back.toMSecsSinceEpoch()) / 2000.0;
    const QString readout = view.window->Chart().ReadoutAt(middle).section("   ", 1);
    QVERIFY2(readout.contains("站1 CH1 —") && readout.contains("站2 CH9 —") &&
                 !readout.contains(QRegularExpression("\\d\\.\\d")),
             qPrintable(readout));
}

QTEST_MAIN(LiveViewE2ETest)
#include "tst_live_e2e.moc"
