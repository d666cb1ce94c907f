// The console over the real serial driver against the simulated module on a pseudo-terminal:
// presses in quick succession, an answer from another station, and every button once, as a
// technician would press them.
#include <QtTest>

#include "consolefixture.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simprocess.h"

namespace kvt {

// QtTest runs the slots in the order they are declared, and the first two tests share one module
// through sim_. everyButtonAgainstTheModule leaves that module at station 7, so
// quickPressesEachGetTheirOwnAnswer, which talks to station 1, has to stay ahead of it.
class ConsoleE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void quickPressesEachGetTheirOwnAnswer();
    void everyButtonAgainstTheModule();
    void answerFromAnotherStationIsRefused();
    void cleanupTestCase();

private:
    // Port 1 leads to sim_ for the whole run; the test with the foreign station adds port 2 for a
    // module of its own.
    std::unique_ptr<PortMapping> mapping_;
    SimProcess sim_;
};

// If a check fails here QtTest runs none of the tests.
void ConsoleE2ETest::initTestCase() {
    mapping_ = std::make_unique<PortMapping>();
    // These options fix values that everyButtonAgainstTheModule expects: 4660 in random_ID, the
    // error text on channel 9, and 1.5 and K on channel 3. Change them together with its table.
    QVERIFY(sim_.start({"--no-drift", "--id", "4660", "--faulty", "9", "--offset", "3=1.5",
                        "--input-type", "3=K", "--restart-ms", "300"}));
    mapping_->map(1, sim_.device());
}

void ConsoleE2ETest::cleanupTestCase() {
    sim_.stop();
}

namespace {

// The window over the real driver, with port `port` open at 9600 baud and station 1 chosen.
struct OpenWindow {
    explicit OpenWindow(int port) : window(EventLoopServices(driver, sink)) {
        window.show();
        auto* ports = window.findChild<QComboBox*>("ComboPort");
        // findText gives -1 for a port that is not listed, which leaves nothing chosen; the tests
        // therefore check PortOpen before they press anything.
        ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
        window.findChild<QComboBox*>("Combt")->setCurrentIndex(5);
        window.findChild<QPushButton*>("cmdOpenPort")->click();
        window.findChild<QLineEdit*>("Slaveaddr")->setText("1");
    }
    // The box's text ends in a line break, so the last element is an empty string. size() - 1 is
    // thus the number of complete lines and the index at which the next one will appear.
    QStringList monitor() const {
        return window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
    }
    // The lines written from `from` on, once there are `count` of them (fewer after 5 s).
    QStringList waitForLines(int from, int count) const {
        // Running out of time is no failure here: mid returns what has arrived, and the caller's
        // comparison then prints the lines that differ.
        static_cast<void>(
            QTest::qWaitFor([&] { return monitor().size() - 1 >= from + count; }, 5000));
        return monitor().mid(from, count);
    }
    QString text(const char* box) const { return window.findChild<QLineEdit*>(box)->text(); }
    void click(const char* button) { window.findChild<QPushButton*>(button)->click(); }

    // Declared ahead of window because members are built in this order and destroyed in reverse:
    // the window keeps pointers to both the driver and the sink.
    QtSerialDriver driver;
    RecordingSink sink;
    frmMain window;
};

}  // namespace

