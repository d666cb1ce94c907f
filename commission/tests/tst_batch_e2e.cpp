// SPDX-License-Identifier: GPL-3.0-or-later
// A batch end to end in the profile window, over the Qt serial driver: one simulated module after
// another connected to the same line, each a kvt7418-sim of its own with factory settings and a
// fault or a quirk given on its command line. What the report's rows and the certificates must
// say comes from those command lines, the template and the simulator's log of the frames it
// took, never from the code under test.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "frmprofile.h"
#include "pdftext.h"
#include "swapline.h"

using namespace kvt;

namespace {

// The template: station and rate for a batch at 19200 baud, every channel a PT100 with an error
// output value of -12.8, CH1 with an offset of 0.5, CH9 without a sensor.
QByteArray Template() {
    QByteArray channels;
    for (int ch = 1; ch <= 9; ++ch) {
        const QByteArray n = QByteArray::number(ch);
        channels += ", \"ch" + n + ".type\": \"PT100\", \"ch" + n +
                    ".offset\": " + (ch == 1 ? "0.5" : "0") + ", \"ch" + n + ".error\": -12.8";
    }
    return R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [9], "settings": {)"
           R"("station": 1, "baud": 19200, "stop": "1.0", "parity": "NONE")" +
           channels + "}}";
}

// Every module reads 21.5 °C on every channel (plus its offset) and 25.0 at its cold junction,
// without drift, and restarts in 200 ms.
QStringList Module(int id, const QStringList& more = {}) {
    return QStringList{"--no-drift", "--log",    "--restart-ms", "200",
                       "--temp",     "all=21.5", "--id",         QString::number(id)} +
           more;
}

// Register -> setting name, as the module's register map has them.
QString SettingAt(int reg) {
    if (reg == 0x1E) {
        return "station";
    }
    if (reg == 0x1F) {
        return "baud";
    }
    const struct {
        int base;
        const char* name;
    } groups[] = {{0xDC, "type"}, {0x2F8, "offset"}, {0x5DC, "error"}};
    for (const auto& g : groups) {
        if (reg >= g.base && reg < g.base + 9) {
            return QString("ch%1.%2").arg(reg - g.base + 1).arg(g.name);
        }
    }
    return QString::number(reg, 16);
}

// The settings the simulator took writes of, in its log's order ("RX SS 06 RH RL ..."): those it
// answered (a refused write's answer has function 86).
QStringList WrittenBySim(const QString& log) {
    QStringList names;
    static const QRegularExpression write(QStringLiteral(
        " RX [0-9A-F]{2} 06 ([0-9A-F]{2}) ([0-9A-F]{2}) [^\n]*\n[^\n]* AN [0-9A-F]{2} "
        "(06|86)"));
    for (auto it = write.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        const int reg = (m.captured(1) + m.captured(2)).toInt(nullptr, 16);
        if (m.captured(3) == "06" && reg != 0x25) {  // the restart is no setting
            names << SettingAt(reg);
        }
    }
    return names;
}

struct Expected {
    QStringList sim;  // the module's command line
    int id;
    int station;  // where it answers afterwards
    int baud;
    QString result;
    bool pass;
    QString failures;
    int typeK;       // the channel (1-based) that stays a K thermocouple; 0: none
    int openInput;   // the channel that reads the fault mark; 0: none
    int errorsUpTo;  // the channels 1..n given the template's error output value
    bool offset;     // CH1 given the template's offset
};

}  // namespace

class BatchE2eTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fiveModulesEachFoundClonedCheckedAndRecorded();
    void aRepeatedIdACollisionAndTwoModulesWriteNothing();

private:
    // Connects a fresh module and presses "下一个模块"; false when the press did not end.
    bool next(const QStringList& sim);
    QString certificate(int station, int id) const;

    SwapLine line_;
    QTemporaryDir dir_;
    CommissionServices services_;
    std::unique_ptr<frmProfile> window_;
    QStringList questions_;
    QList<bool> answers_;
    QStringList warnings_;
    std::map<QString, QString> logs_;  // the simulators' logs, by hardware ID
};

