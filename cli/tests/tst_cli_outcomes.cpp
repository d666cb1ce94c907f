// SPDX-License-Identifier: GPL-3.0-or-later
// How kvt7418-cli's commands end and what they leave behind: the line's stop bits and parity
// before and after a restart, the files save and watch write (checked before the port opens,
// never cut short unasked), watch's exit code and its end at SIGINT or SIGTERM with its report,
// and the words for a profile that does not read.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "clirun.h"
#include "simprocess.h"

using namespace kvt;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool WriteAll(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// The first line of a recording of stations, as the command line writes it (in English).
const QByteArray kHeader =
    "\xEF\xBB\xBFtime,station,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),CH6 (°C),CH7 (°C),"
    "CH8 (°C),CH9 (°C),CJ (°C),status\r\n";

// A row of the simulator's module at station 1 at its set points (--no-drift).
bool IsSetPointRow(const QByteArray& row) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,1,"
                       "23\\.5,21\\.0,25\\.2,"
                       "19\\.8,30\\.4,22\\.7,18\\.3,26\\.9,20\\.6,25\\.0,ok\\r$"));
    return pattern.match(QString::fromUtf8(row)).hasMatch();
}

}  // namespace

class CliOutcomesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString noPort() const { return path("no-such-tty"); }

private slots:
    // The module runs at 2 stop bits and odd parity, which the simulator checks as far as a
    // pseudo-terminal shows them (two stop bits, the odd flag).
    void theLineRunsAtTheModulesStopBitsAndParity() {
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--check-frame", "--station", "3", "--stop-code", "2",
                           "--parity-code", "1", "--restart-ms", "200", "--id", "4242"}));
        const QStringList port{"--port", sim.device()};
        const QStringList at3 = port + QStringList{"--station", "3"};
        const QStringList line{"--stop", "2", "--parity", "odd"};
        QCOMPARE(Cli(at3 + QStringList{"read", "id"}).exit, 4);  // 8N1: nothing heard
        const Outcome id = Cli(at3 + line + QStringList{"read", "id"});
        QCOMPARE(id.exit, 0);
        QCOMPARE(id.out, QStringLiteral("id  4242\n"));

        // A new rate: after the restart the line keeps the stop bits and parity it runs at.
        const Outcome moved = Cli(at3 + line + QStringList{"--yes", "set", "baud=19200"});
        QCOMPARE(moved.exit, 0);
        QCOMPARE(moved.out, QStringLiteral("written: baud\nrestarted; reach it next time with "
                                           "--station 3 --baud 19200 --stop 2.0 --parity ODD\n"));
        const QStringList next = moved.out.section(QStringLiteral("next time with "), 1)
                                     .trimmed()
                                     .split(QLatin1Char(' '));
        QCOMPARE(Cli(port + next + QStringList{"read", "id"}).out, QStringLiteral("id  4242\n"));

        // New stop bits and parity: the module at 1.5 stop bits is reached at 2.
        const Outcome changed =
            Cli(port + next + QStringList{"--yes", "--json", "set", "stop=1.5", "parity=EVEN"});
        QCOMPARE(changed.exit, 0);
        QCOMPARE(changed.json()["result"].toString(), "ok");
        QCOMPARE(changed.json()["restarted"].toBool(), true);
        QCOMPARE(changed.json()["station"].toInt(), 3);
        QCOMPARE(changed.json()["baud"].toInt(), 19200);
        QCOMPARE(changed.json()["stop"].toString(), "1.5");
        QCOMPARE(changed.json()["parity"].toString(), "EVEN");
        const QStringList now{"--baud", "19200", "--stop", "1.5", "--parity", "even"};
        QCOMPARE(Cli(at3 + now + QStringList{"read", "id"}).out, QStringLiteral("id  4242\n"));
        QCOMPARE(Cli(at3 + QStringList{"--baud", "19200", "read", "id"}).exit, 4);  // 1 stop bit
    }

    // A path that cannot be written is found before the port opens (here there is none).
    void saveChecksItsFileBeforeThePort_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QVERIFY(WriteAll(path("plain.txt"), "text\n", QIODevice::WriteOnly));
        QTest::newRow("no such folder") << path("missing/p.json") << "No such file or directory";
        QTest::newRow("below a file") << path("plain.txt/p.json") << "Not a directory";
        QTest::newRow("a folder") << dir_.path() << "Filename refers to a directory";
    }
    void saveChecksItsFileBeforeThePort() {
        QFETCH(QString, file);
        QFETCH(QString, why);
        const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
        const Outcome o = Cli({"--port", noPort(), "save", file});
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.err, "kvt7418-cli: cannot write " + file + ": " + why + "\n");
        QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    }

    void saveFailsInTheSystemsWordsAndKeepsTheOldProfile() {
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift"}));
        // A device is written in place, never replaced; a full one fails.
        const Outcome full = Cli({"--port", sim.device(), "save", "/dev/full"});
        QCOMPARE(full.exit, 2);
        QCOMPARE(full.err,
                 QStringLiteral("kvt7418-cli: cannot write /dev/full: No space left on device\n"));
        QVERIFY(QFileInfo::exists("/dev/full") && !QFileInfo("/dev/full").isFile());

        // Files that may not grow past 512 bytes, as on a full disk (the port's lock file fits,
        // a profile does not): the old profile stays as it was.
        QTemporaryDir folder;
        const QString profile = folder.filePath("station1.json");
        QVERIFY(WriteAll(profile, "the old profile\n", QIODevice::WriteOnly));
        const Outcome limited =
            RunProgram("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"",
                                   KVT_CLI_PATH, "--port", sim.device(), "save", profile});
        QCOMPARE(limited.exit, 2);
        QCOMPARE(limited.err, "kvt7418-cli: cannot write " + profile + ": File too large\n");
        QCOMPARE(ReadAll(profile), QByteArray("the old profile\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"station1.json"});  // no temporary file left behind

        const Outcome saved = Cli({"--port", sim.device(), "save", profile});
        QCOMPARE(saved.exit, 0);
        QVERIFY(ReadAll(profile).contains("\"kvt7418-profile\""));
    }

    void watchCsvNeverCutsAFileShortUnasked() {
        const QString notes = path("notes.csv");
        QVERIFY(WriteAll(notes, "my notes\n", QIODevice::WriteOnly));
        const QStringList once{"watch", "--interval", "0.1", "--count", "1", "--csv"};
        // Refused before the port opens (here there is none), the file as it was.
        const Outcome refused = Cli(QStringList{"--port", noPort()} + once + QStringList{notes});
        QCOMPARE(refused.exit, 2);
        QCOMPARE(refused.err, "kvt7418-cli: cannot write " + notes +
                                  ": it exists and holds no recording of these columns "
                                  "(--force overwrites it)\n");
        QCOMPARE(ReadAll(notes), QByteArray("my notes\n"));
        const QString nowhere = path("missing/w.csv");
        QCOMPARE(Cli(QStringList{"--port", noPort()} + once + QStringList{nowhere}).err,
                 "kvt7418-cli: cannot write " + nowhere + ": No such file or directory\n");

        SimProcess sim;
        QVERIFY(sim.start({"--no-drift"}));
        const QStringList port{"--port", sim.device()};
        QCOMPARE(Cli(port + once + QStringList{notes, "--force"}).exit, 0);
        QList<QByteArray> rows = ReadAll(notes).split('\n');
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0] + '\n', kHeader);
        QVERIFY2(IsSetPointRow(rows[1]), rows[1].constData());

        // A recording of the same columns goes on, after a row a killed run left unfinished.
        QVERIFY(WriteAll(notes, "2026-12-31T12:00:00.000+00:00,23.5", QIODevice::Append));
        const Outcome more =
            Cli(port + QStringList{"watch", "--interval", "0.1", "--count", "2", "--csv", notes});
        QCOMPARE(more.exit, 0);
        rows = ReadAll(notes).split('\n');
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[0] + '\n', kHeader);
        QVERIFY(IsSetPointRow(rows[1]));
        QCOMPARE(rows[2], QByteArray("2026-12-31T12:00:00.000+00:00,23.5\r"));
        QVERIFY(IsSetPointRow(rows[3]));
        QVERIFY(IsSetPointRow(rows[4]));
        QCOMPARE(rows[5], QByteArray());
    }

    // Exit 0 when every cycle was answered (the recording format test), 4 when none was (the
    // silent station there), 1 when some were not.
    void watchExitsWith1WhenSomeCyclesWentUnanswered() {
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--seed", "5", "--fault-mix", "bad-crc=0.5"}));
        const Outcome o =
            Cli({"--port", sim.device(), "watch", "--interval", "0.05", "--count", "8"});
        // Unanswered cycles end in the channels' status; a failed cold-junction read alone
        // ("cj crc-error") leaves its cycle answered.
        const int answered = 8 - static_cast<int>(o.out.count(QStringLiteral("  crc-error\n")));
        QVERIFY2(answered > 0 && answered < 8, qPrintable(o.out));  // this seed gives both
        QCOMPARE(o.out.count('\n'), 1 + 8);                         // the header and the rows
        QCOMPARE(o.exit, 1);
        QCOMPARE(o.err,
                 QStringLiteral("kvt7418-cli: watch: %1 of 8 cycles answered\n").arg(answered));
    }

    void aSignalEndsWatchAfterTheRowUnderWay_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    }
    void aSignalEndsWatchAfterTheRowUnderWay() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        // Each answer 150 ms late and the next cycle due at once: a cycle is always under way.
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--delay", "150"}));
        const QString csv = path(name + ".csv");
        const QString report = path(name + "-report.csv");
        QProcess watch;
        watch.setProcessEnvironment(CliEnvironment());
        watch.start(KVT_CLI_PATH, {"--port", sim.device(), "--timeout", "2000", "watch",
                                   "--interval", "0.05", "--csv", csv, "--report", report});
        // The header and the first row are out: the next cycle is under way.
        QVERIFY(QTest::qWaitFor([&watch] { return watch.peek(1 << 16).count('\n') >= 2; }, 20000));
        QCOMPARE(::kill(static_cast<pid_t>(watch.processId()), signal), 0);
        QVERIFY(QTest::qWaitFor([&watch] { return watch.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 0);

        QStringList lines =
            QString::fromUtf8(watch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.takeFirst().startsWith("time  "));
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join('\n')));  // the one under way finished
        const QList<QByteArray> rows = ReadAll(csv).split('\n');
        QCOMPARE(rows.size(), lines.size() + 2);  // the header, the rows, nothing after the last
        QCOMPARE(rows.first() + '\n', kHeader);
        for (int i = 1; i <= lines.size(); ++i) {
            QVERIFY2(IsSetPointRow(rows[i]), rows[i].constData());
        }
        QCOMPARE(rows.last(), QByteArray());
        QCOMPARE(QString::fromUtf8(watch.readAllStandardError()),
                 QStringLiteral("kvt7418-cli: watch: stopped by %1: %2 of %2 cycles answered, %2 "
                                "rows written to %3, the report in %4\n")
                     .arg(name)
                     .arg(lines.size())
                     .arg(csv, report));
        // The report of the run: a row for each channel and the cold junction, each with as
        // many values as the rows.
        const QList<QByteArray> figures = ReadAll(report).split('\n');
        QCOMPARE(figures.size(), 1 + 10 + 1);
        for (int trace = 1; trace <= 10; ++trace) {
            QCOMPARE(figures[trace].split(',').value(4).toInt(), lines.size());
        }
    }

    // Each kind of broken profile with its own words, before any port is opened.
    void aProfileThatDoesNotReadSaysWhy_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        const QByteArray head = R"({"format": "kvt7418-profile", "version": 1, )";
        QTest::newRow("not JSON") << QByteArray("nonsense") << "not JSON: illegal value";
        QTest::newRow("not a profile")
            << QByteArray(R"({"format": "spreadsheet"})") << "not a KVT7418 profile";
        QTest::newRow("newer") << QByteArray(R"({"format": "kvt7418-profile", "version": 2})")
                               << "written by a newer version: 2";
        QTest::newRow("wrong type") << head + R"("settings": []})"
                                    << "a field of the wrong type: settings";
        QTest::newRow("unknown setting") << head + R"("settings": {"colour": "red"}})"
                                         << "an unknown setting: colour";
        QTest::newRow("bad value") << head + R"("settings": {"ch1.type": "Q"}})"
                                   << "a bad value: ch1.type";
        QTest::newRow("out of range") << head + R"("settings": {"station": "300"}})"
                                      << "a value outside the module's range: station";
    }
    void aProfileThatDoesNotReadSaysWhy() {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        const QString file = path(QStringLiteral("broken-%1.json").arg(QTest::currentDataTag()));
        QVERIFY(WriteAll(file, text, QIODevice::WriteOnly));
        const Outcome o = Cli({"--port", noPort(), "compare", file});
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.err, "kvt7418-cli: " + file + ": " + why + "\n");
    }
};

QTEST_GUILESS_MAIN(CliOutcomesTest)
#include "tst_cli_outcomes.moc"
