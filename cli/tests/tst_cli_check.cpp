// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli check against simulated modules on one pseudo-terminal: a sound one, one with an
// open input and one with a thermocouple where the template has PT100. The readings, IDs and
// settings to expect come from the simulator's command line and its start-up lines.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "clirun.h"
#include "pdftext.h"
#include "simlog.h"
#include "simprocess.h"

using namespace kvt;

namespace {

// Without drift and noise each reading is its set point plus its offset.
const QStringList kModules = {"--no-drift", "--temp", "all=21.5",
                              // Station 1: sound, CH2 with an offset of 0.7.
                              "--module", "1", "--offset", "2=0.7",
                              // 2: CH3 open.
                              "--module", "2", "--faulty", "3",
                              // 3: CH5 a K thermocouple.
                              "--module", "3", "--input-type", "5=K"};

// Five readings a channel, joined by single spaces as the table prints them. The certificate's
// lines are compared against the same text once their spacing is simplified.
const QString kSteady = QStringLiteral("21.5 21.5 21.5 21.5 21.5");
const QString kOpen = QStringLiteral("fault fault fault fault fault");
// The cold junction stays at 25.0 although kModules sets "all" to 21.5, so its line is the same
// for the three stations.
const QString kColdJunction = QStringLiteral("cj  25.0 25.0 25.0 25.0 25.0  pass\n");

// A channel's line of the check's table.
QString Line(int channel, const QString& type, const QString& readings, const QString& verdict) {
    // The number goes in first, then the three texts in a single call, so a percent sign inside a
    // text could not be taken for a later placeholder. Line(3, "PT100", kOpen, "skipped") gives
    // "ch3  PT100  fault fault fault fault fault  skipped" and a line end.
    return QStringLiteral("ch%1  %2  %3  %4\n").arg(channel).arg(type, readings, verdict);
}

}  // namespace

// The tests share the one simulator that initTestCase starts, and their expected tables hold only
// as long as no test changes a module's settings.
class CliCheckTest : public QObject {
    Q_OBJECT
private:
    SimProcess sim_;
    // Gathers what each poll of the simulator's log returns, so the IDs are looked for in the
    // whole text so far and not in the latest piece.
    QString log_;
    // Filled before the first test runs. It is read with at(), which throws for a station the
    // simulator did not announce.
    std::map<int, int> ids_;  // station -> ID
    QTemporaryDir dir_;

