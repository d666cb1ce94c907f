// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor box's menu (the saved file, the time stamps, copy and select all) on a box of its
// own, the window's menu of language and zoom on the console window, which menu a right-click
// brings up where, and the program's message box; in a Chinese run.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

#include "consolefixture.h"
#include "consolesettings.h"
#include "monitormenu.h"
#include "translations.h"
#include "windowmenu.h"

namespace kvt {

namespace {

// Records message boxes and answers a request for a file name with `answer`.
class SavingSink : public RecordingSink {
public:
    QString askSaveFileName(QWidget*, const QString& title, const QString& suggested,
                            const QString& filter) override {
        asked.append({title, suggested, filter});
        return answer;
    }
    QString answer;
    QList<QStringList> asked;
};

QStringList Captions(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions()) {
        captions << action->text();
    }
    return captions;
}

// The captions of the menu that a right-click at `point` of the window brings up, from the
// control under it as Qt passes the event up; the menu is closed unchosen. Empty: no menu.
QStringList MenuAt(QWidget& window, QPoint point) {
    QWidget* target = window.childAt(point);
    if (!target) {
        target = &window;
    }
    QStringList captions;
    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [&captions] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            captions = Captions(*popup);
            popup->close();
        }
    });
    close.start(0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFrom(&window, point),
                            window.mapToGlobal(point));
    QApplication::sendEvent(target, &event);
    return captions;
}

QAction* Action(QWidget& owner, const char* name) {
    auto* action = owner.findChild<QAction*>(QLatin1String(name));
    Q_ASSERT_X(action, "Action", name);
    return action;
}

}  // namespace

class MenusTest : public QObject {
    Q_OBJECT
private slots:
    // The UI's default language, whose Qt texts come from Debian's translations.
    void initTestCase() { QVERIFY(InstallTranslations(language::Chinese)); }
    void monitorMenuEntries();
    void savedLogIsTheBoxInUtf8();
    void saveCancelledOrRefused();
    void timeStampsOnlyWhileShown();
    void copyAndSelectAll();
    void consoleStampsNewEntries();
    void windowMenuStoresTheChoice_data();
    void windowMenuStoresTheChoice();
    void rightClickBringsItsMenu_data();
    void rightClickBringsItsMenu();
    void messageBoxSaysOkInChinese();
};

void MenusTest::monitorMenuEntries() {
    QPlainTextEdit box;
    SavingSink sink;
    MonitorMenu menu(box, sink);
    QCOMPARE(box.contextMenuPolicy(), Qt::CustomContextMenu);
    // Ours, then the box's own in Qt's words.
    const QStringList captions = Captions(*menu.Build());
    QCOMPARE(captions.mid(0, 3), QStringList({"保存记录...", "显示时间", QString()}));
    QVERIFY2(captions.contains("复制(&C)\tCtrl+C") && captions.contains("全选\tCtrl+A"),
             qPrintable(captions.join('|')));
    QVERIFY(!Action(box, "actShowTime")->isChecked());
}

void MenusTest::savedLogIsTheBoxInUtf8() {
    QTemporaryDir dir;
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("本软件不支持43000波特率\n发送: \n01 03 00 28 00 01 04 02\n"));
    SavingSink sink;
    sink.answer = dir.filePath(QStringLiteral("记录.txt"));
    MonitorMenu menu(box, sink);
    Action(box, "actSaveLog")->trigger();

    QCOMPARE(sink.asked.size(), 1);
    QCOMPARE(sink.asked[0][0], QStringLiteral("保存记录"));
    QVERIFY2(QRegularExpression(QStringLiteral("^kvt7418-\\d{8}-\\d{6}\\.txt$"))
                 .match(sink.asked[0][1])
                 .hasMatch(),
             qPrintable(sink.asked[0][1]));
    QCOMPARE(sink.asked[0][2], QStringLiteral("文本文件 (*.txt)"));
    QFile file(sink.answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // UTF-8 without a byte-order mark.
    QCOMPARE(file.readAll(),
             QByteArray("\xe6\x9c\xac\xe8\xbd\xaf\xe4\xbb\xb6\xe4\xb8\x8d\xe6\x94\xaf\xe6\x8c\x81"
                        "43000\xe6\xb3\xa2\xe7\x89\xb9\xe7\x8e\x87\n"
                        "\xe5\x8f\x91\xe9\x80\x81: \n01 03 00 28 00 01 04 02\n"));
    QVERIFY(sink.boxes.isEmpty());

    // Saved again over the old file, as it is now.
    box.setPlainText(QStringLiteral("x\n"));
    Action(box, "actSaveLog")->trigger();
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("x\n"));
}

