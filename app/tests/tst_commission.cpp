// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning windows reached from the console window, against simulated modules sharing
// one port of the fake driver in virtual time: the station scan (modules listed as found, noise
// and other stations only counted, a double-click into 地址, cancel), and the profile window
// (save then compare, restore of what differs with its questions, a restore cut half way, a
// value out of range, the batch with its stepping station, report and certificates and its
// stops before anything is written). The console's line is lent and comes back.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <memory>
#include <set>

#include "commissionline.h"
#include "consolefixture.h"
#include "module.h"
#include "requests.h"
#include "settings.h"

namespace kvt {

namespace {

// Modules on one port: each answers what is addressed to it (station 0 included, as the module
// does), their answers run together when several answer. Some stations answer with noise or
// with another station's frame.
class Bus {
public:
    Bus(FakeDriver& driver, VirtualTime& time, int port)
        : driver_(driver), time_(time), port_(port) {
        driver_.setWriteHandler([this](int p, const Bytes& frame) { Answer(p, frame); });
    }
    ~Bus() { driver_.setWriteHandler({}); }

    sim::Module& add(int station, int id, std::int16_t ch1Offset = 0) {
        sim::ModuleSettings settings;
        settings.drift = false;
        settings.station = static_cast<std::uint16_t>(station);
        settings.hardwareId = static_cast<std::uint16_t>(id);
        settings.channels[0].offset = ch1Offset;
        modules_.push_back(std::make_unique<sim::Module>(settings));
        return *modules_.back();
    }
    sim::Module& at(int station) {
        return **std::find_if(modules_.begin(), modules_.end(),
                              [&](const auto& p) { return p->station() == station; });
    }
    void remove(const sim::Module& m) {
        modules_.erase(std::find_if(modules_.begin(), modules_.end(),
                                    [&](const auto& p) { return p.get() == &m; }));
    }
    std::set<int> noisy;               // stations answered with bytes that fail the CRC
    std::set<int> deafToBroadcast;     // devices that do not answer station 0, as most do not
    std::set<int> other;               // stations answered by the next station's frame
    std::set<std::uint16_t> refusing;  // registers whose writes get exception 03
    // 0 or more: a Modbus TCP gateway's answer for a station without a module, exception 0x0B,
    // comes this much later; requests meanwhile wait.
    int gatewayMs = -1;
    // Write requests answered before the modules fall silent; -1: no limit.
    int answeredWrites = -1;

    int frames() const { return frames_; }
    int writes() const { return writes_; }

private:
    void Answer(int port, const Bytes& frame) {
        if (port != port_ || frame.size() < 4) {
            return;
        }
        if (gateway_ && gateway_->isActive()) {
            waiting_.push_back(frame);
            return;
        }
        ++frames_;
        if (frame[1] == 0x06 && answeredWrites >= 0 && writes_ >= answeredWrites) {
            return;
        }
        writes_ += frame[1] == 0x06;
        if (frame[1] == 0x06 &&
            refusing.count(static_cast<std::uint16_t>(frame[2] << 8 | frame[3]))) {
            driver_.deliver(port, *BuildFrame(QStringLiteral("%1 86 03")
                                                  .arg(frame[0], 2, 16, QLatin1Char('0'))
                                                  .toStdString()));
            return;
        }
        if (noisy.count(frame[0])) {
            driver_.deliver(port, {frame[0], 0x03, 0x02, 0x00, 0x05, 0x12, 0x34});
            return;
        }
        if (other.count(frame[0])) {
            const std::uint8_t next = frame[0] + 1;
            driver_.deliver(port, *BuildFrame(QStringLiteral("%1 03 02 00 %1")
                                                  .arg(next, 2, 16, QLatin1Char('0'))
                                                  .toStdString()));
            return;
        }
        Bytes answers;
        std::vector<sim::Module*> restarting;
        for (const auto& m : modules_) {
            if (m->Addressed(frame[0]) && !(frame[0] == 0 && deafToBroadcast.count(m->station()))) {
                const sim::Module::Answer a = m->Handle(frame, time_.elapsed() / 1000.0);
                answers.insert(answers.end(), a.reply.begin(), a.reply.end());
                if (a.restart) {
                    restarting.push_back(m.get());
                }
            }
        }
        if (!answers.empty()) {
            driver_.deliver(port, answers);
        } else if (gatewayMs >= 0 && frame[0] != 0) {
            noModule_ = *BuildFrame(QStringLiteral("%1 %2 0B")
                                        .arg(frame[0], 2, 16, QLatin1Char('0'))
                                        .arg(frame[1] | 0x80, 2, 16, QLatin1Char('0'))
                                        .toStdString());
            if (!gateway_) {
                gateway_ = time_.create(&owner_);
                QObject::connect(gateway_, &Timer::timeout, &owner_, [this] {
                    gateway_->stop();
                    driver_.deliver(port_, noModule_);
                    while (!waiting_.empty() && !gateway_->isActive()) {
                        const Bytes next = waiting_.front();
                        waiting_.pop_front();
                        Answer(port_, next);
                    }
                });
            }
            gateway_->setInterval(gatewayMs);
            gateway_->start();
        }
        for (sim::Module* m : restarting) {
            m->Restart();
        }
    }

