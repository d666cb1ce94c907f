// The search from the console window over the real serial driver: a simulated module at
// 19200 baud behind COM2 is found and chosen in the port panel.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "frmmain.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simprocess.h"

namespace kvt {

class NoDialogs : public MessageSink {
public:
    void show(QWidget*, const QString&, const QString& text, Icon) override { shown << text; }
    QStringList shown;
};

class DetectE2ETest : public QObject {
    Q_OBJECT
private slots:
    void moduleAt19200OnCom2IsFound();
};

void DetectE2ETest::moduleAt19200OnCom2IsFound() {
    PortMapping mapping;
    SimProcess sim;
    QVERIFY(sim.start({"--baud", "19200"}));
    mapping.map(2, sim.device());

    QtSerialDriver driver;
    NoDialogs dialogs;
    frmMain window(EventLoopServices(driver, dialogs));
    window.show();

    auto* ports = window.findChild<QComboBox*>("ComboPort");
    auto* rates = window.findChild<QComboBox*>("Combt");
    auto* monitor = window.findChild<QPlainTextEdit*>("txtMonitor");
    QCOMPARE(ports->count(), 1);
    QCOMPARE(rates->currentText(), QStringLiteral("300"));

    window.findChild<QAction*>("actAutoDetect")->trigger();
    QVERIFY(window.Detecting());
    QVERIFY(QTest::qWaitFor([&] { return !window.Detecting(); }, 30000));

    const QStringList lines = monitor->toPlainText().split('\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("完成检测: COM-2, 波特率 = 9600, 通讯超时")),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral("完成检测: COM-2, 波特率 = 19200, 通讯正常")),
             qPrintable(lines.join('\n')));
    QCOMPARE(lines.mid(lines.size() - 2),
             QStringList() << QStringLiteral("检测完成!")
                           << QStringLiteral("找到的模块站地址: 1 (已填入地址)"));
    QCOMPARE(window.findChild<QLineEdit*>("Slaveaddr")->text(), QStringLiteral("1"));
    QCOMPARE(ports->currentText(), QStringLiteral("COM2"));
    QCOMPARE(rates->currentText(), QStringLiteral("19200"));
    QVERIFY(!window.Comm().PortOpen());
    QVERIFY(window.findChild<QPushButton*>("Command1")->isEnabled());
    QVERIFY(dialogs.shown.isEmpty());

    // The technician opens what was found and talks to the module.
    window.findChild<QPushButton*>("cmdOpenPort")->click();
    QVERIFY(window.Comm().PortOpen());
    window.findChild<QPushButton*>("Command41")->click();
    QVERIFY(QTest::qWaitFor(
        [&] { return monitor->toPlainText().contains(QStringLiteral("接收: \n01 03 02")); }, 5000));
}

}  // namespace kvt

QTEST_MAIN(kvt::DetectE2ETest)
#include "tst_detect_e2e.moc"