// Presses two buttons 20 ms apart, twice. The log must read request, reply, request, reply,
// whether the second press found the line busy and waited or found it free.
void ConsoleE2ETest::quickPressesEachGetTheirOwnAnswer() {
    OpenWindow w(1);
    QVERIFY2(w.window.Comm().PortOpen(), qPrintable(w.monitor().join('|')));
    const int from = w.monitor().size() - 1;
    // The station it has already, so the module stays where the other tests expect it.
    w.window.findChild<QLineEdit*>("fhGPRSaddr")->setText("1");
    w.click("Command21");
    QTest::qWait(20);
    w.click("Command41");
    // The write is answered with its own frame, so its two frames are equal. In the read reply 00
    // EB is 235 tenths, shown as 23.5.
    QCOMPARE(w.waitForLines(from, 8),
             QStringList({"发送: ", "01 06 00 1E 00 01 28 0C", "接收: ", "01 06 00 1E 00 01 28 0C",
                          "发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B"}));
    QCOMPARE(w.text("PT_T1"), QStringLiteral("23.5"));

    // Now two reads in a row. A read reply carries station, function, byte count and data but no
    // register address, so only the request in flight tells which field it belongs to; a mix-up
    // would put 21.0 (00 D2, 210 tenths) into PT_T1.
    w.click("Command41");
    QTest::qWait(20);
    w.click("Command43");
    QCOMPARE(w.waitForLines(from + 8, 8),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B",
                          "发送: ", "01 03 00 29 00 01 55 C2", "接收: ", "01 03 02 00 D2 38 19"}));
    QCOMPARE(w.text("PT_T1"), QStringLiteral("23.5"));
    QCOMPARE(w.text("PT_T2"), QStringLiteral("21.0"));
    QVERIFY(w.sink.boxes.isEmpty());
}

// The module answers as station 2 a request sent to station 1. The refused frame does not end the
// exchange, so the no-answer report still follows as the sixth line, and it mentions that data did
// arrive.
void ConsoleE2ETest::answerFromAnotherStationIsRefused() {
    SimProcess other;
    QVERIFY(other.start({"--no-drift", "--wrong-station", "2"}));
    mapping_->map(2, other.device());
    OpenWindow w(2);
    QVERIFY2(w.window.Comm().PortOpen(), qPrintable(w.monitor().join('|')));
    const int from = w.monitor().size() - 1;
    w.click("Command41");
    // The 1016 ms are line time plus margin: 8 request and 7 reply bytes of 10 bits take 15.6 ms
    // at 9600 baud, which leaves about 1000 ms. waitForLines has to wait longer than that.
    QCOMPARE(w.waitForLines(from, 6),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "接收: ", "02 03 02 00 EB BC 0B",
                          "站地址不符: 请求 01, 应答 02, 已丢弃",
                          "无应答: 模块在 1016 ms 内没有有效应答 (收到了数据, 但都不是有效应答)"}));
    // The field holds a single space, not an empty string, and the 23.5 carried by the refused
    // frame must not show up in it.
    QCOMPARE(w.text("PT_T1"), QStringLiteral(" "));
    other.stop();
}

// One press and what it must lead to; names are the object names of the form's controls.
struct Step {
    const char* button;
    const char* input;     // control given a value before the click, or nullptr
    const char* value;     // its text, or for a list the entry to choose
    const char* request;   // the frame written
    const char* field;     // control that shows the answer, or nullptr for a write
    const char* expected;  // its text, or for a list its current text
    int pauseMs;           // wait before the click
};

