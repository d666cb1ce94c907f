#include <QtTest>

#include "consolefixture.h"
#include "consolesettings.h"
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
    void secondRequestBeforeTheReplyOwnsIt();
    void listSelectionsAndTheBaudGuard_data();
    void listSelectionsAndTheBaudGuard();
    void exceptionReplyIsNamed();
    void failedWriteIsLoggedAsFailure();
    void noAnswerIsReportedOnceAndLateReplyStillDecoded();
    void lostPortIsOneLineAndClosedPanel();
    void clearLeavesOneBlank();
    void searchIsOfferedOnlyWhileThePortIsClosed();
};

void FrmMainTest::loadListsPortsAndRestoresStoredIndexes_data() {
    QTest::addColumn<QVariant>("comPort");
    QTest::addColumn<QVariant>("baudrate");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("baud");

    QTest::newRow("nothing stored") << QVariant() << QVariant() << "COM1"
                                    << "300";
    QTest::newRow("stored indexes") << QVariant("1") << QVariant("5") << "COM3"
                                    << "9600";
    QTest::newRow("port index beyond the list") << QVariant("3") << QVariant("6") << ""
                                                << "19200";
    QTest::newRow("not whole numbers") << QVariant("x1") << QVariant("5.5") << "COM1"
                                       << "300";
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
    c.settings()->setValue(setting::Baudrate, "7");
    c.start();
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("未发现串口!"));
    QCOMPARE(c.sink.boxes[0].title, QStringLiteral("警告"));
    QCOMPARE(c.list("ComboPort")->count(), 0);
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("38400"));
    c.driver.clearCalls();
    c.click("cmdOpenPort");
    QVERIFY(c.driver.callsExcept({"sio_read"}).isEmpty());
}

void FrmMainTest::brokenSettingsFileLoadsWithDefaults() {
    ConsoleFixture c;
    c.driver.addPort(1);
    {
        QFile file(c.settings()->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Config\n\xff\xfe\x00ComPort==\n=5\n[[Baudrate\nWebAddress\n");
    }
    c.start();
    QCOMPARE(c.list("ComboPort")->currentText(), QStringLiteral("COM1"));
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("300"));
    QVERIFY(c.window->windowTitle().contains(QStringLiteral("HTTPS://WWW.EXAMPLE.COM")));
}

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
    QCOMPARE(c.window->CmdState(), 0);
}

void FrmMainTest::openStoresIndexesAndPanelFollowsThePort() {
    ConsoleFixture c;
    for (int port : {1, 12}) {
        c.driver.addPort(port);
    }
    c.start();
    c.list("ComboPort")->setCurrentIndex(1);
    c.list("Combt")->setCurrentIndex(6);
    c.list("StopBit")->setCurrentIndex(1);
    c.list("Parity")->setCurrentIndex(2);
    c.click("cmdOpenPort");

    QVERIFY(c.window->Comm().PortOpen());
    QCOMPARE(c.window->Comm().PortNo(), 12);
    QCOMPARE(c.driver.baudCode(12), 13);
    QCOMPARE(c.driver.lineMode(12), 24 | 3 | 4);
    QVERIFY(!c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.list("ComboPort")->isEnabled());
    QVERIFY(c.get<QPushButton>("cmdClosePort")->isEnabled());
    QVERIFY(!c.get<QPushButton>("Command1")->isEnabled());
    QCOMPARE(c.settings()->value(setting::ComPort).toString(), QStringLiteral("1"));
    QCOMPARE(c.settings()->value(setting::Baudrate).toString(), QStringLiteral("6"));

    c.click("cmdClosePort");
    QVERIFY(!c.driver.isOpen(12));
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());

    // The next start comes back to the same choice.
    c.window.reset();
    c.start();
    QCOMPARE(c.list("ComboPort")->currentText(), QStringLiteral("COM12"));
    QCOMPARE(c.list("Combt")->currentText(), QStringLiteral("19200"));
}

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
    if (openResult != SIO_OK) {
        c.driver.setResult("sio_open", openResult);
    }
    c.list("Combt")->setCurrentIndex(baudIndex);
    c.click("cmdOpenPort");

    QVERIFY(!c.window->Comm().PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(c.sink.boxes.isEmpty());
    const QStringList lines = c.logged();
    QCOMPARE(lines, QStringList{QStringLiteral("打开 COM2 失败: ") + reason});
    QCOMPARE(c.settings()->value(setting::Baudrate).toString(), QString::number(baudIndex));
}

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
    c.list("CHx")->setCurrentIndex(2);
    c.box("fhGPRSaddr")->setText("300");
    c.list("bt")->setCurrentIndex(11);
    c.list("IN_Type")->setCurrentIndex(4);
    c.box("TM_User_revise")->setText("1.25");
    c.box("ERRoutdata")->setText("-12.8");
    c.click(button);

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
    QCOMPARE(c.window->CmdState(), 24);
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("串口未打开!"));
    QCOMPARE(c.sink.boxes[0].icon, MessageSink::Icon::Information);
    QVERIFY(c.logged().isEmpty());

    c.click("Command45");
    for (int ch = 1; ch <= 9; ++ch) {
        QCOMPARE(c.box(QStringLiteral("PT_T%1").arg(ch))->text(), QStringLiteral(" "));
    }
}

void FrmMainTest::writeWithoutSelectionSendsNothing() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command29");
    for (const char* button : {"Command6", "Command64", "Command60", "Command31"}) {
        c.click(button);
    }
    QCOMPARE(c.sink.boxes.size(), 4);
    QCOMPARE(c.sink.boxes[0].text, QStringLiteral("请先选择\r\n"));
    QCOMPARE(c.sink.boxes[0].icon, MessageSink::Icon::None);
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    QCOMPARE(c.window->CmdState(), 8);
}

