/*
 * Drives the main console window over a simulated serial driver and a clock moved by hand, and
 * checks the frames written, the log lines, the fields and the state of the panel. Each test
 * builds its own fixture, adds ports and stored settings before start(), since the window reads
 * them while it loads, then presses buttons and advances the time. Answers are either scripted for
 * a written frame or delivered at a chosen moment, which makes the millisecond limits exact. A
 * function ending in _data supplies the rows for the test of the same name.
 */
#include <QtTest>

#include "consolefixture.h"
#include "consolesettings.h"
#include "global.h"
#include "registers.h"
#include "requests.h"

namespace kvt {

class FrmMainTest : public QObject {
    Q_OBJECT
private slots:
    void loadListsPortsAndRestoresStoredIndexes_data();
    void loadListsPortsAndRestoresStoredIndexes();
    void loadWithoutPortsWarnsOnce();
    void brokenSettingsFileLoadsWithDefaults();
    void restartValueComesFromTheSettings_data();
    void restartValueComesFromTheSettings();
    void openStoresIndexesAndPanelFollowsThePort();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();

    void everyButtonWritesItsFrame_data();
    void everyButtonWritesItsFrame();
    void readWithPortClosedBlanksFieldAndWarns();
    void writeWithoutSelectionSendsNothing();
    void textsThatMakeNoRequestSendNothing();
    void offsetReadEmptiesItsBox();

    void replyIsDecodedAfterTheReplyTimer();
    void replyInTwoBurstsIsTakenWhole();
    void pressesDuringAnExchangeWaitTheirTurn();
    void aFullQueueSendsNothing();
    void replyMustMatchItsRequest_data();
    void replyMustMatchItsRequest();
    void bytesOfNoExchangeAreLoggedAndDiscarded();
    void perChannelWriteNeedsAChannel();
    void listSelectionsAndTheBaudGuard_data();
    void listSelectionsAndTheBaudGuard();
    void exceptionReplyIsNamed();
    void failedWriteIsLoggedAsFailure();
    void noAnswerIsReportedOnceAndEndsTheExchange();
    void bytesFailingTheCrcAreLoggedAndNamedInTheNoAnswerLine();
    void lostPortIsOneLineAndClosedPanel();
    void clearLeavesOneBlank();
    void searchIsOfferedOnlyWhileThePortIsClosed();
    void searchOwnsTheLineWhileItRuns();
    void afterASearchTheReplyWaitIs300ms();
    void closingWithAReplyDueStopsEveryTimer();
    void offsetWriteSaysItIsABroadcast();
    void baudListsAreTheModuleTable();
    void lendingTheLine();
    void aPortAnotherWindowHoldsIsLeftToIt();
    void closingThePortNamesThePressesNotSent();
    void searchLeavesTheModuleGroupsAsFoundOrAsBefore_data();
    void searchLeavesTheModuleGroupsAsFoundOrAsBefore();
    void aLateAnswerIsNotTheNextPressesAnswer();
    void aPressKeepsTheSilenceAfterTheLastByte();
    void leftoversAtOpenAreLoggedAndDropped();
    void receiveLinesAreStampedWithTheirArrival();
    void aWriteEchoMustBeTheWrite();
};

// An invalid QVariant means that the key is not stored at all. The stored values are list indexes,
// not port numbers or rates: with COM1, COM3 and COM7 listed, "1" selects COM3, and "5" selects
// 9600.
void FrmMainTest::loadListsPortsAndRestoresStoredIndexes_data() {
    QTest::addColumn<QVariant>("comPort");
    QTest::addColumn<QVariant>("baudrate");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");

    QTest::newRow("nothing stored") << QVariant() << QVariant() << "COM1"
                                    << "300";
    QTest::newRow("stored indexes") << QVariant("1") << QVariant("5") << "COM3"
                                    << "9600";
    // The list has indexes 0 to 2, so 3 selects nothing and the port text is empty; the window
    // does not fall back to the first port.
    QTest::newRow("port index beyond the list") << QVariant("3") << QVariant("6") << ""
                                                << "19200";
    // Text that is not a whole number counts as nothing stored, so both lists start at their first
    // entry.
    QTest::newRow("not whole numbers") << QVariant("x1") << QVariant("5.5") << "COM1"
                                       << "300";
    // The two lists differ here: a port index of -1 leaves the port unselected, while a baud index
    // of 12 falls back to the first rate.
    QTest::newRow("negative and too large") << QVariant("-1") << QVariant("12") << ""
                                            << "300";
}

void FrmMainTest::loadListsPortsAndRestoresStoredIndexes() {
    QFETCH(QVariant, comPort);
    QFETCH(QVariant, baudrate);
    ConsoleFixture c;
    for (int port : {1, 3, 7}) {
        c.driver.addPort(port);
    }
    {
        auto s = c.settings();
        // The key is left absent for an invalid value instead of being written empty, because the
        // first row tests a missing key. The writes come before start(), which restores the lists
        // from them.
        if (comPort.isValid())
            s->setValue(setting::ComPort, comPort);
        if (baudrate.isValid())
            s->setValue(setting::Baudrate, baudrate);
    }
    c.start();

    QComboBox* ports = c.list("ComboPort");
    QCOMPARE(ports->count(), 3);
    QCOMPARE(ports->itemText(2), QStringLiteral("COM7"));
    QTEST(ports->currentText(), "port");
    QTEST(c.list("Combt")->currentText(), "baud");
    // The lists for the console's own port start with a choice, so the port can be opened at once.
    // The module's lists start at -1, because nothing has been read from the module yet and a
    // write must not send a value that nobody chose.
    QCOMPARE(c.list("StopBit")->currentText(), QStringLiteral("1"));
    QCOMPARE(c.list("Parity")->currentText(), QStringLiteral("None"));
    for (const char* name : {"bt", "CHx", "IN_Type", "usart_stop", "usart_PS"}) {
        QCOMPARE(c.list(name)->currentIndex(), -1);
    }
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.get<QPushButton>("cmdClosePort")->isEnabled());
    QVERIFY(c.sink.boxes.isEmpty());
    QVERIFY(c.window->windowTitle().startsWith(QStringLiteral("KVT7418 调试软件 HTTPS://")));
}

void FrmMainTest::loadWithoutPortsWarnsOnce() {
    ConsoleFixture c;
    // The stored rate is restored even when there is no port to use it with: index 7 is 38400.
    c.settings()->setValue(setting::Baudrate, "7");
    c.start();
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("未发现串口!"));
    QCOMPARE(c.sink.boxes[0].title, QStringLiteral("警告"));
    QCOMPARE(c.list("ComboPort")->count(), 0);
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("38400"));
    // Forgets the calls made while loading, so that what follows is the work of the press alone.
    // Reads are filtered out; any other call would mean that the press acted on a port although
    // none is listed.
    c.driver.clearCalls();
    c.click("cmdOpenPort");
    QVERIFY(c.driver.callsExcept({"sio_read"}).isEmpty());
}

