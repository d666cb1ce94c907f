// SPDX-License-Identifier: GPL-3.0-or-later
// The console over the real serial driver when the line or its own settings go wrong: the module
// killed while it answers, the device vanishing under an open port, a line that floods the
// receive buffer, and a broken settings file. Each case ends with a request that works.
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QtTest>
#include <random>

#include "consolefixture.h"
#include "portmapping.h"
#include "ptypair.h"
#include "qtserialdriver.h"
#include "settings.h"
#include "simprocess.h"

namespace kvt {

namespace {

constexpr char kCh1Request[] = "01 03 00 28 00 01 04 02";
constexpr char kCh1Reply[] = "01 03 02 00 EB F8 0B";  // 23.5

// A console window on the real serial driver, with the port map as the settings store has it
// at construction.
class Console {
public:
    Console() : window(EventLoopServices(driver, sink)) {
        window.show();
        box("Slaveaddr")->setText("1");
    }

    QComboBox* list(const char* name) { return window.findChild<QComboBox*>(name); }
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    QStringList monitor() {
        return window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
    }
    int count(const QString& text) { return monitor().filter(text).size(); }

    bool open() {
        list("Combt")->setCurrentIndex(5);  // 9600
        button("cmdOpenPort")->click();
        return window.Comm().PortOpen();
    }
    // The panel as it is with the port closed.
    bool showsClosed() {
        return !window.Comm().PortOpen() && button("cmdOpenPort")->isEnabled() &&
               list("ComboPort")->isEnabled() && !button("cmdClosePort")->isEnabled();
    }
    // CH1 read and its answer shown; false when none came within the wait.
    bool readCh1(int waitMs = 3000) {
        button("Command41")->click();
        return QTest::qWaitFor([&] { return box("PT_T1")->text() == "23.5"; }, waitMs);
    }

    QtSerialDriver driver;
    RecordingSink sink;
    frmMain window;
};

}  // namespace

class ConsoleFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void simulatorGoesAway_data();
    void simulatorGoesAway();
    void floodBeyondTheReceiveBuffer();
    void brokenSettingsFile_data();
    void brokenSettingsFile();

private:
    std::unique_ptr<PortMapping> mapping_;
};

void ConsoleFaultsTest::init() {
    mapping_ = std::make_unique<PortMapping>();
}

void ConsoleFaultsTest::simulatorGoesAway_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("answering");
    QTest::newRow("killed while an answer is due") << int(SIGKILL) << true;
    QTest::newRow("killed while idle") << int(SIGKILL) << false;
    QTest::newRow("stopped while idle") << int(SIGTERM) << false;
}

void ConsoleFaultsTest::simulatorGoesAway() {
    QFETCH(int, signal);
    QFETCH(bool, answering);
    const QString link = mapping_->configHome() + "/ttyKVT";
    mapping_->map(1, link);
    SimProcess sim;
    QVERIFY(sim.start({"--no-drift", "--link", link, "--log", "--delay", "1500"}));
    Console console;
    QVERIFY2(console.open(), qPrintable(console.monitor().join('|')));

    if (answering) {
        console.button("Command41")->click();
        // Killed once it has the request and before its answer is due.
        QString log;
        QVERIFY(QTest::qWaitFor([&] { return (log += sim.log()).contains(" AN "); }, 3000));
    }
    sim.stop(signal);
    const QString lost = QStringLiteral("串口 COM1 已断开");
    QVERIFY2(QTest::qWaitFor([&] { return console.count(lost) > 0; }, 5000),
             qPrintable(console.monitor().join('|')));
    QVERIFY(console.showsClosed());
    // One line, then quiet: no repeats, and no no-answer line for the request that was lost.
    const QStringList after = console.monitor();
    QTest::qWait(1500);
    QCOMPARE(console.monitor(), after);
    QCOMPARE(console.count(lost), 1);

    QVERIFY(sim.start({"--no-drift", "--link", link}));
    QVERIFY2(console.open(), qPrintable(console.monitor().join('|')));
    QVERIFY2(console.readCh1(), qPrintable(console.monitor().join("|")));
    QVERIFY(console.sink.boxes.isEmpty());
}