    FakeDriver& driver_;
    VirtualTime& time_;
    int port_;
    std::vector<std::unique_ptr<sim::Module>> modules_;
    QObject owner_;
    Timer* gateway_ = nullptr;
    Bytes noModule_;
    std::deque<Bytes> waiting_;
    int frames_ = 0;
    int writes_ = 0;
};

// A register of a module, read as the module answers it.
std::uint16_t Register(sim::Module& m, std::uint16_t reg) {
    const Bytes request = *BuildFrame(QStringLiteral("%1 03 %2 %3 00 01")
                                          .arg(m.station(), 2, 16, QLatin1Char('0'))
                                          .arg(reg >> 8, 2, 16, QLatin1Char('0'))
                                          .arg(reg & 0xFF, 2, 16, QLatin1Char('0'))
                                          .toStdString());
    const Bytes reply = m.Handle(request, 0).reply;
    return static_cast<std::uint16_t>(reply[3] << 8 | reply[4]);
}

void Write(sim::Module& m, const char* frameWithoutCrc) {
    m.Handle(*BuildFrame(frameWithoutCrc), 0);
}

QString ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

class CommissionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scanListsTheModulesAsFoundAndFillsTheStation();
    void scanCancels();
    void portLostWhileQuietEndsTheJobAtOnce();
    void scanThroughAGatewayWaitsForItsAnswer();
    void saveCompareRestore();
    void restoreCutHalfWayAndValuesOutOfRange();
    void closingTheWindowAtAQuestionSendsNothing();
    void aRestartAnsweredWithAnExceptionIsNoRestart();
    void restoreWritesTheRestartValueOfTheSettings();
    void saveReportsAFullDisk();
    void aFileThatIsNoReportIsNeverWritten();
    void batchGivesEachModuleTheNextStationAndRecordsIt();

private:
    // Advances the virtual time in steps, running the event loop, until done() or maxMs.
    bool runUntil(const std::function<bool()>& done, int maxMs = 30000);
    bool finish(JobWindow& w) {
        return runUntil([&] { return !w.Running(); });
    }
    // Restores a profile of only station 7, with the serial settings and the restart.
    bool restoreStation7(frmProfile& profiles) {
        profiles.show();
        nextFile = dir.filePath("moved.json");
        QFile out(nextFile);
        if (!out.open(QIODevice::WriteOnly)) {
            return false;
        }
        out.write(R"({"format": "kvt7418-profile", "version": 1, "settings": {"station": 7}})");
        out.close();
        profiles.findChild<QCheckBox*>("chkSerial")->setChecked(true);
        answers = {true};
        profiles.Restore();
        return finish(profiles);
    }
    void expectLent(bool lent, const QString& why);