void FrmMainTest::brokenSettingsFileLoadsWithDefaults() {
    ConsoleFixture c;
    c.driver.addPort(1);
    {
        // The file name comes from the fixture's own settings object, so the damaged file is the
        // one the window loads. It has to be written before start().
        QFile file(c.settings()->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Config\n\xff\xfe\x00ComPort==\n=5\n[[Baudrate\nWebAddress\n");
    }
    c.start();
    QCOMPARE(c.list("ComboPort")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("300"));
    QVERIFY(c.window->windowTitle().contains(QStringLiteral("HTTPS://WWW.EXAMPLE.COM")));
}

// The frame is a write of register 0x0025. "0x1234" is taken as hexadecimal and gives 12 34, and
// "1" gives 00 01. A value that does not fit 16 bits, such as 65536, or that is no number is
// replaced by the default AA 55 and is not cut down to its low bits.
void FrmMainTest::restartValueComesFromTheSettings_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("frame");
    QTest::newRow("default") << QVariant() << "01 06 00 25 AA 55 26 9E";
    QTest::newRow("hex") << QVariant("0x1234") << "01 06 00 25 12 34 95 76";
    QTest::newRow("decimal") << QVariant("1") << "01 06 00 25 00 01 59 C1";
    QTest::newRow("too large") << QVariant("65536") << "01 06 00 25 AA 55 26 9E";
    QTest::newRow("not a number") << QVariant("restart") << "01 06 00 25 AA 55 26 9E";
}

void FrmMainTest::restartValueComesFromTheSettings() {
    QFETCH(QVariant, stored);
    ConsoleFixture c;
    if (stored.isValid()) {
        c.settings()->setValue(setting::RestartValue, stored);
    }
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    c.click("Command38");
    QTEST(QString::fromStdString(GetHEXString(c.driver.writes(1).at(0))), "frame");
    // The command state names the read whose answer is to fill a field. A write has no field to
    // fill and leaves 0.
    QCOMPARE(c.window->CmdState(), 0);
}

void FrmMainTest::openStoresIndexesAndPanelFollowsThePort() {
    ConsoleFixture c;
    for (int port : {1, 12}) {
        c.driver.addPort(port);
    }
    c.start();
    // Index 1 is COM12, so the test can tell the port number, taken from the selected entry, from
    // the index that goes into the settings.
    c.list("ComboPort")->setCurrentIndex(1);
    c.list("Combt")->setCurrentIndex(6);
    c.list("StopBit")->setCurrentIndex(1);
    c.list("Parity")->setCurrentIndex(2);
    c.click("cmdOpenPort");

    QVERIFY(c.window->Comm().PortOpen());
    QCOMPARE(c.window->Comm().PortNo(), 12);
    QCOMPARE(c.driver.baudCode(12), 13);
    // The mode is made of parts joined bit by bit: 24 | 3 | 4 is 31, for the second entry of the
    // stop bit list and the third of the parity list.
    QCOMPARE(c.driver.lineMode(12), 24 | 3 | 4);
    QVERIFY(!c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.list("ComboPort")->isEnabled());
    QVERIFY(c.get<QPushButton>("cmdClosePort")->isEnabled());
    // Command1 starts the module search, which needs the ports for itself, so it is off while the
    // port is open and back on after the close.
    QVERIFY(!c.get<QPushButton>("Command1")->isEnabled());
    // The index is stored, "1" for COM12, and not the port number. A change in the list of ports
    // between two starts can therefore make the same value mean another port.
    QCOMPARE(c.settings()->value(setting::ComPort).toString(), QStringLiteral("1"));
    QCOMPARE(c.settings()->value(setting::Baudrate).toString(), QStringLiteral("6"));

    c.click("cmdClosePort");
    QVERIFY(!c.driver.isOpen(12));
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());

    // The next start comes back to the same choice.
    c.window.reset();
    // The first window is destroyed before the second is started, so the choice can only have come
    // through the settings.
    c.start();
    QCOMPARE(c.list("ComboPort")->currentText(), QStringLiteral("COM12"));
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("19200"));
}

// In the last row the driver reports no error on opening; the rate itself is refused. The reason
// for a denied port depends on the platform, because the advice about the dialout group applies to
// Linux.
void FrmMainTest::openFailureSaysWhy_data() {
    QTest::addColumn<int>("baudIndex");
    QTest::addColumn<int>("openResult");
    QTest::addColumn<QString>("reason");
    QTest::newRow("busy") << 5 << int(SIO_BUSY) << "串口已被其他程序占用";
#ifdef Q_OS_LINUX
    QTest::newRow("denied") << 5 << int(SIO_DENIED)
                            << "没有访问该串口的权限 (将用户加入 dialout 组后重新登录)";
#else
    QTest::newRow("denied") << 5 << int(SIO_DENIED) << "没有访问该串口的权限";
#endif
    QTest::newRow("gone") << 5 << int(SIO_NODEVICE) << "串口设备不存在";
    QTest::newRow("43000") << 8 << int(SIO_OK) << "串口不支持波特率 43000";
}

void FrmMainTest::openFailureSaysWhy() {
    QFETCH(int, baudIndex);
    QFETCH(int, openResult);
    QFETCH(QString, reason);
    ConsoleFixture c;
    c.driver.addPort(2);
    c.start();
    // The failure is set after start(), so that it is the press on "cmdOpenPort" that meets it and
    // not the loading of the window.
    if (openResult != SIO_OK) {
        c.driver.setResult("sio_open", openResult);
    }
    c.list("Combt")->setCurrentIndex(baudIndex);
    c.click("cmdOpenPort");

    QVERIFY(!c.window->Comm().PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    // The port is closed, so the search is offered.
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());
    // A failed open is told by one line in the log and not by a message box.
    QVERIFY(c.sink.boxes.isEmpty());
    const QStringList lines = c.logged();
    QCOMPARE(lines, QStringList{QStringLiteral("打开 COM2 失败: ") + reason});
    // The chosen rate is stored although the open failed, so the next start comes back to the
    // user's choice.
    QCOMPARE(c.settings()->value(setting::Baudrate).toString(), QString::number(baudIndex));
}

