// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning jobs over the Qt serial driver against several simulated modules on one
// pseudo-terminal. Stations and hardware IDs come from the simulator's own start-up lines, the
// frames the module took from its log.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "checkreport.h"
#include "clone.h"
#include "jobs.h"
#include "simlog.h"
#include "simmoduleline.h"

using namespace kvt;

namespace {

// Simulated modules without drift, their frames logged, and the ModuleLine on their line.
class Bus : public SimModuleLine {
public:
    // The fixed options come first and the test's own follow. The seed is fixed to keep runs
    // alike, and the log is what writesReceived() and the frame checks read. The baud rate here is
    // the line's: a test that gives the simulator another one with --baud must pass the same
    // number here.
    bool start(const QStringList& args, int baud = 9600) {
        return SimModuleLine::start(QStringList{"--no-drift", "--seed", "11", "--log"} + args,
                                    baud);
    }
    // Counts over the whole log since start(), for all modules on the line together, so a test
    // expecting an exact number must allow for earlier jobs.
    int writesReceived() { return SimWritesReceived(log()); }
};

// Runs a job to its end and returns false on a time-out. The spy exists before Start() because a
// job may finish inside that call; waiting for the signal afterwards would then miss it, so the
// count is looked at first. True means that the job ended, not that it succeeded: callers check
// the status.
bool Run(Job& job, int timeoutMs = 30000) {
    QSignalSpy finished(&job, &Job::finished);
    job.Start();
    return finished.count() > 0 || finished.wait(timeoutMs);
}

// A failed read gives an empty profile and a warning but does not fail the test by itself. The
// caller notices through its own comparison, or by asking for the hardware ID as the save and
// restore test does.
Profile ReadModule(ModuleLine& line, int station) {
    ReadProfileJob read(line, static_cast<std::uint8_t>(station));
    if (!Run(read) || read.result().status != JobStatus::Ok) {
        qWarning() << "read of station" << station << "ended" << StatusKey(read.result().status);
        return {};
    }
    return read.result().profile;
}

// The serial settings are station, baud, stop and parity. Without them a restore of all 31
// settings plans 27. The other options keep their defaults.
RestoreJob::Options WithSerial(bool serial) {
    RestoreJob::Options options;
    options.serial = serial;
    return options;
}

// Agrees to both questions: the first is about sending offsets to station 0, the second about the
// restart. Both add to the same counter, which must outlive the job because the lambdas hold its
// address.
RestoreJob::Questions Yes(int* asked = nullptr) {
    return {[asked] {
                if (asked) {
                    ++*asked;
                }
                return true;
            },
            [asked] {
                if (asked) {
                    ++*asked;
                }
                return true;
            }};
}

// Every setting set to a value other than the simulator's default.
Profile EverySettingChanged() {
    Profile p;
    const char* const values[][2] = {
        {"station", "9"}, {"baud", "19200"}, {"stop", "2.0"}, {"parity", "EVEN"}};
    // These four go through the parser, from the text a user would see to the raw value, and so do
    // the channel types below.
    for (const auto& v : values) {
        p.set(*FindSetting(v[0]), ParseSettingValue(*FindSetting(v[0]), v[1]).raw);
    }
    const char* const types[] = {"PT1000", "K", "J", "R", "S", "T", "E", "B", "N"};
    for (int ch = 0; ch < 9; ++ch) {
        const std::string c = "ch" + std::to_string(ch + 1) + ".";
        const Setting& type = *FindSetting(c + "type");
        p.set(type, ParseSettingValue(type, types[ch]).raw);
        // Raw tenths: offsets run from 0.1 on CH1 to 0.9 on CH9, error values from -1.0 to -1.8.
        // No two channels share a value, so a mix-up of channels shows as a difference. The cast
        // keeps negative values as two's complement words.
        p.set(*FindSetting(c + "offset"), static_cast<std::uint16_t>(ch + 1));
        p.set(*FindSetting(c + "error"), static_cast<std::uint16_t>(-10 - ch));
    }
    return p;
}

// Names instead of pointers, in the given order, so a test can compare them with a written list
// and also check the sequence of writes.
std::vector<std::string> Names(const std::vector<const Setting*>& settings) {
    std::vector<std::string> names;
    for (const Setting* s : settings) {
        names.push_back(s->name);
    }
    return names;
}

}  // namespace