void ConsoleFaultsTest::floodBeyondTheReceiveBuffer() {
    PtyPair pty;
    QVERIFY(pty.master >= 0);
    mapping_->map(1, pty.slavePath);
    Console console;
    QVERIFY2(console.open(), qPrintable(console.monitor().join('|')));
    cComm& comm = console.window.Comm();

    // The module: answers each CH1 request once the line is quiet again.
    const Bytes request = Hex(kCh1Request);
    const Bytes reply = Hex(kCh1Reply);
    bool flooding = true;
    Bytes heard;
    QSocketNotifier module(pty.master, QSocketNotifier::Read);
    connect(&module, &QSocketNotifier::activated, &module, [&] {
        std::uint8_t buf[256];
        for (ssize_t n; (n = ::read(pty.master, buf, sizeof buf)) > 0;) {
            heard.insert(heard.end(), buf, buf + n);
        }
        if (heard.size() >= request.size()) {
            if (!flooding && Bytes(heard.end() - 8, heard.end()) == request) {
                QCOMPARE(::write(pty.master, reply.data(), reply.size()), ssize_t(reply.size()));
            }
            heard.clear();
        }
    });

    // A request, then a line that never falls silent: as much as the line takes for 2 s, far
    // more than the 20480 bytes the console holds.
    console.button("Command41")->click();
    const std::vector<char> chunk(4096, '\x55');
    qint64 written = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < 2000) {
        const ssize_t n = ::write(pty.master, chunk.data(), chunk.size());
        written += std::max<ssize_t>(n, 0);
        QCoreApplication::processEvents();
    }
    flooding = false;
    // What the line took and the console has not yet read stays bounded: the console reads
    // no faster than it can use, and what did not fit its buffer was dropped, not kept.
    const qint64 taken = comm.DataLen() + comm.DroppedBytes();
    QVERIFY2(written - taken < 256 * 1024,
             qPrintable(QStringLiteral("%1 bytes written, %2 taken").arg(written).arg(taken)));
    QVERIFY(comm.DroppedBytes() > 0);
    QVERIFY(comm.DataLen() <= cComm::kDataBufSize);

    // What is left drains; then the request of the flood is reported unanswered and a new one
    // works.
    QVERIFY(QTest::qWaitFor(
        [&] { return pty.unread() == 0 && comm.RecvIdle() && comm.DataLen() == 0; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return console.count("无应答") > 0; }, 3000));
    QCOMPARE(console.box("PT_T1")->text(), QStringLiteral(" "));
    QVERIFY2(console.readCh1(), qPrintable(console.monitor().join("|")));
    // One report for the flood, naming what it cost.
    QCOMPARE(console.count("接收溢出: 丢弃 "), 1);
    QVERIFY(console.monitor().size() < 20);
    QVERIFY(console.sink.boxes.isEmpty());
}

void ConsoleFaultsTest::brokenSettingsFile_data() {
    QTest::addColumn<QByteArray>("config");
    std::mt19937 rng(5);
    QByteArray noise;
    for (int i = 0; i < 4096; ++i) {
        noise += char(std::uniform_int_distribution<int>(0, 255)(rng));
    }
    QTest::newRow("garbage bytes") << "[Config]\n" + noise;
    // An open quote that runs to the end of the file.
    QTest::newRow("garbage values")
        << "[Config]\nComPort=\x01\x02\xff\n" + noise.left(512) + "\nBaudrate=\"\\\n";
    QTest::newRow("wrong types") << QByteArray(
        "[Config]\nComPort=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"
        "Baudrate=@ByteArray(\\xff\\0)\nWebAddress=@Rect(1 2 3 4)\nRestartValue=1, 2, 3\n");
    QTest::newRow("huge values") << QByteArray(
        "[Config]\nComPort=99999999999999999999\nBaudrate=-2147483649\n"
        "RestartValue=0x1FFFFFFFF\nWebAddress=\n");
    QTest::newRow("out of range") << QByteArray(
        "[Config]\nComPort=0x10\nBaudrate=12\nRestartValue=-1\n");
}

void ConsoleFaultsTest::brokenSettingsFile() {
    QFETCH(QByteArray, config);
    SimProcess sim;
    QVERIFY(sim.start({"--no-drift"}));
    QFile file(mapping_->configHome() + "/" + ConsoleSettingsName() + ".conf");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The port mapping first, where the garbage cannot reach it: the console must find the
    // module, and never the machine's own serial devices.
    file.write("[Ports]\nCOM1=" + sim.device().toLocal8Bit() + "\nSystemPorts=false\n\n");
    file.write(config);
    file.close();

    Console console;
    QVERIFY(console.sink.boxes.isEmpty());
    QCOMPARE(console.list("ComboPort")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(console.list("Combt")->currentIndex(), 0);
    QVERIFY2(console.window.windowTitle().contains("HTTPS://WWW.EXAMPLE.COM"),
             qPrintable(console.window.windowTitle()));
    QVERIFY2(console.open(), qPrintable(console.monitor().join('|')));
    QVERIFY2(console.readCh1(), qPrintable(console.monitor().join("|")));
    console.button("Command38")->click();  // restart, with the default confirmation value
    const Bytes restart = BuildFrame("01 06 00 25 AA 55").value();
    QVERIFY(console.monitor().contains(QString::fromStdString(GetHEXString(restart))));
}

}  // namespace kvt

QTEST_MAIN(kvt::ConsoleFaultsTest)
#include "faults_test.moc"