void ConsoleE2ETest::everyButtonAgainstTheModule() {
    QtSerialDriver driver;
    RecordingSink sink;
    frmMain window(EventLoopServices(driver, sink));
    window.show();

    auto list = [&](const char* name) { return window.findChild<QComboBox*>(name); };
    auto box = [&](const char* name) { return window.findChild<QLineEdit*>(name); };
    auto monitor = [&] {
        return window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
    };

    QCOMPARE(list("ComboPort")->currentText(), QStringLiteral("COM1"));
    list("Combt")->setCurrentIndex(5);
    window.findChild<QPushButton*>("cmdOpenPort")->click();
    QVERIFY2(window.Comm().PortOpen(), qPrintable(monitor().join('|')));

    box("Slaveaddr")->setText("1");
    // The third entry is channel 3, the one initTestCase gave type K and offset 1.5. The
    // Command30, Command31, Command10 and Command11 steps expect that channel's registers.
    list("CHx")->setCurrentIndex(2);

    // The order counts, since later steps rely on what earlier ones wrote. Negative values travel
    // as two's complement tenths: -2.5 is -25, sent as FF E7, and -12.8 is -128, sent as FF 80.
    // Stop bits and parity are written back to 1.0 and NONE before Command38 restarts the module.
    // Command21 moves the module to station 7; the next step types 7 into Slaveaddr, and the
    // requests after it keep that address.
    const Step steps[] = {
        {"Command41", nullptr, nullptr, "01 03 00 28 00 01 04 02", "PT_T1", "23.5", 0},
        {"Command43", nullptr, nullptr, "01 03 00 29 00 01 55 C2", "PT_T2", "21.0", 0},
        {"Command2", nullptr, nullptr, "01 03 00 2A 00 01 A5 C2", "PT_T3", "26.7", 0},
        {"Command3", nullptr, nullptr, "01 03 00 2B 00 01 F4 02", "PT_T4", "19.8", 0},
        {"Command8", nullptr, nullptr, "01 03 00 2C 00 01 45 C3", "PT_T5", "30.4", 0},
        {"Command9", nullptr, nullptr, "01 03 00 2D 00 01 14 03", "PT_T6", "22.7", 0},
        {"Command12", nullptr, nullptr, "01 03 00 2E 00 01 E4 03", "PT_T7", "18.3", 0},
        {"Command13", nullptr, nullptr, "01 03 00 2F 00 01 B5 C3", "PT_T8", "26.9", 0},
        {"Command14", nullptr, nullptr, "01 03 00 30 00 01 84 05", "PT_T9", "错误", 0},
        {"Command45", nullptr, nullptr, "01 03 00 28 00 09 05 C4", "PT_T9", "错误", 0},
        {"Command37", nullptr, nullptr, "01 03 00 20 00 01 85 C0", "device_Temp", "25.0", 0},
        {"Command29", nullptr, nullptr, "01 03 00 21 00 01 D4 00", "random_ID", "4660", 0},
        {"Command20", nullptr, nullptr, "01 03 00 1E 00 01 E4 0C", "fhGPRSaddr", "1", 0},
        {"Command7", nullptr, nullptr, "01 03 00 1F 00 01 B5 CC", "bt", "9600", 0},
        {"Command65", nullptr, nullptr, "01 03 00 22 00 01 24 00", "usart_stop", "1.0", 0},
        {"Command55", nullptr, nullptr, "01 03 00 23 00 01 75 C0", "usart_PS", "NONE", 0},
        {"Command30", nullptr, nullptr, "01 03 00 DE 00 01 E4 30", "IN_Type", "K", 0},
        {"Command11", nullptr, nullptr, "01 03 02 FA 00 01 A5 83", "TM_User_revise", "1.5", 0},
        {"Command28", nullptr, nullptr, "01 03 05 DE 00 01 E4 FC", "ERRoutdata", "0", 0},
        // Writes are echoed; each is read back.
        {"Command31", "IN_Type", "J", "01 06 00 DE 00 11 29 FC", nullptr, nullptr, 0},
        {"Command30", nullptr, nullptr, "01 03 00 DE 00 01 E4 30", "IN_Type", "J", 0},
        {"Command10", "TM_User_revise", "-2.5", "00 06 02 FA FF E7 A8 28", nullptr, nullptr, 0},
        {"Command11", nullptr, nullptr, "01 03 02 FA 00 01 A5 83", "TM_User_revise", "-2.5", 0},
        {"Command27", "ERRoutdata", "-12.8", "01 06 05 DE FF 80 A9 6C", nullptr, nullptr, 0},
        {"Command28", nullptr, nullptr, "01 03 05 DE 00 01 E4 FC", "ERRoutdata", "-12.8", 0},
        {"Command64", "usart_stop", "2.0", "01 06 00 22 00 02 A8 01", nullptr, nullptr, 0},
        {"Command65", nullptr, nullptr, "01 03 00 22 00 01 24 00", "usart_stop", "2.0", 0},
        {"Command64", "usart_stop", "1.0", "01 06 00 22 00 00 29 C0", nullptr, nullptr, 0},
        {"Command60", "usart_PS", "ODD", "01 06 00 23 00 01 B9 C0", nullptr, nullptr, 0},
        {"Command55", nullptr, nullptr, "01 03 00 23 00 01 75 C0", "usart_PS", "ODD", 0},
        {"Command60", "usart_PS", "NONE", "01 06 00 23 00 00 78 00", nullptr, nullptr, 0},
        {"Command6", "bt", "9600", "01 06 00 1F 00 05 78 0F", nullptr, nullptr, 0},
        {"Command21", "fhGPRSaddr", "7", "01 06 00 1E 00 07 A8 0E", nullptr, nullptr, 0},
        {"Command20", "Slaveaddr", "7", "07 03 00 1E 00 01 E4 6A", "fhGPRSaddr", "7", 0},
        {"Command38", nullptr, nullptr, "07 06 00 25 AA 55 26 F8", nullptr, nullptr, 0},
        // The module is silent while it restarts.
        {"Command41", nullptr, nullptr, "07 03 00 28 00 01 04 64", "PT_T1", "23.5", 600},
    };

    for (const Step& step : steps) {
        const QString where = QStringLiteral("%1 (%2)").arg(step.button, step.request);
        if (step.input) {
            // findChild matches the type as well as the name, so null from list() means that the
            // control is a line edit.
            if (QComboBox* target = list(step.input)) {
                target->setCurrentText(QString::fromUtf8(step.value));
            } else {
                box(step.input)->setText(QString::fromUtf8(step.value));
            }
        }
        if (step.pauseMs > 0) {
            // For the last step 600 ms outlast the 300 ms restart set in initTestCase; a request
            // sent earlier could go unanswered.
            QTest::qWait(step.pauseMs);
        }

        // Counts the empty last element too, so the first new line has index before - 1: with one
        // complete line in the box, before is 2 and the new lines start at index 1. An answered
        // exchange adds four lines.
        const int before = monitor().size();
        window.findChild<QPushButton*>(step.button)->click();
        QVERIFY2(QTest::qWaitFor([&] { return monitor().size() >= before + 4; }, 5000),
                 qPrintable(where + ": " + monitor().mid(before - 1).join('|')));
        const QStringList lines = monitor().mid(before - 1, 4);
        QCOMPARE(lines[0], QStringLiteral("发送: "));
        QCOMPARE(lines[1], QString::fromLatin1(step.request));
        QCOMPARE(lines[2], QStringLiteral("接收: "));
        // For a write, mid(2, 16) cuts out function, register and value and leaves out the station
        // and the checksum. Command10 sends to station 00 and the echo comes back with another
        // station, so both of those differ.
        if (!step.field) {
            // A write is echoed; the echo names the module's station, also for station 0.
            QCOMPARE(lines[3].mid(2, 16), lines[1].mid(2, 16));
        } else if (QComboBox* target = list(step.field)) {
            QCOMPARE(target->currentText(), QString::fromUtf8(step.expected));
        } else {
            QCOMPARE(box(step.field)->text(), QString::fromUtf8(step.expected));
        }
    }
    QVERIFY(sink.boxes.isEmpty());

    // Read-all fills every channel.
    const char* all[] = {"23.5", "21.0", "26.7", "19.8", "30.4", "22.7", "18.3", "26.9", "错误"};
    // Also shows that the writes, the station change and the restart left the channel boxes alone;
    // the last step read PT_T1 once more.
    for (int ch = 0; ch < 9; ++ch) {
        QCOMPARE(box(qPrintable(QStringLiteral("PT_T%1").arg(ch + 1)))->text(),
                 QString::fromUtf8(all[ch]));
    }
}

}  // namespace kvt

// The test class has Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// the class definition.
QTEST_MAIN(kvt::ConsoleE2ETest)
#include "e2e_test.moc"