void FrmMainTest::textsThatMakeNoRequestSendNothing() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command29");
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
        c.box("Slaveaddr")->setText("1");
        c.box(k.box)->setText(k.text);
        c.sink.boxes.clear();
        c.click(k.button);
        QCOMPARE(c.sink.boxes.size(), 1);
        QVERIFY2(c.sink.boxes[0].text.contains(QString::fromUtf8(k.named)),
                 qPrintable(c.sink.boxes[0].text));
    }
    QCOMPARE(c.driver.writes(1).size(), size_t(1));
    QCOMPARE(c.window->CmdState(), 8);
    // A hint range is only a hint.
    c.box("TM_User_revise")->setText("20");
    c.click("Command10");
    QCOMPARE(c.driver.writes(1).size(), size_t(2));
}

void FrmMainTest::offsetReadEmptiesItsBox() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command11");
    QCOMPARE(c.box("TM_User_revise")->text(), QString());
    c.click("Command28");
    QCOMPARE(c.box("ERRoutdata")->text(), QStringLiteral(" "));
}

void FrmMainTest::replyIsDecodedAfterTheReplyTimer() {
    ConsoleFixture c;
    c.startOpen();
    c.box("Slaveaddr")->setText("1");
    c.answerWith(Hex("01 03 02 00 EB F8 0B"));
    c.click("Command41");
    // The poll at 50 ms brings the reply, the one at 200 ms finds more than 100 ms of silence
    // and raises OnComm, and the field fills 300 ms later.
    c.time.advance(200);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    c.time.advance(499 - 200);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    c.time.advance(1);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
    QCOMPARE(c.logged(),
             QStringList({"发送: ", "01 03 00 28 00 01 04 02", "接收: ", "01 03 02 00 EB F8 0B"}));
}

void FrmMainTest::replyInTwoBurstsIsTakenWhole() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");
    c.driver.deliver(1, Hex("00 03 02"));
    c.time.advance(50);
    c.time.advance(150);  // the pause raises an OnComm of its own
    c.driver.deliver(1, Hex("00 EB C5 CB"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));

    // Far enough apart for the reply timer to run between them: each piece fails the CRC.
    c.click("Command41");
    c.driver.deliver(1, Hex("00 03 02"));
    c.time.advance(1000);
    c.driver.deliver(1, Hex("00 EB C5 CB"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
}

void FrmMainTest::secondRequestBeforeTheReplyOwnsIt() {
    ConsoleFixture c;
    c.startOpen();
    c.click("Command41");
    c.click("Command43");
    c.driver.deliver(1, Hex("01 03 02 00 EB F8 0B"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral(" "));
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral("23.5"));
    // A second valid reply is decoded again under the same code.
    c.driver.deliver(1, Hex("01 03 02 00 0A 38 43"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T2")->text(), QStringLiteral("1.0"));
}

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
    c.list(list)->setCurrentIndex(1);
    c.click(button);
    QCOMPARE(c.list(list)->currentIndex(), -1);
    c.driver.deliver(1, Hex(qPrintable(reply)));
    c.time.advance(1000);
    QTEST(c.list(list)->currentIndex(), "index");
}

void FrmMainTest::exceptionReplyIsNamed() {
    ConsoleFixture c;
    c.startOpen();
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
    c.time.advance(5000);
    QCOMPARE(c.logged().size(), 2);
}

void FrmMainTest::noAnswerIsReportedOnceAndLateReplyStillDecoded() {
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

    c.driver.deliver(1, Hex("01 03 02 00 EB F8 0B"));
    c.time.advance(1000);
    QCOMPARE(c.box("PT_T1")->text(), QStringLiteral("23.5"));
}

void FrmMainTest::lostPortIsOneLineAndClosedPanel() {
    ConsoleFixture c;
    c.startOpen({3});
    c.click("Command41");
    c.driver.losePort(3);
    c.time.advance(3000);
    QCOMPARE(c.logged().mid(2), QStringList({"串口 COM3 已断开"}));
    QVERIFY(!c.window->Comm().PortOpen());
    QVERIFY(c.get<QPushButton>("cmdOpenPort")->isEnabled());
    QVERIFY(!c.get<QPushButton>("cmdClosePort")->isEnabled());
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());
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
    c.click("Command41");
    auto* search = c.window->findChild<QAction*>("actAutoDetect");
    search->trigger();
    QVERIFY(!c.window->Detecting());
    QCOMPARE(c.window->CmdState(), 22);

    c.click("cmdClosePort");
    c.list("bt")->setCurrentIndex(3);
    search->trigger();
    QVERIFY(c.window->Detecting());
    QCOMPARE(c.window->CmdState(), -1);
    QCOMPARE(c.list("bt")->currentIndex(), 0);
    QCOMPARE(c.box("fhGPRSaddr")->text(), QStringLiteral(" "));
    QVERIFY(!c.get<QPushButton>("Command1")->isEnabled());
    QVERIFY(!c.get<QPushButton>("Command1")->isVisible());
    // No module anywhere: every port gets its attempts, then the search ends.
    c.time.advance(60000);
    QVERIFY(!c.window->Detecting());
    QCOMPARE(c.logged().last(), QStringLiteral("检测完成!"));
    QVERIFY(c.get<QPushButton>("Command1")->isEnabled());
}

}  // namespace kvt

QTEST_MAIN(kvt::FrmMainTest)
#include "frmmain_test.moc"