    std::unique_ptr<ConsoleFixture> c;
    std::unique_ptr<Bus> bus;
    std::unique_ptr<CommissionLauncher> launcher;
    CommissionServices services;
    QTemporaryDir dir;
    QString nextFile;       // what the next file dialog returns
    QString nextFolder;     // what the next folder dialog returns
    QList<bool> answers;    // the answers to the next questions
    QStringList questions;  // asked so far
    QStringList warnings;   // shown so far
};

void CommissionTest::init() {
    c = std::make_unique<ConsoleFixture>();
    bus = std::make_unique<Bus>(c->driver, c->time, 1);
    c->startOpen({1});
    c->box("Slaveaddr")->setText("1");
    services = {};
    services.clock = &c->time;
    services.timers = &c->time;
    const auto file = [this](QWidget*, const QString&) { return nextFile; };
    services.chooseSaveFile = file;
    services.chooseOpenFile = file;
    services.chooseReportFile = file;
    services.chooseFolder = [this](QWidget*, const QString&) { return nextFolder; };
    services.ask = [this](QWidget*, const QString&, const QString& text) {
        questions << text;
        return !answers.isEmpty() && answers.takeFirst();
    };
    services.warn = [this](QWidget*, const QString&, const QString& text) { warnings << text; };
    services.openSettings = [this] { return c->settings(); };
    launcher = std::make_unique<CommissionLauncher>(*c->window, services);
    questions.clear();
    warnings.clear();
    answers.clear();
}

void CommissionTest::cleanup() {
    launcher.reset();
    bus.reset();
    c.reset();
}

bool CommissionTest::runUntil(const std::function<bool()>& done, int maxMs) {
    for (int t = 0; t <= maxMs; t += 5) {
        QCoreApplication::processEvents();
        if (done()) {
            return true;
        }
        c->time.advance(5);
    }
    return false;
}

void CommissionTest::expectLent(bool lent, const QString& why) {
    QCOMPARE(c->window->LineLent(), lent);
    for (const RequestButton& entry : RequestButtons()) {
        QPushButton* button = c->get<QPushButton>(entry.button);
        QCOMPARE(button->isEnabled(), !lent);
        if (lent) {
            QCOMPARE(button->toolTip(), why);
        }
    }
}

void CommissionTest::scanListsTheModulesAsFoundAndFillsTheStation() {
    bus->add(1, 4369);
    bus->add(5, 500);
    bus->add(9, 900);
    bus->noisy = {3};
    bus->other = {7};

    for (const auto& [name, caption, key] : {std::tuple{"cmdProfiles", "配置文件", Qt::Key_P},
                                             std::tuple{"cmdScan", "站地址扫描", Qt::Key_B}}) {
        QPushButton* tool = c->get<QPushButton>(name);
        QCOMPARE(tool->text(), QString(caption));
        QCOMPARE(tool->shortcut(), QKeySequence(Qt::CTRL | key));
        QVERIFY(tool->geometry().left() >= 470 && tool->geometry().right() <= 560);
    }
    c->click("cmdScan");
    frmScan& scan = launcher->Scan();
    QVERIFY(scan.isVisible());
    QCOMPARE(scan.findChild<QSpinBox*>("spnFrom")->value(), 1);
    QCOMPARE(scan.findChild<QSpinBox*>("spnTo")->value(), 247);
    scan.findChild<QSpinBox*>("spnTo")->setValue(12);

    scan.findChild<QPushButton*>("cmdStartScan")->click();
    expectLent(true, "站地址扫描窗口正在使用串口");
    // Listed as found: the first module is there while the scan goes on.
    QVERIFY(runUntil([&] { return scan.List()->rowCount() == 1; }));
    QVERIFY(scan.Running());
    QVERIFY(finish(scan));
    QStringList rows;
    for (int r = 0; r < scan.List()->rowCount(); ++r) {
        rows << scan.List()->item(r, 0)->text() + "/" + scan.List()->item(r, 1)->text();
    }
    QCOMPARE(rows, (QStringList{"1/4369", "5/500", "9/900"}));
    // What the live view takes as "the modules of the last scan".
    QCOMPARE(launcher->LastScan(), (std::vector<int>{1, 5, 9}));
    // Each of stations 3 and 7 is asked three times (two retries).
    QCOMPARE(scan.SummaryText(), QString("找到 3 个模块; 无应答 7, 噪声 3, 其他站的应答 3"));
    expectLent(false, {});
    QVERIFY(warnings.isEmpty());

    QVERIFY(QTest::qWaitForWindowExposed(&scan));
    QTableWidget* list = scan.List();
    const QRect cell = list->visualItemRect(list->item(1, 0));
    // As a real double-click comes: QTest's double-click leaves out the press before it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(c->box("Slaveaddr")->text(), QString("5"));
    // The console's own buttons work again.
    c->click("Command29");  // ID
    c->time.advance(1000);
    QCOMPARE(c->box("random_ID")->text(), QString("500"));
}

void CommissionTest::scanCancels() {
    bus->add(200, 1);
    frmScan& scan = launcher->Scan();
    scan.show();
    scan.StartScan();
    c->time.advance(1000);
    QVERIFY(scan.Running());
    auto* cancel = scan.findChild<QPushButton*>("cmdCancel");
    QVERIFY(cancel->isEnabled());
    const int sent = bus->frames();
    cancel->click();
    QCoreApplication::processEvents();
    // Ended at once, without any time passing; the line goes back after the cancelled
    // request's time-out.
    QVERIFY(scan.SummaryText().startsWith("已取消; 找到 0 个模块; 无应答 "));
    QVERIFY(!cancel->isEnabled());
    QVERIFY(c->window->LineLent());
    c->time.advance(200);
    QCoreApplication::processEvents();
    expectLent(false, {});
    c->time.advance(2000);
    QCOMPARE(bus->frames(), sent);
    QCOMPARE(scan.List()->rowCount(), 0);
}

void CommissionTest::portLostWhileQuietEndsTheJobAtOnce() {
    frmScan& scan = launcher->Scan();
    scan.show();
    scan.StartScan();
    c->time.advance(20);  // a station waits for its answer
    scan.findChild<QPushButton*>("cmdCancel")->click();
    QCoreApplication::processEvents();
    QVERIFY(scan.Running());
    c->driver.losePort(1);
    c->time.advance(1);
    QCoreApplication::processEvents();
    QVERIFY(!scan.Running());
    expectLent(false, {});
    QVERIFY(!c->window->PortOpen());
}

// Through a Modbus TCP gateway the margin's "自动" waits for the gateway's own answer for a
// station without a module (exception 0x0B), which names no module.
void CommissionTest::scanThroughAGatewayWaitsForItsAnswer() {
    launcher.reset();
    services.gateway = [](int port) { return port == 1; };
    launcher = std::make_unique<CommissionLauncher>(*c->window, services);
    bus->add(2, 222);
    bus->gatewayMs = 1000;
    frmScan& scan = launcher->Scan();
    scan.show();
    QCOMPARE(scan.findChild<QSpinBox*>("spnMargin")->text(), QString("自动"));
    scan.findChild<QSpinBox*>("spnTo")->setValue(3);
    scan.StartScan();
    QVERIFY(finish(scan));
    QCOMPARE(scan.List()->rowCount(), 1);
    QCOMPARE(scan.List()->item(0, 1)->text(), QString("222"));
    QCOMPARE(scan.SummaryText(), QString("找到 1 个模块; 无应答 2, 噪声 0, 其他站的应答 0"));
}

void CommissionTest::saveCompareRestore() {
    sim::Module& module = bus->add(1, 4660);
    sim::Module& neighbour = bus->add(5, 55, 10);  // CH1 offset 1.0
    c->click("cmdProfiles");
    frmProfile& profiles = launcher->Profiles();
    QVERIFY(profiles.isVisible());

    const QString saved = dir.filePath("module1.json");
    nextFile = saved;
    profiles.findChild<QPushButton*>("cmdSave")->click();
    expectLent(true, "配置文件窗口正在使用串口");
    QVERIFY(profiles.findChild<QProgressBar*>("prgJob")->maximum() > 0);
    QVERIFY(finish(profiles));
    expectLent(false, {});
    QCOMPARE(profiles.ResultText(), "已保存站 1 (ID 4660) 的 31 个设置到 " + saved);
    const QString file = ReadAll(saved);
    QVERIFY(file.contains("\"hardwareId\": 4660"));
    QVERIFY(file.contains("\"ch1.offset\": 0,"));

    Write(module, "01 06 00 DD 00 10");     // CH2 input type K
    Write(module, "00 06 02 FC 00 19");     // CH5 offset 2.5
    Write(module, "01 06 05 E4 FF CE");     // CH9 error output -5.0
    Write(neighbour, "05 06 02 FC 00 07");  // CH5 offset 0.7
    nextFile = saved;
    profiles.CompareWithFile();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.ResultText(), QString("3 个设置不同 (设置: 文件 / 模块):\n"
                                            "ch2.type: PT100 / K\n"
                                            "ch5.offset: 0 / 2.5\n"
                                            "ch9.error: 0 / -5\n"));

