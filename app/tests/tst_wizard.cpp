// SPDX-License-Identifier: GPL-3.0-or-later
// The offset wizard and the station scan's sweep, from the console window's buttons over the
// program's serial driver against kvt7418-sim on a pseudo-terminal. What a module must read
// comes from the simulator's own options (set points, offsets, no drift) and what it was sent
// from its log; stations and IDs from its start-up lines.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

#include "commissionline.h"
#include "consolefixture.h"
#include "filechoice.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simlog.h"
#include "simprocess.h"

namespace kvt {

namespace {

// The console window on the simulator's device as COM1, with its commissioning windows.
class Bench {
public:
    bool start(const QStringList& simArgs) {
        if (!sim.start(QStringList{"--no-drift", "--log"} + simArgs)) {
            return false;
        }
        mapping.map(1, sim.device());
        // The driver reads the port map as it is made.
        driver = std::make_unique<QtSerialDriver>();
        window = std::make_unique<frmMain>(EventLoopServices(*driver, sink));
        services = DialogCommissionServices();
        services.ask = [this](QWidget*, const QString&, const QString& text) {
            questions << text;
            if (whileAsking) {
                whileAsking();
            }
            return !answers.isEmpty() && answers.takeFirst();
        };
        services.warn = [this](QWidget*, const QString&, const QString& text) { warnings << text; };
        services.chooseFile = [this](QWidget*, const FileRequest& request) {
            requests.push_back(request);
            return nextFile;
        };
        services.now = [] { return QDateTime(QDate(2026, 12, 31), QTime(9, 30)); };
        launcher = std::make_unique<CommissionLauncher>(*window, services);
        window->show();
        return true;
    }
    void open(const QString& station) {
        window->findChild<QComboBox*>("Combt")->setCurrentIndex(5);  // 9600
        window->findChild<QPushButton*>("cmdOpenPort")->click();
        window->findChild<QLineEdit*>("Slaveaddr")->setText(station);
    }
    bool finish(JobWindow& w, int timeoutMs = 60000) {
        return QTest::qWaitFor([&] { return !w.Running(); }, timeoutMs);
    }
    const QString& log() {
        log_ += sim.log();
        return log_;
    }
    // Station -> ID, as the simulator announced its modules.
    std::map<int, int> announced() { return SimModuleIds(log()); }
    // The offsets the simulator was sent, channel index -> tenths, from its log of frames:
    // "RX 00 06 02 F8+ch VH VL ...".
    std::map<int, int> offsetsWritten() {
        std::map<int, int> out;
        static const QRegularExpression write(
            QStringLiteral(" RX 00 06 02 ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2}) "));
        for (auto it = write.globalMatch(log()); it.hasNext();) {
            const auto m = it.next();
            const int reg = 0x0200 + m.captured(1).toInt(nullptr, 16);
            const auto value = static_cast<std::int16_t>(m.captured(2).toInt(nullptr, 16) << 8 |
                                                         m.captured(3).toInt(nullptr, 16));
            out[reg - 0x02F8] = value;
        }
        return out;
    }
    int writes() { return SimWritesReceived(log()); }
    QString cell(QTableWidget* t, int row, int col) {
        return t->item(row, col) ? t->item(row, col)->text() : QString();
    }