// A frame is the station, the function (03 reads, 06 writes), the register, then the count or
// value, and last the CRC with its low byte first. Reads leave a code of their own in the command
// state, which decides the field the answer goes to; writes leave 0.
void FrmMainTest::everyButtonWritesItsFrame_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("code");
    const struct {
        const char* button;
        const char* frame;
        int code;
    } rows[] = {
        {"Command41", "01 03 00 28 00 01 04 02", 22}, {"Command45", "01 03 00 28 00 09 05 C4", 26},
        {"Command14", "01 03 00 30 00 01 84 05", 31}, {"Command37", "01 03 00 20 00 01 85 C0", 18},
        {"Command29", "01 03 00 21 00 01 D4 00", 8},  {"Command20", "01 03 00 1E 00 01 E4 0C", 13},
        {"Command21", "01 06 00 1E 01 2C E9 81", 0},  {"Command7", "01 03 00 1F 00 01 B5 CC", 10},
        {"Command6", "01 06 00 1F 00 0B F9 CB", 0},   {"Command30", "01 03 00 DE 00 01 E4 30", 7},
        {"Command31", "01 06 00 DE 00 12 69 FD", 0},  {"Command11", "01 03 02 FA 00 01 A5 83", 9},
        {"Command10", "00 06 02 FA 00 0C A9 97", 0},  {"Command28", "01 03 05 DE 00 01 E4 FC", 52},
        {"Command27", "01 06 05 DE FF 80 A9 6C", 0},
    };
    // Each row is named after its button, so a failure points to the button directly.
    for (const auto& row : rows) {
        QTest::newRow(row.button) << row.button << row.frame << row.code;
    }
}

void FrmMainTest::everyButtonWritesItsFrame() {
    QFETCH(QString, button);
    QFETCH(QString, frame);
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    // Channel index 2 is the third channel and adds 3 to the register below its group: the offset
    // group starts from 0x02F7, so Command11 reads 0x02FA and Command10 writes it.
    c.list("CHx")->setCurrentIndex(2);
    // 300 is 0x012C, the value that Command21 writes to register 0x001E.
    c.box("fhGPRSaddr")->setText("300");
    // The baud rate is written as its list index, 11 or 0x0B, but the input type is not: its index
    // 4 goes out as 0x12.
    c.list("bt")->setCurrentIndex(11);
    c.list("IN_Type")->setCurrentIndex(4);
    // Offsets are sent in tenths as whole numbers: 1.25 is 12.5 tenths and goes out as 12, or 00
    // 0C. This write carries station 0 although the station box says 1.
    c.box("TM_User_revise")->setText("1.25");
    // Negative values go out in two's complement: -12.8 is -128 tenths, which is FF 80 in 16 bits.
    c.box("ERRoutdata")->setText("-12.8");
    c.click(button);

    // Exactly one frame per press, even for Command45, which covers nine channels with one read of
    // nine registers.
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    QCOMPARE(QString::fromStdString(GetHEXString(c.driver.writes(1)[0])), frame);
    QTEST(c.window->CmdState(), "code");
    QCOMPARE(c.logged(), QStringList({"发送: ", frame}));
}

void FrmMainTest::readWithPortClosedBlanksFieldAndWarns() {
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    c.click("Command2");
    QCOMPARE(c.box("PT_T3")->text(), QStringLiteral(" "));
    // The press blanks the field and sets its command state before it finds the port closed, so
    // both change although nothing is sent or logged.
    QCOMPARE(c.window->CmdState(), 24);
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("串口未打开!"));
    QCOMPARE(c.sink.boxes[0].icon, MessageSink::Icon::Information);
    QVERIFY(c.logged().isEmpty());

    // The read of all channels blanks the nine channel fields in the same way.
    c.click("Command45");
    for (int ch = 1; ch <= 9; ++ch) {
        QCOMPARE(c.box(QStringLiteral("PT_T%1").arg(ch))->text(), QStringLiteral(" "));
    }
}

void FrmMainTest::writeWithoutSelectionSendsNothing() {
    ConsoleFixture c;
    c.startOpen();
    // This read is the one frame that may reach the line. It also sets the command state to 8, so
    // a refused write that touched the state would show at the end.
    c.click("Command29");
    for (const char* button : {"Command6", "Command64", "Command60", "Command31"}) {
        c.click(button);
    }
    QCOMPARE(c.sink.boxes.size(), 4);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("请先选择\r\n"));
    QCOMPARE(c.sink.boxes[0].icon, MessageSink::Icon::None);
    // The four refused presses have neither sent a frame nor changed the state left by the read.
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    QCOMPARE(c.window->CmdState(), 8);
}

void FrmMainTest::textsThatMakeNoRequestSendNothing() {
    ConsoleFixture c;
    c.startOpen();
    // With a channel chosen, the offset and error output writes get past the channel check and are
    // judged by their text.
    c.list("CHx")->setCurrentIndex(0);
    c.click("Command29");
    // Its exchange ends without an answer, and the late-answer window passes.
    c.time.advance(3000);
    const struct {
        const char* box;
        const char* text;
        const char* button;
        const char* named;
    } cases[] = {
        {"Slaveaddr", "abc", "Command41", "站地址"},
        {"Slaveaddr", "", "Command41", "站地址"},
        {"fhGPRSaddr", "70000", "Command21", "新站地址"},
        {"TM_User_revise", "", "Command10", "偏移值"},
        {"ERRoutdata", "5000", "Command27", "错误输出值"},
    };
    for (const auto& k : cases) {
        // The station is made valid again in each round, so that only the box under test is wrong.
        // The order matters: when the station box is the one under test, the next line overwrites
        // the 1.
        c.box("Slaveaddr")->setText("1");
        c.box(k.box)->setText(k.text);
        // Leaves just the message of the current case, so after the loop index 0 is the message of
        // the last case.
        c.sink.boxes.clear();
        c.click(k.button);
        QCOMPARE(c.sink.boxes.size(), 1);
        QVERIFY2(c.sink.boxes[0].text.contains(QString::fromUtf8(k.named)),
                 qPrintable(c.sink.boxes[0].text));
    }
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    QCOMPARE(c.window->CmdState(), 8);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("错误输出值必须是 -12.8~12.7 之间的数字"));
    c.box("Slaveaddr")->setText("x");
    c.click("Command41");
    // Nothing clears the messages after the loop, so this one follows the error output message and
    // has index 1.
    QCOMPARE(c.sink.boxes[1].text,
             QStringLiteral("站地址必须是整数 (模块地址 1~254, 0 为广播地址)"));
    c.box("Slaveaddr")->setText("1");
    // A hint range is only a hint.
    c.box("TM_User_revise")->setText("20");
    c.click("Command10");
    // The offset 20 is accepted, unlike 5000 for the error output above, and is the second frame
    // of the test.
    QCOMPARE(c.driver.writes(1).size(), size_t(2));
}

void FrmMainTest::offsetReadEmptiesItsBox() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command11");
    // The two reads prepare their boxes differently: the offset box becomes empty, the error
    // output box holds one blank. The second press comes while the first exchange is still open,
    // and its box changes all the same.
    QCOMPARE(c.box("TM_User_revise")->text(), QString());
    c.click("Command28");
    QCOMPARE(c.box("ERRoutdata")->text(), QStringLiteral(" "));
}

void FrmMainTest::replyIsDecodedAfterTheReplyTimer() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    // In this answer 01 is the station, 03 the function, 02 the number of data bytes and 00 EB the
    // value: 235 tenths, shown as 23.5. The last two bytes are the CRC.
    c.answerWith(Hex("01 03 02 00 EB F8 0B"));
    c.click("Command41");
    // The poll at 50 ms brings the reply, the one at 200 ms finds more than 100 ms of silence
    // and raises OnComm, and the field fills 300 ms later.
    c.time.advance(200);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    // Brings the clock to 499 ms, one short of the 200 + 300 ms at which the answer is decoded.
    c.time.advance(499 - 200);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    c.time.advance(1);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.logged(),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B"}));
}