    // Asked about the broadcast first; no: nothing is sent.
    const int writes = bus->writes();
    answers = {false};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QCOMPARE(questions,
             QStringList{"偏移值总是写到站地址 00 (广播): 线上的每个模块都会收到。继续吗?"});
    QVERIFY(profiles.ResultText().startsWith("未确认, 没有写入任何内容\n"));
    QCOMPARE(bus->writes(), writes);
    expectLent(false, {});

    // Only what differs is written, and the bar ends full.
    questions.clear();
    answers = {true};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QCOMPARE(questions.size(), 1);
    QVERIFY(
        profiles.ResultText().startsWith("完成\n已写入并确认: ch2.type ch5.offset ch9.error\n"
                                         "已相同, 未写入: 24 个设置\n"));
    QCOMPARE(bus->writes(), writes + 3);
    auto* bar = profiles.findChild<QProgressBar*>("prgJob");
    QCOMPARE(bar->value(), bar->maximum());
    profiles.CompareWithFile();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.ResultText(), QString("模块与配置文件一致"));
    // The offset written reached the other module on the line too, as the question said; the one
    // not written did not.
    QCOMPARE(Register(neighbour, reg::Offset + 4), 0);
    QCOMPARE(Register(neighbour, reg::Offset), 10);

    // Nothing differs: nothing is written, and no offset question comes. "全部写入" writes all.
    questions.clear();
    profiles.Restore();
    QVERIFY(finish(profiles));
    QVERIFY(questions.isEmpty());
    QCOMPARE(profiles.ResultText(), QString("完成\n已写入并确认: -\n已相同, 未写入: 27 个设置\n"));
    QCOMPARE(bus->writes(), writes + 3);
    QCOMPARE(bar->value(), bar->maximum());
    profiles.findChild<QCheckBox*>("chkWriteAll")->setChecked(true);
    answers = {true};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QCOMPARE(questions.size(), 1);
    QVERIFY(profiles.ResultText().startsWith("完成\n已写入并确认: ch1.type ch1.offset ch1.error "));
    QCOMPARE(bus->writes(), writes + 3 + 27);
    QCOMPARE(bar->value(), bar->maximum());
    profiles.findChild<QCheckBox*>("chkWriteAll")->setChecked(false);

    // The serial settings: only the station differs, so only the restart is asked about; then
    // the module is found at station 7.
    QString moved = file;
    moved.replace("\"station\": 1,", "\"station\": 7,");
    QVERIFY(moved != file);
    nextFile = dir.filePath("moved.json");
    QFile out(nextFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(moved.toUtf8());
    out.close();
    profiles.findChild<QCheckBox*>("chkSerial")->setChecked(true);
    questions.clear();
    answers = {true};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QCOMPARE(questions, QStringList{"写入串口设置后模块将重启, 然后按新设置查找它。继续吗?"});
    QVERIFY(profiles.ResultText().startsWith("完成\n已写入并确认: station\n"));
    QVERIFY(profiles.ResultText().endsWith("模块已重启, 在站地址 7 应答。\n"));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(module.station(), 7);
    QCOMPARE(c->box("Slaveaddr")->text(), QString("7"));
    expectLent(false, {});
    QVERIFY(warnings.isEmpty());
}