    // The options for the port and station come before the command word, so args starts with the
    // command or with further global options such as --json.
    QStringList at(int station, const QStringList& args) const {
        return QStringList{"--port", sim_.device(), "--station", QString::number(station)} + args;
    }
    // The settings line: the simulator's defaults at 9600 baud.
    QString head(int station) const {
        // Works for stations 1 to 3 alone, those with an entry in ids_. The test of the silent
        // station 9 therefore expects an empty output and does not call this.
        return QStringLiteral("ID %1  station %2  baud 9600  stop 1.0  parity NONE\n")
            .arg(ids_.at(station))
            .arg(station);
    }
    // Every channel PT100 at its set point but for `changed` (channel -> its line).
    static QString table(const std::map<int, QString>& changed) {
        // A key outside 1 to 9 would be ignored without a word, as the loop looks up just those
        // channels.
        QString text;
        for (int ch = 1; ch <= 9; ++ch) {
            const auto it = changed.find(ch);
            text += it != changed.end() ? it->second : Line(ch, "PT100", kSteady, "pass");
        }
        return text + kColdJunction;
    }
    // Writes the template at the first call and returns the same path after that. The file is
    // closed when the function returns, so its content is on disk before the command reads it.
    QString allPT100() {
        const QString path = dir_.filePath("pt100.json");
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            QByteArray settings;
            for (int ch = 1; ch <= 9; ++ch) {
                // The QByteArray around the opening quote makes the plus signs join text; two bare
                // literals could not be added. Channel 1 gets no comma before it, channel 2 starts
                // with one.
                settings += (ch > 1 ? ", " : "") + QByteArray("\"ch") + QByteArray::number(ch) +
                            ".type\": \"PT100\"";
            }
            // The two closing braces end "settings" and the document, both opened in the raw
            // string.
            file.write(R"({"format": "kvt7418-profile", "version": 1, "settings": {)" + settings +
                       "}}");
        }
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(sim_.start(QStringList{"--log"} + kModules));
        // Polls for up to five seconds until three IDs are known. If they do not come,
        // initTestCase fails and Qt Test skips the test functions, so none runs with a half-filled
        // ids_.
        QVERIFY(QTest::qWaitFor(
            [this] { return (ids_ = SimModuleIds(log_ += sim_.log())).size() == 3; }, 5000));
    }

    // Exit 0 when every channel passes, 1 with each failing channel named with its reason; the
    // input types are the module's own unless a template gives them.
    void eachModuleWithItsVerdict_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<bool>("templ");
        QTest::addColumn<int>("exit");
        QTest::addColumn<int>("channel");  // the channel whose line differs, and its line
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("verdict");
        // 21.5 plus the offset of 0.7 gives 22.2. A channel that reads differently from its
        // neighbours still passes: the input type matches the template and no reading is a fault
        // mark.
        QTest::newRow("sound") << 1 << true << 0 << 2
                               << Line(2, "PT100", "22.2 22.2 22.2 22.2 22.2", "pass") << "pass\n";
        // Without a template the type shown is the module's own, so the failure comes from the
        // fault readings alone.
        QTest::newRow("open input")
            << 2 << false << 1 << 3
            << Line(3, "PT100", kOpen,
                    "fail  broken sensor or open input (the reading is the fault mark)")
            << "fail: ch3\n";
        // This row and the next use the same module and readings. Here there is no type to compare
        // with, so K passes; with the template the type alone turns the result into exit 1.
        QTest::newRow("thermocouple, its own type")
            << 3 << false << 0 << 5 << Line(5, "K", kSteady, "pass") << "pass\n";
        QTest::newRow("thermocouple, the template's PT100")
            << 3 << true << 1 << 5
            << Line(5, "K", kSteady, "fail  input type K, the template's is PT100")
            << "fail: ch5\n";
    }
    void eachModuleWithItsVerdict() {
        QFETCH(int, station);
        QFETCH(bool, templ);
        QFETCH(int, exit);
        QFETCH(int, channel);
        QFETCH(QString, line);
        QFETCH(QString, verdict);
        const QStringList args =
            templ ? QStringList{"check", "--template", allPT100()} : QStringList{"check"};
        const Outcome o = Cli(at(station, args));
        QCOMPARE(o.exit, exit);
        // The whole output is compared, so an added, missing or reordered line fails the test. The
        // verdict brings its own line end.
        QCOMPARE(o.out, head(station) + table({{channel, line}}) + verdict);
        // A module that fails its check is a result, not an error: the verdict goes to standard
        // output and standard error stays empty.
        QCOMPARE(o.err, QString());
    }

    void jsonIsOneDocument() {
        const Outcome o = Cli(at(2, {"--json", "check"}));
        QCOMPARE(o.exit, 1);
        QCOMPARE(o.out.count('\n'), 1);
        const QJsonObject json = o.json();
        QCOMPARE(json["check"].toString(), "fail");
        // Compared as a JSON value and not through toInt(), so a number written as a string, or a
        // missing field, does not pass.
        QCOMPARE(json["station"], QJsonValue(2));
        QCOMPARE(json["id"], QJsonValue(ids_.at(2)));
        const QJsonObject settings = json["settings"].toObject();
        // Type, offset and error value for nine channels make 27; station, baud, stop and parity
        // bring it to 31.
        QCOMPARE(settings.size(), 31);
        QCOMPARE(settings["baud"], QJsonValue(9600));
        QCOMPARE(settings["station"], QJsonValue(2));
        QCOMPARE(settings["ch3.offset"], QJsonValue(0));
        QCOMPARE(settings["ch3.type"], QJsonValue("PT100"));
        const QJsonArray channels = json["channels"].toArray();
        QCOMPARE(channels.size(), 9);
        // The array runs in channel order from index 0, so channel 3 is at index 2.
        const QJsonObject ch3 = channels[2].toObject();
        QCOMPARE(ch3["channel"], QJsonValue(3));
        QCOMPARE(ch3["check"], QJsonValue("fail"));
        QCOMPARE(ch3["type"], QJsonValue("PT100"));
        // A default QJsonValue is null, which differs from the undefined value a missing key
        // gives: the field has to be there even without a template.
        QCOMPARE(ch3["templateType"], QJsonValue());
        // Five nulls, one for each reading that the text table shows as "fault".
        QCOMPARE(ch3["readings"].toArray(), QJsonArray({{}, {}, {}, {}, {}}));
        // Five bad readings make one entry, not five.
        QCOMPARE(ch3["faults"].toArray(),
                 (QJsonArray{QJsonObject{
                     {"fault", "open-input"},
                     {"reason", "broken sensor or open input (the reading is the fault mark)"}}}));
        const QJsonObject ch1 = channels[0].toObject();
        QCOMPARE(ch1["check"], QJsonValue("pass"));
        QCOMPARE(ch1["readings"].toArray(), QJsonArray({21.5, 21.5, 21.5, 21.5, 21.5}));
        QCOMPARE(ch1["faults"].toArray(), QJsonArray());
        const QJsonObject cj = json["coldJunction"].toObject();
        QCOMPARE(cj["check"], QJsonValue("pass"));
        QCOMPARE(cj["readings"].toArray(), QJsonArray({25.0, 25.0, 25.0, 25.0, 25.0}));
    }

    // Channels without a sensor, named by --unused or by the template's "unusedChannels".
    void anUnusedChannelIsSkipped() {
        // CH3 is open and CH7 is sound. Both are marked as skipped with their readings still
        // shown, and the module passes because its one failing channel no longer counts.
        const Outcome o = Cli(at(2, {"check", "--unused", "3,7"}));
        QCOMPARE(o.exit, 0);
        QCOMPARE(o.out, head(2) +
                            table({{3, Line(3, "PT100", kOpen, "skipped")},
                                   {7, Line(7, "PT100", kSteady, "skipped")}}) +
                            "pass\n");
        const QString path = dir_.filePath("unused3.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [3],)"
                   R"( "settings": {"ch3.type": "PT100"}})");
        file.close();
        // The template names channel 3 and the command line adds 7. The output has to equal that
        // of the first run, so the two lists are joined and neither replaces the other.
        const Outcome templ = Cli(at(2, {"check", "--template", path, "--unused", "7"}));
        QCOMPARE(templ.exit, 0);
        QCOMPARE(templ.out, o.out);
    }

    void theCertificateHoldsWhatTheModuleSaid() {
        const QString pdf = dir_.filePath("station-3.pdf");
        const Outcome o =
            Cli(at(3, {"check", "--template", allPT100(), "--json", "--certificate", pdf}));
        // The module fails for its K input, and the certificate is written all the same.
        QCOMPARE(o.exit, 1);
        QCOMPARE(o.err, QString());
        QCOMPARE(o.json()["certificate"].toString(), pdf);
        QCOMPARE(PdfPages(pdf), 1);
        QStringList lines;
        for (const QString& line : PdfLines(pdf)) {
            // Columns in the PDF may be set apart by several spaces; simplified() reduces them to
            // one, so the fields below can be compared as whole lines.
            lines << line.simplified();
        }
        // The command line's language, English.
        for (const QString& field :
             QStringList{"Result: FAIL", "Hardware ID " + QString::number(ids_.at(3)), "Station 3",
                         "Baud rate 9600", "Stop bits 1.0", "Parity NONE",
                         "CH1 PT100 0 0 " + kSteady + " PASS",
                         "Cold junction 25.0 25.0 25.0 25.0 25.0 PASS"}) {
            QVERIFY2(lines.contains(field), qPrintable(field + " in\n" + lines.join('\n')));
        }
        // The reason may wrap in its column.
        QVERIFY2(!LineWith(lines, {"CH5 K 0 0 " + kSteady + " FAIL input type K"}).isEmpty(),
                 qPrintable(lines.join('\n')));
    }

    // The files are checked before the port opens (here there is none); a station without a
    // module is no answer.
    void whatStopsTheCheck() {
        // Nothing creates this path. Had the port been opened first, the error would be about the
        // port and not about the file.
        const QString noPort = dir_.filePath("no-such-tty");
        const QString nowhere = dir_.filePath("missing/c.pdf");
        const Outcome pdf = Cli({"--port", noPort, "check", "--certificate", nowhere});
        QCOMPARE(pdf.exit, 2);
        QCOMPARE(pdf.err, "kvt7418-cli: cannot write " + nowhere + ": No such file or directory\n");
        const QString missing = dir_.filePath("missing.json");
        const Outcome templ = Cli({"--port", noPort, "check", "--template", missing});
        QCOMPARE(templ.exit, 2);
        QCOMPARE(templ.err,
                 "kvt7418-cli: cannot read " + missing + ": No such file or directory\n");

        const Outcome silent = Cli(at(9, {"check"}));
        QCOMPARE(silent.exit, 4);
        // The settings line is not printed ahead of the module's answer, so a silent station
        // leaves standard output empty.
        QCOMPARE(silent.out, QString());
        QCOMPARE(silent.err, QStringLiteral("kvt7418-cli: check: no answer\n"));
    }
};

QTEST_GUILESS_MAIN(CliCheckTest)
#include "tst_cli_check.moc"
