// SPDX-License-Identifier: GPL-3.0-or-later
// The port and baud-rate search against the fake driver in virtual time, reported to a recording
// host that plays the window: its own handlers of the reply timer and OnComm are connected
// first, as the window's are.
#include <QCoreApplication>
#include <QPointer>
#include <QtTest>
#include <functional>
#include <map>

#include "autocomm.h"
#include "ccomm.h"
#include "detecthost.h"
#include "detectreport.h"
#include "fakedriver.h"
#include "global.h"
#include "registers.h"
#include "virtualtime.h"

using namespace kvt;

namespace {

// The rates a port is tried at, in order.
const QList<int> kRates = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};
const Bytes kProbe = {0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0x84, 0x18};

Bytes Frame(const char* text) {
    return BuildFrame(text).value();
}

// The module's answer to the probe: five registers.
const Bytes kAnswer = Frame("00 03 0A 00 01 00 05 00 00 00 00 00 00");

class RecordingHost : public DetectHost {
public:
    explicit RecordingHost(QStringList ports) : ports_(std::move(ports)) {}

    void ShowMonitor(const QString& text) override { lines << text; }
    bool SelectComPort(int port) override {
        const int index = ports_.indexOf(QStringLiteral("COM%1").arg(port));
        if (index < 0) {
            return false;
        }
        portIndex = index;
        return true;
    }
    // The port panel's baud list holds the module's rates.
    void SelectBaudRate(int rate) override {
        const int index = ModuleBaudCode(rate);
        if (index >= 0) {
            baudIndex = index;
        }
    }
    void SetStation(const QString& text) override { station = text; }
    void ModuleFound(int rate, int station) override { found << rate << station; }
    void DetectionFinished() override {
        ++finished;
        if (onFinished) {
            onFinished();
        }
    }

    QStringList lines;
    int portIndex = -1;
    int baudIndex = -1;
    QString station;
    QList<int> found;  // rate and station of ModuleFound
    int finished = 0;
    std::function<void()> onFinished;

private:
    QStringList ports_;
};

// The monitor lines of the window's handlers.
QString StartLine(int port, int rate) {
    return QStringLiteral("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate);
}
QString EndLine(int port, int rate, bool isOK) {
    return QStringLiteral("完成检测: COM-%1, 波特率 = %2, %3")
        .arg(port)
        .arg(rate)
        .arg(isOK ? QStringLiteral("通讯正常") : QStringLiteral("通讯超时"));
}
QString ReceivedLine(const char* hex) {
    return QStringLiteral("收到: \r\n    ") + QLatin1String(hex);
}
const char kAnswerHex[] = "00 03 0A 00 01 00 05 00 00 00 00 00 00 7E A7";

// A device on one port that answers a probe written at one of its rates.
struct Device {
    int port = 0;
    QList<int> rates;
    Bytes reply;
};

struct Bench {
    explicit Bench(QStringList listed) : host(std::move(listed)) {
        poll = time.create(&owner);
        timer1 = time.create(&owner);
        timer1->setInterval(300);
        comm.InitObject(poll);
        // The window's own handlers, attached before the detector's.
        QObject::connect(timer1, &Timer::timeout, &owner, [this] { timer1->stop(); });
        QObject::connect(&comm, &cComm::OnComm, &owner, [] {});
        driver.setWriteHandler([this](int port, const Bytes& bytes) {
            if (bytes != kProbe) {
                return;
            }
            for (const Device& device : devices) {
                if (device.port == port &&
                    device.rates.contains(BaudRateOfCode(driver.baudCode(port)))) {
                    driver.deliver(port, device.reply);
                }
            }
        });
        host.onFinished = [this] {
            finishedAt = time.elapsed();
            oAC.reset();
        };
    }

    void Start() {
        oAC = StartAutoSearch(host, comm, *timer1);
        detector = oAC.get();
    }

    // Runs until the search is over (or a minute of virtual time, which no search needs).
    void Run() {
        for (int ms = 0; ms < 60000 && host.finished == 0; ms += 10) {
            time.advance(10);
        }
    }

    // Lines of a port's attempts that got no answer, for the given rates.
    static QStringList Silent(int port, const QList<int>& rates) {
        QStringList lines;
        for (int rate : rates) {
            lines << StartLine(port, rate) << EndLine(port, rate, false);
        }
        return lines;
    }

    VirtualTime time;
    FakeDriver driver;
    cComm comm{driver, time};
    QObject owner;
    Timer* poll = nullptr;
    Timer* timer1 = nullptr;
    RecordingHost host;
    std::vector<Device> devices;
    AutoCommPtr oAC;
    QPointer<cAutoComm> detector;
    std::int64_t finishedAt = -1;
};

// Every port number that is absent gets one attempt at 300.
QStringList AbsentPorts(int from, int to) {
    QStringList lines;
    for (int port = from; port <= to; ++port) {
        lines << Bench::Silent(port, {300});
    }
    return lines;
}

// Every rate of a port that opens, none answering; 56000 does not open.
QStringList WholePort(int port) {
    return Bench::Silent(port, kRates);
}

}  // namespace