// The question is a modal box with an event loop of its own, in which the window may be closed:
// the job is gone then, and nothing more is sent.
void CommissionTest::closingTheWindowAtAQuestionSendsNothing() {
    bus->add(1, 1);
    frmProfile* window = nullptr;
    services.ask = [&](QWidget*, const QString&, const QString&) {
        window->close();
        return true;
    };
    launcher = std::make_unique<CommissionLauncher>(*c->window, services);
    window = &launcher->Profiles();
    window->show();
    nextFile = dir.filePath("p.json");
    window->Save();
    QVERIFY(finish(*window));
    window->findChild<QCheckBox*>("chkWriteAll")->setChecked(true);
    const int writes = bus->writes();
    window->Restore();
    QVERIFY(runUntil([&] { return !c->window->LineLent(); }, 2000));
    QVERIFY(!window->Running());
    QCOMPARE(bus->writes(), writes);
}

void CommissionTest::restoreCutHalfWayAndValuesOutOfRange() {
    bus->add(1, 1);
    frmProfile& profiles = launcher->Profiles();
    profiles.show();
    nextFile = dir.filePath("p.json");
    profiles.Save();
    QVERIFY(finish(profiles));

    // Every setting written, also those the module holds already.
    profiles.findChild<QCheckBox*>("chkWriteAll")->setChecked(true);
    // The writes from the fifth (CH2 offset) on get no answer: the offset, sent to station 0,
    // is proven by its read-back from station 1 (the module holds the value already); CH2's error
    // output value stays in doubt.
    bus->answeredWrites = 4;
    answers = {true};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.ResultText(),
             QString("模块无应答\n"
                     "已写入并确认: ch1.type ch1.offset ch1.error ch2.type ch2.offset\n"
                     "已发送但未确认: ch2.error\n"
                     "未写入: ch3.type ch3.offset ch3.error ch4.type ch4.offset "
                     "ch4.error ch5.type ch5.offset ch5.error ch6.type ch6.offset ch6.error "
                     "ch7.type ch7.offset ch7.error ch8.type ch8.offset ch8.error ch9.type "
                     "ch9.offset ch9.error\n"
                     "站地址 00 的应答 (以读回为准): ch1.offset 01 06 02 F8 00 00 09 83\n"));
    QVERIFY(runUntil([&] { return !c->window->LineLent(); }, 200));

    // Refused by the module: not in doubt, but refused, with the module's reason.
    bus->answeredWrites = -1;
    bus->refusing = {reg::InputType + 2};
    answers = {true};
    profiles.Restore();
    QVERIFY(finish(profiles));
    QVERIFY2(profiles.ResultText().startsWith(
                 "模块拒绝了请求 (异常应答)\n"
                 "已写入并确认: ch1.type ch1.offset ch1.error ch2.type ch2.offset ch2.error\n"
                 "已发送但未确认: -\n"
                 "未写入: ch3.offset ch3.error ch4.type "),
             qPrintable(profiles.ResultText()));
    QVERIFY(profiles.ResultText().contains("\n模块拒绝: ch3.type (异常码 03: 非法数据值)\n"));
    bus->refusing.clear();
    QVERIFY(runUntil([&] { return !c->window->LineLent(); }, 200));

    // A value the module does not take: refused at reading the file, the line never lent.
    nextFile = dir.filePath("bad.json");
    QFile bad(nextFile);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch1.offset": 13.0}})");
    bad.close();
    const int frames = bus->frames();
    questions.clear();
    profiles.Restore();
    QCOMPARE(warnings, QStringList{nextFile + ": 设置 ch1.offset 的值超出模块范围"});
    QVERIFY(questions.isEmpty());
    QVERIFY(!profiles.Running());
    QCOMPARE(bus->frames(), frames);
}

