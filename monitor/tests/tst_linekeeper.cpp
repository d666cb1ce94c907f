// SPDX-License-Identifier: GPL-3.0-or-later
// The reconnecting line in virtual time over the fake driver: a port that is not there at the
// start, a port lost during a run and looked for every few seconds until it is back, and Stop at
// any moment.
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "fakedriver.h"
#include "linekeeper.h"
#include "modulebus.h"
#include "virtualtime.h"

using namespace kvt;
using namespace kvt::monitor;
using kvt::testing::ModuleBus;

namespace {

constexpr int kPort = 2;

// Opens port 2 of the fake driver, counting its tries.
class FakeOpener : public PortOpener {
public:
    explicit FakeOpener(FakeDriver& driver) : driver_(driver) {}
    std::optional<Line> Open(int& sioError) override {
        ++tries;
        sioError = driver_.sio_open(kPort);
        if (sioError != SIO_OK) {
            return std::nullopt;
        }
        return Line{&driver_, kPort, 9600};
    }
    void Close() override {
        ++closes;
        driver_.sio_close(kPort);
    }
    QString Name() const override { return QStringLiteral("COM2"); }

    int tries = 0;
    int closes = 0;

private:
    FakeDriver& driver_;
};

struct Rig {
    VirtualTime time;
    FakeDriver driver;
    ModuleBus bus{driver, time, kPort, 9600};
    FakeOpener opener{driver};
    LineKeeper keeper{opener, time, time, [this] { return Wall(); }};
    std::vector<StationReading> readings;
    std::vector<std::int64_t> lostAt;  // on the virtual clock
    std::vector<std::int64_t> backAt;

    Rig() {
        bus.add([] {
            sim::ModuleSettings s;
            s.station = 7;
            return s;
        }());
        QObject::connect(&keeper, &LineKeeper::readingDone,
                         [this](const StationReading& r) { readings.push_back(r); });
        QObject::connect(&keeper, &LineKeeper::portLost, [this](const QDateTime& at) {
            QCOMPARE(at, Wall());
            lostAt.push_back(time.elapsed());
        });
        QObject::connect(&keeper, &LineKeeper::portBack, [this](const QDateTime& at) {
            QCOMPARE(at, Wall());
            backAt.push_back(time.elapsed());
        });
    }
    QDateTime Wall() const {
        return QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::UTC).addMSecs(time.elapsed());
    }
};

}  // namespace

class LineKeeperTest : public QObject {
    Q_OBJECT
private slots:
    void portNotThereAtTheStart();
    void lostPortLookedForUntilBack();
    void stopAtAnyTime();
};

void LineKeeperTest::portNotThereAtTheStart() {
    Rig rig;
    rig.driver.removePort(kPort);
    int sioError = SIO_OK;
    QVERIFY(!rig.keeper.Start({{7}, 1000, false}, sioError));
    QCOMPARE(sioError, int(SIO_NODEVICE));
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Stopped);
    rig.time.advance(10000);
    QCOMPARE(rig.opener.tries, 1);

    // A service keeps looking; a port found for the first time is no "port back".
    QVERIFY(rig.keeper.Start({{7}, 1000, false}, sioError, true));
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Looking);
    rig.time.advance(6999);
    QCOMPARE(rig.opener.tries, 1 + 3);
    rig.driver.addPort(kPort);
    rig.time.advance(2001);  // the try 9 s after the start opens it
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Reading);
    rig.time.advance(2500);
    QCOMPARE(rig.readings.size(), std::size_t(3));
    QVERIFY(rig.readings[0].answered);
    QCOMPARE(rig.readings[0].timeMs, 10000 + 9000);
    QVERIFY(rig.backAt.empty());
}

void LineKeeperTest::lostPortLookedForUntilBack() {
    Rig rig;
    rig.keeper.SetRetryMs(3000);
    int sioError = SIO_OK;
    QVERIFY(rig.keeper.Start({{7}, 1000, true}, sioError));
    rig.time.advance(2500);
    QCOMPARE(rig.readings.size(), std::size_t(3));
    rig.driver.losePort(kPort);  // between rounds
    rig.time.advance(1);         // the engine hands the loss on at its next turn
    // One reading of the loss, one report, the port closed; then a search every 3 s.
    QCOMPARE(rig.readings.size(), std::size_t(4));
    QCOMPARE(rig.readings.back().channels, ReadOutcome{ReadStatus::PortLost});
    QCOMPARE(rig.lostAt, (std::vector<std::int64_t>{2501}));
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Looking);
    QVERIFY(!rig.keeper.engine());
    QVERIFY(!rig.driver.isOpen(kPort));
    const int triesAtLoss = rig.opener.tries;
    rig.time.advance(9600);  // searches at 5.501, 8.501 and 11.501 s find nothing
    QCOMPARE(rig.opener.tries - triesAtLoss, 3);
    QCOMPARE(rig.readings.size(), std::size_t(4));
    rig.driver.addPort(kPort);
    rig.time.advance(3000);  // the search at 14.501 s opens it
    QCOMPARE(rig.backAt, (std::vector<std::int64_t>{14501}));
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Reading);
    rig.time.advance(2000);
    // Reading goes on at once, and on the same counts.
    QCOMPARE(rig.readings.size(), std::size_t(4 + 3));
    QCOMPARE(rig.readings[4].timeMs, 14501);
    QCOMPARE(rig.readings[5].timeMs, 15501);
    QCOMPARE(rig.readings[4].round, 4);
    QVERIFY(rig.readings[4].answered);
    QCOMPARE(rig.keeper.poller().Health()[0].readings, 7);
    QCOMPARE(rig.keeper.Losses(), 1);
    QCOMPARE(rig.lostAt.size(), std::size_t(1));
}

void LineKeeperTest::stopAtAnyTime() {
    Rig rig;
    int sioError = SIO_OK;
    QVERIFY(rig.keeper.Start({{7}, 0, true}, sioError));
    rig.time.advance(45);  // the cold junction's read in flight
    rig.keeper.Stop();
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Stopped);
    QVERIFY(!rig.driver.isOpen(kPort));
    const std::size_t stopped = rig.readings.size();
    rig.time.advance(5000);
    QCOMPARE(rig.readings.size(), stopped);

    // While looking: no search after Stop.
    QVERIFY(rig.keeper.Start({{7}, 1000, false}, sioError));
    rig.time.advance(100);
    rig.driver.losePort(kPort);
    rig.time.advance(1);
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Looking);
    const int tries = rig.opener.tries;
    rig.keeper.Stop();
    rig.driver.addPort(kPort);
    rig.time.advance(10000);
    QCOMPARE(rig.opener.tries, tries);
    QCOMPARE(rig.keeper.state(), LineKeeper::State::Stopped);
    QVERIFY(!rig.driver.isOpen(kPort));
}

QTEST_GUILESS_MAIN(LineKeeperTest)
#include "tst_linekeeper.moc"
