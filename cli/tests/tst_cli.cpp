// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli as a script runs it: each command's output and exit code against simulated
// modules on a pseudo-terminal, --json parsed, and the usage errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "clirun.h"
#include "simlog.h"
#include "simprocess.h"
#include "tcpfront.h"

using namespace kvt;

namespace {

// A Modbus TCP gateway that answers every request with one exception code, as a gateway whose
// module is missing does (0x0B), written out byte by byte.
class ExceptionGateway {
public:
    // Listens on a free port of the loopback address, which url() then names, so url() is of use
    // only after this returned true. The answers are given from the test's event loop, which
    // RunProgram keeps running while it waits for the command.
    bool start(std::uint8_t code) {
        code_ = code;
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                // TCP keeps no message borders: a request may come in pieces, or two in one read.
                // The bytes are collected until a whole request is there.
                pending_ += client->readAll();
                // The header: transaction (2), protocol (2), length (2), then unit and PDU.
                while (pending_.size() >= 8 &&
                       pending_.size() >= 6 + (quint8(pending_[4]) << 8 | quint8(pending_[5]))) {
                    // The length field, high byte first, counts what comes after it. A read of one
                    // register has length 6 there (unit, function, address, count), so the request
                    // is 6 + 6 = 12 bytes long.
                    const QByteArray request =
                        pending_.left(6 + (quint8(pending_[4]) << 8 | quint8(pending_[5])));
                    pending_.remove(0, request.size());
                    // The first four bytes go back as they came, so that the client can match the
                    // answer to its request by the transaction number.
                    QByteArray answer = request.left(4);
                    // Length 3: unit, function and exception code. The size is given because the
                    // first byte is zero and would end a plain C string.
                    answer += QByteArray("\x00\x03", 2);
                    answer += request[6];
                    // The high bit marks an exception: function 0x03 comes back as 0x83. For
                    // station 5 and code 0x0B the answer ends with 05 83 0B.
                    answer += char(quint8(request[7]) | 0x80);
                    answer += char(code_);
                    client->write(answer);
                }
            });
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const {
        return QStringLiteral("modbus-tcp://127.0.0.1:%1").arg(server_.serverPort());
    }

private:
    QTcpServer server_;
    std::uint8_t code_ = 0;
    QByteArray pending_;
};

// A settings store of the console whose port map has these entries.
bool WritePortMap(const QTemporaryDir& config, const QMap<QString, QString>& entries) {
    // The place where QSettings looks for the console's store once XDG_CONFIG_HOME is this
    // directory; the name has to match kConsoleProgram. Pass the directory's path to Cli as
    // configHome, or the command sees an empty store.
    QFile store(config.filePath("kvt7418-console.conf"));
    if (!store.open(QIODevice::WriteOnly)) {
        return false;
    }
    QByteArray text = "[Ports]\nSystemPorts=false\n";
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        text += it.key().toUtf8() + "=" + it.value().toUtf8() + "\n";
    }
    // A short write is a failure too. The file closes on return, so its text is complete when the
    // command starts.
    return store.write(text) == text.size();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and they share one simulator with modules
// at stations 2 and 9. Some build on earlier ones: the profile that saveSetCompareRestore leaves
// is what brings station 2 back near the end. Slots that need other simulator options, or that
// stop the simulator, start one of their own.
class CliTest : public QObject {
    Q_OBJECT
private:
    // The shared simulator, started in initTestCase.
    SimProcess sim_;
    // What the shared simulator has logged so far. New text is appended wherever the log is looked
    // at, so the start-up lines with the IDs stay available to ids().
    QString log_;
    // Lives as long as the test object, so a file written by one slot can be read by a later one.
    QTemporaryDir dir_;

    // Saved from station 2 by saveSetCompareRestore and used again by
    // serialSettingsRestartAndFollowTheModule, so the first has to run before the second.
    QString file2() const { return dir_.filePath("station2.json"); }
    QString file9() const { return dir_.filePath("station9.json"); }

    // For commands to the shared simulator. Tests with a port of their own call Cli directly.
    QStringList on(const QStringList& args) const {
        return QStringList{"--port", sim_.device()} + args;
    }
    // Station -> ID, from the simulator's start-up lines.
    std::map<int, int> ids() { return SimModuleIds(log_ += sim_.log()); }

private slots:
    void initTestCase() {
        // The exact texts below rest on these options: without drift a channel at 23.5 stays
        // there, and channel 2 reads as a fault at both stations.
        QVERIFY(sim_.start({"--no-drift", "--seed", "3", "--restart-ms", "200", "--faulty", "2",
                            "--log", "--modules", "2,9"}));
        // The IDs are taken from the log rather than written into the tests, so nothing may run
        // before both modules have announced themselves; id.at(2) in the scan test would throw.
        QVERIFY(QTest::qWaitFor([this] { return ids().size() == 2; }, 5000));
    }