// A module that answers the restart with an exception has not restarted: the restore says so,
// and the station box stays.
void CommissionTest::aRestartAnsweredWithAnExceptionIsNoRestart() {
    sim::Module& module = bus->add(1, 1);
    bus->refusing = {reg::Restart};
    frmProfile& profiles = launcher->Profiles();
    QVERIFY(restoreStation7(profiles));
    QCOMPARE(profiles.ResultText(),
             QString("模块拒绝了请求 (异常应答)\n"
                     "已写入并确认: station\n"
                     "已发送但未确认: -\n"
                     "未写入: -\n"
                     "模块拒绝重启 (异常码 03: 非法数据值): 新的串口设置在模块下次重启后生效\n"));
    QCOMPARE(module.station(), 7);  // took effect at its echo; the restart did not come
    QCOMPARE(c->box("Slaveaddr")->text(), QString("1"));
}

// The restart writes the console's Config/RestartValue, as "重启模块" does.
void CommissionTest::restoreWritesTheRestartValueOfTheSettings() {
    bus->add(1, 1);
    c->settings()->setValue(setting::RestartValue, QStringLiteral("0x1234"));
    frmProfile& profiles = launcher->Profiles();
    QVERIFY(restoreStation7(profiles));
    QCOMPARE(c->driver.writes(1).back(), *BuildFrame("07 06 00 25 12 34"));
    // The module's restart value is 0xAA55: it refuses.
    QVERIFY(profiles.ResultText().startsWith("模块拒绝了请求 (异常应答)\n"));
}