void MenusTest::saveCancelledOrRefused() {
    QTemporaryDir dir;
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("line\n"));
    SavingSink sink;
    MonitorMenu menu(box, sink);
    // Cancelled: nothing written, nothing said.
    Action(box, "actSaveLog")->trigger();
    QCOMPARE(sink.asked.size(), 1);
    QVERIFY(sink.boxes.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // A folder that does not exist: the technician is told, with the path.
    sink.answer = dir.filePath(QStringLiteral("missing/log.txt"));
    Action(box, "actSaveLog")->trigger();
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes[0].title, QStringLiteral("警告"));
    QVERIFY2(sink.boxes[0].text.startsWith(QStringLiteral("记录无法保存到 ") + sink.answer + ": "),
             qPrintable(sink.boxes[0].text));
    QCOMPARE(sink.boxes[0].icon, MessageSink::Icon::Warning);
    QVERIFY(!menu.SaveTo(sink.answer));
}

void MenusTest::timeStampsOnlyWhileShown() {
    QPlainTextEdit box;
    SavingSink sink;
    QTime now(9, 5, 3, 7);
    MonitorMenu menu(box, sink, [&now] { return now; });
    QCOMPARE(menu.Stamped(QStringLiteral("发送: \n01 03")), QStringLiteral("发送: \n01 03"));
    Action(box, "actShowTime")->trigger();
    QCOMPARE(menu.Stamped(QStringLiteral("发送: \n01 03")),
             QStringLiteral("[09:05:03.007] 发送: \n01 03"));
    now = QTime(23, 59, 59, 999);
    QCOMPARE(menu.Stamped(QStringLiteral("无应答")), QStringLiteral("[23:59:59.999] 无应答"));
    // An entry of bytes that came a while ago: stamped with their arrival.
    QCOMPARE(menu.Stamped(QStringLiteral("接收: "), 250), QStringLiteral("[23:59:59.749] 接收: "));
    now = QTime(0, 0, 0, 100);
    QCOMPARE(menu.Stamped(QStringLiteral("接收: "), 300), QStringLiteral("[23:59:59.800] 接收: "));
    Action(box, "actShowTime")->trigger();
    QCOMPARE(menu.Stamped(QStringLiteral("无应答")), QStringLiteral("无应答"));
}

void MenusTest::copyAndSelectAll() {
    QPlainTextEdit box;
    box.setPlainText(QStringLiteral("接收: \n01 03 02 00 EB"));
    SavingSink sink;
    MonitorMenu menu(box, sink);
    std::unique_ptr<QMenu> shown = menu.Build();
    // Nothing selected yet.
    QVERIFY(!shown->findChild<QAction*>("edit-copy")->isEnabled());
    shown->findChild<QAction*>("select-all")->trigger();
    shown = menu.Build();
    QVERIFY(shown->findChild<QAction*>("edit-copy")->isEnabled());
    shown->findChild<QAction*>("edit-copy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("接收: \n01 03 02 00 EB"));
}

void MenusTest::consoleStampsNewEntries() {
    ConsoleFixture c;
    c.start();
    c.window->ShowMonitor(QStringLiteral("before"));
    Action(*c.window, "actShowTime")->trigger();
    c.window->ShowMonitor(QStringLiteral("after"));
    const QStringList lines = c.logged();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("before"));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] after$"))
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
}