// The station box is left at 0 here, so requests and answers begin with 00.
void FrmMainTest::replyInTwoBurstsIsTakenWhole() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");
    c.driver.deliver(1, Hex("00 03 02"));
    c.time.advance(50);
    c.time.advance(150);  // the pause raises an OnComm of its own
    // The rest arrives at 200 ms, within the 300 ms reply wait that the pause has started, so both
    // pieces are still in the buffer when the answer is decoded.
    c.driver.deliver(1, Hex("00 EB C5 CB"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));

    // Far enough apart for the reply timer to run between them: each piece fails the CRC. The
    // second is still arriving when the no-answer time runs out; its parse ends the exchange.
    c.click("Command41");
    c.driver.deliver(1, Hex("00 03 02"));
    c.time.advance(800);
    c.driver.deliver(1, Hex("00 EB C5 CB"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    // The first exchange logged four lines and the second request two, so the lines of the torn
    // answer start at index 6.
    QCOMPARE(c.logged().mid(6),
             QStringList({"接收失败 (CRC 校验错误): ", "00 03 02",
                          "接收失败 (CRC 校验错误): ", "00 EB C5 CB",
                          "无应答: 模块在 1016 ms 内没有有效应答 (收到了数据, 但都不是有效应答)"}));
}

void FrmMainTest::pressesDuringAnExchangeWaitTheirTurn() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    // Pairs each request with its answer. 00 D2 is 210 tenths, 21.0 for CH2, which keeps it apart
    // from the 23.5 of CH1; the last pair is a write, whose proper answer repeats the request.
    c.answerBy({{Hex("01 03 00 28 00 01 04 02"), Hex("01 03 02 00 EB F8 0B")},
                {Hex("01 03 00 29 00 01 55 C2"), Hex("01 03 02 00 D2 38 19")},
                {Hex("01 06 00 1E 00 05 29 CF"), Hex("01 06 00 1E 00 05 29 CF")}});
    c.click("Command41");
    c.click("Command43");
    // The second press prepares its field at once; its frame waits for the first exchange.
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral(" "));
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    // The state is still that of the CH1 read. If the waiting press changed it now, the CH1 answer
    // would be shown in the field of CH2.
    QCOMPARE(c.window->CmdState(), 22);
    c.time.advance(499);
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    c.time.advance(1);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral(" "));
    // The decoding at 500 ms ends the first exchange and lets the second frame go in the same
    // millisecond; the command state moves to 23 with it.
    QCOMPARE(c.driver.writes(1).size(), size_t(2));
    QCOMPARE(c.window->CmdState(), 23);
    c.time.advance(500);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral("21.0"));

    // A write's echo is the write's, not the next read's.
    c.box("fhGPRSaddr")->setText("5");
    c.click("Command21");
    c.click("Command41");
    // Two exchanges of 500 ms each, the write and then the read that waited for it.
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    // Two finished exchanges of four lines each come before, hence 8; the two checked here make it
    // 16 further down.
    QCOMPARE(c.logged().mid(8),
             QStringList({"发送: ", "01 06 00 1E 00 05 29 CF", "接收: ", "01 06 00 1E 00 05 29 CF",
                          "发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B"}));

    // An exchange that gets no answer lets the waiting press go once the line has been silent
    // for the late-answer window after its no-answer line: the 1000 ms margin and the 3.5
    // characters' gap (4 ms at 9600 baud, 8N1).
    c.answerBy({});
    c.click("Command41");
    c.click("Command43");
    c.time.advance(1016);
    QCOMPARE(c.logged().mid(16), QStringList({"发送: ", "01 03 00 28 00 01 04 02",
                                              "无应答: 模块在 1016 ms 内没有应答"}));
    // This is 2019 ms after the first press, and the waiting frame is due at 2020: 1016 ms without
    // an answer, then 1004 ms of silence.
    c.time.advance(1003);
    QCOMPARE(c.logged().size(), 19);
    c.time.advance(1);
    QCOMPARE(c.logged().mid(19), QStringList({"发送: ", "01 03 00 29 00 01 55 C2"}));
}

// CH1 gets no answer in time, CH2 waits its turn, and CH1's answer comes
// late. It is logged as unrequested and dropped, and CH2 goes out only once the line has been
// silent after it, so PT_T2 shows CH2's own answer.
void FrmMainTest::aLateAnswerIsNotTheNextPressesAnswer() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    // Only the CH2 request gets an answer by itself; the one for CH1 is delivered by hand below,
    // when it is too late.
    c.answerBy({{Hex("01 03 00 29 00 01 55 C2"), Hex("01 03 02 00 D2 38 19")}});
    c.click("Command41");
    c.click("Command43");
    c.time.advance(1100);
    c.driver.deliver(1, Hex("01 03 02 00 EB F8 0B"));  // CH1's, 84 ms after its no-answer
    // Silent for the window after its last byte, a millisecond more for the clock's grain.
    c.time.advance(1004);
    // At 2104 ms CH2 is still held back. Without the late bytes it would have gone out at 2020 ms;
    // their arrival at 1100 ms started the silent window again.
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    c.time.advance(1);
    QCOMPARE(c.driver.writes(1).size(), size_t(2));
    c.time.advance(1000);
    // The field of CH1 stays blank: its late answer is intact, but its exchange is over.
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral("21.0"));
    QCOMPARE(c.logged(),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "无应答: 模块在 1016 ms 内没有应答",
                          "未请求的数据 (已丢弃): ", "01 03 02 00 EB F8 0B",
                          "发送: ", "01 03 00 29 00 01 55 C2", "接收: ", "01 03 02 00 D2 38 19"}));
}

// Between two frames the line keeps 3.5 characters of silence from the last byte seen: a press
// right after stray bytes blanks its field at once and goes out 4 ms after them (8N1 at 9600).
void FrmMainTest::aPressKeepsTheSilenceAfterTheLastByte() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    c.answerWith(Hex("01 03 02 00 EB F8 0B"));
    // The clock runs as follows: the stray byte comes at 10 ms, the press at 11, there is still no
    // frame at 14, and it goes out at 15.
    c.time.advance(10);
    c.driver.deliver(1, Hex("55"));
    c.time.advance(1);
    c.click("Command41");
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QVERIFY(c.driver.writes(1).empty());
    c.time.advance(3);
    QVERIFY(c.driver.writes(1).empty());
    c.time.advance(1);
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    // The stray byte is logged and dropped before the request, so it cannot become the head of the
    // answer and spoil its CRC.
    QCOMPARE(c.logged(),
             QStringList({"未请求的数据 (已丢弃): ", "55", "发送: ", "01 03 00 28 00 01 04 02",
                          "接收: ", "01 03 02 00 EB F8 0B"}));
}

