// SPDX-License-Identifier: GPL-3.0-or-later
// The check that a module is alone on its line, the sweep over serial settings and the line's
// settings when it goes, over the fake driver in virtual time. The modules are the simulator's
// own (sim/module.h); each hears only what the port sends at its own baud rate, stop bits and
// parity, and answers that come at once run together as bits on a wire do.
#include <QtTest>
#include <algorithm>
#include <memory>

#include "alonecheck.h"
#include "fakedriver.h"
#include "global.h"
#include "module.h"
#include "moduleline.h"
#include "sweepjob.h"
#include "virtualtime.h"

namespace kvt {

namespace {

constexpr int kPort = 1;

struct Quirks {
    bool deafToBroadcast = false;  // answers its own station only
    int lateMs = 0;                // its answers come this much later than the others'
};

class Wire {
public:
    Wire() {
        InitCommTables();
        driver.addPort(kPort);
        driver.sio_open(kPort);
        driver.sio_ioctl(kPort, GetBaudCode(9600), sio::BIT_8);
        driver.setWriteHandler([this](int, const Bytes& frame) { Hear(frame); });
    }
    ~Wire() { driver.setWriteHandler({}); }

    sim::Module& add(int station, int id, int baud = 9600, int stopCode = 0, int parityCode = 0,
                     Quirks quirks = {}) {
        sim::ModuleSettings s;
        s.drift = false;
        s.station = static_cast<std::uint16_t>(station);
        s.hardwareId = static_cast<std::uint16_t>(id);
        s.baudCode = static_cast<std::uint16_t>(ModuleBaudCode(baud));
        s.stopCode = static_cast<std::uint16_t>(stopCode);
        s.parityCode = static_cast<std::uint16_t>(parityCode);
        modules_.push_back({std::make_unique<sim::Module>(s), quirks});
        return *modules_.back().module;
    }
    std::unique_ptr<ModuleLine> line(bool gateway = false) {
        return std::make_unique<ModuleLine>(driver, kPort, 9600, time, time, 0, 0, gateway);
    }
    // Runs the job until it has finished; false when it does not within a minute.
    bool run(Job& job) {
        bool done = false;
        QObject::connect(&job, &Job::finished, [&done] { done = true; });
        job.Start();
        for (int t = 0; t < 60000 && !done; t += 5) {
            time.advance(5);
        }
        return done;
    }
    // Requests written to station 0.
    int broadcasts() {
        const auto& w = driver.writes(kPort);
        return static_cast<int>(
            std::count_if(w.begin(), w.end(), [](const Bytes& f) { return f.at(0) == 0; }));
    }
    // The port's rate and line mode now.
    std::pair<int, int> port() const {
        return {BaudRateOfCode(driver.baudCode(kPort)), driver.lineMode(kPort)};
    }

    FakeDriver driver;
    VirtualTime time;

private:
    struct Entry {
        std::unique_ptr<sim::Module> module;
        Quirks quirks;
    };

    bool Hears(const sim::Module& m) const {
        return port() ==
               std::pair<int, int>{m.line().baud,
                                   ModuleLine::LineMode(m.line().stopCode, m.line().parityCode)};
    }
    void Hear(const Bytes& frame) {
        Bytes now;
        for (Entry& e : modules_) {
            if (!e.module->Addressed(frame[0]) || !Hears(*e.module) ||
                (frame[0] == 0 && e.quirks.deafToBroadcast)) {
                continue;
            }
            const Bytes reply = e.module->Handle(frame, time.elapsed() / 1000.0).reply;
            if (e.quirks.lateMs > 0) {
                Timer* later = time.create(&owner_);
                later->setInterval(e.quirks.lateMs);
                QObject::connect(later, &Timer::timeout, &owner_, [this, later, reply] {
                    later->stop();
                    driver.deliver(kPort, reply);
                });
                later->start();
                continue;
            }
            // A 0 bit wins on the wire.
            now.resize(std::max(now.size(), reply.size()), 0xFF);
            for (std::size_t i = 0; i < reply.size(); ++i) {
                now[i] &= reply[i];
            }
        }
        if (!now.empty()) {
            driver.deliver(kPort, now);
        }
    }

