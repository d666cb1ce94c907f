// SPDX-License-Identifier: GPL-3.0-or-later
// The round-robin poller in virtual time over simulated modules on the fake driver: one reading
// per station per round with that station's own values (also with a module that answers in
// another's name, one that answers late and one that is silent), the fixed schedule, missed
// slots, send failures, a lost port and a run resumed on the port found again.
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "engine.h"
#include "fakedriver.h"
#include "modulebus.h"
#include "stationpoller.h"
#include "virtualtime.h"

using namespace kvt;
using namespace kvt::monitor;
using kvt::testing::ModuleBus;

Q_DECLARE_METATYPE(kvt::monitor::StationReading)

namespace {

constexpr int kPort = 3;
constexpr int kBaud = 9600;

// Station s reads s*100 + c tenths on channel c (0-based) and s*10 + 5 on its cold junction:
// every value tells which module it came from.
sim::ModuleSettings ModuleAt(int station) {
    sim::ModuleSettings s;
    s.station = static_cast<std::uint16_t>(station);
    for (int c = 0; c < kChannels; ++c) {
        s.channels[c].setPoint = (station * 100 + c) / 10.0;
    }
    s.coldJunction = (station * 10 + 5) / 10.0;
    return s;
}

std::int16_t ChannelValue(int station, int channel) {
    return static_cast<std::int16_t>(station * 100 + channel);
}

// The line, the modules and the poller, with every reading kept.
struct Rig {
    VirtualTime time;
    FakeDriver driver;
    ModuleBus bus{driver, time, kPort, kBaud};
    std::unique_ptr<LineEngine> engine;
    StationPoller poller{time, time, [this] { return Wall(); }};
    std::vector<StationReading> readings;
    std::vector<std::int64_t> rounds;
    int lost = 0;

    explicit Rig(std::initializer_list<int> stations) {
        for (int s : stations) {
            bus.add(ModuleAt(s));
        }
        Open();
        QObject::connect(&poller, &StationPoller::readingDone,
                         [this](const StationReading& r) { readings.push_back(r); });
        QObject::connect(&poller, &StationPoller::roundDone,
                         [this](std::int64_t round) { rounds.push_back(round); });
        QObject::connect(&poller, &StationPoller::portLost, [this] {
            ++lost;
            engine.reset();
        });
    }
    void Open() {
        driver.addPort(kPort);
        QCOMPARE(driver.sio_open(kPort), SIO_OK);
        engine = std::make_unique<LineEngine>(driver, kPort, kBaud, time, time);
    }
    QDateTime Wall() const {
        return QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600)
            .addMSecs(time.elapsed());
    }
    std::vector<StationReading> Of(int station) const {
        std::vector<StationReading> of;
        for (const StationReading& r : readings) {
            if (r.station == station) {
                of.push_back(r);
            }
        }
        return of;
    }
};

// Every value of an answered reading is its own station's.
void CheckOwnValues(const StationReading& r, bool coldJunction) {
    QVERIFY(r.answered);
    for (int c = 0; c < kChannels; ++c) {
        QVERIFY(r.traces[c]);
        QCOMPARE(r.traces[c]->tenths, ChannelValue(r.station, c));
    }
    if (coldJunction && r.coldJunction.ok()) {
        QVERIFY(r.traces[kColdJunction]);
        QCOMPARE(r.traces[kColdJunction]->tenths, std::int16_t(r.station * 10 + 5));
    } else {
        QVERIFY(!r.traces[kColdJunction]);
    }
}

}  // namespace

class StationPollerTest : public QObject {
    Q_OBJECT
private slots:
    void everyStationOncePerRound_data();
    void everyStationOncePerRound();
    void valuesStayWithTheirStation();
    void roundsKeepTheirSchedule();
    void asFastAsTheLineAllows();
    void sendFailuresBackOff();
    void portLostDuringARead();
    void portLostBetweenRounds();
    void stopEndsTheRunAtOnce();
};