// What the port held when it opened (another program's answer) is named and dropped at once;
// a press right after the open gets its own answer.
void FrmMainTest::leftoversAtOpenAreLoggedAndDropped() {
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    // These bytes are delivered while the port is still closed, so they are waiting when it opens.
    // They carry 21.0, and the 23.5 checked at the end shows that they were not taken for the
    // answer.
    c.driver.deliver(1, Hex("01 03 02 00 D2 38 19"));
    c.list("Combt")->setCurrentIndex(5);
    c.click("cmdOpenPort");
    // The clock has not moved since the press, so the line is written during the open itself and
    // does not wait for a poll.
    QCOMPARE(c.logged(), QStringList({"未请求的数据 (已丢弃): ", "01 03 02 00 D2 38 19"}));
    c.box("Slaveaddr")->setText("1");
    c.answerWith(Hex("01 03 02 00 EB F8 0B"));
    c.time.advance(10);
    c.click("Command41");
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.logged().mid(2),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B"}));
}

// "显示时间" stamps an answer with the arrival of its first byte, not with the moment it is
// shown after the end-of-answer silence and the reply timer.
void FrmMainTest::receiveLinesAreStampedWithTheirArrival() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    c.window->findChild<QAction*>("actShowTime")->trigger();
    // The fixture's clock starts at 10:00:00, so the request is sent at 10:00:01.000.
    c.time.advance(1000);
    c.click("Command41");
    c.time.advance(4);
    // The answer comes in two pieces, at 4 and 7 ms after the request. It is logged as one line
    // stamped .004, the time of the first piece, although it is decoded some 500 ms after the
    // request.
    c.driver.deliver(1, Hex("01 03 02 00"));
    c.time.advance(3);
    c.driver.deliver(1, Hex("EB F8 0B"));
    c.time.advance(1000);
    QCOMPARE(c.logged(), QStringList({"[10:00:01.000] 发送: ", "01 03 00 28 00 01 04 02",
                                      "[10:00:01.004] 接收: ", "01 03 02 00 EB F8 0B"}));
}

void FrmMainTest::aFullQueueSendsNothing() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");
    // The read of CH1 is in flight and does not count as waiting, so these eight presses fill the
    // queue exactly.
    for (int i = 0; i < 8; ++i) {
        c.click("Command43");
    }
    c.box("PT_T3")->setText("7");
    c.click("Command2");
    // A refused press leaves its field alone. A blanked field would promise an answer that no
    // request will bring.
    QCOMPARE(c.box("PT_T3")->text(), QStringLiteral("7"));
    QCOMPARE(c.logged(),
             QStringList({"发送: ", "00 03 00 28 00 01 05 D3", "未发送: 已有 8 个请求在等待发送"}));
    // Each waiting press goes out in turn, each after the no-answer time of the one before and
    // the late-answer window after it.
    c.time.advance(9 * (1016 + 1004));
    // Nine frames are the one in flight and the eight that waited. The refused press for CH3 is
    // not among them, so the last command state is 23, that of CH2.
    QCOMPARE(c.driver.writes(1).size(), size_t(9));
    QCOMPARE(c.window->CmdState(), 23);
}

// The replies have a correct CRC, so they reach the comparison with the request. The checks run in
// the order station, function, length, byte count: the wrong function row has eight bytes instead
// of seven, yet it is the function that is named, and the wrong length row also has a wrong byte
// count.
void FrmMainTest::replyMustMatchItsRequest_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wrong station") << "1"
                                   << "02 03 02 00 EB BC 0B"
                                   << "站地址不符: 请求 01, 应答 02, 已丢弃"
                                   << " ";
    QTest::newRow("wrong function") << "1"
                                    << "01 06 00 28 00 01 C8 02"
                                    << "功能码不符: 请求 03, 应答 06, 已丢弃"
                                    << " ";
    QTest::newRow("wrong length") << "1"
                                  << "01 03 04 00 EB 00 EB CA 48"
                                  << "长度不符: 应为 7 字节, 收到 9 字节, 已丢弃"
                                  << " ";
    // Seven bytes is the right length for one register, so here and in the next row it is the byte
    // count alone that is wrong.
    QTest::newRow("byte count 0") << "1"
                                  << "01 03 00 00 EB 59 CB"
                                  << "字节数不符: 应为 2, 应答 0, 已丢弃"
                                  << " ";
    QTest::newRow("byte count 4 for one register") << "1"
                                                   << "01 03 04 00 EB 18 0A"
                                                   << "字节数不符: 应为 2, 应答 4, 已丢弃"
                                                   << " ";
    // A request to station 0 takes the answer of whichever module gives it.
    QTest::newRow("any station for a broadcast") << "0"
                                                 << "05 03 02 00 EB 09 CB"
                                                 << ""
                                                 << "23.5";
}

void FrmMainTest::replyMustMatchItsRequest() {
    QFETCH(QString, station);
    QFETCH(QString, reply);
    QFETCH(QString, why);
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText(station);
    c.answerWith(Hex(qPrintable(reply)));
    c.click("Command41");
    // Long enough for the decoding at 500 ms and too short for the no-answer line at 1016 ms,
    // which a discarded reply still leads to and which would be an extra line below.
    c.time.advance(1000);
    QTEST(c.box("PT_T1")->text(), "shown");
    // The reply is logged as received even when it is then discarded, so the user can see what
    // came in; the reason follows on its own line.
    QStringList expected = {"接收: ", reply};
    if (!why.isEmpty()) {
        expected << why;
    }
    QCOMPARE(c.logged().mid(2), expected);
}

// A write answered with another value than the one written: named, and the exchange waits on
// for the real answer.
void FrmMainTest::aWriteEchoMustBeTheWrite() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    c.box("fhGPRSaddr")->setText("5");
    // The frame has a correct CRC and the right station, function and register; only the value is
    // 6 instead of 5.
    c.answerWith(Hex("01 06 00 1E 00 06 69 CE"));
    c.click("Command21");
    c.time.advance(2000);
    // The wait is 1017 ms here and not the 1016 of a read: eight bytes out and eight back are 160
    // bits, which take 16.7 ms at 9600 baud, rounded up.
    QCOMPARE(c.logged(),
             QStringList({"发送: ", "01 06 00 1E 00 05 29 CF", "接收: ", "01 06 00 1E 00 06 69 CE",
                          "回显不符: 请求 00 1E 00 05, 应答 00 1E 00 06, 已丢弃",
                          "无应答: 模块在 1017 ms 内没有有效应答 (收到了数据, 但都不是有效应答)"}));
}