void BatchE2eTest::initTestCase() {
    QVERIFY(line_.start(9600));
    const QString templ = dir_.filePath("master.json");
    QFile file(templ);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Template());
    file.close();
    QVERIFY(QDir(dir_.path()).mkdir("certificates"));
    services_.clock = &SystemClock();
    services_.timers = &EventLoopTimers();
    services_.line = &line_;
    services_.setStation = [](const QString&) {};
    services_.chooseOpenFile = [templ](QWidget*, const QString&) { return templ; };
    services_.chooseReportFile = [this](QWidget*, const QString&) {
        return dir_.filePath("report.csv");
    };
    services_.chooseFolder = [this](QWidget*, const QString&) {
        return dir_.filePath("certificates");
    };
    services_.ask = [this](QWidget*, const QString&, const QString& text) {
        questions_ << text;
        return !answers_.isEmpty() && answers_.takeFirst();
    };
    services_.warn = [this](QWidget*, const QString&, const QString& text) { warnings_ << text; };
    window_ = std::make_unique<frmProfile>(services_);
    window_->show();
    window_->ChooseTemplate();
    window_->ChooseReport();
    window_->ChooseCertificateFolder();
    window_->findChild<QSpinBox*>("spnNextStation")->setValue(5);
}

bool BatchE2eTest::next(const QStringList& sim) {
    if (!line_.attach(sim)) {
        return false;
    }
    window_->findChild<QPushButton*>("cmdNextModule")->click();
    return QTest::qWaitFor([this] { return !window_->Running(); }, 60000);
}

QString BatchE2eTest::certificate(int station, int id) const {
    return dir_.filePath(QString("certificates/station-%1-id-%2-%3.pdf")
                             .arg(station)
                             .arg(id)
                             .arg(QDate::currentDate().toString("yyyyMMdd")));
}

