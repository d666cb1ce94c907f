// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli clone, one module a run, as a script runs it over a batch: the modules are
// simulators connected one after another to the same line (a relay whose device the command
// opens), and the report and certificate each run leaves are checked against the simulator's
// command line.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "clirun.h"
#include "pdftext.h"
#include "ptyrelay.h"
#include "simprocess.h"

using namespace kvt;

namespace {

// Every channel a PT100 with the error output value -12.8, at 19200 baud.
const QByteArray kTemplate =
    R"({"format": "kvt7418-profile", "version": 1, "settings": {"station": 1, "baud": 19200,)"
    R"( "ch1.type": "PT100", "ch1.error": -12.8, "ch2.type": "PT100", "ch2.error": -12.8,)"
    R"( "ch3.type": "PT100", "ch3.error": -12.8, "ch4.type": "PT100", "ch4.error": -12.8,)"
    R"( "ch5.type": "PT100", "ch5.error": -12.8, "ch6.type": "PT100", "ch6.error": -12.8,)"
    R"( "ch7.type": "PT100", "ch7.error": -12.8, "ch8.type": "PT100", "ch8.error": -12.8,)"
    R"( "ch9.type": "PT100", "ch9.error": -12.8}})";

// A file that cannot be opened reads as empty, which then fails the comparison of its rows or
// content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The relay's device stays the same for the whole class while attach() changes the simulator
// behind it. The runs in the first test build on each other through one report.csv, so their order
// matters.
class CliCloneTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A runtime folder, as a login session has one: the certificates' Qt Gui warns without.
        QVERIFY(QDir(dir_.path()).mkdir("runtime"));
        // Qt expects the runtime folder to be open to its owner alone and warns otherwise. A
        // warning would end up in the standard error that the first run expects to be empty.
        QFile::setPermissions(path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", path("runtime").toLocal8Bit());
        QVERIFY(relay_.start());
        QFile file(path("master.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kTemplate);
        file.close();
        QVERIFY(QDir(dir_.path()).mkdir("certs"));
    }

    void eachRunClonesChecksAndRecordsOneModule() {
        QVERIFY(attach({"--id", "4660"}));
        const Outcome first = clone(5);
        QCOMPARE(first.exit, 0);
        const QString certificate =
            path("certs/station-5-id-4660-" + QDate::currentDate().toString("yyyyMMdd") + ".pdf");
        // The template has 20 settings: 11 are written (nine error values, baud and station) and
        // the nine types match already. Its station 1 gives way to --next-station 5, while stop
        // bits and parity, which it does not name, stay as they were. The station after 5 is 6.
        QCOMPARE(first.out,
                 "found: station 1, 9600 baud, ID 4660\n"
                 "written: ch1.error ch2.error ch3.error ch4.error ch5.error ch6.error ch7.error "
                 "ch8.error ch9.error baud station\n"
                 "unchanged: 9 settings as the template has them\n"
                 "check: pass\n"
                 "reach it with --station 5 --baud 19200 --stop 1.0 --parity NONE\n"
                 "report: " +
                     path("report.csv") + "\ncertificate: " + certificate + "\nnext station: 6\n");
        QCOMPARE(first.err, QString());
        QCOMPARE(PdfPages(certificate), 1);
        // The command line speaks English, its certificates too.
        QVERIFY(!LineWith(PdfLines(certificate), {"Station", "5"}).isEmpty());

        // An open input: the module fails, and says where and why.
        QVERIFY(attach({"--id", "4661", "--faulty", "4"}));
        // Cloning and checking are judged apart: the settings are written, so the result is "ok",
        // while the open CH4 makes the check and the exit code fail.
        const Outcome failed = clone(6, {"--json"});
        QCOMPARE(failed.exit, 1);
        QCOMPARE(failed.err, "kvt7418-cli: clone: the module fails its sensor check\n");
        const QJsonObject json = failed.json();
        QCOMPARE(json["result"].toString(), "ok");
        QCOMPARE(json["check"].toString(), "fail");
        QCOMPARE(json["failures"].toArray(), QJsonArray{"ch4:open-input"});
        QCOMPARE(json["station"].toInt(), 6);
        // A module that fails does not use up its station number: 6 is offered again, where the
        // passing run moved on from 5 to 6.
        QCOMPARE(json["nextStation"].toInt(), 6);

        // The first module again: a warning, and without --yes nothing is written.
        QVERIFY(attach({"--id", "4660"}));
        const Outcome again = clone(6, {}, false);
        QCOMPARE(again.exit, 5);
        // Matched in two parts, since what stands between the station and the check's verdict
        // changes from run to run.
        QVERIFY2(again.err.startsWith("kvt7418-cli: warning: the module with ID 4660 is in " +
                                      path("report.csv") + " already (station 5, "),
                 qPrintable(again.err));
        QVERIFY(again.err.contains(", check pass)\n"));
        // A received frame with 06 as its second byte counts as a write here. attach() made a new
        // simulator, so the log holds this run's frames and not the writes of the first one.
        QVERIFY(!sim_->log().contains(QRegularExpression(" RX [0-9A-F]{2} 06 ")));

        const QList<QByteArray> rows = ReadAll(path("report.csv")).split('\n');
        QCOMPARE(rows.size(), 4);  // the header, two modules, the empty rest
        QVERIFY(rows[1].contains(",5,4660,ok,,ch1.error "));
        // The failing module has its row too, with "ok" for the cloning; the check's verdict and
        // reason follow further on in the same row.
        QVERIFY(rows[2].contains(",6,4661,ok,,ch1.error "));
        QVERIFY(rows[2].contains(",fail,ch4:open-input,19200,"));
    }

    void refusalsBeforeAnythingIsWritten_data() {
        QTest::addColumn<QStringList>("sim");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("err");
        // The module runs at 4800 baud, neither of the two rates that the message names.
        QTest::newRow("no module")
            << QStringList{"--module", "7", "--baud", "4800"} << QStringList{} << 4
            << "kvt7418-cli: clone: no module answers at station 0 at "
               "9600 or 19200 baud\n";
        // Station 9 has to be the number the test function passes to --next-station. Two modules
        // are on the line here as well, but the taken station is what gets reported.
        QTest::newRow("the next station taken")
            << QStringList{"--module", "1", "--module", "9", "--baud", "19200"} << QStringList{}
            << 1
            << "kvt7418-cli: clone: a module answers at that station already; nothing was "
               "written\n";
        QTest::newRow("two modules") << QStringList{"--modules", "1,2"} << QStringList{} << 1
                                     << "kvt7418-cli: clone: more than one module answers on "
                                        "the line; nothing was written\n";
        // The template itself is given as the report, a file that exists and does not start with a
        // report's header.
        QTest::newRow("not a report")
            << QStringList{} << QStringList{"--report", "master.json"} << 2
            << "kvt7418-cli: cannot write master.json: not a "
               "commissioning report (its first line is no report's "
               "header)\n";
        // Here the option's name alone is a marker: the test function leaves the option out and
        // holds the expected message itself, so the last column stays empty.
        QTest::newRow("no --next-station")
            << QStringList{} << QStringList{"--next-station"} << 2 << QString();
    }
    void refusalsBeforeAnythingIsWritten() {
        QFETCH(QStringList, sim);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, err);
        QVERIFY(attach(sim));
        // With --yes given, a refusal cannot come from a missing confirmation.
        QStringList words = {"--port", relay_.device(), "--yes", "clone", path("master.json")};
        if (args == QStringList{"--next-station"}) {
            const Outcome o = Cli(words);
            QCOMPARE(o.exit, exit);
            QCOMPARE(o.err, "kvt7418-cli: clone needs --next-station N (try --help)\n");
            return;
        }
        words << "--next-station"
              << "9";
        for (int i = 0; i < args.size(); ++i) {
            // The data rows name the file without its folder, so it gets its full path here; the
            // expected message gets the same replacement below.
            words << (args[i].endsWith(".json") ? path(args[i]) : args[i]);
        }
        const Outcome o = Cli(words);
        QCOMPARE(o.exit, exit);
        QCOMPARE(o.err, QString(err).replace("master.json", path("master.json")));
        // Byte for byte as written at the start. The rows share this file as their template, so a
        // change made in one would spoil those after it.
        QCOMPARE(ReadAll(path("master.json")), kTemplate);
        QVERIFY(!sim_->log().contains(QRegularExpression(" RX [0-9A-F]{2} 06 ")));
    }

private:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // A fresh simulator on the line (the one before stopped), with the options every module of
    // these tests has.
    bool attach(const QStringList& options) {
        // The relay lets go of the old device before the assignment below destroys the simulator
        // that owns it.
        relay_.detach();
        sim_ = std::make_unique<SimProcess>();
        // The relay is attached only if the simulator started, as its device is needed for that. A
        // false result stops the calling test.
        return sim_->start(QStringList{"--no-drift", "--log", "--restart-ms", "200"} + options) &&
               relay_.attach(sim_->device());
    }
    // Each call uses the same report and certificate folder, so a later run sees what earlier ones
    // recorded. With yes false the command runs unconfirmed.
    Outcome clone(int station, const QStringList& more = {}, bool yes = true) {
        return Cli(QStringList{"--port", relay_.device(), "clone", path("master.json"),
                               "--next-station", QString::number(station), "--report",
                               path("report.csv"), "--certificates", path("certs")} +
                   (yes ? QStringList{"--yes"} : QStringList{}) + more);
    }

    // Members are destroyed from the last to the first: the simulator ends, then the relay, and
    // the folder is removed after both.
    QTemporaryDir dir_;
    PtyRelay relay_;
    std::unique_ptr<SimProcess> sim_;
};

// Runs the tests under a QCoreApplication, so this program needs no display.
QTEST_GUILESS_MAIN(CliCloneTest)
#include "tst_cli_clone.moc"
