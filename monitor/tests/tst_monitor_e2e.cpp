// SPDX-License-Identifier: GPL-3.0-or-later
// Round-robin polling and the reconnecting line over the real serial path: several modules of
// kvt7418-sim on a pseudo-terminal (a value never lands on another station's reading, also with
// answers in other stations' names and late answers in the mix), the pseudo-terminal's link
// removed and made again behind the same name, and a serial device server on loopback stopped
// and started; the recording goes on in the same set of files with the gap marked.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <map>
#include <vector>

#include "linekeeper.h"
#include "portopener.h"
#include "recorder.h"
#include "simmodules.h"
#include "simprocess.h"
#include "stationpoller.h"
#include "tcpfront.h"

using namespace kvt;
using namespace kvt::monitor;

namespace {

// Every value of an answered reading is the module's at its station.
bool OwnValues(const StationReading& r, const std::vector<int>& stations, QString& why) {
    const auto at = std::find(stations.begin(), stations.end(), r.station);
    if (at == stations.end()) {
        why = QStringLiteral("a reading of station %1, which was not asked").arg(r.station);
        return false;
    }
    const int place = static_cast<int>(at - stations.begin());
    for (int c = 0; c < kChannels; ++c) {
        if (!r.traces[c] || r.traces[c]->fault ||
            r.traces[c]->tenths != kSimDefaultTenths[c] + 10 * place) {
            why =
                QStringLiteral("station %1 CH%2: not its module's value").arg(r.station).arg(c + 1);
            return false;
        }
    }
    const std::optional<Temperature>& cj = r.traces[kColdJunction];
    if (r.coldJunction.ok() != cj.has_value() || (cj && cj->tenths != 300 + 10 * place)) {
        why = QStringLiteral("station %1: not its module's cold junction").arg(r.station);
        return false;
    }
    return true;
}

QDateTime Now() {
    return QDateTime::currentDateTime();
}

// A line of polled stations recorded into a set of files, as a run of the live view or of
// watch has it.
struct RecordedRun {
    PortTextOpener opener;
    LineKeeper keeper;
    std::unique_ptr<RunRecorder> recorder;
    std::vector<StationReading> readings;
    int lost = 0;
    int back = 0;

    RecordedRun(const QString& port, const QString& base)
        : opener(port), keeper(opener, SystemClock(), EventLoopTimers(), &Now) {
        QString error;
        recorder = RunRecorder::Create(base, {}, Now(), error);
        QVERIFY2(recorder, qPrintable(error));
        keeper.SetRetryMs(200);
        QObject::connect(&keeper, &LineKeeper::readingDone, [this](const StationReading& r) {
            readings.push_back(r);
            recorder->Write(r);
        });
        QObject::connect(&keeper, &LineKeeper::portLost, [this](const QDateTime&) { ++lost; });
        QObject::connect(&keeper, &LineKeeper::portBack, [this](const QDateTime& time) {
            ++back;
            recorder->WritePortBack(time);
        });
    }
    bool WaitForRounds(std::int64_t rounds) {
        return QTest::qWaitFor([&] { return keeper.poller().Rounds() >= rounds; }, 30000);
    }
};

// The rows of the recording: readings only of the stations polled, each with its own values,
// exactly one row of the loss and after it one row of the port found again, readings on both
// sides of the gap.
void CheckRecordedGap(const QString& base, const std::vector<int>& stations, std::int64_t downMs) {
    const RunContents run = ReadRecordingSet(base);
    QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
    QCOMPARE(run.files.size(), 1);
    QCOMPARE(run.contents.skippedRows, 0);
    QCOMPARE(run.contents.format, RecordingFormat::Stations);
    int lostRow = -1;
    int backRow = -1;
    const std::vector<RecordedRow>& rows = run.contents.rows;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const RecordedRow& row = rows[i];
        if (row.kind == RowKind::PortBack) {
            QCOMPARE(backRow, -1);
            backRow = i;
            continue;
        }
        QCOMPARE(row.kind, RowKind::Reading);
        const StationReading& r = row.reading;
        if (r.channels.status == ReadStatus::PortLost ||
            r.coldJunction.status == ReadStatus::PortLost) {
            QCOMPARE(lostRow, -1);
            lostRow = i;
            continue;
        }
        if (r.answered) {
            QString why;
            QVERIFY2(OwnValues(r, stations, why), qPrintable(why));
        }
    }
    QVERIFY2(lostRow > 0 && backRow == lostRow + 1 && backRow + 1 < int(rows.size()),
             qPrintable(QStringLiteral("port-lost at row %1, port-back at %2 of %3")
                            .arg(lostRow)
                            .arg(backRow)
                            .arg(rows.size())));
    // The gap in the readings is as long as the line was away, at least.
    const std::int64_t gap = rows[backRow].reading.time.toMSecsSinceEpoch() -
                             rows[lostRow].reading.time.toMSecsSinceEpoch();
    QVERIFY2(gap >= downMs, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
    QVERIFY(rows[backRow + 1].reading.answered);
}

}  // namespace

class MonitorE2eTest : public QObject {
    Q_OBJECT
private slots:
    void valuesStayWithTheirStation_data();
    void valuesStayWithTheirStation();
    void pseudoTerminalRemovedAndMadeAgain();
    void serverStoppedAndStarted_data();
    void serverStoppedAndStarted();
};

void MonitorE2eTest::valuesStayWithTheirStation_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("answeringStation");  // the only one answered, or 0: any
    QTest::newRow("misaddressed and late answers in the mix") << kSimMixedFaults << 0;
    // Every answer names station 2: only station 2's are its answers.
    QTest::newRow("--wrong-station 2") << QStringList{"--wrong-station", "2"} << 2;
}