// Each test starts a Bus of its own, so no station, setting or log carries over from one test to
// another. A slot ending in _data supplies the rows for the test of the same name.
class CommissionE2eTest : public QObject {
    Q_OBJECT
private slots:
    void scanFindsExactlyTheModulesPresent_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::newRow("clean line") << QStringList{};
        QTest::newRow("noise and other stations")
            << QStringList{"--fault-mix", "noise=0.25,wrong-station=0.1"};
    }
    void scanFindsExactlyTheModulesPresent() {
        QFETCH(QStringList, faults);
        Bus bus;
        // The rate is given twice: in the arguments for the simulator and as the last parameter
        // for the line.
        QVERIFY(
            bus.start(QStringList{"--modules", "3,17,200", "--baud", "115200"} + faults, 115200));
        ScanJob scan(bus.line(), 1, 247, 10);
        QSignalSpy found(&scan, &ScanJob::found);
        QVERIFY(Run(scan));
        QCOMPARE(StatusKey(scan.result().status), "ok");
        std::map<int, int> listed;
        for (const ScanJob::Module& m : scan.result().found) {
            // An unread ID becomes -1, which is no 16-bit ID, so the comparison with the announced
            // modules fails if a scan finds a station without learning its ID.
            listed[m.station] = m.hardwareId ? *m.hardwareId : -1;
        }
        QCOMPARE(listed, bus.announced(3));
        // The map above would hide a station listed twice; the signal count does not.
        QCOMPARE(found.count(), 3);  // each as it was found
        // All 247 stations less the three present.
        QCOMPARE(scan.result().silent, 244);
        if (!faults.isEmpty()) {
            // Makes sure that the faults did occur; otherwise this row would prove no more than
            // the clean one.
            QVERIFY(scan.result().noise + scan.result().otherStations > 0);
        }
    }

    // A module that answers after the scan's time-out has its answer taken by the next request:
    // the scan must still list no station that is not there and no ID that is not the module's.
    void scanWithLateAnswersListsNoFalseModule_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("modules");
        // Eight modules but ten stations scanned: a late answer from station 8 can arrive while 9
        // or 10 is being asked, and must not be taken for a module there.
        QTest::newRow("every answer 100 ms late")
            << QStringList{"--delay", "100", "--modules", "1,2,3,4,5,6,7,8"} << 9600 << 10
            << ScanJob::kDefaultMarginMs << 8;
        QTest::newRow("late answers in the fault mix")
            << QStringList{"--fault-mix", "delay=0.9:150", "--modules", "1,2,3,4,5,6,7,8"} << 9600
            << 10 << ScanJob::kDefaultMarginMs << 8;
    }
    void scanWithLateAnswersListsNoFalseModule() {
        QFETCH(QStringList, args);
        QFETCH(int, baud);
        QFETCH(int, last);
        QFETCH(int, margin);
        QFETCH(int, modules);
        Bus bus;
        QVERIFY(bus.start(args, baud));
        const std::map<int, int> present = bus.announced(static_cast<std::size_t>(modules));
        QCOMPARE(present.size(), std::size_t(modules));
        // The scans share one simulator and line, so an answer still under way at the end of one
        // scan may fall into the next.
        for (int run = 0; run < 3; ++run) {
            ScanJob scan(bus.line(), 1, last, margin);
            QVERIFY(Run(scan, 120000));
            QCOMPARE(StatusKey(scan.result().status), "ok");
            // Looks for false entries alone. A module whose answer came too late may be absent
            // from the list, so the number found is not checked.
            for (const ScanJob::Module& m : scan.result().found) {
                const auto it = present.find(m.station);
                QVERIFY2(it != present.end(), qPrintable(QString::number(m.station)));
                // A missing ID is acceptable here, another module's ID is not.
                if (m.hardwareId) {
                    // Both sides carry the station, so a failure message says which module got the
                    // wrong ID.
                    QCOMPARE(QString("%1: %2").arg(m.station).arg(*m.hardwareId),
                             QString("%1: %2").arg(m.station).arg(it->second));
                }
            }
        }
    }

    void cancelEndsTheScanAtOnce() {
        Bus bus;
        QVERIFY(bus.start({"--modules", "1,2"}));
        ScanJob scan(bus.line());
        QSignalSpy finished(&scan, &Job::finished);
        scan.Start();
        // Lets the event loop run so that the cancel meets a scan already under way.
        QTest::qWait(300);
        scan.Cancel();
        // No event loop runs between Cancel() and this line, so the signal must have come from
        // within Cancel(), and just once.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(StatusKey(scan.result().status), "cancelled");
        QVERIFY(!scan.Running());
    }

    void saveChangeEverythingRestoreGivesTheSameProfile() {
        Bus bus;
        // CH4's type and CH2's offset start away from the factory values, so the way back has to
        // restore the saved profile and not merely the defaults.
        QVERIFY(bus.start({"--restart-ms", "200", "--input-type", "4=K", "--offset", "2=0.7"}));
        const Profile saved = ReadModule(bus.line(), 1);
        QVERIFY(saved.hardwareId.has_value());

        // Every setting changed, the serial ones with the restart.
        int asked = 0;
        RestoreJob change(bus.line(), 1, EverySettingChanged(), WithSerial(true), Yes(&asked));
        QVERIFY(Run(change));
        QCOMPARE(StatusKey(change.result().status), "ok");
        QCOMPARE(asked, 2);  // the offsets to station 0, the restart
        QVERIFY(change.result().restarted);
        // Four serial settings and three for each of nine channels: 4 + 27 = 31. A setting that
        // already had its new value would make this count smaller, which is why the changed
        // profile avoids the values used at the start.
        QCOMPARE(change.result().written.size(), std::size_t(31));
        // The job leaves the line at the module's new rate; without that the read at station 9
        // below would get no answer.
        QCOMPARE(bus.line().baud(), 19200);
        const Profile changed = ReadModule(bus.line(), 9);
        QCOMPARE(Compare(EverySettingChanged(), changed).size(), std::size_t(0));
        QCOMPARE(Compare(saved, changed).size(), std::size_t(31));

        // Addressed to station 9, where the first restore left the module. The saved profile then
        // takes it back to station 1 and 9600 baud.
        RestoreJob back(bus.line(), 9, saved, WithSerial(true), Yes());
        QVERIFY(Run(back));
        QCOMPARE(StatusKey(back.result().status), "ok");
        QCOMPARE(bus.line().baud(), 9600);
        const Profile again = ReadModule(bus.line(), 1);
        // Compares the stored values themselves, so a setting missing on one side would show too.
        QCOMPARE(again.values, saved.values);
        QCOMPARE(again.hardwareId, saved.hardwareId);
    }

    void compareListsExactlyTheChangedSettings() {
        Bus bus;
        QVERIFY(bus.start({}));
        const Profile saved = ReadModule(bus.line(), 1);
        // A profile may hold a few settings only; the restore leaves those it lacks as they are on
        // the module.
        Profile three;
        three.set(*FindSetting("ch3.type"), 0x11);
        // -25 tenths, an offset of -2.5.
        three.set(*FindSetting("ch5.offset"), static_cast<std::uint16_t>(-25));
        three.set(*FindSetting("ch9.error"), 40);
        RestoreJob restore(bus.line(), 1, three, {}, Yes());
        QVERIFY(Run(restore));
        QCOMPARE(StatusKey(restore.result().status), "ok");
        QVERIFY(!restore.result().restarted);  // no serial setting: no restart
        std::vector<std::string> differ;
        // Reads the module again, so the list comes from what it now holds and not from what the
        // job reports as written.
        for (const Difference& d : Compare(saved, ReadModule(bus.line(), 1))) {
            differ.push_back(d.setting->name);
        }
        QCOMPARE(differ, (std::vector<std::string>{"ch3.type", "ch5.offset", "ch9.error"}));
    }

    // The bar ends full: after the last write without a restart, and after the restart's look.
    void aRestoreEndsItsProgressFull() {
        Bus bus;
        QVERIFY(bus.start({"--restart-ms", "200"}));
        Profile channel;
        channel.set(*FindSetting("ch2.type"), 0x10);
        Profile moved;
        moved.set(*FindSetting("station"), 3);
        // The order matters: both restores address station 1, and the second moves the module to
        // station 3. Run first, it would leave the other without an answer.
        for (const auto& [profile, serial] : {std::pair{channel, false}, std::pair{moved, true}}) {
            RestoreJob restore(bus.line(), 1, profile, WithSerial(serial), Yes());
            QSignalSpy progress(&restore, &Job::progress);
            QVERIFY(Run(restore));
            QCOMPARE(StatusKey(restore.result().status), "ok");
            QVERIFY(!progress.isEmpty());
            // The signal carries the steps done and the total; they must be equal in the last one.
            QCOMPARE(progress.last().at(0).toInt(), progress.last().at(1).toInt());
        }
    }

    void refusalsComeBeforeAnythingIsSent() {
        Bus bus;
        QVERIFY(bus.start({}));
        Profile offsets;
        offsets.set(*FindSetting("ch1.type"), 0x10);
        offsets.set(*FindSetting("ch1.offset"), 5);
        // Says no to the offset question. The restart question stays empty, as the job must end
        // before it would be needed.
        RestoreJob no(bus.line(), 1, offsets, {}, {[] { return false; }, {}});
        QVERIFY(Run(no));
        QCOMPARE(StatusKey(no.result().status), "not-confirmed");
        // The type of CH1 needs no confirmation, yet it is not written either: a no stops the
        // whole job before its first write.
        QCOMPARE(bus.writesReceived(), 0);
    }

    // A code no module takes (a profile saved from a module that held one) is not sent, and
    // only that setting: the others are written and confirmed.
    void unknownValuesAloneAreNotSent() {
        Bus bus;
        QVERIFY(bus.start({}));
        Profile p;
        p.set(*FindSetting("ch1.type"), 0x10);
        p.set(*FindSetting("ch2.type"), 0x0099);
        p.set(*FindSetting("ch2.error"), 200);  // 20.0, beyond 12.7
        p.set(*FindSetting("ch3.error"), 5);
        RestoreJob restore(bus.line(), 1, p, {}, Yes());
        QVERIFY(Run(restore));
        const RestoreJob::Result& r = restore.result();
        QCOMPARE(StatusKey(r.status), "out-of-range");
        // The status reports the values left out, while done() says that the job still went
        // through to its end.
        QVERIFY(r.done());
        QCOMPARE(Names(r.written), (std::vector<std::string>{"ch1.type", "ch3.error"}));
        QCOMPARE(r.unknown.size(), std::size_t(2));
        QCOMPARE(r.unknown[0].setting->name, std::string("ch2.type"));
        QCOMPARE(r.unknown[0].raw, std::uint16_t(0x0099));
        QCOMPARE(r.unknown[1].setting->name, std::string("ch2.error"));
        QCOMPARE(bus.writesReceived(), 2);
        // Station 01, function 06, then the register: types start at 0x00DC for CH1, so CH2 is
        // 0x00DD. Error values start at 0x05DC in the same way.
        QVERIFY(!bus.log().contains(" RX 01 06 00 DD "));  // ch2.type
        QVERIFY(!bus.log().contains(" RX 01 06 05 DD "));  // ch2.error
    }

    // The restart writes the value it is given, and an exception answering it is a refusal:
    // the module did not restart.
    void aRefusedRestartIsNoRestart() {
        Bus bus;
        QVERIFY(bus.start({"--restart-ms", "200"}));
        Profile moved;
        moved.set(*FindSetting("station"), 12);
        RestoreJob::Options options = WithSerial(true);
        options.restartValue = 0x1234;  // the simulator takes only 0xAA55
        RestoreJob restore(bus.line(), 1, moved, options, Yes());
        QVERIFY(Run(restore));
        const RestoreJob::Result& r = restore.result();
        QCOMPARE(StatusKey(r.status), "exception");
        QVERIFY(r.restartRefused);
        QVERIFY(!r.restarted);
        // The station was written before the restart was tried, so it stays in the list although
        // the job ends with an exception.
        QCOMPARE(Names(r.written), std::vector<std::string>{"station"});
        QCOMPARE(r.last.exceptionCode, std::uint8_t(0x03));
        // The new station answers at once; the restart went to it with the value given.
        QVERIFY(bus.log().contains(" RX 0C 06 00 25 12 34 "));
        QVERIFY(!bus.log().contains("restarting"));

        CloneJob::Options cloneOptions;
        cloneOptions.station = 12;
        cloneOptions.restartValue = 0x4321;
        // The source is read from the very module being cloned, so the station is the one thing to
        // change, from 12 to 20. No offset differs, and the offset question can stay empty.
        CloneJob clone(bus.line(), ReadModule(bus.line(), 12), 20, cloneOptions,
                       {{}, [] { return true; }});
        QVERIFY(Run(clone));
        QCOMPARE(StatusKey(clone.result().status), "exception");
        QVERIFY(!clone.result().restore->restarted);
        QVERIFY(!clone.result().pass());
        // Station 20 is 0x14: the clone, too, sends the restart to the new station and with the
        // value from its options.
        QVERIFY(bus.log().contains(" RX 14 06 00 25 43 21 "));
    }

    void restoreCutByAPortLossSaysWhatWasWritten() {
        Bus bus;
        QVERIFY(bus.start({}));
        RestoreJob::Options options = WithSerial(false);
        options.writeAll = true;  // no reading first: the progress counts writes
        RestoreJob restore(bus.line(), 1, EverySettingChanged(), options, Yes());
        // The progress handler runs inside the job, after the fifth write was confirmed, so the
        // simulator dies at a known point in the plan. A count other than five would leave the
        // handler early, and the module would keep running.
        connect(&restore, &Job::progress, this, [&bus](int done, int) {
            if (done == 5) {
                QCOMPARE(bus.writesReceived(), 5);
                bus.sim().stop(SIGKILL);  // the adapter goes with its module
            }
        });
        QVERIFY(Run(restore));
        const RestoreJob::Result& r = restore.result();
        QCOMPARE(StatusKey(r.status), "port-lost");
        const std::vector<std::string> plan = Names(restore.Plan());
        // Nine channels with type, offset and error value; the serial settings are left out by the
        // options.
        QCOMPARE(plan.size(), std::size_t(27));
        QCOMPARE(Names(r.written), std::vector<std::string>(plan.begin(), plan.begin() + 5));
        QVERIFY(r.uncertain != nullptr);
        // The sixth write had no confirmation when the line went, so the module may or may not
        // have taken it. It counts as neither written nor unwritten: 5 + 1 + 21 makes up the 27.
        QCOMPARE(r.uncertain->name, plan[5]);
        QCOMPARE(Names(r.unwritten), std::vector<std::string>(plan.begin() + 6, plan.end()));
    }

    // Three modules on one line, each cloned at its station: the offsets are the modules' own
    // already, so nothing goes to station 0 and the three may share the line.
    void cloneOfThreeModulesStepsTheStationAndReports() {
        Bus bus;
        QVERIFY(bus.start({"--restart-ms", "200", "--modules", "2,3", "--module", "1",
                           "--input-type", "all=J", "--error-output", "all=-1.5"}));
        const std::map<int, int> ids = bus.announced(3);
        const Profile source = ReadModule(bus.line(), 1);
        QTemporaryDir dir;
        ReportFile report = ReportFile::Open(dir.filePath("report.csv"));
        for (int station : {1, 2, 3}) {
            CloneJob::Options options;
            options.station = static_cast<std::uint8_t>(station);
            // Modules 1, 2 and 3 go to stations 10, 11 and 12. The new stations do not overlap the
            // old ones, so no clone moves a module onto an address still in use on the line.
            CloneJob clone(bus.line(), source, 9 + station, options, {{}, [] { return true; }});
            QVERIFY(Run(clone));
            QCOMPARE(StatusKey(clone.result().status), "ok");
            QVERIFY(clone.result().pass());
            QVERIFY(report.Append(ReportLine(clone.result().row(QDateTime::currentDateTimeUtc()),
                                             &*clone.result().check)));
        }
        // A write to station 0 reaches all modules on the line at once, so there must be none
        // while three share it.
        QVERIFY(!bus.log().contains(" RX 00 06 "));
        QFile file(report.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = file.readAll().split('\n');
        QCOMPARE(rows.size(), 5);  // header, three rows, the empty rest after the last break
        QVERIFY(rows[0].startsWith("time,station,id,result,differences,written,check,"));
        // The order in which the settings are written: by channel, type before error value.
        // Offsets are missing because they match the source already, and the station comes last so
        // that the channel writes still go to the old address.
        const QByteArray types =
            "ch1.type ch1.error ch2.type ch2.error ch3.type ch3.error "
            "ch4.type ch4.error ch5.type ch5.error ch6.type ch6.error "
            "ch7.type ch7.error ch8.type ch8.error ch9.type ch9.error ";
        for (int i = 0; i < 3; ++i) {
            // A plain split at commas suffices as long as no cell contains one; a quoted cell with
            // a comma would change this count.
            const QList<QByteArray> cells = rows[i + 1].split(',');
            QCOMPARE(cells.size(), 58);
            QVERIFY(QDateTime::fromString(QString(cells[0]), Qt::ISODate).isValid());
            QCOMPARE(cells[1].toInt(), 10 + i);
            // IDs are looked up by the old station, i + 1, since the simulator announced them
            // before the modules moved.
            QCOMPARE(cells[2].toInt(), ids.at(i + 1));
            QCOMPARE(cells[3], QByteArray("ok"));
            QCOMPARE(cells[4], QByteArray(""));
            // Module 1 is the source: only its station differs.
            QCOMPARE(cells[5], (i == 0 ? QByteArray() : types) + "station");
            QCOMPARE(cells[6], QByteArray("pass"));
        }
        // Each module answers at its new station with the source's channel settings.
        for (int i = 0; i < 3; ++i) {
            const Profile p = ReadModule(bus.line(), 10 + i);
            QCOMPARE(p.hardwareId, std::optional<std::uint16_t>(ids.at(i + 1)));
            Profile expected = source;
            // The expected profile keeps the source's hardware ID, which differs from that of
            // modules 2 and 3. Compare looks at settings, so the ID is checked separately above.
            expected.set(*FindSetting("station"), static_cast<std::uint16_t>(10 + i));
            QCOMPARE(Compare(expected, p).size(), std::size_t(0));
        }
    }
};

// No window is used here, so the test runs on a core application without a display; the event loop
// it provides is what the jobs and Run() wait on.
QTEST_GUILESS_MAIN(CommissionE2eTest)
#include "tst_commission_e2e.moc"
