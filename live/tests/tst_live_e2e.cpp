// SPDX-License-Identifier: GPL-3.0-or-later
// The live view over the program's driver against kvt7418-sim on a pseudo-terminal, the port
// opened by the view itself: a faulty channel as gaps in the table and the recorded file, each
// of the simulator's line faults as unanswered cycles with their status recorded, and the same
// module behind a serial device server in either mode.
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "frmlive.h"
#include "livechart.h"
#include "portdriver.h"
#include "portmapping.h"
#include "recording.h"
#include "simprocess.h"
#include "tcpfront.h"

using namespace kvt;
using namespace kvt::live;

namespace {

class ClosedLine : public LineSource {
public:
    bool PortOpen() const override { return false; }
    std::optional<Lease> Borrow(const QString&) override { return std::nullopt; }
    void GiveBack(bool) override {}
};

struct Run {
    std::vector<Cycle> cycles;  // as recorded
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
    PortMapping mapping;
    mapping.map(1, server ? front.url() : sim.device());
    PortDriver driver;
    ClosedLine line;
    QTemporaryDir dir;
    LiveServices services = DialogLiveServices();
    services.driver = &driver;
    services.line = &line;
    services.askLine = [](QWidget*) { return LineChoice{1, 9600, 1}; };
    services.chooseRecordFile = [&](QWidget*) { return dir.filePath("e2e.csv"); };
    services.warn = [&](QWidget*, const QString&, const QString& text) { run.warnings << text; };
    frmLive view(services);
    view.show();
    auto* interval = view.findChild<QComboBox*>("cboInterval");
    interval->setCurrentIndex(interval->findData(200));
    view.StartRecording();
    view.StartPolling();
    if (!view.Polling() ||
        !QTest::qWaitFor([&] { return view.Stats().cycles() >= cycles; }, 20000)) {
        return false;
    }
    view.StopPolling();
    view.StopRecording();
    auto* table = view.findChild<QTableWidget*>("tblStats");
    run.tableCh1 = table->item(0, 1)->text();
    run.tableCh6 = table->item(5, 1)->text();
    run.faultsCh6 = table->item(5, 5)->text();
    QFile file(dir.filePath("e2e.csv"));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    run.cycles = ReadRecording(file.readAll()).cycles;
    return true;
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
};

void LiveViewE2ETest::faultyChannelAgainstTheModule() {
    Run run;
    QVERIFY(PollSim({"--faulty", "6"}, 5, run));
    QVERIFY2(run.warnings.isEmpty(), qPrintable(run.warnings.join('|')));
    QCOMPARE(run.tableCh1, QString("23.5"));
    QCOMPARE(run.tableCh6, QString("错误"));
    QVERIFY(run.faultsCh6.toInt() >= 5);
    QVERIFY(run.cycles.size() >= 5);
    for (const Cycle& cycle : run.cycles) {
        QCOMPARE(RecordedStatus(cycle), QString("fault CH6"));
        QCOMPARE(CsvRow(cycle).section(',', 1),
                 QString("23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,fault CH6"));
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
    for (const Cycle& cycle : run.cycles) {
        QCOMPARE(RecordedStatus(cycle), status);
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
    for (const Cycle& cycle : run.cycles) {
        QCOMPARE(CsvRow(cycle).section(',', 1),
                 QString("23.5,21.0,25.2,19.8,30.4,,18.3,26.9,20.6,,fault CH6"));
    }
}

QTEST_MAIN(LiveViewE2ETest)
#include "tst_live_e2e.moc"