void MenusTest::windowMenuStoresTheChoice_data() {
    QTest::addColumn<QString>("language");  // stored before
    QTest::addColumn<QString>("zoom");      // stored before; empty: none
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");  // invalid: the key is gone
    QTest::addColumn<QString>("notice");
    // The notice of a language comes in that language.
    QTest::newRow("English") << "zh_CN"
                             << ""
                             << "actLanguage_en"
                             << "Config/Language" << QVariant("en")
                             << "The console will be in English from its next start.";
    QTest::newRow("Chinese") << "en"
                             << ""
                             << "actLanguage_zh_CN"
                             << "Config/Language" << QVariant("zh_CN")
                             << "界面语言将在下次启动本软件时改变。";
    QTest::newRow("zoom 90") << "zh_CN"
                             << "125"
                             << "actZoom_90"
                             << "Config/Zoom" << QVariant("90") << "缩放将在下次启动本软件时生效。";
    QTest::newRow("zoom automatic")
        << "zh_CN"
        << "125"
        << "actZoom_0"
        << "Config/Zoom" << QVariant() << "缩放将在下次启动本软件时生效。";
}

void MenusTest::windowMenuStoresTheChoice() {
    QFETCH(QString, language);
    QFETCH(QString, zoom);
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, notice);
    ConsoleFixture c;
    c.settings()->setValue(setting::Language, language);
    if (!zoom.isEmpty()) {
        c.settings()->setValue(setting::Zoom, zoom);
    }
    c.driver.addPort(1);
    c.start();
    QCOMPARE(c.window->contextMenuPolicy(), Qt::CustomContextMenu);
    auto* windowMenu = c.window->findChild<WindowMenu*>();
    QVERIFY(windowMenu);
    std::unique_ptr<QMenu> menu = windowMenu->Build();
    QCOMPARE(Captions(*menu), QStringList({"语言 (Language)", "缩放"}));
    // Checked as the settings stand.
    QVERIFY(menu->findChild<QAction*>("actLanguage_" + language)->isChecked());
    QVERIFY(menu->findChild<QAction*>("actZoom_" + (zoom.isEmpty() ? "0" : zoom))->isChecked());

    menu->findChild<QAction*>(action)->trigger();
    QCOMPARE(c.settings()->value(key), stored);
    QCOMPARE(c.sink.boxes.size(), 1);
    QCOMPARE(c.sink.boxes[0].text, notice);
    // The same choice again changes nothing and says nothing.
    windowMenu->Build()->findChild<QAction*>(action)->trigger();
    QCOMPARE(c.sink.boxes.size(), 1);
}

void MenusTest::rightClickBringsItsMenu_data() {
    QTest::addColumn<QPoint>("point");  // in the window
    QTest::addColumn<QStringList>("menu");
    const QStringList window = {"语言 (Language)", "缩放"};
    QTest::newRow("free column, top") << QPoint(470, 140) << window;
    QTest::newRow("free column, middle") << QPoint(515, 300) << window;
    QTest::newRow("free column, bottom") << QPoint(560, 560) << window;
    QTest::newRow("between the groups") << QPoint(232, 400) << window;
    QTest::newRow("inside 实时温度, between rows") << QPoint(340, 196) << window;
    QTest::newRow("port panel") << QPoint(166, 106) << QStringList({"自动查找", "刷新串口"});
    QTest::newRow("monitor box") << QPoint(100, 680) << QStringList({"保存记录...", "显示时间"});
}

void MenusTest::rightClickBringsItsMenu() {
    QFETCH(QPoint, point);
    QFETCH(QStringList, menu);
    ConsoleFixture c;
    c.driver.addPort(1);
    c.start();
    QCOMPARE(MenuAt(*c.window, point).mid(0, menu.size()), menu);
}

// The box the program shows (not the recording sink): Qt's button in the UI's language.
void MenusTest::messageBoxSaysOkInChinese() {
    QString button;
    QTimer answer;
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, [&button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            button = box->buttons().value(0)->text();
            box->accept();
        }
    });
    answer.start(0);
    DialogSink().show(nullptr, QStringLiteral("提示"), QStringLiteral("请先打开串口"),
                      MessageSink::Icon::Information);
    QCOMPARE(button, QStringLiteral("确定"));
}

}  // namespace kvt

QTEST_MAIN(kvt::MenusTest)
#include "menus_test.moc"