    std::vector<Entry> modules_;
    QObject owner_;
};

using Verdict = AloneCheckJob::Verdict;
using Sign = AloneCheckJob::Sign;

}  // namespace

class WizardJobsTest : public QObject {
    Q_OBJECT
private slots:
    void aloneOrNot_data();
    void aloneOrNot();
    void aloneCannotBeToldThroughAGateway();
    void sweepListsEveryModuleAtItsOwnSettings();
    void sweepStopsAtTheFirst();
    void sweepNamesRegistersNotYetApplied();
    void lineGoesBackToItsOwnSettings();
};

void WizardJobsTest::aloneOrNot_data() {
    QTest::addColumn<int>("other");  // 0: none; else the other module's station
    QTest::addColumn<int>("otherBaud");
    QTest::addColumn<int>("otherLateMs");
    QTest::addColumn<bool>("deaf");  // the module itself ignores station 0
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("sign");
    const auto V = [](Verdict v) { return static_cast<int>(v); };
    const auto S = [](Sign s) { return static_cast<int>(s); };
    const QString ok = QStringLiteral("ok");
    QTest::newRow("alone") << 0 << 0 << 0 << false << ok << V(Verdict::Alone) << S(Sign::None);
    QTest::newRow("another at another rate does not hear it either")
        << 9 << 19200 << 0 << false << ok << V(Verdict::Alone) << S(Sign::None);
    QTest::newRow("answers run together")
        << 9 << 9600 << 0 << false << ok << V(Verdict::Others) << S(Sign::Collision);
    // Even the module's own station gets no answer that holds: nothing is sent to station 0.
    QTest::newRow("same station, answers run together")
        << 5 << 9600 << 0 << false << QStringLiteral("bad-answer") << V(Verdict::NotChecked)
        << S(Sign::None);
    QTest::newRow("the other answers after a complete answer")
        << 9 << 9600 << 40 << false << ok << V(Verdict::Others) << S(Sign::StrayBytes);
    QTest::newRow("only the other answers station 0")
        << 9 << 9600 << 0 << true << ok << V(Verdict::Others) << S(Sign::OtherStation);
    QTest::newRow("nothing answers station 0")
        << 0 << 0 << 0 << true << ok << V(Verdict::NoBroadcast) << S(Sign::None);
}

void WizardJobsTest::aloneOrNot() {
    QFETCH(int, other);
    QFETCH(int, otherBaud);
    QFETCH(int, otherLateMs);
    QFETCH(bool, deaf);
    QFETCH(QString, status);
    QFETCH(int, verdict);
    QFETCH(int, sign);
    Wire wire;
    wire.add(5, 4660, 9600, 0, 0, {deaf, 0});
    if (other) {
        wire.add(other, 999, otherBaud, 0, 0, {false, otherLateMs});
    }
    const auto line = wire.line();
    AloneCheckJob check(*line, 5);
    QVERIFY(wire.run(check));
    QCOMPARE(QString(StatusKey(check.result().status)), status);
    QCOMPARE(static_cast<int>(check.result().verdict), verdict);
    QCOMPARE(static_cast<int>(check.result().why), sign);
    QCOMPARE(check.result().alone(), verdict == static_cast<int>(Verdict::Alone));
    QCOMPARE(wire.broadcasts(), status == "ok" ? 1 : 0);
}

void WizardJobsTest::aloneCannotBeToldThroughAGateway() {
    Wire wire;
    wire.add(5, 4660);
    const auto line = wire.line(true);
    AloneCheckJob check(*line, 5);
    QVERIFY(wire.run(check));
    QCOMPARE(static_cast<int>(check.result().verdict), static_cast<int>(Verdict::CannotTell));
    QVERIFY(!check.result().alone());
    QVERIFY(wire.driver.writes(kPort).empty());
}

void WizardJobsTest::sweepListsEveryModuleAtItsOwnSettings() {
    Wire wire;
    wire.add(3, 300);               // at the console's 9600 NONE 1
    wire.add(7, 700, 19200, 2, 2);  // 19200 EVEN 2
    wire.add(8, 800, 19200, 2, 2);  // beside it: their answers to station 0 run together
    wire.add(12, 1200, 300, 1, 1);  // 300 ODD 1.5, which the port runs as 2
    const auto line = wire.line();
    SweepJob::Options options;
    options.last = 20;
    SweepJob sweep(*line, options);
    QVERIFY(wire.run(sweep));
    const SweepJob::Result& r = sweep.result();
    QCOMPARE(StatusKey(r.status), "ok");
    QVERIFY(r.swept);
    // 10 rates a PC port runs at, 3 parities, 2 stop bits.
    QCOMPARE(r.settingsTried, 60);
    QStringList found;
    for (const SweepJob::Module& m : r.found) {
        found << QStringLiteral("%1/%2 %3 %4 %5")
                     .arg(m.station)
                     .arg(m.hardwareId.value_or(0))
                     .arg(m.answers.baud())
                     .arg(m.answers.stopCode)
                     .arg(m.answers.parityCode);
        QVERIFY(!m.registers);
    }
    QCOMPARE(found, (QStringList{"3/300 9600 0 0", "7/700 19200 2 2", "8/800 19200 2 2",
                                 "12/1200 300 1 1"}));
    QCOMPARE(wire.port(), (std::pair<int, int>{9600, sio::BIT_8}));
}

void WizardJobsTest::sweepStopsAtTheFirst() {
    Wire wire;
    wire.add(7, 700, 115200, 0, 1);  // the second setting tried
    wire.add(9, 900, 300, 0, 0);     // the last rate
    const auto line = wire.line();
    SweepJob::Options options;
    options.stopAtFirst = true;
    SweepJob sweep(*line, options);
    QSignalSpy trying(&sweep, &SweepJob::trying);
    QVERIFY(wire.run(sweep));
    QCOMPARE(sweep.result().found.size(), std::size_t{1});
    QCOMPARE(sweep.result().found[0].station, 7);
    // 9600 NONE 1 (the port's own), then 115200 NONE 1, 115200 NONE 2, 115200 ODD 1.
    QCOMPARE(sweep.result().settingsTried, 4);
    QCOMPARE(trying.at(3), (QVariantList{115200, 0, 1}));
    QCOMPARE(wire.port(), (std::pair<int, int>{9600, sio::BIT_8}));
}

// Settings written to a module take effect at its restart: until then it answers at its old ones.
void WizardJobsTest::sweepNamesRegistersNotYetApplied() {
    Wire wire;
    sim::Module& m = wire.add(4, 400);
    m.Handle(*BuildFrame("04 06 00 1F 00 06"), 0);  // 19200, no restart
    const auto line = wire.line();
    SweepJob::Options options;
    options.last = 4;
    options.stopAtFirst = true;
    SweepJob sweep(*line, options);
    QVERIFY(wire.run(sweep));
    QCOMPARE(sweep.result().found.size(), std::size_t{1});
    const SweepJob::Module& found = sweep.result().found[0];
    QCOMPARE(found.answers.baud(), 9600);
    QVERIFY(found.registers);
    QCOMPARE(found.registers->baud(), 19200);
    QCOMPARE(wire.port(), (std::pair<int, int>{9600, sio::BIT_8}));
}

void WizardJobsTest::lineGoesBackToItsOwnSettings() {
    Wire wire;
    {
        ModuleLine line(wire.driver, kPort, 9600, wire.time, wire.time);
        QVERIFY(line.Reconfigure(19200, 2, 2));
        QCOMPARE(wire.port(), (std::pair<int, int>{19200, ModuleLine::LineMode(2, 2)}));
    }
    QCOMPARE(wire.port(), (std::pair<int, int>{9600, sio::BIT_8}));
    wire.driver.clearCalls();
    { ModuleLine untouched(wire.driver, kPort, 9600, wire.time, wire.time); }
    // The engine drops what the port held when it takes the line; nothing sets the port.
    QCOMPARE(wire.driver.callsExcept({"sio_SetWriteTimeouts", "sio_GetWriteTimeouts"}),
             QStringList{"sio_read(1, 256)"});
}

}  // namespace kvt

QTEST_GUILESS_MAIN(kvt::WizardJobsTest)
#include "tst_wizard_jobs.moc"