void FrmMainTest::bytesOfNoExchangeAreLoggedAndDiscarded() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    // Bytes on a quiet line are logged once their silence has passed, and change no field.
    c.driver.deliver(1, Hex("01 03 02 00 D2 38 19"));
    c.time.advance(1000);
    // The field still has its starting text. A press would have made it blank, and decoding these
    // bytes would have made it 21.0.
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("0"));
    QCOMPARE(c.logged(), QStringList({"未请求的数据 (已丢弃): ", "01 03 02 00 D2 38 19"}));

    // Bytes still arriving when a request goes out are not glued to its answer.
    c.driver.deliver(1, Hex("FF 00"));
    c.time.advance(50);
    c.answerWith(Hex("01 03 02 00 EB F8 0B"));
    c.click("Command41");
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.logged().mid(2),
             QStringList({"未请求的数据 (已丢弃): ", "FF 00", "发送: ", "01 03 00 28 00 01 04 02",
                          "接收: ", "01 03 02 00 EB F8 0B"}));
}

void FrmMainTest::perChannelWriteNeedsAChannel() {
    ConsoleFixture c;
    c.startOpen();
    // With an input type chosen, Command31 has its value and lacks only the channel.
    c.list("IN_Type")->setCurrentIndex(2);
    for (const char* button : {"Command10", "Command27", "Command31"}) {
        c.click(button);
    }
    QCOMPARE(c.sink.boxes.size(), 3);
    for (const RecordingSink::Box& box : c.sink.boxes) {
        QCOMPARE(box.text, QStringLiteral("请先选择通道"));
    }
    QVERIFY(c.driver.writes(1).empty());
    // A read keeps the register below the group: it changes nothing on the module.
    c.click("Command11");
    // No selection is index -1, which adds nothing to the base register 0x02F7. Channel index 2
    // would make it 0x02FA.
    QCOMPARE(GetHEXString(c.driver.writes(1).at(0)), std::string("00 03 02 F7 00 01 35 91"));
}

// The register value is normally the list index, as with 11. Values 8 and 9 are the guarded ones
// and select index 5, which is 9600; a value without an entry leaves the list unselected. The
// input type has its own numbering, in which 0x13 is index 5.
void FrmMainTest::listSelectionsAndTheBaudGuard_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::newRow("baud 12 has no entry") << "Command7"
                                          << "01 03 02 00 0C B8 41"
                                          << "bt" << -1;
    QTest::newRow("baud 8 guarded") << "Command7"
                                    << "01 03 02 00 08 B9 82"
                                    << "bt" << 5;
    QTest::newRow("baud 9 guarded") << "Command7"
                                    << "01 03 02 00 09 78 42"
                                    << "bt" << 5;
    QTest::newRow("baud 11") << "Command7"
                             << "01 03 02 00 0B F9 83"
                             << "bt" << 11;
    QTest::newRow("input type S") << "Command30"
                                  << "01 03 02 00 13 F9 89"
                                  << "IN_Type" << 5;
    QTest::newRow("stop bits 2.0") << "Command65"
                                   << "01 03 02 00 02 39 85"
                                   << "usart_stop" << 2;
    QTest::newRow("parity 3 has no entry") << "Command55"
                                           << "01 03 02 00 03 F8 45"
                                           << "usart_PS" << -1;
}

void FrmMainTest::listSelectionsAndTheBaudGuard() {
    QFETCH(QString, button);
    QFETCH(QString, reply);
    QFETCH(QString, list);
    ConsoleFixture c;
    c.startOpen();
    // Starts from a selected entry, so that the -1 checked after the press shows that the press
    // cleared it.
    c.list(list)->setCurrentIndex(1);
    c.click(button);
    QCOMPARE(c.list(list)->currentIndex(), -1);
    // The replies come from station 01 while the station box says 0; a request to station 0
    // accepts that.
    c.driver.deliver(1, Hex(qPrintable(reply)));
    c.time.advance(1000);
    QTEST(c.list(list)->currentIndex(), "index");
}

void FrmMainTest::exceptionReplyIsNamed() {
    ConsoleFixture c;
    c.startOpen();
    // An exception repeats the function with its top bit set, 0x83 for 0x03, followed by the
    // reason. It is five bytes long, so it has to be recognised before the length check for normal
    // answers.
    c.answerWith(Hex("01 83 02 C0 F1"));
    c.click("Command41");
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QCOMPARE(c.logged().mid(2), QStringList({"接收: ", "01 83 02 C0 F1",
                                             "异常应答: 功能码 03, 异常码 02 (非法数据地址)"}));
    c.time.advance(5000);
    QCOMPARE(c.logged().size(), 5);  // an answer, even an exception, is no silence
}

void FrmMainTest::failedWriteIsLoggedAsFailure() {
    ConsoleFixture c;
    c.startOpen();
    c.driver.setResult("sio_write", 3);  // a short write: the time-out ran out
    c.click("Command41");
    QCOMPARE(c.logged(), QStringList({"发送失败 (写超时): ", "00 03 00 28 00 01 05 D3"}));
    // The frame was not sent whole, so no exchange is open and no no-answer line follows, however
    // long the wait.
    c.time.advance(5000);
    QCOMPARE(c.logged().size(), 2);
}

void FrmMainTest::noAnswerIsReportedOnceAndEndsTheExchange() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");
    // 1000 ms margin plus 15 bytes at 9600 baud (16 ms).
    c.time.advance(1015);
    QCOMPARE(c.logged().size(), 2);
    c.time.advance(1);
    QCOMPARE(c.logged().size(), 3);
    QCOMPARE(c.logged()[2], QStringLiteral("无应答: 模块在 1016 ms 内没有应答"));
    c.time.advance(10000);
    QCOMPARE(c.logged().size(), 3);

    // A late answer belongs to no exchange any more.
    c.driver.deliver(1, Hex("00 03 02 00 EB C5 CB"));
    c.time.advance(1000);
    // The blank is from the press; the late 23.5 is logged but not shown.
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QCOMPARE(c.logged().mid(3), QStringList({"未请求的数据 (已丢弃): ", "00 03 02 00 EB C5 CB"}));
}

void FrmMainTest::bytesFailingTheCrcAreLoggedAndNamedInTheNoAnswerLine() {
    ConsoleFixture c;
    c.startOpen();
    // The correct last byte would be CB, so only the CRC is wrong.
    c.answerWith(Hex("00 03 02 00 EB C5 CC"));
    c.click("Command41");
    // Covers both events: the decoding at 500 ms, which rejects the bytes but keeps the exchange
    // open, and the end of the no-answer time at 1016 ms. The closing line says that data did
    // arrive, which points to a disturbed line and not to a silent module.
    c.time.advance(2000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QCOMPARE(c.logged().mid(2),
             QStringList({"接收失败 (CRC 校验错误): ", "00 03 02 00 EB C5 CC",
                          "无应答: 模块在 1016 ms 内没有有效应答 (收到了数据, 但都不是有效应答)"}));
}

void FrmMainTest::lostPortIsOneLineAndClosedPanel() {
    ConsoleFixture c;
    c.startOpen({3});
    c.click("Command41");
    // The port goes while a request is in flight. The wait of 3000 ms is well past the no-answer
    // time, so the single line shows that the loss ended the exchange and that it was not reported
    // as unanswered too.
    c.driver.losePort(3);
    c.time.advance(3000);
    QCOMPARE(c.logged().mid(2), QStringList({"串口 COM3 已断开"}));
    QVERIFY(!c.window->Comm().PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.get<QPushButton>("cmdClosePort")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());
    // The window treats the port as closed, so a press gets the usual message box and does not try
    // the lost port again.
    c.click("Command41");
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("串口未打开!"));
}