    // Each row is a command line and the middle part of its message; the test adds the program's
    // name and the hint. The port "x" does not have to exist: exit 2 instead of 3 shows that the
    // words are judged before a port is opened.
    void badArgumentsGiveUsageAndExit2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "no command given";
        QTest::newRow("no port") << QStringList{"read"} << "--port is needed";
        QTest::newRow("unknown command")
            << QStringList{"--port", "x", "fly"} << "unknown command 'fly'";
        QTest::newRow("unknown option")
            << QStringList{"--port", "x", "--fast", "read"} << "unknown option --fast";
        QTest::newRow("missing value") << QStringList{"read", "--port"} << "--port needs a value";
        // The valid cj comes first, so the message has to name the item that is wrong, not the
        // first one.
        QTest::newRow("read what")
            << QStringList{"--port", "x", "read", "cj", "ch1.colour"}
            << "read takes all, ch1..ch9, cj, id or setting names, not 'ch1.colour'";
        QTest::newRow("read ch10")
            << QStringList{"--port", "x", "read", "ch10"}
            << "read takes all, ch1..ch9, cj, id or setting names, not 'ch10'";
        QTest::newRow("read twice")
            << QStringList{"--port", "x", "read", "ch1", "id", "ch1"} << "ch1 given twice";
        // A word that read would take is too many for check.
        QTest::newRow("check with a word")
            << QStringList{"--port", "x", "check", "all"} << "wrong number of arguments for check";
        QTest::newRow("template with read")
            << QStringList{"--port", "x", "read", "--template", "t.json"}
            << "--template does not go with read";
        QTest::newRow("save no file")
            << QStringList{"--port", "x", "save"} << "wrong number of arguments for save";
        QTest::newRow("watch no interval")
            << QStringList{"--port", "x", "watch"} << "watch needs --interval S";
        QTest::newRow("serial with set") << QStringList{"--port", "x", "--serial", "set", "a=1"}
                                         << "--serial does not go with set";
        QTest::newRow("set no equals")
            << QStringList{"--port", "x", "set", "ch1.type"} << "'ch1.type' is not NAME=VALUE";
        QTest::newRow("set unknown") << QStringList{"--port", "x", "set", "colour=red"}
                                     << "no setting 'colour' (see --help for the names)";
        QTest::newRow("set out of range") << QStringList{"--port", "x", "set", "ch1.offset=13"}
                                          << "bad value for ch1.offset: '13' (takes -12.8~12.7)";
        // Never rounded: into the range (-12.85 to -12.8) or out of it (12.75 to 12.8).
        for (const char* value : {"-12.85", "12.75", "0.05"}) {
            // 0.05 lies well inside the range and is still refused, for its second decimal.
            QTest::addRow("set offset %s", value)
                << QStringList{"--port", "x", "set", QStringLiteral("ch1.offset=%1").arg(value)}
                << QStringLiteral(
                       "bad value for ch1.offset: '%1' (one decimal at most: the "
                       "module keeps tenths)")
                       .arg(value);
        }
        QTest::newRow("set error 1.25")
            << QStringList{"--port", "x", "set", "ch2.error=1.25"}
            << "bad value for ch2.error: '1.25' (one decimal at most: the module keeps tenths)";
        // The two values differ; it is the repeated name that is refused, rather than the last one
        // winning.
        QTest::newRow("set twice")
            << QStringList{"--port", "x", "set", "stop=1", "stop=2"} << "stop given twice";
        // The interval is given, so that the clash of the two station options is what is left to
        // complain about.
        QTest::newRow("station and stations")
            << QStringList{"--port",     "x", "--station",  "2",  "watch",
                           "--interval", "1", "--stations", "1-3"}
            << "--station does not go with --stations";
        QTest::newRow("stations with read") << QStringList{"--port", "x", "read", "--stations", "1"}
                                            << "--stations does not go with read";
        QTest::newRow("rotate without csv")
            << QStringList{"--port", "x", "watch", "--interval", "1", "--rotate", "daily"}
            << "--rotate goes with --csv FILE";
        // With --csv present --rotate by itself would be accepted, which leaves --force as the
        // reason for the error.
        QTest::newRow("rotate and force")
            << QStringList{"--port", "x", "watch",    "--interval", "1",
                           "--csv",  "r", "--rotate", "daily,100M", "--force"}
            << "--force does not go with --rotate (a rotated file is never written over)";
        QTest::newRow("no-reconnect with read")
            << QStringList{"--port", "x", "--no-reconnect", "read"}
            << "--no-reconnect does not go with read";
        QTest::newRow("alarms with serve")
            << QStringList{"--port", "x", "serve", "--alarms", "a.json"}
            << "--alarms does not go with serve";
        QTest::newRow("serve without a line")
            << QStringList{"serve"} << "serve needs --config FILE or --port";
        // With a configuration file the lines come from the file, so the options that describe a
        // single line are refused beside it: the port here, the baud rate and the interval in the
        // next rows.
        QTest::newRow("serve config and port")
            << QStringList{"--port", "x", "serve", "--config", "plant.json"}
            << "--port does not go with serve --config";
        QTest::newRow("serve config and baud")
            << QStringList{"serve", "--config", "plant.json", "--baud", "19200"}
            << "--baud does not go with serve --config";
        QTest::newRow("serve config and interval")
            << QStringList{"serve", "--config", "plant.json", "--interval", "2"}
            << "--interval does not go with serve --config";
        QTest::newRow("serve json")
            << QStringList{"--port", "x", "--json", "serve"} << "--json does not go with serve";
        QTest::newRow("force with read")
            << QStringList{"--port", "x", "--force", "read"} << "--force does not go with read";
        QTest::newRow("force without csv")
            << QStringList{"--port", "x", "watch", "--interval", "1", "--force"}
            << "--force goes with --csv FILE";
        QTest::newRow("scan range")
            << QStringList{"--port", "x", "scan", "--from", "9", "--to", "3"}
            << "--from is above --to";