    SimProcess sim;
    PortMapping mapping;
    std::unique_ptr<QtSerialDriver> driver;
    RecordingSink sink;
    std::unique_ptr<frmMain> window;
    CommissionServices services;
    std::unique_ptr<CommissionLauncher> launcher;
    QStringList questions;
    QStringList warnings;
    QList<bool> answers;
    std::function<void()> whileAsking;  // what happens while a question is open
    std::vector<FileRequest> requests;
    QString nextFile;

private:
    QString log_;
};

// The progress bar at its end.
bool Done(const QWidget& w) {
    const auto* bar = w.findChild<QProgressBar*>("prgJob");
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

frmOffsetWizard& Wizard(Bench& b, const QString& reference, int channelIndex, int readings) {
    b.window->findChild<QPushButton*>("cmdOffsetWizard")->click();
    frmOffsetWizard& w = b.launcher->Wizard();
    w.findChild<QLineEdit*>("txtReference")->setText(reference);
    w.findChild<QComboBox*>("cboChannel")->setCurrentIndex(channelIndex);
    w.findChild<QSpinBox*>("spnReadings")->setValue(readings);
    return w;
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT
private slots:
    void wizardBringsAChannelToTheReference();
    void wizardForABathWritesWhatItCanWorkOut();
    void wizardWritesNothingWithTwoModulesOnTheLine();
    void wizardClosedWhileAskingWritesNothing();
    void sweepFindsAModuleAtItsOwnSettingsAndGivesTheLineBack();
    void scanThatCannotStartSaysSo();
    void fileDialogsKeepAFolderPerKind();
};

void WizardTest::wizardBringsAChannelToTheReference() {
    Bench b;
    QVERIFY(b.start({"--temp", "4=25.2", "--offset", "4=0.5"}));
    b.open("1");
    QPushButton* tool = b.window->findChild<QPushButton*>("cmdOffsetWizard");
    QCOMPARE(tool->text(), QString("偏移向导"));
    QCOMPARE(tool->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QVERIFY(tool->geometry().left() >= 470 && tool->geometry().right() <= 560);

    // Not a number: refused before the line is borrowed.
    frmOffsetWizard& w = Wizard(b, "25,o", 3, 3);
    w.StartWizard();
    QCOMPARE(b.warnings, QStringList{"参考温度必须是数字, 例如 25.03"});
    QVERIFY(!w.Running());

    // No module at that station: nothing to show but that.
    b.warnings.clear();
    w.findChild<QLineEdit*>("txtReference")->setText("24.93");
    b.window->findChild<QLineEdit*>("Slaveaddr")->setText("9");
    w.StartWizard();
    QVERIFY(b.finish(w));
    QCOMPARE(w.SummaryText(), QString("模块无应答"));
    QCOMPARE(w.Table()->rowCount(), 0);
    QVERIFY(b.questions.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !b.window->LineLent(); }, 5000));
    b.window->findChild<QLineEdit*>("Slaveaddr")->setText("1");

    // CH4 reads 25.2 + 0.5 = 25.7; the reference 24.93 wants 0.5 + 24.93 - 25.7 = -0.27 -> -0.3.
    b.answers = {true};
    w.StartWizard();
    QVERIFY(b.window->LineLent());
    QVERIFY(b.finish(w));
    QCOMPARE(b.questions,
             QStringList{"写入这些偏移值吗? 写入前先确认线上只有这一个模块。\nCH4: 0.5 → -0.3\n"});
    QCOMPARE(b.offsetsWritten(), (std::map<int, int>{{3, -3}}));
    // The module now reads its set point plus what was written: within 0.1 of the reference.
    QVERIFY(std::fabs(25.2 + b.offsetsWritten()[3] / 10.0 - 24.93) <= 0.1);
    QTableWidget* t = w.Table();
    QCOMPARE(t->rowCount(), 1);
    QStringList row;
    for (int col = 0; col < t->columnCount(); ++col) {
        row << b.cell(t, 0, col);
    }
    QCOMPARE(row, (QStringList{"CH4", "0.5", "25.70", "-0.3", "24.90", "-0.3", "24.90",
                               "通过: 与参考温度相差不超过 0.1 °C"}));
    QCOMPARE(w.SummaryText(), QString("已写入并验证: CH4 (新读数与参考温度相差不超过 0.1 °C)"));
    QVERIFY(Done(w));
    QVERIFY(b.warnings.isEmpty());

    // The main window has its line back and reads the new value.
    QVERIFY(QTest::qWaitFor([&] { return !b.window->LineLent(); }, 5000));
    b.window->findChild<QPushButton*>("Command3")->click();  // CH4读取
    QVERIFY(QTest::qWaitFor(
        [&] { return b.window->findChild<QLineEdit*>("PT_T4")->text() == "24.9"; }, 5000));
}

void WizardTest::wizardForABathWritesWhatItCanWorkOut() {
    Bench b;
    QVERIFY(b.start({"--temp", "all=30.0", "--temp", "2=31.0", "--offset", "3=-1.0", "--temp",
                     "9=50.0", "--faulty", "7"}));
    b.open("1");
    frmOffsetWizard& w = Wizard(b, "30.04", 9, 2);  // 全部通道
    QCOMPARE(w.findChild<QComboBox*>("cboChannel")->currentText(), QString("全部通道 (同一槽中)"));
    b.answers = {true};
    w.StartWizard();
    QVERIFY(b.finish(w));
    // CH2 31.0 -> -1.0; CH3 29.0 with -1.0 -> 0; the others 30.0 keep 0 (0.04 is no tenth);
    // CH7 is broken and CH9 would need -20.0.
    const std::map<int, int> written = b.offsetsWritten();
    QCOMPARE(written,
             (std::map<int, int>{{0, 0}, {1, -10}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {7, 0}}));
    const double setPoints[] = {30.0, 31.0, 30.0, 30.0, 30.0, 30.0, 30.0, 30.0, 50.0};
    for (const auto& [ch, tenths] : written) {
        QVERIFY2(std::fabs(setPoints[ch] + tenths / 10.0 - 30.04) <= 0.1,
                 qPrintable(QString::number(ch)));
    }
    QCOMPARE(
        w.SummaryText(),
        QString("已写入并验证: CH1 CH2 CH3 CH4 CH5 CH6 CH8 (新读数与参考温度相差不超过 0.1 °C); "
                "未写入: CH7 CH9"));
    QTableWidget* t = w.Table();
    QCOMPARE(t->rowCount(), 9);
    QCOMPARE(b.cell(t, 6, 7), QString("不写入: 读数为错误: 传感器损坏或输入开路"));
    QVERIFY(b.cell(t, 8, 7).startsWith("不写入: 需要的偏移值 -19.96 超出 -12.8~12.7"));
    QCOMPARE(b.cell(t, 8, 2), QString("50.00"));
}

void WizardTest::wizardWritesNothingWithTwoModulesOnTheLine() {
    Bench b;
    QVERIFY(b.start({"--modules", "1,2"}));
    b.open("1");
    frmOffsetWizard& w = Wizard(b, "20.0", 0, 2);
    b.answers = {true};
    w.StartWizard();
    QVERIFY(b.finish(w));
    QCOMPARE(b.questions.size(), 1);
    QCOMPARE(
        w.SummaryText(),
        QString("线上不止这一个模块 (广播地址 0 的应答相互冲突): 偏移值会写到每个模块, 没有写入。"
                "请只连接这一个模块。"));
    QVERIFY(b.log().contains(" RX 00 03 00 21 00 01 "));  // the ID read at station 0
    QCOMPARE(b.writes(), 0);
}

// The window closes (with the console window, say) while its question is open: the answer that
// comes after it finds no job to go on with, and nothing is written.
void WizardTest::wizardClosedWhileAskingWritesNothing() {
    Bench b;
    QVERIFY(b.start({}));
    b.open("1");
    frmOffsetWizard& w = Wizard(b, "20.0", 0, 1);
    b.answers = {true};
    b.whileAsking = [&w] { w.close(); };
    w.StartWizard();
    QVERIFY(b.finish(w));
    QCOMPARE(b.questions.size(), 1);
    QVERIFY(!b.window->LineLent());
    QTest::qWait(300);
    QCOMPARE(b.writes(), 0);
    QVERIFY(!b.log().contains(" RX 00 03 00 21 "));  // not even the check
}

// A module at 19200 EVEN 2 stop bits; the console opens at 9600 NONE 1. With --check-frame the
// simulator answers only at two stop bits, but a pseudo-terminal does not carry even parity: the
// module also answers at NONE, the setting the sweep tries first, and it is its own registers that
// name EVEN.
void WizardTest::sweepFindsAModuleAtItsOwnSettingsAndGivesTheLineBack() {
    Bench b;
    QVERIFY(b.start({"--check-frame", "--module", "1", "--module", "5", "--baud", "19200",
                     "--parity-code", "2", "--stop-code", "2"}));
    b.open("1");
    b.window->findChild<QPushButton*>("cmdScan")->click();
    frmScan& scan = b.launcher->Scan();
    scan.findChild<QSpinBox*>("spnFrom")->setValue(2);
    scan.findChild<QCheckBox*>("chkSweep")->setChecked(true);
    scan.findChild<QCheckBox*>("chkFirst")->setChecked(true);
    scan.StartScan();
    QVERIFY(b.finish(scan));
    const int id = b.announced().at(5);
    QTableWidget* list = scan.List();
    QCOMPARE(list->rowCount(), 1);
    QStringList row;
    for (int col = 0; col < list->columnCount(); ++col) {
        row << b.cell(list, 0, col);
    }
    QCOMPARE(row, (QStringList{"5", QString::number(id), "19200", "2.0", "EVEN", ""}));
    // 9600 NONE 1, the six of 115200, 57600 and 38400 each, then 19200 NONE 1 and NONE 2.
    QCOMPARE(scan.SummaryText(),
             QString("试了 21 种串口设置; 找到 1 个模块; 无应答 0, 噪声 0, 其他站的应答 0"));
    QVERIFY(Done(scan));

    scan.CopyList();
    QCOMPARE(
        QApplication::clipboard()->text(),
        QString("站地址\tID\t波特率\t停止位\t校验\t备注\n5\t%1\t19200\t2.0\tEVEN\t\n").arg(id));
    QTemporaryDir dir;
    b.nextFile = dir.filePath("found.csv");
    scan.SaveList();
    QCOMPARE(b.requests.size(), std::size_t{1});
    QCOMPARE(b.requests[0].kind, FileKind::ScanList);
    QCOMPARE(b.requests[0].name, QString("scan-20261231.csv"));
    QFile saved(b.nextFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()),
             QString("station,id,baud,stop,parity,registers\r\n5,%1,19200,2.0,EVEN,\r\n").arg(id));