void FrmMainTest::clearLeavesOneBlank() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command23");
    c.click("Command41");
    // The station box starts at 0, the broadcast station.
    QCOMPARE(c.monitor(), QStringList({" 发送: ", "00 03 00 28 00 01 05 D3", ""}));
}

void FrmMainTest::searchIsOfferedOnlyWhileThePortIsClosed() {
    ConsoleFixture c;
    c.startOpen();
    auto* search = c.window->findChild<QAction*>("actAutoDetect");
    // The menu action can be triggered while the port is open; it is answered with a line in the
    // log and starts nothing.
    search->trigger();
    QVERIFY(!c.window->Detecting());
    QCOMPARE(c.logged(), QStringList{"请先关闭串口"});

    c.click("cmdClosePort");
    c.list("bt")->setCurrentIndex(3);
    search->trigger();
    QVERIFY(c.window->Detecting());
    // While the search runs the command state is -1, no code of a button, and the module's baud
    // and station boxes are reset.
    QCOMPARE(c.window->CmdState(), -1);
    QCOMPARE(c.list("bt")->currentIndex(), 0);
    QCOMPARE(c.box("fhGPRSaddr")->text(), QStringLiteral(" "));
    QVERIFY(!c.get<QPushButton>("Command1")->isVisible());
    // No module anywhere: every port gets its attempts, then the search ends.
    c.time.advance(60000);
    QVERIFY(!c.window->Detecting());
    QCOMPARE(c.logged().last(), QStringLiteral("检测完成!"));
}

void FrmMainTest::searchOwnsTheLineWhileItRuns() {
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    auto* search = c.window->findChild<QAction*>("actAutoDetect");
    search->trigger();
    const QStringList controls = {"cmdOpenPort", "cmdClosePort", "Command1",  "Command41",
                                  "Command45",   "Command21",    "Command10", "Command38"};
    for (const QString& name : controls) {
        QVERIFY2(!c.get<QPushButton>(name)->isEnabled(), qPrintable(name));
    }
    QVERIFY(!search->isEnabled());
    // What a press would have done: nothing reaches the line, nothing takes the probe's answer.
    c.click("Command41");
    c.click("cmdOpenPort");
    QCOMPARE(c.window->CmdState(), -1);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("0"));

    c.time.advance(60000);
    QCOMPARE(c.logged().last(), QStringLiteral("检测完成!"));
    for (const QString& name : controls) {
        // The search ends with the port closed, so the close button is the one that stays
        // disabled.
        QCOMPARE(c.get<QPushButton>(name)->isEnabled(), name != "cmdClosePort");
    }
    QVERIFY(search->isEnabled());
}

void FrmMainTest::afterASearchTheReplyWaitIs300ms() {
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    c.window->findChild<QAction*>("actAutoDetect")->trigger();
    c.time.advance(60000);  // no answer: the last attempt left the timer at 10 ms
    QVERIFY(!c.window->Detecting());
    c.list("Combt")->setCurrentIndex(5);
    c.click("cmdOpenPort");
    c.answerWith(Hex("00 03 02 00 EB C5 CB"));
    c.click("Command41");
    // The end of the answer is found at 200 ms, so the field is due at 500. With the 10 ms left
    // over from the search it would already have been filled at about 210 ms.
    c.time.advance(499);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    c.time.advance(1);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
}

void FrmMainTest::closingWithAReplyDueStopsEveryTimer() {
    ConsoleFixture c;
    c.startOpen();
    c.answerWith(Hex("00 03 02 00 EB C5 CB"));
    c.click("Command41");
    c.time.advance(200);  // the end of the reply is signalled; its tick is due at 500 ms
    // Closing the window closes the port but does not destroy the window, so its field can still
    // be read below. A timer left running would fill it with 23.5 at 500 ms.
    c.window->close();
    c.time.advance(5000);
    QVERIFY(!c.driver.isOpen(1));
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
}

void FrmMainTest::offsetWriteSaysItIsABroadcast() {
    ConsoleFixture c;
    c.start();
    // The tooltip warns of what the frame of Command10 shows: it begins with 00 whatever the
    // station box says.
    QCOMPARE(c.get<QPushButton>("Command10")->toolTip(),
             QStringLiteral("偏移值总是发往广播地址 0: 线路上的每个模块都会写入"));
}

void FrmMainTest::baudListsAreTheModuleTable() {
    ConsoleFixture c;
    c.start();
    for (const char* name : {"bt", "Combt"}) {
        QComboBox* list = c.list(name);
        QCOMPARE(list->count(), int(kModuleBaudRates.size()));
        // The order matters as much as the rates: the list index is what Command6 writes to the
        // module, so an entry in the wrong place would set another rate than the one shown.
        for (int i = 0; i < list->count(); ++i) {
            QCOMPARE(list->itemText(i).toInt(), kModuleBaudRates[size_t(i)]);
        }
    }
}