class AutoCommTest : public QObject {
    Q_OBJECT
private slots:
    void answerWait_data();
    void answerWait();
    void noModuleTriesEveryPortAndRate();
    void answerOnListedPort_data();
    void answerOnListedPort();
    void stationOfTheAnswerGoesIntoTheStationBox();
    void continueFlagGoesOnWithNextRate();
    void leftoverBytesAreNotTakenAsAnswer();
    void invalidBytesAreLoggedAndSearchGoesOn();
    void bytesBeforeFirstAttemptAnswerNoAttempt();
    void portMissingFromList();
    void releasedDetectorIgnoresLaterEvents();
    void tickRaisedWhileEventsRunIsIgnored();
};

void AutoCommTest::answerWait_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("wait");
    // The probe of the start button at every rate that opens.
    const std::map<int, int> table = {{300, 1200},  {600, 600},   {1200, 300},  {2400, 150},
                                      {4800, 100},  {9600, 100},  {19200, 100}, {38400, 100},
                                      {57600, 100}, {115200, 100}};
    for (const auto& [rate, wait] : table) {
        QTest::addRow("8 bytes at %d", rate) << 8 << rate << wait;
    }
    QTest::newRow("468.75 up") << 100 << 9600 << 469;
    QTest::newRow("112.5 down to even") << 1 << 400 << 112;
    QTest::newRow("187.5 up to even") << 1 << 240 << 188;
}

void AutoCommTest::answerWait() {
    QFETCH(int, bytes);
    QFETCH(int, rate);
    QFETCH(int, wait);
    QCOMPARE(cAutoComm::AnswerWaitMs(static_cast<std::size_t>(bytes), rate), wait);
}

void AutoCommTest::noModuleTriesEveryPortAndRate() {
    Bench bench({"COM1", "COM3"});
    bench.driver.addPort(1);
    bench.driver.addPort(3);
    bench.Start();
    QCOMPARE(bench.detector->Baudrate(), 0);
    QCOMPARE(bench.detector->ComPort(), 0);
    const std::vector<std::int32_t>& list = bench.detector->BaudList();
    QCOMPARE(QList<int>(list.begin(), list.end()), kRates);
    bench.Run();

    const QStringList expected = QStringList() << WholePort(1) << AbsentPorts(2, 2) << WholePort(3)
                                               << AbsentPorts(4, 16) << "检测完成!";
    QCOMPARE(bench.host.lines, expected);
    QCOMPARE(bench.host.lines.mid(0, 2), QStringList({"开始检测: COM-1, 波特率 = 300",
                                                      "完成检测: COM-1, 波特率 = 300, 通讯超时"}));
    QCOMPARE(bench.host.lines.mid(16, 2),
             QStringList(
                 {"开始检测: COM-1, 波特率 = 56000", "完成检测: COM-1, 波特率 = 56000, 通讯超时"}));
    QCOMPARE(bench.host.finished, 1);

    // The schedule: 300 ms before the first attempt, then each attempt's wait (none for one
    // that does not open) and a 10 ms gap after it.
    std::int64_t schedule = 300;
    for (int port = 1; port <= 16; ++port) {
        const bool present = port == 1 || port == 3;
        for (int rate : present ? kRates : QList<int>{300}) {
            schedule += (present && rate != 56000 ? cAutoComm::AnswerWaitMs(8, rate) : 0) + 10;
        }
    }
    QCOMPARE(bench.finishedAt, schedule);

    // Every attempt probed at one stop bit and no parity, with the frame of the start button.
    QCOMPARE(bench.driver.writes(1).size(), std::size_t(10));
    QCOMPARE(bench.driver.writes(1).front(), kProbe);
    QCOMPARE(bench.driver.writes(3).size(), std::size_t(10));
    QVERIFY(bench.driver.callsExcept({"sio_read"}).contains("sio_ioctl(3, 16, 3)"));

    // Afterwards: port closed, timer stopped at the last interval, detector gone, no selection.
    QVERIFY(!bench.comm.PortOpen());
    QVERIFY(!bench.timer1->isActive());
    QCOMPARE(bench.timer1->interval(), 10);
    QVERIFY(bench.detector.isNull());
    QCOMPARE(bench.host.portIndex, -1);
    QCOMPARE(bench.host.baudIndex, -1);
}