void MonitorE2eTest::valuesStayWithTheirStation() {
    QFETCH(QStringList, faults);
    QFETCH(int, answeringStation);
    const std::vector<int> stations{1, 2, 3};
    SimProcess sim;
    QVERIFY(sim.start(QStringList{"--pace"} + SimModuleOptions(stations) + faults));
    PortTextOpener opener(sim.device());
    int sioError = SIO_OK;
    const std::optional<PortOpener::Line> line = opener.Open(sioError);
    QVERIFY2(line, qPrintable(QString::number(sioError)));
    LineEngine engine(*line->driver, line->port, line->baud, SystemClock(), EventLoopTimers());
    StationPoller poller(SystemClock(), EventLoopTimers(), &Now);
    std::vector<StationReading> readings;
    QObject::connect(&poller, &StationPoller::readingDone,
                     [&](const StationReading& r) { readings.push_back(r); });
    constexpr int kRounds = 30;
    poller.Start(engine, {stations, 0, true});
    QVERIFY(QTest::qWaitFor([&] { return poller.Rounds() >= kRounds; }, 60000));
    poller.Stop();

    std::map<int, int> perStation;
    int unanswered = 0;
    for (const StationReading& r : readings) {
        ++perStation[r.station];
        QCOMPARE(r.round, std::int64_t(perStation[r.station] - 1));
        if (!r.answered) {
            ++unanswered;
            for (const std::optional<Temperature>& t : r.traces) {
                QVERIFY(!t);
            }
            continue;
        }
        if (answeringStation != 0) {
            QCOMPARE(r.station, answeringStation);
        }
        QString why;
        QVERIFY2(OwnValues(r, stations, why), qPrintable(why));
    }
    for (int s : stations) {
        QVERIFY(perStation[s] >= kRounds);
    }
    // The faults did reach the line.
    QVERIFY(unanswered > 0);
    QVERIFY(unanswered < int(readings.size()));
}

void MonitorE2eTest::pseudoTerminalRemovedAndMadeAgain() {
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyKVT");
    const std::vector<int> stations{1, 2};
    SimProcess first;
    QVERIFY(first.start(QStringList{"--link", link} + SimModuleOptions(stations)));
    RecordedRun run(link, dir.filePath("burnin"));
    int sioError = SIO_OK;
    QVERIFY(run.keeper.Start({stations, 100, true}, sioError));
    QVERIFY(run.WaitForRounds(5));

    // The cable is pulled: the simulator's end goes away, and with it the link.
    first.stop();
    QVERIFY(QTest::qWaitFor([&] { return run.lost == 1; }, 10000));
    QCOMPARE(run.keeper.state(), LineKeeper::State::Looking);
    const std::size_t atLoss = run.readings.size();
    QElapsedTimer down;
    down.start();
    QTest::qWait(700);  // a few searches find nothing
    QCOMPARE(run.readings.size(), atLoss);
    const std::int64_t downMs = down.elapsed();

    // Plugged in again: another pseudo-terminal behind the same name.
    SimProcess second;
    QVERIFY(second.start(QStringList{"--link", link} + SimModuleOptions(stations)));
    QVERIFY(QTest::qWaitFor([&] { return run.back == 1; }, 10000));
    const std::int64_t rounds = run.keeper.poller().Rounds();
    QVERIFY(run.WaitForRounds(rounds + 5));
    run.keeper.Stop();
    QCOMPARE(run.lost, 1);
    QCOMPARE(run.keeper.Losses(), 1);
    QCOMPARE(run.keeper.poller().Health()[0].readings,
             std::int64_t(std::count_if(run.readings.begin(), run.readings.end(),
                                        [](const StationReading& r) { return r.station == 1; })));
    run.recorder.reset();
    CheckRecordedGap(dir.filePath("burnin"), stations, downMs);
}

void MonitorE2eTest::serverStoppedAndStarted_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("tcp://") << int(TcpFront::Mode::Raw);
    QTest::newRow("modbus-tcp://") << int(TcpFront::Mode::Modbus);
}

void MonitorE2eTest::serverStoppedAndStarted() {
    QFETCH(int, mode);
    QTemporaryDir dir;
    const std::vector<int> stations{3, 7};
    SimProcess sim;
    QVERIFY(sim.start(SimModuleOptions(stations)));
    TcpFront front;
    QVERIFY(front.start(sim.device(), TcpFront::Mode(mode)));
    RecordedRun run(front.url(), dir.filePath("cabinet"));
    int sioError = SIO_OK;
    QVERIFY2(run.keeper.Start({stations, 100, true}, sioError),
             qPrintable(QString::number(sioError)));
    QVERIFY(run.WaitForRounds(5));

    // The gateway goes away: the connection ends and no new one is taken.
    front.stopListening();
    QVERIFY(QTest::qWaitFor([&] { return run.lost == 1; }, 10000));
    QElapsedTimer down;
    down.start();
    QTest::qWait(700);  // connections refused meanwhile
    QCOMPARE(run.keeper.state(), LineKeeper::State::Looking);
    const std::int64_t downMs = down.elapsed();
    QVERIFY(front.listenAgain());
    QVERIFY(QTest::qWaitFor([&] { return run.back == 1; }, 10000));
    const std::int64_t rounds = run.keeper.poller().Rounds();
    QVERIFY(run.WaitForRounds(rounds + 5));
    run.keeper.Stop();
    QCOMPARE(run.lost, 1);
    run.recorder.reset();
    CheckRecordedGap(dir.filePath("cabinet"), stations, downMs);
}

QTEST_GUILESS_MAIN(MonitorE2eTest)
#include "tst_monitor_e2e.moc"