void FrmMainTest::lendingTheLine() {
    ConsoleFixture c;
    c.startOpen({4});
    c.box("Slaveaddr")->setText("1");
    // Not while an exchange is in flight or presses wait.
    c.click("Command41");
    c.click("Command43");
    // A refused loan converts to false and leaves the window as it was, so the two requests run
    // on.
    QVERIFY(!c.window->LendLine(QStringLiteral("实时监视中")));
    // Nor while a late answer to the last may still come: CH2 goes out at 2020, its
    // no-answer line comes at 3036, and the line is silent for the window at 4041.
    c.time.advance(4040);
    QVERIFY(!c.window->LendLine(QStringLiteral("实时监视中")));
    c.time.advance(1);
    const auto lease = c.window->LendLine(QStringLiteral("实时监视中"));
    QVERIFY(lease);
    QCOMPARE(lease->port, 4);
    QCOMPARE(lease->baud, 9600);
    QCOMPARE(lease->station, QStringLiteral("1"));
    // The line is lent to one borrower at a time.
    QVERIFY(!c.window->LendLine(QStringLiteral("实时监视中")));
    for (const char* name : {"Command41", "Command10", "cmdClosePort", "cmdOpenPort"}) {
        QVERIFY2(!c.get<QPushButton>(name)->isEnabled(), name);
    }
    // The text given by the borrower becomes the tooltip of the disabled buttons, so the user can
    // see why they are off.
    QCOMPARE(c.get<QPushButton>("Command41")->toolTip(), QStringLiteral("实时监视中"));
    QVERIFY(!c.window->findChild<QAction*>("actAutoDetect")->isEnabled());

    // The borrower's traffic, read by it or left behind, never reaches this window.
    const int before = c.logged().size();
    // The first bytes arrive during the loan and the second just before the return. Neither may
    // appear in the log, not even as unrequested data, because they belong to the borrower.
    c.driver.deliver(4, Hex("01 03 02 00 EB F8 0B"));
    c.time.advance(1000);
    c.driver.deliver(4, Hex("01 03 02 00 D2 38 19"));
    c.window->ReturnLine();
    c.time.advance(1000);
    QCOMPARE(c.logged().size(), before);
    // The blank is still the one from the press at the start; neither 23.5 nor 21.0 got in.
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QVERIFY(c.get<QPushButton>("Command41")->isEnabled());
    // Each button gets back the tooltip it had: none for Command41, the broadcast warning for
    // Command10.
    QCOMPARE(c.get<QPushButton>("Command41")->toolTip(), QString());
    QCOMPARE(c.get<QPushButton>("Command10")->toolTip(),
             QStringLiteral("偏移值总是发往广播地址 0: 线路上的每个模块都会写入"));
    QVERIFY(c.get<QPushButton>("cmdClosePort")->isEnabled());

    // A borrower that lost the port hands it back as lost: one line, the closed panel.
    QVERIFY(c.window->LendLine(QStringLiteral("实时监视中")));
    // The argument true reports the port as lost, which leads to the same line and panel as a loss
    // noticed by the window itself.
    c.window->ReturnLine(true);
    QCOMPARE(c.logged().mid(before), QStringList{"串口 COM4 已断开"});
    QVERIFY(!c.window->PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.get<QPushButton>("cmdClosePort")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command41")->isEnabled());
}

void FrmMainTest::aPortAnotherWindowHoldsIsLeftToIt() {
    ConsoleFixture c;
    // This comes before start(), so that the window opens its ports through the registry as one
    // owner beside the one added next.
    c.holdPortsInRegistry();
    SerialDriver& live = c.registry.AddOwner(QStringLiteral("实时监视"));
    c.driver.addPort(1);
    c.driver.addPort(2);
    QCOMPARE(live.sio_open(1), SIO_OK);
    // Forgets the open made by the other owner, so that a later call for port 1 can only be the
    // window's.
    c.driver.clearCalls();

    c.start();
    // A port held elsewhere is still listed, because it exists; only opening it is refused.
    QCOMPARE(c.list("ComboPort")->itemText(0), QStringLiteral("COM1"));
    QCOMPARE(c.list("ComboPort")->count(), 2);
    c.list("Combt")->setCurrentIndex(5);
    c.click("cmdOpenPort");
    c.click("cmdOpenPort");
    QCOMPARE(c.logged(), QStringList({"COM1 正由实时监视使用", "COM1 正由实时监视使用"}));
    QVERIFY(!c.window->PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    c.window->findChild<QAction*>("actRescanPorts")->trigger();
    QCOMPARE(c.list("ComboPort")->count(), 2);
    c.window->findChild<QAction*>("actAutoDetect")->trigger();
    c.time.advance(60000);
    QCOMPARE(c.logged().last(), QStringLiteral("检测完成!"));
    c.click("cmdClosePort");
    // Load, "打开", the list again, the search: nothing of the window reached COM1.
    const QRegularExpression port1(QStringLiteral("\\(1[,)]"));
    QCOMPARE(c.driver.calls().filter(port1), QStringList());
    QVERIFY(c.driver.isOpen(1));

    // Given back, it is the window's to open.
    QCOMPARE(live.sio_close(1), SIO_OK);
    c.click("cmdOpenPort");
    QVERIFY(c.window->PortOpen());
}

void FrmMainTest::closingThePortNamesThePressesNotSent() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");  // CH1读取: in flight, never answered
    c.click("Command43");  // CH2读取
    c.click("Command29");  // ID's 读取
    // The rate write needs a selection, or the press would be refused and not wait in the queue.
    c.list("bt")->setCurrentIndex(5);
    c.click("Command6");   // 波特率's 设置
    c.click("Command45");  // 读取全部
    c.click("cmdClosePort");
    // The waiting presses are named in the order they were made, in one line. CH1 is missing from
    // it because its frame had already been sent.
    QCOMPARE(c.logged().mid(2),
             QStringList({"未发送 (串口已关闭): CH2读取, ID 读取, 波特率 设置, 读取全部"}));
    // Longer than the waits that would have released the queue, so the single frame shows that
    // closing the port emptied it.
    c.time.advance(5000);
    QCOMPARE(c.driver.writes(1).size(), std::size_t(1));

    // Nothing waiting, nothing to say.
    c.click("cmdOpenPort");
    c.click("Command41");
    c.click("cmdClosePort");
    // Three lines from before and two for the new request. Closing with only an exchange in flight
    // adds nothing.
    QCOMPARE(c.logged().size(), 5);
}

void FrmMainTest::searchLeavesTheModuleGroupsAsFoundOrAsBefore_data() {
    QTest::addColumn<bool>("module");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("station");
    QTest::newRow("found at 19200, station 7") << true << "19200"
                                               << "7";
    QTest::newRow("none found") << false << "2400"
                                << "12";
}

void FrmMainTest::searchLeavesTheModuleGroupsAsFoundOrAsBefore() {
    QFETCH(bool, module);
    QFETCH(QString, rate);
    QFETCH(QString, station);
    ConsoleFixture c;
    c.driver.addPort(1);
    // The search asks station 0 for five registers starting at 0, so a module of unknown address
    // can answer.
    const Bytes probe = Hex("00 03 00 00 00 05 84 18");
    // The answer comes from station 7 and carries ten data bytes. The first register is 7, the
    // station, and the second is 6, the list index of 19200.
    const Bytes answer = BuildFrame("07 03 0A 00 07 00 06 00 00 00 00 00 00").value();
    c.driver.setWriteHandler([&](int port, const Bytes& frame) {
        // The module answers at its own rate only, so the search has to reach 19200 before it
        // hears anything.
        if (module && frame == probe && c.driver.baudCode(port) == GetBaudCode(19200)) {
            c.driver.deliver(port, answer);
        }
    });
    c.start();
    // The search resets both boxes when it starts, so these values are the ones it must put back
    // if no module is found.
    c.list("bt")->setCurrentIndex(3);  // 2400
    c.box("fhGPRSaddr")->setText("12");
    c.window->findChild<QAction*>("actAutoDetect")->trigger();
    c.time.advance(60000);
    QVERIFY(!c.window->Detecting());
    QCOMPARE(c.list("bt")->currentText(), rate);
    QCOMPARE(c.box("fhGPRSaddr")->text(), station);
    // A module that was found also sets the console's own rate and station, so the next open talks
    // to it without further input.
    if (module) {
        QCOMPARE(c.list("Combt")->currentText(), rate);
        QCOMPARE(c.box("Slaveaddr")->text(), station);
    }
}

}  // namespace kvt

QTEST_MAIN(kvt::FrmMainTest)
#include "frmmain_test.moc"