void AutoCommTest::answerOnListedPort_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("baudIndex");
    // 300 and 1200 answer within their wait; from 2400 on the end of an answer is signalled
    // after the wait has run out; 57600 and 115200 come after the rate the table lacks.
    QTest::newRow("300") << 300 << 0;
    QTest::newRow("1200") << 1200 << 2;
    QTest::newRow("9600") << 9600 << 5;
    QTest::newRow("57600") << 57600 << 10;
    QTest::newRow("115200") << 115200 << 11;
}

void AutoCommTest::answerOnListedPort() {
    QFETCH(int, rate);
    QFETCH(int, baudIndex);
    Bench bench({"COM1", "COM3", "COM7"});
    for (int port : {1, 3, 7}) {
        bench.driver.addPort(port);
    }
    bench.devices.push_back({7, {rate}, kAnswer});
    bench.Start();
    bench.Run();

    const QList<int> before = kRates.mid(0, kRates.indexOf(rate));
    const QStringList expected = QStringList() << WholePort(1) << AbsentPorts(2, 2) << WholePort(3)
                                               << AbsentPorts(4, 6) << Bench::Silent(7, before)
                                               << StartLine(7, rate) << ReceivedLine(kAnswerHex)
                                               << EndLine(7, rate, true) << "检测完成!";
    QCOMPARE(bench.host.lines, expected);
    QCOMPARE(bench.host.lines.at(expected.size() - 3),
             QString("收到: \r\n    00 03 0A 00 01 00 05 00 00 00 00 00 00 7E A7"));
    QCOMPARE(bench.host.portIndex, 2);
    QCOMPARE(bench.host.baudIndex, baudIndex);
    QVERIFY(!bench.comm.PortOpen());
    QVERIFY(!bench.timer1->isActive());
    QCOMPARE(bench.timer1->interval(), 300);
    QVERIFY(bench.detector.isNull());
}

void AutoCommTest::stationOfTheAnswerGoesIntoTheStationBox() {
    Bench bench({"COM1"});
    bench.driver.addPort(1);
    bench.devices.push_back({1, {300}, Frame("05 03 0A 00 05 00 05 00 00 00 00 00 00")});
    bench.Start();
    bench.Run();
    QCOMPARE(bench.host.lines.mid(bench.host.lines.size() - 2),
             QStringList() << "检测完成!"
                           << "找到的模块站地址: 5 (已填入地址)");
    QCOMPARE(bench.host.station, QString("5"));
    QCOMPARE(bench.host.found, QList<int>({300, 5}));
    // Station byte 0 (kAnswer) names no station: nothing more, the box keeps its text.
    Bench zero({"COM1"});
    zero.driver.addPort(1);
    zero.devices.push_back({1, {300}, kAnswer});
    zero.Start();
    zero.Run();
    QCOMPARE(zero.host.lines.last(), QString("检测完成!"));
    QCOMPARE(zero.host.station, QString());
    QCOMPARE(zero.host.found, QList<int>({300, 0}));
    // No module: nothing found.
    Bench none({"COM1"});
    none.driver.addPort(1);
    none.Start();
    none.Run();
    QCOMPARE(none.host.finished, 1);
    QVERIFY(none.host.found.isEmpty());
}

void AutoCommTest::continueFlagGoesOnWithNextRate() {
    Bench bench({"COM1"});
    bench.driver.addPort(1);
    bench.devices.push_back({1, {600, 1200}, kAnswer});
    bench.Start();
    int answers = 0;
    // Attached after the window's handler, so it has the last word.
    QObject::connect(bench.detector, &cAutoComm::RecvData, &bench.owner,
                     [&answers](const Bytes&, bool& isContinue) { isContinue = ++answers == 1; });
    bench.Run();

    const QStringList expected = QStringList() << Bench::Silent(1, {300}) << StartLine(1, 600)
                                               << ReceivedLine(kAnswerHex) << EndLine(1, 600, true)
                                               << StartLine(1, 1200) << ReceivedLine(kAnswerHex)
                                               << EndLine(1, 1200, true) << "检测完成!";
    QCOMPARE(bench.host.lines, expected);
    QCOMPARE(answers, 2);
    QCOMPARE(bench.host.portIndex, 0);
    QCOMPARE(bench.host.baudIndex, 2);
}

void AutoCommTest::leftoverBytesAreNotTakenAsAnswer() {
    // The window left stray bytes in the serial object that nobody took; the module answers on
    // COM2 at 1200 and its answer must be taken alone.
    Bench bench({"COM1", "COM2"});
    bench.driver.addPort(1);
    bench.driver.addPort(2);
    bench.comm.OpenComm(1, 9600, 0, 0);
    bench.driver.deliver(1, {0xAA, 0x55, 0x01});
    bench.time.advance(300);  // taken in, its end signalled; nobody takes the bytes
    QCOMPARE(bench.comm.DataLen(), 3);
    bench.devices.push_back({2, {1200}, kAnswer});
    bench.Start();
    bench.Run();

    const QStringList expected = QStringList() << WholePort(1) << Bench::Silent(2, {300, 600})
                                               << StartLine(2, 1200) << ReceivedLine(kAnswerHex)
                                               << EndLine(2, 1200, true) << "检测完成!";
    QCOMPARE(bench.host.lines, expected);
    QCOMPARE(bench.host.portIndex, 1);
    QCOMPARE(bench.host.baudIndex, 2);
}