void BatchE2eTest::fiveModulesEachFoundClonedCheckedAndRecorded() {
    const QString k = "--fixed-type";
    const Expected modules[] = {
        // Sound; CH9 open, but the template leaves it unused.
        {Module(4660, {"--faulty", "9"}), 4660, 5, 19200, "ok", true, "", 0, 9, 9, true},
        // CH3 open: it fails, and the next module gets station 6 again.
        {Module(4661, {"--faulty", "3"}), 4661, 6, 19200, "ok", false, "ch3:open-input", 0, 3, 9,
         true},
        // CH5 wired for a K thermocouple: the PT100 is refused, the module stays where it was.
        {Module(4662, {k, "5=K"}), 4662, 1, 9600, "exception", false, "ch5:wrong-type", 5, 0, 4,
         true},
        // Set up before at the template's rate and station 30: found there.
        {Module(4663, {"--station", "30", "--baud", "19200"}), 4663, 6, 19200, "ok", true, "", 0, 0,
         9, true},
        // CH1's offset is the template's already: not written, nothing goes to station 0.
        {Module(4664, {"--offset", "1=0.5"}), 4664, 7, 19200, "ok", true, "", 0, 0, 9, false},
    };
    answers_ = {true};  // the restart, asked once
    for (const Expected& e : modules) {
        QVERIFY(next(e.sim));
        const QString log = line_.sim().log();
        logs_[QString::number(e.id)] = log;
        QVERIFY2(window_->VerdictText().startsWith(e.pass ? "合格: " : "不合格: "),
                 qPrintable(window_->VerdictText()));
        QVERIFY(window_->VerdictText().endsWith("请连接下一个模块, 然后按 \"下一个模块\"。"));
        // Offsets only to a module alone on the line, and only where they differ.
        QCOMPARE(log.contains(" RX 00 06 02 F8 00 05 "), e.offset);
    }
    QCOMPARE(questions_, QStringList{"写入串口设置后模块将重启, 然后按新设置查找它。继续吗?"});
    QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join('\n')));
    QCOMPARE(window_->NextStation(), 8);

    QFile report(dir_.filePath("report.csv"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    const QStringList header = lines[0].split(',');
    const QString steady = "21.5 21.5 21.5 21.5 21.5";
    for (std::size_t i = 0; i < std::size(modules); ++i) {
        const Expected& e = modules[i];
        const QString id = QString::number(e.id);
        const QStringList cells = lines[static_cast<int>(i) + 1].split(',');
        QCOMPARE(cells.size(), header.size());
        std::map<QString, QString> row;
        for (int c = 0; c < cells.size(); ++c) {
            row[header[c]] = cells[c];
        }
        QCOMPARE(row["station"], QString::number(e.station));
        QCOMPARE(row["id"], id);
        QCOMPARE(row["result"], e.result);
        QCOMPARE(row["check"], e.pass ? "pass" : "fail");
        QCOMPARE(row["failures"], e.failures);
        QCOMPARE(row["baud"], QString::number(e.baud));
        QCOMPARE(row["stop"], "1.0");
        QCOMPARE(row["parity"], "NONE");
        // What was written, as the simulator took it.
        QCOMPARE(row["written"].split(' ', Qt::SkipEmptyParts), WrittenBySim(logs_[id]));
        const QStringList pdf = [&] {
            QStringList simplified;
            for (const QString& l : PdfLines(certificate(e.station, e.id))) {
                simplified << l.simplified();
            }
            return simplified;
        }();
        QCOMPARE(PdfPages(certificate(e.station, e.id)), 1);
        for (const QString& field :
             {QString(e.pass ? "结果: 合格" : "结果: 不合格"), "硬件 ID " + id,
              "站地址 " + QString::number(e.station), "波特率 " + QString::number(e.baud),
              QString("停止位 1.0"), QString("校验 NONE")}) {
            QVERIFY2(pdf.contains(field), qPrintable(field + " in\n" + pdf.join('\n')));
        }
        for (int ch = 1; ch <= 9; ++ch) {
            const QString p = QString("ch%1.").arg(ch);
            const QString type = ch == e.typeK ? "K" : "PT100";
            const QString offset = ch == 1 ? "0.5" : "0";
            const QString error = ch <= e.errorsUpTo ? "-12.8" : "0";
            const QString readings = ch == e.openInput ? "fault fault fault fault fault"
                                     : ch == 1         ? "22.0 22.0 22.0 22.0 22.0"
                                                       : steady;
            const QString verdict = ch == 9                              ? "skipped"
                                    : ch == e.openInput || ch == e.typeK ? "fail"
                                                                         : "pass";
            QCOMPARE(row[p + "type"], type);
            QCOMPARE(row[p + "offset"], offset);
            QCOMPARE(row[p + "error"], error);
            QCOMPARE(row[p + "readings"], readings);
            QCOMPARE(row[p + "check"], verdict);
            const QString mark = verdict == "skipped" ? "未用"
                                 : verdict == "pass"  ? "合格"
                                                      : "不合格";
            const QString shown = QString(readings).replace("fault", "错误");
            const QString start =
                QString("CH%1 %2 %3 %4 %5 %6").arg(ch).arg(type, offset, error, shown, mark);
            QVERIFY2(!LineWith(pdf, {start}).isEmpty(),
                     qPrintable(start + " in\n" + pdf.join('\n')));
        }
        QCOMPARE(row["cj.readings"], "25.0 25.0 25.0 25.0 25.0");
        QVERIFY(pdf.contains("冷端 25.0 25.0 25.0 25.0 25.0 合格"));
        if (e.openInput == 3) {
            QVERIFY(!LineWith(pdf, {"不合格 传感器损坏或输入开路"}).isEmpty());
        }
        if (e.typeK) {
            QVERIFY(!LineWith(pdf, {"不合格 输入类型为 K, 模板为 PT100"}).isEmpty());
        }
    }
}

void BatchE2eTest::aRepeatedIdACollisionAndTwoModulesWriteNothing() {
    struct Case {
        QStringList sim;
        QList<bool> answers;
        QString question;  // how the question starts
        QString verdict;
    };
    const Case cases[] = {
        // The first module's ID again: asked before anything is written; no.
        {Module(4660),
         {false},
         "硬件 ID 4660 的模块已调试过 (站地址 5, ",
         "未调试, 没有写入任何内容。请连接下一个模块, 然后按 \"下一个模块\"。"},
        // Yesterday's module at station 8 (the next) still on the cable, at the template's rate.
        {Module(4665, {"--module", "1", "--module", "8", "--baud", "19200", "--id", "4667"}),
         {},
         {},
         "站地址 8 已有模块应答: 先断开它 (或改 \"下一个站地址\")。没有写入任何内容。"},
        // Two new modules at once.
        {Module(4666, {"--modules", "1,2"}),
         {},
         {},
         "线上不止一个模块应答 (9600 波特): 一次只连接一个模块。没有写入任何内容。"},
    };
    for (const Case& c : cases) {
        questions_.clear();
        answers_ = c.answers;
        QVERIFY(next(c.sim));
        QCOMPARE(window_->VerdictText(), c.verdict);
        const QString log = line_.sim().log();
        QVERIFY2(!log.contains(QRegularExpression(" RX [0-9A-F]{2} 06 ")), qPrintable(log));
        QCOMPARE(questions_.size(), c.answers.size());
        if (!c.question.isEmpty()) {
            QVERIFY2(questions_.front().startsWith(c.question) &&
                         questions_.front().endsWith(", 检查: 合格)。仍然再调试它吗?"),
                     qPrintable(questions_.front()));
        }
    }
    QCOMPARE(window_->NextStation(), 8);
    QFile report(dir_.filePath("report.csv"));
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll().count('\n'), 6);
    QCOMPARE(QDir(dir_.filePath("certificates")).entryList(QDir::Files).size(), 5);
}

QTEST_MAIN(BatchE2eTest)
#include "tst_batch_e2e.moc"