// A save that cannot be written says so and never reports success: /dev/full is a device, not
// a file a save may take the place of.
void CommissionTest::saveReportsAFullDisk() {
    bus->add(1, 1);
    frmProfile& profiles = launcher->Profiles();
    profiles.show();
    nextFile = QStringLiteral("/dev/full");
    profiles.Save();
    QVERIFY(finish(profiles));
    QCOMPARE(warnings, QStringList{"无法写入 /dev/full: 不是普通文件"});
    QCOMPARE(profiles.ResultText(), QString("未保存"));
    QVERIFY(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile());
}

// A file chosen as the report that is none (a profile, chosen by mistake) is refused, and never
// written.
void CommissionTest::aFileThatIsNoReportIsNeverWritten() {
    frmProfile& profiles = launcher->Profiles();
    profiles.show();
    nextFile = dir.filePath("master.json");
    const QByteArray profile = R"({"format": "kvt7418-profile", "version": 1, "settings": {}})";
    QFile out(nextFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(profile);
    out.close();
    profiles.ChooseReport();
    QCOMPARE(warnings,
             QStringList{nextFile + " 不是调试报告 (第一行不是报告的列名): 请选择报告或新文件"});
    QCOMPARE(ReadAll(nextFile).toUtf8(), profile);
}

void CommissionTest::batchGivesEachModuleTheNextStationAndRecordsIt() {
    sim::Module* module = &bus->add(1, 101);
    frmProfile& profiles = launcher->Profiles();
    profiles.show();
    QVERIFY(!profiles.findChild<QPushButton*>("cmdNextModule")->isEnabled());
    // The template: the module's own settings, but CH1's offset 0.5 and CH9 unused.
    const QString master = dir.filePath("master.json");
    nextFile = master;
    profiles.Save();
    QVERIFY(finish(profiles));
    QString text = ReadAll(master);
    text.replace("\"ch1.offset\": 0,", "\"ch1.offset\": 0.5,");
    text.replace("  \"settings\"", "  \"unusedChannels\": [9],\n  \"settings\"");
    QFile out(master);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    profiles.ChooseTemplate();
    const QString report = dir.filePath("report.csv");
    nextFile = report;
    profiles.ChooseReport();
    QVERIFY(QDir(dir.path()).mkdir("certificates"));
    nextFolder = dir.filePath("certificates");
    profiles.ChooseCertificateFolder();
    profiles.findChild<QSpinBox*>("spnNextStation")->setValue(5);
    QCOMPARE(profiles.findChild<QLabel*>("lblBatch")->text(),
             "模板: master.json; 未用通道: CH9\n报告: " + report + "\n证书: " + nextFolder);
    auto* next = profiles.findChild<QPushButton*>("cmdNextModule");
    const QString connect = "请连接下一个模块, 然后按 \"下一个模块\"。";

    // The restart is asked about once for the template; the offset goes out once the module is
    // found alone.
    answers = {true};
    next->click();
    QVERIFY(finish(profiles));
    QCOMPARE(questions, QStringList{"写入串口设置后模块将重启, 然后按新设置查找它。继续吗?"});
    QCOMPARE(profiles.VerdictText(), "合格: 站地址 5, 硬件 ID 101\n" + connect);
    QCOMPARE(module->station(), 5);
    QCOMPARE(Register(*module, reg::Offset), 5);
    QCOMPARE(profiles.NextStation(), 6);
    auto* bar = profiles.findChild<QProgressBar*>("prgJob");
    QCOMPARE(bar->value(), bar->maximum());

    bus->remove(*module);
    module = &bus->add(1, 102);
    next->click();
    QVERIFY(finish(profiles));
    QCOMPARE(questions.size(), 1);
    QCOMPARE(module->station(), 6);
    QCOMPARE(profiles.NextStation(), 7);
    QVERIFY(warnings.isEmpty());

    // The first module again: a warning before anything is written; no, and nothing is.
    bus->remove(*module);
    module = &bus->add(1, 101);
    const int writes = bus->writes();
    answers = {false};
    next->click();
    QVERIFY(finish(profiles));
    QCOMPARE(questions.size(), 2);
    QVERIFY2(questions.last().startsWith("硬件 ID 101 的模块已调试过 (站地址 5, ") &&
                 questions.last().endsWith(", 检查: 合格)。仍然再调试它吗?"),
             qPrintable(questions.last()));
    QCOMPARE(profiles.VerdictText(), "未调试, 没有写入任何内容。" + connect);

    // Two modules on the line: nothing is written.
    bus->add(2, 104);
    next->click();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.VerdictText(),
             QString("线上不止一个模块应答 (9600 波特): 一次只连接一个模块。没有写入任何内容。"));

    // A device at the next station that does not answer station 0: found by asking it.
    bus->remove(*module);
    bus->remove(bus->at(2));
    bus->add(1, 105);
    bus->add(7, 700);
    bus->deafToBroadcast = {7};
    next->click();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.VerdictText(),
             QString("站地址 7 已有模块应答: 先断开它 (或改 \"下一个站地址\")。"
                     "没有写入任何内容。"));
    QCOMPARE(bus->writes(), writes);
    QCOMPARE(profiles.NextStation(), 7);

    // "取消" during the check: the press ends at once, and the module written to has its row.
    bus->remove(bus->at(7));
    bus->deafToBroadcast.clear();
    next->click();
    QVERIFY(runUntil([&] { return bar->value() >= bar->maximum() * 6 / 10; }));
    profiles.findChild<QPushButton*>("cmdCancel")->click();
    QVERIFY(finish(profiles));
    QCOMPARE(profiles.VerdictText(), QString("停止: 已取消"));
    QCOMPARE(profiles.NextStation(), 7);

    const QStringList lines = ReadAll(report).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[3].contains(",7,105,cancelled,,ch1.offset station,"));
    QVERIFY(lines[0].startsWith("time,station,id,result,differences,written,check,failures,"));
    for (int i : {1, 2}) {
        const QStringList cells = lines[i].split(',');
        QCOMPARE(cells.mid(1, 6), (QStringList{QString::number(4 + i), QString::number(100 + i),
                                               "ok", "", "ch1.offset station", "pass"}));
    }
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(
        QDir(nextFolder).entryList(QDir::Files),
        (QStringList{"station-5-id-101-" + today + ".pdf", "station-6-id-102-" + today + ".pdf"}));
}

}  // namespace kvt

QTEST_MAIN(kvt::CommissionTest)
#include "tst_commission.moc"