        // A value an option does not take: after the arguments `before`, and before `after`.
        const auto badValues = [](const QStringList& before, const QString& option,
                                  const QStringList& values, const QStringList& after = {}) {
            // One row for each value, so that a failure names the option and the value. The
            // message quotes the value whole: '3,10' appears in full although the 3 in it is a
            // valid channel.
            for (const QString& value : values) {
                QTest::addRow("%s %s", qPrintable(option), qPrintable(value))
                    << before + QStringList{option, value} + after
                    << QStringLiteral("bad value for %1: '%2'").arg(option, value);
            }
        };
        const QStringList x{"--port", "x"};
        badValues(x, "--station", {"0"}, {"read"});
        badValues(x, "--baud", {"43000"}, {"read"});
        badValues(x, "--timeout", {"soon"}, {"read"});
        badValues(x, "--stop", {"3"}, {"read"});
        badValues(x, "--parity", {"mark"}, {"read"});
        // Past channel 9; an empty item.
        badValues(x + QStringList{"check"}, "--unused", {"3,10", "3,"});
        // Below 0; above a day.
        badValues(x + QStringList{"watch"}, "--interval", {"-1", "86400.5"});
        // Station 0; a range going down.
        badValues(x + QStringList{"watch", "--interval", "1"}, "--stations", {"0-3", "1,12-9"});
        // No period or size; below 1k; two sizes.
        badValues(x + QStringList{"watch", "--interval", "1", "--csv", "r"}, "--rotate",
                  {"weekly", "1000", "2k,daily,3M"});
        // Without a port; port 0.
        badValues(x + QStringList{"serve"}, "--listen", {"127.0.0.1", "[::1]:0"});
    }
    void badArgumentsGiveUsageAndExit2() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Outcome o = Cli(args);
        QCOMPARE(o.exit, 2);
        QCOMPARE(o.err, "kvt7418-cli: " + message + " (try --help)\n");  // one line, no usage
        // Standard output stays empty on an error, so a script that captures it does not take the
        // message for data.
        QCOMPARE(o.out, QString());
    }

    void helpAndVersionNeedNoDisplay() {
        // CliEnvironment has removed the display variables, so a program that opened a window
        // system at start would fail here instead of printing its help.
        const Outcome help = Cli({"--help"});
        QCOMPARE(help.exit, 0);
        QVERIFY(help.out.startsWith("Usage: kvt7418-cli --port COMn|PATH"));
        QVERIFY(help.out.contains("Exit codes: 0 ok"));
        QVERIFY(help.out.contains("--parity none|odd|even"));
        QVERIFY(help.out.contains("--stop 1|1.5|2"));
        // The column of the second line is part of the check: the exit codes of watch have to stay
        // aligned under their text.
        QVERIFY(
            help.out.contains("exit 0: every reading answered,\n"
                              "                             1: some not, 4: none."));
        QVERIFY(help.out.contains(
            "  serve --config FILE | --port ... [--stations LIST] [--interval S]\n"));
        QVERIFY(
            help.out.contains("  read [ITEM]...             the nine channels (all, the default)"));
        QVERIFY(help.out.contains(
            "  check [--template FILE] [--unused CH,...] [--certificate FILE.pdf]\n"));
        const Outcome version = Cli({"--version"});
        QCOMPARE(version.exit, 0);
        // The version is joined in at compile time from the build's own macro, so the test needs
        // no change when the version does.
        QCOMPARE(version.out, QStringLiteral("kvt7418-cli " KVT_VERSION "\n"));
    }

    void scanListsTheModules() {
        // A copy taken before the scans; at() below then fails loudly if a station is missing,
        // where operator[] would put in an ID of 0.
        const std::map<int, int> id = ids();
        // Without --from the scan begins at station 1: 12 stations asked, 2 found, 10 silent. The
        // short timeout keeps the silent ones from making the test slow.
        const Outcome text = Cli(on({"scan", "--to", "12", "--timeout", "20"}));
        QCOMPARE(text.exit, 0);
        QCOMPARE(text.out, QStringLiteral("station  id\n"
                                          "      2  %1\n"
                                          "      9  %2\n"
                                          "2 module(s); 10 silent, 0 noisy answers, 0 from other "
                                          "stations\n")
                               .arg(id.at(2))
                               .arg(id.at(9)));
        // Stations 3 to 12 are ten, and only 9 has a module: one found, 9 silent. Station 2 lies
        // below the range and must not be listed.
        const Outcome json = Cli(on({"--json", "scan", "--from", "3", "--to", "12"}));
        QCOMPARE(json.exit, 0);
        const QJsonArray modules = json.json()["modules"].toArray();
        QCOMPARE(modules.size(), 1);
        QCOMPARE(modules[0].toObject()["station"].toInt(), 9);
        QCOMPARE(modules[0].toObject()["id"].toInt(), id.at(9));
        QCOMPARE(json.json()["silent"].toInt(), 9);
        QCOMPARE(Cli(on({"scan", "--from", "20", "--to", "22"})).exit, 4);  // nothing there
    }

    void readPrintsWhatTheModuleHolds() {
        // A channel in fault is a valid answer of the module, so the command still ends with 0 and
        // prints "fault" in place of the number.
        const Outcome all = Cli(on({"--station", "2", "read"}));
        QCOMPARE(all.exit, 0);
        QCOMPARE(all.out, QStringLiteral("ch1  23.5\nch2  fault\nch3  25.2\nch4  19.8\nch5  30.4\n"
                                         "ch6  22.7\nch7  18.3\nch8  26.9\nch9  20.6\n"));
        // Station 9 is the second module: its set points are a degree higher.
        const QJsonObject json = Cli(on({"--station", "9", "--json", "read", "all"})).json();
        const QJsonArray channels = json["channels"].toArray();
        QCOMPARE(channels.size(), 9);
        QCOMPARE(channels[0].toDouble(), 24.5);
        // In JSON the fault is null, which a script cannot take for a reading of 0.
        QVERIFY(channels[1].isNull());
        QCOMPARE(Cli(on({"--station", "2", "read", "cj"})).out, QStringLiteral("cj  25.0\n"));
        // The ID in the simulator's log is the reference, so this also shows that the command
        // reached station 9 and not its neighbour on the line.
        QCOMPARE(Cli(on({"--station", "9", "--json", "read", "id"})).json()["id"].toInt(),
                 ids()[9]);
        QCOMPARE(Cli(on({"--station", "2", "read", "baud"})).out, QStringLiteral("baud  9600\n"));
        // No module is at station 3. The message names the item that was asked for, and exit 4
        // sets silence apart from a port that does not open (3).
        const Outcome none = Cli(on({"--station", "3", "read", "id"}));
        QCOMPARE(none.exit, 4);
        QCOMPARE(none.err, QStringLiteral("kvt7418-cli: read id: no answer\n"));
    }

    // Several items in one command, in the order given; settings in JSON in a profile's forms.
    void readSeveralItemsAtOnce() {
        // The order is mixed on purpose, with ch3 before ch1 and settings after readings: the
        // output must follow the command line and not the channel numbers.
        const Outcome text = Cli(
            on({"--station", "2", "read", "ch3", "ch1", "cj", "id", "ch2", "baud", "ch9.type"}));
        QCOMPARE(text.exit, 0);
        QCOMPARE(text.out, QStringLiteral("ch3  25.2\nch1  23.5\ncj  25.0\nid  %1\nch2  fault\n"
                                          "baud  9600\nch9.type  PT100\n")
                               .arg(ids()[2]));
        const Outcome json = Cli(on({"--station", "9", "--json", "read", "ch2", "ch1", "cj", "id",
                                     "station", "baud", "stop", "ch1.offset", "ch1.type"}));
        QCOMPARE(json.exit, 0);
        // Comparing objects ignores the order of the keys. The item cj has the key coldJunction,
        // offsets and the baud rate are numbers, while the stop bits and the type are text.
        QCOMPARE(json.json(), (QJsonObject{{"station", 9},
                                           {"ch2", QJsonValue()},
                                           {"ch1", 24.5},
                                           {"coldJunction", 25.0},
                                           {"id", ids()[9]},
                                           {"baud", 9600},
                                           {"stop", "1.0"},
                                           {"ch1.offset", 0},
                                           {"ch1.type", "PT100"}}));
        // The comparison above cannot tell how a number was spelled, so the raw text is searched
        // for the plain integer.
        QVERIFY2(json.out.contains(R"("baud":9600,)"), qPrintable(json.out));
        // The first item that fails ends the command; nothing of it is printed.
        const Outcome none = Cli(on({"--station", "3", "read", "cj", "ch4"}));
        QCOMPARE(none.exit, 4);
        QCOMPARE(none.out, QString());
        QCOMPARE(none.err, QStringLiteral("kvt7418-cli: read cj: no answer\n"));
    }

    // The steps build on each other: the file holds station 2 as it was, two settings are changed,
    // compare has to find just those two, restore writes them back, and a last compare finds
    // nothing. The file then stays for a later slot.
    void saveSetCompareRestore() {
        const QString file = file2();
        const Outcome save = Cli(on({"--station", "2", "save", file}));
        QCOMPARE(save.exit, 0);
        QCOMPARE(save.out,
                 QStringLiteral("saved station 2 (ID %1) to %2\n").arg(ids()[2]).arg(file));
        const QJsonObject saved = Cli(on({"--station", "9", "--json", "save", file9()})).json();
        QCOMPARE(saved, (QJsonObject{{"file", file9()}, {"station", 9}, {"id", ids()[9]}}));

        // Without --yes and without a terminal the offset question is answered no.
        const Outcome refused = Cli(on({"--station", "2", "set", "ch4.offset=-0.5"}));
        // Exit 5 stands for a question that was not answered with yes. The set further down
        // repeats the same offset with --yes.
        QCOMPARE(refused.exit, 5);
        const Outcome set =
            Cli(on({"--station", "2", "--yes", "set", "ch3.type=S", "ch4.offset=-0.5"}));
        QCOMPARE(set.exit, 0);
        QCOMPARE(set.out, QStringLiteral("written: ch3.type ch4.offset\n"));
        // An error setting is written without --yes, unlike the offset above, so no question is
        // asked for it.
        const QJsonObject setJson =
            Cli(on({"--station", "9", "--json", "set", "ch9.error=-1.5"})).json();
        QCOMPARE(setJson["result"].toString(), "ok");
        QCOMPARE(setJson["written"].toArray(), QJsonArray{"ch9.error"});
        QCOMPARE(Cli(on({"--station", "9", "read", "ch9.error"})).out,
                 QStringLiteral("ch9.error  -1.5\n"));
        // The whole text is compared here, which also fixes the order of the keys and the line
        // break at the end. The value is a number, -1.5, without quotes.
        QCOMPARE(Cli(on({"--station", "9", "--json", "read", "ch9.error"})).out,
                 QStringLiteral(R"({"ch9.error":-1.5,"station":9})"
                                "\n"));

        // Exit 1 means that the comparison worked and found differences. Equal settings are not
        // listed.
        const Outcome differ = Cli(on({"--station", "2", "compare", file}));
        QCOMPARE(differ.exit, 1);
        QCOMPARE(differ.out, QStringLiteral("setting  file  module\n"
                                            "ch3.type  PT100  S\n"
                                            "ch4.offset  0  -0.5\n"));
        const QJsonObject json = Cli(on({"--station", "2", "--json", "compare", file})).json();
        QCOMPARE(json["equal"].toBool(), false);
        // The values have the forms a profile uses: a type is text, an offset a number, so the
        // file's 0 stands beside the module's -0.5.
        QCOMPARE(
            json["differences"].toArray(),
            (QJsonArray{QJsonObject{{"setting", "ch3.type"}, {"file", "PT100"}, {"module", "S"}},
                        QJsonObject{{"setting", "ch4.offset"}, {"file", 0}, {"module", -0.5}}}));

        // Only what differs is written.
        const Outcome restore = Cli(on({"--station", "2", "--yes", "--json", "restore", file}));
        QCOMPARE(restore.exit, 0);
        QCOMPARE(restore.json()["result"].toString(), "ok");
        QCOMPARE(restore.json()["written"].toArray(), (QJsonArray{"ch3.type", "ch4.offset"}));
        // 2 written and 25 unchanged make 27, which fits nine channels with a type, an offset and
        // an error each. The serial settings do not count, as --serial was not given.
        QCOMPARE(restore.json()["unchanged"].toArray().size(), 25);
        const Outcome same = Cli(on({"--station", "2", "compare", file}));
        QCOMPARE(same.exit, 0);
        QCOMPARE(same.out, QStringLiteral("no differences\n"));

        QFile broken(dir_.filePath("broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(
            R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch1.type": "Q"}})");
        // Closed before the command runs, so that it finds the complete text and not what is still
        // in this process's buffer.
        broken.close();
        const Outcome bad = Cli(on({"restore", broken.fileName()}));
        // The file is good JSON with the right format name and version; the single type "Q" makes
        // the profile unusable. That is exit 2, as for a bad argument.
        QCOMPARE(bad.exit, 2);
        QCOMPARE(bad.err, broken.fileName().prepend("kvt7418-cli: ") + ": a bad value: ch1.type\n");
    }

    void watchWritesTheRecordingFormat() {
        const QString csv = dir_.filePath("watch.csv");
        const Outcome o =
            Cli(on({"--station", "9", "watch", "--interval", "0.1", "--count", "2", "--csv", csv}));
        QCOMPARE(o.exit, 0);
        // A header, then a row per cycle in columns.
        const QStringList table = o.out.split('\n');
        // Splitting at the line breaks gives four parts: the header, two rows and the empty rest
        // after the last break.
        QCOMPARE(table.size(), 4);
        QCOMPARE(table[0],
                 "time                              ch1     ch2     ch3     ch4     ch5"
                 "     ch6     ch7     ch8     ch9      cj  status");
        // The time has milliseconds and an offset from UTC, whose digits depend on where the test
        // runs, so just their form is checked. The readings are compared exactly, a degree above
        // those of station 2.
        static const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d   "
                           " 24\\.5   fault    "
                           "26\\.2    20\\.8    31\\.4    23\\.7    19\\.3    27\\.9    21\\.6    "
                           "25\\.0  fault CH2$"));
        QVERIFY2(line.match(table[1]).hasMatch(), qPrintable(table[1]));
        QVERIFY(line.match(table[2]).hasMatch());
        QCOMPARE(table[3], QString());
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().split('\n');
        QCOMPARE(rows.size(), 4);
        // The file starts with the UTF-8 byte order mark and its lines end with CR LF. The split
        // at LF leaves the CR at the end of each line, here and in the pattern for the rows.
        QCOMPARE(rows[0],
                 QByteArray("\xEF\xBB\xBFtime,station,CH1 (°C),CH2 (°C),CH3 (°C),CH4 (°C),CH5 (°C),"
                            "CH6 (°C),CH7 (°C),CH8 (°C),CH9 (°C),CJ (°C),status\r"));
        // The faulty channel is an empty cell in the file, where the table shows "fault"; the
        // status column says which channel it was.
        static const QRegularExpression row(QStringLiteral(
            "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,9,24\\.5,,26\\.2,"
            "20\\.8,31\\.4,23\\.7,19\\.3,27\\.9,21\\.6,25\\.0,fault CH2\\r$"));
        QVERIFY2(row.match(QString::fromUtf8(rows[1])).hasMatch(), rows[1].constData());
        QVERIFY(row.match(QString::fromUtf8(rows[2])).hasMatch());

        const Outcome json =
            Cli(on({"--station", "9", "--json", "watch", "--interval", "0.1", "--count", "2"}));
        QCOMPARE(json.exit, 0);
        // The output is one JSON object per line and not one document, so Outcome::json(), which
        // parses the whole text at once, would not do here.
        const QStringList lines = json.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            const QJsonObject sample = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(sample["status"].toString(), "fault CH2");
            QCOMPARE(sample["station"].toInt(), 9);
            const QJsonArray values = sample["channels"].toArray();
            QCOMPARE(values.size(), 10);  // CH1..CH9, the cold junction
            QCOMPARE(values[0].toDouble(), 24.5);
            QVERIFY(values[1].isNull());
            QCOMPARE(values[9].toDouble(), 25.0);
        }
        // A station that does not answer: rows with the status and no readings, and exit 4.
        const Outcome silent =
            Cli(on({"--station", "5", "watch", "--interval", "0.1", "--count", "2"}));
        QCOMPARE(silent.exit, 4);
        QVERIFY2(silent.out.endsWith(
                     "       -       -       -       -       -       -       -       -       -"
                     "       -  timeout\n"),
                 qPrintable(silent.out));
        // Three line breaks: the header and two rows. A cycle without an answer still gets its
        // row, so gaps stay visible in the recording.
        QCOMPARE(silent.out.count('\n'), 3);
        QCOMPARE(silent.out.count("  timeout\n"), 2);
        // The summary goes to standard error and leaves the table on standard output as it is.
        QCOMPARE(silent.err, QStringLiteral("kvt7418-cli: watch: 0 of 2 cycles answered\n"));
    }

    // A COM name goes through the console's port map, whatever the entry names: a device or a
    // serial device server. A path or an address given as the port is the port itself.
    void portsOfTheConsolesMapAndServers() {
        // The server passes the bytes of the shared simulator's line on, so COM3 and COM7 reach
        // the same modules in two ways and have to give the same ID.
        TcpFront server;
        QVERIFY(server.start(sim_.device(), TcpFront::Mode::Raw));
        QTemporaryDir config;
        // A path in the test's directory where nothing is created, so COM6 has an entry but no
        // device behind it.
        const QString missing = dir_.filePath("no-such-tty");
        QVERIFY(WritePortMap(config,
                             {{"COM3", sim_.device()}, {"COM7", server.url()}, {"COM6", missing}}));
        const QString id = QStringLiteral("id  %1\n").arg(ids()[9]);
        // The lower case com7 has to find the entry COM7, as the number is what counts.
        for (const QString& port : {QStringLiteral("COM3"), QStringLiteral("com7")}) {
            const Outcome o = Cli({"--port", port, "--station", "9", "read", "id"}, config.path());
            QCOMPARE(o.exit, 0);
            QCOMPARE(o.out, id);
        }
        // No settings directory is passed, so the command has an empty port map: an address given
        // directly does not need one.
        const Outcome direct = Cli({"--port", server.url(), "--station", "9", "read", "id"});
        QCOMPARE(direct.exit, 0);
        QCOMPARE(direct.out, id);

        // Messages name what the number reaches.
        const Outcome silent =
            Cli({"--port", "com3", "--station", "5", "read", "id"}, config.path());
        QCOMPARE(silent.exit, 4);
        QCOMPARE(silent.err, "kvt7418-cli: COM3 (" + sim_.device() + "): read id: no answer\n");
        const Outcome watch =
            Cli({"--port", "COM7", "--station", "5", "watch", "--interval", "0.1", "--count", "1"},
                config.path());
        QCOMPARE(watch.exit, 4);
        QCOMPARE(watch.err,
                 "kvt7418-cli: COM7 (" + server.url() + "): watch: 0 of 1 cycles answered\n");
        // An entry that leads nowhere and a number without an entry both end with 3 but have
        // different texts: the first is the driver's result, the second comes from the unmapped
        // flag, which OpenProblem looks at first.
        const Outcome gone = Cli({"--port", "COM6", "read"}, config.path());
        QCOMPARE(gone.exit, 3);
        QCOMPARE(gone.err, "kvt7418-cli: cannot open COM6 (" + missing + "): no such device\n");
        const Outcome unmapped = Cli({"--port", "COM4", "read"}, config.path());
        QCOMPARE(unmapped.exit, 3);
        QCOMPARE(unmapped.err,
                 QStringLiteral("kvt7418-cli: cannot open COM4: not in the console's port map\n"));
    }

    // An exception answer by its code and the protocol's meaning, a gateway's own codes among
    // them; behind a COM number with the gateway's address.
    void exceptionsAreNamed_data() {
        // The code is what ExceptionGateway answers with. The expected exit tells two cases apart:
        // 1 when a module refused the request, 4 when there was no module to answer it.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("meaning");
        QTest::newRow("02") << 0x02 << 1 << "exception 0x02: illegal data address";
        QTest::newRow("04") << 0x04 << 1 << "exception 0x04: slave device failure";
        // A gateway's own: no module there, so no answer.
        QTest::newRow("0A") << 0x0A << 4
                            << "no answer (exception 0x0A: gateway path unavailable: no module at "
                               "that station)";
        QTest::newRow("0B") << 0x0B << 4
                            << "no answer (exception 0x0B: gateway target device failed to "
                               "respond: no module at that station)";
        // 0x09 has no name in the command's table. It is still shown by its number and counts as a
        // refusal.
        QTest::newRow("unknown") << 0x09 << 1 << "exception 0x09: unknown exception";
    }
    void exceptionsAreNamed() {
        QFETCH(int, code);
        QFETCH(int, exit);
        QFETCH(QString, meaning);
        ExceptionGateway gateway;
        // A gateway for each row, on a port of its own. It lives until the end of the test, so
        // both commands below reach the same one.
        QVERIFY(gateway.start(static_cast<std::uint8_t>(code)));
        const Outcome direct = Cli({"--port", gateway.url(), "--station", "5", "read", "id"});
        QCOMPARE(direct.exit, exit);
        QCOMPARE(direct.out, QString());
        QCOMPARE(direct.err, "kvt7418-cli: read id: " + meaning + "\n");
        QTemporaryDir config;
        QVERIFY(WritePortMap(config, {{"COM5", gateway.url()}}));
        // Another command and --json, yet the same meaning and exit code: the error stays plain
        // text on standard error, now with the COM number and the gateway's address in front.
        const Outcome mapped =
            Cli({"--port", "COM5", "--station", "5", "--json", "check"}, config.path());
        QCOMPARE(mapped.exit, exit);
        QCOMPARE(mapped.err, "kvt7418-cli: COM5 (" + gateway.url() + "): check: " + meaning + "\n");
    }

    // Through a serial device server in front of the simulator's line, named by its address or
    // by a COM number of the console's port map; and one that refuses the connection.
    void overSerialDeviceServers_data() {
        // The mode travels as an int, since a type unknown to Qt's meta-type system cannot be a
        // test column; the test casts it back.
        QTest::addColumn<int>("mode");
        QTest::newRow("raw TCP") << int(TcpFront::Mode::Raw);
        QTest::newRow("Modbus TCP") << int(TcpFront::Mode::Modbus);
    }

    void overSerialDeviceServers() {
        QFETCH(int, mode);
        TcpFront front;
        // The commands below are the same for both modes: the scheme in front.url() is what tells
        // the CLI which protocol to speak.
        QVERIFY(front.start(sim_.device(), TcpFront::Mode(mode)));
        const Outcome direct = Cli({"--port", front.url(), "--station", "2", "read", "cj"});
        QCOMPARE(direct.exit, 0);
        QCOMPARE(direct.out, QStringLiteral("cj  25.0\n"));

        QTemporaryDir config;
        QVERIFY(WritePortMap(config, {{"COM5", front.url()}}));
        const Outcome mapped =
            Cli({"--port", "COM5", "--station", "9", "--json", "read", "id"}, config.path());
        QCOMPARE(mapped.exit, 0);
        QCOMPARE(mapped.json()["id"].toInt(), ids()[9]);

        // Listens for a moment to be given a free port number, then closes. Nobody listens there
        // afterwards, so the connection is refused at once instead of running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString refusing = QStringLiteral("tcp://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        const Outcome refused = Cli({"--port", refusing, "read"});
        QCOMPARE(refused.exit, 3);
        QCOMPARE(refused.err, "kvt7418-cli: cannot open " + refusing +
                                  ": the serial device server refused the connection\n");
        // The address has no port. It ends with 3 and not 2, because the form of an address is
        // judged when the port is opened and not with the arguments.
        const Outcome malformed = Cli({"--port", "modbus-tcp://127.0.0.1", "read"});
        QCOMPARE(malformed.exit, 3);
        QCOMPARE(malformed.err,
                 QStringLiteral("kvt7418-cli: cannot open modbus-tcp://127.0.0.1: not a server "
                                "address (tcp://HOST:PORT or modbus-tcp://HOST:PORT)\n"));
    }

    void portErrorsAndRestart() {
        const Outcome missing = Cli({"--port", dir_.filePath("no-such-tty"), "read"});
        QCOMPARE(missing.exit, 3);
        // Just the start is compared, as the rest names a path in a temporary directory.
        QVERIFY(missing.err.startsWith("kvt7418-cli: cannot open "));
        const Outcome restart = Cli(on({"--station", "9", "--yes", "restart"}));
        QCOMPARE(restart.exit, 0);
        QCOMPARE(restart.out, QStringLiteral("restarting station 9\n"));
        // The command's own line says what it asked for; the simulator's log shows that the module
        // really did it.
        QVERIFY(QTest::qWaitFor(
            [this] { return (log_ += sim_.log()).contains("station 9: restarting"); }, 5000));
        const Outcome json = Cli(on({"--station", "2", "--yes", "--json", "restart"}));
        QCOMPARE(json.exit, 0);
        QCOMPARE(json.json(), (QJsonObject{{"restarted", true}, {"station", 2}}));
        // Twice the restart time, so that station 2 answers again for the slots that follow.
        QTest::qWait(400);  // --restart-ms 200
    }

    // Only a regular file of a profile's size is read, before any port opens: not a FIFO, which
    // would be waited on for ever, nor a device read without end.
    void profileReadsAreBounded() {
        const QString fifo = dir_.filePath("fifo.json");
        // Nobody ever writes into this FIFO, so a command that opened it in the usual way would
        // hang until RunProgram kills it, and the exit would be -1.
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        // The port "x" cannot be opened. Exit 2 with a message about the file shows that the file
        // is looked at first.
        const Outcome waited = Cli({"--port", "x", "--yes", "restore", fifo});
        QCOMPARE(waited.exit, 2);
        QCOMPARE(waited.err, "kvt7418-cli: cannot read " + fifo + ": not a regular file\n");
        const Outcome device = Cli({"--port", "x", "compare", "/dev/zero"});
        QCOMPARE(device.exit, 2);
        QCOMPARE(device.err,
                 QStringLiteral("kvt7418-cli: cannot read /dev/zero: not a regular file\n"));
        QFile big(dir_.filePath("big.json"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 1 << 20 is 1,048,576 bytes, sixteen times the limit of 64 kB that the message names.
        big.write(QByteArray(1 << 20, ' '));
        big.close();
        const Outcome large = Cli({"--port", "x", "--yes", "restore", big.fileName()});
        QCOMPARE(large.exit, 2);
        QCOMPARE(large.err, "kvt7418-cli: cannot read " + big.fileName() +
                                ": larger than 64 kB, not a profile\n");
    }

    // A module may hold a code no setting has (here the baud code of 43000, which no PC port
    // runs at): save keeps it as that code, compare lists it, restore sends everything else.
    void aCodeNoSettingHasIsSavedComparedAndNotRestored() {
        // A simulator of its own, so that the odd code stays away from the modules of the other
        // slots. Station 4 holds baud code 8 and station 5 an ordinary 9600, which makes it the
        // one to compare with.
        SimProcess own;
        QVERIFY(own.start({"--no-drift", "--ignore-line-speed", "--restart-ms", "200", "--log",
                           "--modules", "5", "--module", "4", "--baud-code", "8"}));
        const QString file = dir_.filePath("station4.json");
        QCOMPARE(Cli({"--port", own.device(), "--station", "4", "save", file}).exit, 0);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The raw text is searched, to fix the form in which the code is kept: four hexadecimal
        // digits after the word unknown.
        QVERIFY(saved.readAll().contains("\n    \"baud\": \"unknown 0x0008\",\n"));

        // The profile of station 4 is held against station 5. The two modules differ in their
        // station and baud settings alone, and the unknown code is listed like a normal value.
        const Outcome compare = Cli({"--port", own.device(), "--station", "5", "compare", file});
        QCOMPARE(compare.exit, 1);
        QCOMPARE(compare.out, QStringLiteral("setting  file  module\n"
                                             "station  4  5\n"
                                             "baud  unknown 0x0008  9600\n"));

        // --serial includes the settings of the line, and --write-all sends also what the module
        // already holds, so the log must show a write for each setting but the baud rate.
        const Outcome restore = Cli({"--port", own.device(), "--station", "4", "--yes", "restore",
                                     "--serial", "--write-all", file});
        // Exit 2 although the rest was written: a script must not take a profile that was sent in
        // part for a full success.
        QCOMPARE(restore.exit, 2);
        QVERIFY2(restore.out.startsWith("written: ch1.type "), qPrintable(restore.out));
        // The serial settings come at the end of the list, with the station last and the baud rate
        // left out.
        QVERIFY(restore.out.contains(" stop parity station\n"));
        QVERIFY2(restore.out.endsWith("not sent: baud is unknown 0x0008, not a value of this "
                                      "setting\nrestarted; reach it next time with --station 4 "
                                      "--baud 9600 --stop 1.0 --parity NONE\n"),
                 qPrintable(restore.out));
        // After the nine echoes of station 0 (logged, the read-back decides).
        QVERIFY(
            restore.err.startsWith("kvt7418-cli: ch1.offset: answer at station 0: 04 06 02 F8 "
                                   "00 00 08 06\n"));
        QVERIFY(
            restore.err.endsWith("\nkvt7418-cli: baud: a value that no module takes, not "
                                 "sent\n"));
        const QString log = own.log();
        // Station 4, function 06 (write one register), register 0x0023, value 0. Finding this
        // write shows that the log has the expected form, without which the missing baud write
        // below would prove nothing.
        QVERIFY(log.contains(" RX 04 06 00 23 00 00 "));  // parity
        QVERIFY(!log.contains(" RX 04 06 00 1F "));       // baud
    }

    // The restart writes the console's restart value, and an exception is a refusal.
    void restartWritesTheConsolesRestartValue() {
        // A settings store of this test's own: the restart value is changed for this one command
        // and not for the others.
        QTemporaryDir config;
        QFile store(config.filePath("kvt7418-console.conf"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("[Config]\nRestartValue=0x1234\n");
        store.close();
        // The module does not take 0x1234 as a restart value and answers with exception 0x03, so
        // station 9 is not restarted and needs no waiting time afterwards.
        const Outcome refused = Cli(on({"--station", "9", "--yes", "restart"}), config.path());
        QCOMPARE(refused.exit, 1);
        QCOMPARE(refused.err,
                 QStringLiteral("kvt7418-cli: restart: exception 0x03: illegal data value\n"));
        // The command sent the value from the store: register 0x0025 and then 12 34, high byte
        // first. The exception alone would not show which value had been refused.
        QVERIFY(QTest::qWaitFor(
            [this] { return (log_ += sim_.log()).contains(" RX 09 06 00 25 12 34 "); }, 5000));
    }

    // Through a Modbus TCP gateway of the test's own: one request on the serial line at a time,
    // exception 0x0B for a station where nothing answers (after its own wait), no answer to a
    // write to station 0.
    void throughAModbusTcpGateway() {
        SimProcess own;
        QVERIFY(own.start({"--no-drift", "--seed", "5", "--log", "--modules", "3,7"}));
        QString log;
        std::map<int, int> id;
        // The log arrives in pieces, so each try appends what is new and looks for the IDs in the
        // whole text again.
        QVERIFY(QTest::qWaitFor([&] { return (id = SimModuleIds(log += own.log())).size() == 2; },
                                5000));
        // On the heap, so that it can be taken away before the end of the test, while the
        // simulator goes on.
        auto gateway = std::make_unique<TcpFront>();
        QVERIFY(gateway->start(own.device(), TcpFront::Mode::Modbus));
        gateway->actAsGateway(250);
        const QStringList port{"--port", gateway->url()};

        // Nine stations asked, two found. The gateway's exception for the other seven has to count
        // as silence, not as noise or as an answer from elsewhere.
        const Outcome scan = Cli(port + QStringList{"scan", "--to", "9"});
        QCOMPARE(scan.exit, 0);
        QCOMPARE(scan.out, QStringLiteral("station  id\n"
                                          "      3  %1\n"
                                          "      7  %2\n"
                                          "2 module(s); 7 silent, 0 noisy answers, 0 from other "
                                          "stations\n")
                               .arg(id[3])
                               .arg(id[7]));

        const Outcome set =
            Cli(port + QStringList{"--station", "3", "--yes", "set", "ch3.offset=1.5"});
        QCOMPARE(set.exit, 0);
        QCOMPARE(set.out, QStringLiteral("written: ch3.offset\n"));
        QCOMPARE(set.err, QString());  // the gateway passed no answer of station 0 back
        QCOMPARE(Cli(port + QStringList{"--station", "3", "read", "ch3.offset"}).out,
                 QStringLiteral("ch3.offset  1.5\n"));
        // The offset was written to station 0: 0x02F8 is the register of channel 1, so channel 3
        // is 0x02FA, and 1.5 in tenths is 15, or 0x000F.
        QVERIFY((log += own.log()).contains(" RX 00 06 02 FA 00 0F "));

        const QString file = dir_.filePath("gateway.json");
        QCOMPARE(Cli(port + QStringList{"--station", "3", "save", file}).exit, 0);
        QFile profile(file);
        QVERIFY(profile.open(QIODevice::ReadOnly));
        QByteArray text = profile.readAll();
        profile.close();
        // If the text were not found, nothing would be replaced and restore would have nothing to
        // write, which the list of written settings below would show.
        text.replace("\"ch3.offset\": 1.5", "\"ch3.offset\": -2.5");
        text.replace("\"ch9.type\": \"PT100\"", "\"ch9.type\": \"K\"");
        // The new text is shorter: the offset takes one character more, the type four fewer. The
        // old content has to go, or its tail would follow the closing brace.
        QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        profile.write(text);
        profile.close();
        const Outcome restore =
            Cli(port + QStringList{"--station", "3", "--yes", "--json", "restore", file});
        QCOMPARE(restore.exit, 0);
        QCOMPARE(restore.json()["result"].toString(), "ok");
        QCOMPARE(restore.json()["written"].toArray(), (QJsonArray{"ch3.offset", "ch9.type"}));
        // As with set above, no echo of station 0 comes back through the gateway, so the list is
        // there but empty.
        QCOMPARE(restore.json()["echoes"].toArray(), QJsonArray());
        const Outcome same = Cli(port + QStringList{"--station", "3", "compare", file});
        QCOMPARE(same.exit, 0);
        QCOMPARE(same.out, QStringLiteral("no differences\n"));

        // On the direct line the echo of station 0 comes, and is logged. The gateway goes
        // first: it reads the same pseudo-terminal, and would take answers meant for the CLI.
        gateway.reset();
        const Outcome direct =
            Cli({"--port", own.device(), "--station", "7", "--yes", "set", "ch4.offset=-0.5"});
        // The echo is reported on standard error and does not make the command fail. On a failure
        // the test prints that text.
        QVERIFY2(direct.exit == 0, qPrintable(direct.err));
        QVERIFY2(direct.err.startsWith("kvt7418-cli: ch4.offset: answer at station 0: "),
                 qPrintable(direct.err));
    }

    void watchEndsWithExit3WhenThePortGoesAway() {
        // Its own simulator, since the test takes the port away by stopping it.
        SimProcess own;
        QVERIFY(own.start({"--no-drift"}));
        // Started directly, because Cli would return only after the command has ended, and here
        // the port must vanish while it runs.
        QProcess watch;
        watch.start(QStringLiteral(KVT_CLI_PATH),
                    {"--port", own.device(), "watch", "--interval", "0.1", "--no-reconnect"});
        // The header and a row.
        QVERIFY(QTest::qWaitFor([&watch] { return watch.peek(1 << 16).count('\n') >= 2; }, 10000));
        // Stopped only after a row was printed: the port has to be lost during the run, not fail
        // to open at the start.
        own.stop();
        QVERIFY(QTest::qWaitFor([&watch] { return watch.state() == QProcess::NotRunning; }, 10000));
        // The same code as for a port that does not open. --no-reconnect makes the command end
        // here instead of looking for the port again.
        QCOMPARE(watch.exitCode(), 3);
        // The wait above only peeked, so the whole output is still to be read. The cycle cut short
        // has a row too, with the loss as its status.
        QVERIFY(QString::fromUtf8(watch.readAllStandardOutput()).endsWith("  port-lost\n"));
        QCOMPARE(QString::fromUtf8(watch.readAllStandardError()),
                 "kvt7418-cli: watch: the port went away\n");
    }

    // A read's answer whose byte count says 0 (valid CRC, right length) is no answer: over the
    // pseudo-terminal and through a serial device server, never a crash or an empty success.
    void aWrongByteCountIsNoValidAnswer_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("what");
        // Two kinds of line with four commands each make eight rows. The last one gives no item,
        // so its message has to name the default, "read all".
        for (const bool tcp : {false, true}) {
            const char* line = tcp ? "tcp" : "pty";
            QTest::addRow("%s read id", line) << tcp << QStringList{"read", "id"} << "read id";
            QTest::addRow("%s read cj", line) << tcp << QStringList{"read", "cj"} << "read cj";
            QTest::addRow("%s read station", line)
                << tcp << QStringList{"read", "station"} << "read station";
            QTest::addRow("%s --json read", line)
                << tcp << QStringList{"--json", "read"} << "read all";
        }
    }
    void aWrongByteCountIsNoValidAnswer() {
        QFETCH(bool, tcp);
        QFETCH(QStringList, command);
        QFETCH(QString, what);
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--bad-count"}));
        TcpFront front;
        QVERIFY(front.start(sim.device(), TcpFront::Mode::Raw));
        // The same simulator is reached through the server or by its device, and the expected
        // result does not depend on which.
        const Outcome o = Cli(QStringList{"--port", tcp ? front.url() : sim.device()} + command);
        QCOMPARE(o.exit, 4);
        QCOMPARE(o.out, QString());
        // The text differs from the "no answer" of a silent station: something came back, but it
        // could not be used. The exit code is the same for both.
        QCOMPARE(o.err, QStringLiteral("kvt7418-cli: %1: no valid answer (CRC, another station or "
                                       "a wrong length)\n")
                            .arg(what));
    }

    // An answer that waits in the port when a command opens it was not asked for by it: a
    // request written into the line by a program that closed without reading, or the late
    // answer of the command before. The command reads what the module holds.
    void leftoversInThePortAreNotTheAnswer() {
        SimProcess sim;
        QVERIFY(sim.start({"--no-drift", "--id", "4242", "--log"}));
        QString log;
        // Plays the program that went away: it sends a request, waits until the simulator has
        // answered and closes without reading. A failed check in here leaves the lambda but not
        // the test, which is marked as failed and runs on.
        auto leave = [&](const char* request) {
            // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the
            // test.
            const int fd = ::open(sim.device().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
            QVERIFY(fd >= 0);
            termios line{};
            QVERIFY(tcgetattr(fd, &line) == 0);
            // Without raw mode the terminal layer would echo bytes and change some of them, such
            // as a carriage return, and the frame would not arrive as written.
            cfmakeraw(&line);
            cfsetspeed(&line, B9600);
            QVERIFY(tcsetattr(fd, TCSANOW, &line) == 0);
            // Counted before the request goes out, so that an answer logged for an earlier one is
            // not taken for this one's.
            const int answers = log.count(QStringLiteral(" TX "));
            // The spaces in the text are for the reader; fromHex skips them.
            const QByteArray frame = QByteArray::fromHex(request);
            QCOMPARE(::write(fd, frame.constData(), frame.size()), frame.size());
            QVERIFY(QTest::qWaitFor(
                [&] { return (log += sim.log()).count(QStringLiteral(" TX ")) > answers; }, 5000));
            // Closed before anything is read: the answer stays in the line.
            ::close(fd);
        };
        // Nine registers, as many as a read of the nine channels gets, so the leftover has the
        // right station, length and CRC. Taken for the answer, it would show nine zeros as
        // temperatures.
        leave("0103 02F8 0009 0585");  // the nine offsets: all 0
        const Outcome all = Cli({"--port", sim.device(), "read"});
        QCOMPARE(all.exit, 0);
        // Channel 2 reads 21.0 here, as this simulator was started without a faulty channel.
        QCOMPARE(all.out, QStringLiteral("ch1  23.5\nch2  21.0\nch3  25.2\nch4  19.8\nch5  30.4\n"
                                         "ch6  22.7\nch7  18.3\nch8  26.9\nch9  20.6\n"));
        // One register, like the ID: mistaken for the answer, this one would be printed as "id
        // 1".
        leave("0103 001E 0001 E40C");  // the station register: 1
        const Outcome id = Cli({"--port", sim.device(), "read", "id"});
        QCOMPARE(id.exit, 0);
        QCOMPARE(id.out, QStringLiteral("id  4242\n"));

        // This module answers after 300 ms while the command waits 50 ms, so the command gives up
        // with exit 4 and the answer comes too late.
        SimProcess slow;
        QVERIFY(slow.start({"--no-drift", "--id", "4242", "--delay", "300", "--log"}));
        const Outcome cj = Cli({"--port", slow.device(), "read", "cj", "--timeout", "50"});
        QCOMPARE(cj.exit, 4);
        // Its answer (25.0) comes when the command has ended.
        QString slowLog;
        // Without this wait the next command could start before the late answer is in the line,
        // and the test would pass without having tried the case.
        QVERIFY(QTest::qWaitFor([&] { return (slowLog += slow.log()).contains(" TX "); }, 5000));
        // The timeout is above the delay of 300 ms, so the command can get its own answer once the
        // old one is out of the way.
        const Outcome next = Cli({"--port", slow.device(), "read", "id", "--timeout", "1000"});
        QCOMPARE(next.exit, 0);
        QCOMPARE(next.out, QStringLiteral("id  4242\n"));
    }

    // A serial setting moves the module: its restart follows, and the module is looked for at
    // its new station; restore --serial brings it back.
    void serialSettingsRestartAndFollowTheModule() {
        // The ID stays with the module when its station changes, so it shows below that the module
        // at station 12 is the one that was at station 2.
        const int id = ids()[2];
        const Outcome moved = Cli(on({"--station", "2", "--yes", "set", "station=12"}));
        QCOMPARE(moved.exit, 0);
        // The line to use next time lists the serial settings in full, though just the station has
        // changed.
        QCOMPARE(moved.out,
                 QStringLiteral("written: station\nrestarted; reach it next time with --station 12 "
                                "--baud 9600 --stop 1.0 --parity NONE\n"));
        QCOMPARE(Cli(on({"--station", "12", "read", "id"})).out,
                 QStringLiteral("id  %1\n").arg(id));
        // The module has moved: nothing answers at the old station any more.
        QCOMPARE(Cli(on({"--station", "2", "read", "id"})).exit, 4);

        // The module is addressed where it is now, station 12, while the profile says 2. Without
        // --serial the station in the file would not be written.
        const Outcome back =
            Cli(on({"--station", "12", "--yes", "--json", "restore", "--serial", file2()}));
        QCOMPARE(back.exit, 0);
        QCOMPARE(back.json()["result"].toString(), "ok");
        QCOMPARE(back.json()["restarted"].toBool(), true);
        // The station reported is the new one, where the next command has to look, and not the one
        // given on the command line.
        QCOMPARE(back.json()["station"].toInt(), 2);
        // Just what differs is sent: the other settings still match the profile, so the restore
        // does not touch them.
        QCOMPARE(back.json()["written"].toArray(), QJsonArray{"station"});
        QCOMPARE(Cli(on({"--station", "2", "read", "id"})).out, QStringLiteral("id  %1\n").arg(id));
    }
};

// The guiless form sets up a QCoreApplication, so the test, like the program it runs, needs no
// display.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