void AutoCommTest::invalidBytesAreLoggedAndSearchGoesOn() {
    // Noise on COM1 at the two lowest rates; the module is on COM2 at 9600.
    const Bytes noise = {0xFF, 0x00, 0xFE, 0x7F};
    Bench bench({"COM1", "COM2"});
    bench.driver.addPort(1);
    bench.driver.addPort(2);
    bench.devices.push_back({1, {300, 600}, noise});
    bench.devices.push_back({2, {9600}, kAnswer});
    bench.Start();
    bench.Run();

    QStringList expected;
    for (int rate : {300, 600}) {
        expected << StartLine(1, rate) << ReceivedLine("FF 00 FE 7F") << EndLine(1, rate, false);
    }
    expected << Bench::Silent(1, kRates.mid(2)) << Bench::Silent(2, kRates.mid(0, 5))
             << StartLine(2, 9600) << ReceivedLine(kAnswerHex) << EndLine(2, 9600, true)
             << "检测完成!";
    QCOMPARE(bench.host.lines, expected);
    QCOMPARE(bench.host.lines.at(1), QString("收到: \r\n    FF 00 FE 7F"));
    QCOMPARE(bench.host.portIndex, 1);
    QCOMPARE(bench.host.baudIndex, 5);
}

void AutoCommTest::bytesBeforeFirstAttemptAnswerNoAttempt() {
    // A valid reply of the window's last request is still coming in when the search starts: its
    // end is signalled before the first attempt, and it answers none.
    Bench bench({"COM1"});
    bench.driver.addPort(1);
    bench.comm.OpenComm(1, 9600, 0, 0);
    bench.driver.deliver(1, kAnswer);
    bench.time.advance(50);
    QCOMPARE(bench.comm.RecvIdle(), false);
    bench.Start();
    bench.Run();

    QCOMPARE(bench.host.lines, QStringList() << WholePort(1) << AbsentPorts(2, 16) << "检测完成!");
    QCOMPARE(bench.host.portIndex, -1);
}

void AutoCommTest::portMissingFromList() {
    // COM5 appeared after the window listed its ports.
    Bench bench({"COM1"});
    bench.driver.addPort(5);
    bench.devices.push_back({5, {300}, kAnswer});
    bench.Start();
    bench.Run();

    QCOMPARE(bench.host.lines.mid(bench.host.lines.size() - 5),
             QStringList() << StartLine(5, 300) << ReceivedLine(kAnswerHex)
                           << "串口列表中没有COM5, 请重新启动本软件后再选择该串口"
                           << EndLine(5, 300, true) << "检测完成!");
    QCOMPARE(bench.host.portIndex, -1);
    QCOMPARE(bench.host.baudIndex, 0);
}

void AutoCommTest::releasedDetectorIgnoresLaterEvents() {
    Bench bench({"COM1"});
    bench.driver.addPort(1);
    bench.devices.push_back({1, {300}, kAnswer});
    bench.Start();
    bench.Run();
    QCOMPARE(bench.host.finished, 1);
    QVERIFY(bench.detector.isNull());
    const QStringList lines = bench.host.lines;

    // The window's timer and serial object go on; nothing reaches the released detector.
    bench.comm.OpenComm(1, 300, 0, 0);
    bench.driver.deliver(1, kAnswer);
    bench.timer1->start();
    bench.time.advance(2000);
    emit bench.comm.OnComm();
    bench.time.advance(2000);
    QCOMPARE(bench.host.lines, lines);
    QCOMPARE(bench.host.finished, 1);
}

void AutoCommTest::tickRaisedWhileEventsRunIsIgnored() {
    Bench bench({"COM1"});
    bench.driver.addPort(1);
    bench.Start();
    int starts = 0;
    // Each attempt queues a tick of the timer; it runs while the detector lets events run.
    QObject::connect(bench.detector, &cAutoComm::StartDetect, &bench.owner, [&] {
        ++starts;
        QMetaObject::invokeMethod(
            &bench.owner, [&bench] { emit bench.timer1->timeout(); }, Qt::QueuedConnection);
    });
    bench.Run();
    QCOMPARE(bench.host.lines, QStringList() << WholePort(1) << AbsentPorts(2, 16) << "检测完成!");
    QCOMPARE(starts, 11 + 15);
}

QTEST_GUILESS_MAIN(AutoCommTest)
#include "tst_autocomm.moc"