    // The line is back at the console's 9600 NONE 1: station 1 answers there.
    QVERIFY(QTest::qWaitFor([&] { return !b.window->LineLent(); }, 5000));
    b.window->findChild<QPushButton*>("Command29")->click();  // ID
    QVERIFY(QTest::qWaitFor(
        [&] {
            return b.window->findChild<QLineEdit*>("random_ID")->text() ==
                   QString::number(b.announced().at(1));
        },
        5000));
    QVERIFY(b.warnings.isEmpty());
}

void WizardTest::scanThatCannotStartSaysSo() {
    Bench b;
    QVERIFY(b.start({}));
    b.window->findChild<QPushButton*>("cmdScan")->click();
    frmScan& scan = b.launcher->Scan();
    scan.StartScan();
    QVERIFY(!scan.Running());
    QCOMPARE(b.warnings,
             QStringList{"串口未打开或正被使用 (自动查找、其他窗口)。请先在主窗口打开串口。"});
    QCOMPARE(scan.SummaryText(), QString("未开始: 串口未打开或正被使用"));
}

void WizardTest::fileDialogsKeepAFolderPerKind() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("console.conf"), QSettings::IniFormat);
    QCOMPARE(ModuleFileName(5, 4660, QDate(2026, 12, 31), ".json"),
             QString("station-5-id-4660-20261231.json"));
    QCOMPARE(ModuleFileName(7, std::nullopt, QDate(2027, 1, 2), ".pdf"),
             QString("station-7-20270102.pdf"));
    const FileRequest profile{FileKind::Profile, FileMode::Save, "t", "station-5.json"};
    const FileRequest report{FileKind::Report, FileMode::Grow, "t", "report.csv"};
    QCOMPARE(StartPath(settings, profile), QDir(QDir::homePath()).filePath("station-5.json"));
    QVERIFY(QDir(dir.path()).mkpath("profiles"));
    QVERIFY(QDir(dir.path()).mkpath("reports"));
    RememberFolder(settings, FileKind::Profile, dir.filePath("profiles/a.json"));
    RememberFolder(settings, FileKind::Report, dir.filePath("reports/r.csv"));
    QCOMPARE(StartPath(settings, profile), dir.filePath("profiles/station-5.json"));
    QCOMPARE(StartPath(settings, report), dir.filePath("reports/report.csv"));
    QCOMPARE(StartPath(settings, {FileKind::Certificate, FileMode::Save, "t", {}}),
             QDir::homePath());
    // A folder that has gone since: the home folder again.
    QVERIFY(QDir(dir.filePath("reports")).removeRecursively());
    QCOMPARE(StartPath(settings, report), QDir(QDir::homePath()).filePath("report.csv"));
}

}  // namespace kvt

QTEST_MAIN(kvt::WizardTest)
#include "tst_wizard.moc"