void StationPollerTest::everyStationOncePerRound_data() {
    QTest::addColumn<bool>("coldJunction");
    QTest::newRow("channels") << false;
    QTest::newRow("channels and cold junction") << true;
}

void StationPollerTest::everyStationOncePerRound() {
    QFETCH(bool, coldJunction);
    Rig rig{5, 1, 9};
    rig.poller.Start(*rig.engine, {{5, 1, 9}, 1000, coldJunction});
    rig.time.advance(4999);
    QCOMPARE(rig.rounds, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    QCOMPARE(int(rig.readings.size()), 15);
    for (std::size_t i = 0; i < rig.readings.size(); ++i) {
        const StationReading& r = rig.readings[i];
        QCOMPARE(r.station, (std::vector<int>{5, 1, 9})[i % 3]);
        QCOMPARE(r.round, std::int64_t(i / 3));
        QCOMPARE(r.channels, ReadOutcome{});
        CheckOwnValues(r, coldJunction);
        // Labelled with the wall clock of the moment its first request went out.
        QCOMPARE(r.time, rig.Wall().addMSecs(r.timeMs - rig.time.elapsed()));
    }
    for (int station : {5, 1, 9}) {
        QCOMPARE(rig.bus.requests(station), coldJunction ? 10 : 5);
    }
    const StationHealth& h = rig.poller.Health()[1];
    QCOMPARE(h.station, 1);
    QCOMPARE(h.readings, 5);
    QCOMPARE(h.answers, 5);
    QCOMPARE(h.timeouts, 0);
    QCOMPARE(*h.lastSeenMs, rig.Of(1).back().timeMs);
}

// The engine proves each answer against its request; the poller keeps each answer with the
// station it asked. Station 2's module answers as station 3, station 4's answers come after the
// time-out (and reach the line during later exchanges), station 6's never come.
void StationPollerTest::valuesStayWithTheirStation() {
    Rig rig{1, 2, 3, 4, 5, 6};
    rig.bus.set(2, {0, 3, false});
    rig.bus.set(4, {300, -1, false});
    rig.bus.set(6, {0, -1, true});
    rig.poller.Start(*rig.engine, {{1, 2, 3, 4, 5, 6}, 2000, true});
    rig.time.advance(20 * 2000 - 1);
    QCOMPARE(rig.rounds.size(), std::size_t(20));
    // Each station's own reading in each round, whatever its answers said.
    for (int station = 1; station <= 6; ++station) {
        const std::vector<StationReading> of = rig.Of(station);
        QCOMPARE(of.size(), std::size_t(20));
        for (std::size_t round = 0; round < of.size(); ++round) {
            QCOMPARE(of[round].round, std::int64_t(round));
        }
    }
    int answered = 0;
    for (const StationReading& r : rig.readings) {
        if (r.answered) {
            ++answered;
            CheckOwnValues(r, true);
        } else {
            for (const std::optional<Temperature>& t : r.traces) {
                QVERIFY(!t);
            }
        }
    }
    for (const StationReading& r : rig.Of(2)) {
        QCOMPARE(r.channels, ReadOutcome{ReadStatus::Mismatch});
    }
    // A late answer reaches the line during another station's exchange, whose answer it is not.
    for (int station : {4, 6}) {
        for (const StationReading& r : rig.Of(station)) {
            QVERIFY(r.channels == ReadOutcome{ReadStatus::Timeout} ||
                    r.channels == ReadOutcome{ReadStatus::Mismatch});
        }
    }
    QVERIFY(answered >= 20 * 2);  // stations 1 and 3 at least; a late answer may cost 5
    const std::vector<StationHealth>& health = rig.poller.Health();
    QCOMPARE(health[1].failures, 20);
    QCOMPARE(health[1].missedInRow, 20);
    QVERIFY(!health[1].lastSeenMs);
    QCOMPARE(health[3].timeouts + health[3].failures, 20);
    QCOMPARE(health[5].timeouts + health[5].failures, 20);
    QCOMPARE(health[0].answers, 20);
    QCOMPARE(health[2].answers, 20);
}

void StationPollerTest::roundsKeepTheirSchedule() {
    Rig rig{1, 2, 3, 4, 5, 6, 7, 8};
    const auto mute = [&rig](bool muted) {
        for (int s = 1; s <= 8; ++s) {
            rig.bus.set(s, {0, -1, muted});
        }
    };
    const auto starts = [&rig] {
        std::vector<std::int64_t> starts;
        for (const StationReading& r : rig.Of(1)) {
            starts.push_back(r.timeMs);
        }
        return starts;
    };
    rig.poller.Start(*rig.engine, {{1, 2, 3, 4, 5, 6, 7, 8}, 1000, true});
    rig.time.advance(2999);
    QCOMPARE(rig.rounds.size(), std::size_t(3));
    // Round 3 overruns its slot: every module silent, 8 time-outs of 144 ms.
    mute(true);
    rig.time.advance(1001);
    mute(false);
    rig.time.advance(5999);
    // Round 3 ended after round 4 was due: round 4 followed at once, round 5 came at 5 s.
    std::vector<std::int64_t> s = starts();
    QCOMPARE(s.size(), std::size_t(10));
    QCOMPARE(s[0], 0);
    QCOMPARE(s[2], 2000);
    QCOMPARE(s[3], 3000);
    QVERIFY(s[4] > 4000 && s[4] < 4500);
    QCOMPARE(s[5], 5000);
    QCOMPARE(s[9], 9000);
    QCOMPARE(rig.poller.MissedRounds(), 0);

    // At 500 ms, counted from the last round's start (9 s), the next round is due at once. It
    // takes 8 time-outs, 1.16 s, and so covers the slots of 10 s and 10.5 s entirely: they are
    // skipped and counted, and the schedule stays on its grid.
    mute(true);
    rig.poller.SetColdJunction(false);
    rig.poller.SetInterval(500);
    rig.time.advance(1100);
    mute(false);
    rig.time.advance(3000);
    QCOMPARE(rig.poller.MissedRounds(), 2);
    s = starts();
    QCOMPARE(s[10], 9999);
    QVERIFY(s[11] > 11000 && s[11] < 11500);  // the slot of 11 s, late
    QCOMPARE(s[12], 11500);
    QCOMPARE(s[13], 12000);
}

void StationPollerTest::asFastAsTheLineAllows() {
    Rig rig{1, 2, 3, 4};
    rig.poller.Start(*rig.engine, {{1, 2, 3, 4}, 0, true});
    rig.time.advance(10000);
    // Each station: channels 36 ms and cold junction 20 ms of line time, a millisecond of the
    // engine's dispatch after each answer, and before each request the silence of 3.5
    // characters of 12 bits at 9600 baud (4.4 ms, 5 whole ms, and the clock's millisecond):
    // 70 ms, 280 ms a round.
    const double rounds = static_cast<double>(rig.rounds.size());
    QVERIFY2(rounds >= 10000 / 280.0 - 1, qPrintable(QString::number(rounds)));
    for (std::size_t i = 4; i < rig.readings.size(); i += 4) {
        // Each round starts as the last one's last reading ends.
        QVERIFY(rig.readings[i].timeMs - rig.readings[i - 1].timeMs <= 70);
    }
}

void StationPollerTest::sendFailuresBackOff() {
    Rig rig{1, 2};
    rig.driver.setResult("sio_write", SIO_FAILED);
    rig.poller.Start(*rig.engine, {{1, 2}, 0, false});
    rig.time.advance(3500);
    // One reading a second, of the round's first station; the round ends there.
    QCOMPARE(rig.readings.size(), std::size_t(4));
    for (std::size_t i = 0; i < rig.readings.size(); ++i) {
        QCOMPARE(rig.readings[i].station, 1);
        QCOMPARE(rig.readings[i].channels, ReadOutcome{ReadStatus::SendFailed});
        QCOMPARE(rig.readings[i].timeMs, std::int64_t(i * 1000));
    }
    QCOMPARE(rig.poller.Health()[0].timeouts + rig.poller.Health()[0].failures, 0);
    rig.driver.clearResult("sio_write");
    rig.time.advance(1000);
    QCOMPARE(rig.readings[4].timeMs, 4000);
    QVERIFY(rig.readings[4].answered);
    QVERIFY(rig.readings.size() > 10);
}

void StationPollerTest::portLostDuringARead() {
    Rig rig{1, 2, 3};
    rig.poller.Start(*rig.engine, {{1, 2, 3}, 1000, true});
    rig.time.advance(1000 + 36 + 1 + 10);  // round 1, station 1's cold junction in flight
    rig.driver.losePort(kPort);
    rig.time.advance(5000);
    QCOMPARE(rig.lost, 1);
    QVERIFY(!rig.poller.Running());
    QCOMPARE(rig.readings.size(), std::size_t(4));
    const StationReading& last = rig.readings.back();
    QCOMPARE(last.station, 1);
    QCOMPARE(last.round, 1);
    // The channels were read: the reading stands, with its cold junction's loss.
    QVERIFY(last.answered);
    QCOMPARE(last.coldJunction, ReadOutcome{ReadStatus::PortLost});

    // The port is back: the run goes on with its counts, rounds and health.
    rig.Open();
    rig.poller.Resume(*rig.engine);
    rig.time.advance(2500);
    QCOMPARE(rig.readings.size(), std::size_t(4 + 9));
    QCOMPARE(rig.readings[4].station, 1);
    QCOMPARE(rig.readings[4].round, 2);
    QCOMPARE(rig.readings[4].timeMs, 6047);
    QCOMPARE(rig.poller.Health()[0].readings, 5);
    QCOMPARE(rig.poller.Health()[1].readings, 4);
    QCOMPARE(rig.poller.Health()[0].answers, 5);
}

void StationPollerTest::portLostBetweenRounds() {
    Rig rig{1, 2};
    rig.poller.Start(*rig.engine, {{1, 2}, 1000, false});
    rig.time.advance(600);
    rig.driver.losePort(kPort);
    rig.time.advance(1);
    // At once, not at the next round: the next round's first station.
    QCOMPARE(rig.lost, 1);
    QCOMPARE(rig.readings.size(), std::size_t(3));
    QCOMPARE(rig.readings.back().station, 1);
    QCOMPARE(rig.readings.back().round, 1);
    QCOMPARE(rig.readings.back().channels, ReadOutcome{ReadStatus::PortLost});
    QVERIFY(rig.readings.back().timeMs <= 601);
    rig.time.advance(5000);
    QCOMPARE(rig.readings.size(), std::size_t(3));
    QCOMPARE(rig.lost, 1);
}

void StationPollerTest::stopEndsTheRunAtOnce() {
    Rig rig{1, 2, 3};
    rig.poller.Start(*rig.engine, {{1, 2, 3}, 0, false});
    rig.time.advance(40);  // station 2's read in flight
    const std::size_t before = rig.readings.size();
    QCOMPARE(before, std::size_t(1));
    rig.poller.Stop();
    // A new run on the same line: nothing of the old one comes back, also not the answer to
    // the read that was cut off, which the engine's quiet time keeps off the new run's reads.
    rig.poller.Start(*rig.engine, {{3}, 0, false});
    rig.time.advance(1000);
    QVERIFY(rig.readings.size() > before + 5);
    for (std::size_t i = before; i < rig.readings.size(); ++i) {
        QCOMPARE(rig.readings[i].station, 3);
        CheckOwnValues(rig.readings[i], false);
    }
    QCOMPARE(rig.poller.Health().size(), std::size_t(1));
    rig.poller.Stop();
    const std::size_t stopped = rig.readings.size();
    rig.time.advance(1000);
    QCOMPARE(rig.readings.size(), stopped);
}

QTEST_GUILESS_MAIN(StationPollerTest)
#include "tst_stationpoller.moc"
