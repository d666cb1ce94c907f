// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm dialog's table of overrides, driven as a technician does: rows added and typed into,
// an alarm file's overrides shown in it, a bad row named and refused. What the dialog gives is
// compared with literal settings and a literal file.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "alarmdialog.h"

using namespace kvt;
using namespace kvt::live;
using monitor::AlarmOverride;
using monitor::AlarmSettings;

// Checks an alarm override table in both directions: typed rows to settings to file and back, and
// a file to shown rows to settings. A fixture builds the dialog and reaches its table, buttons and
// message label by object name, so renaming those widgets breaks the lookups. The tests type rows
// through the fixture, then compare what the dialog's settings, saved file and message hold. Each
// test builds its own fixture and, where it needs files, its own temporary folder, so no state
// passes between them.
Q_DECLARE_METATYPE(QStringList)

namespace {

// The order is that of the table's columns, and AddRow's lists use the same positions: the eighth
// string lands in kNoAnswer.
enum Column { kStations, kChannels, kHigh, kLow, kHysteresis, kDelay, kFault, kNoAnswer };

// A dialog whose file choice is never asked for; the default high limit 85 °C.
struct Fixture {
    AlarmDialog dialog;
    // Declared after the dialog because its initializer searches the dialog, and members are built
    // in declaration order. The dialog's widget tree owns the table.
    QTableWidget* table;

    explicit Fixture(std::optional<AlarmSettings> settings = Defaults())
        : dialog(settings, QString(), [](QWidget*, const FileRequest&) { return QString(); }),
          table(dialog.findChild<QTableWidget*>("tblOverrides")) {}

    static AlarmSettings Defaults() {
        AlarmSettings s;
        s.defaults.high = 85;
        return s;
    }

    // A new row with `cells` typed into it ("" leaves a cell as it came; the fault column
    // takes the choice's text).
    void AddRow(const QStringList& cells) {
        dialog.findChild<QPushButton*>("cmdAddOverride")->click();
        const int row = table->rowCount() - 1;
        for (int column = 0; column < cells.size(); ++column) {
            if (cells[column].isEmpty()) {
                continue;
            }
            // The fault column holds a combo box as a cell widget, so it is set through that
            // rather than through an item's text.
            if (column == kFault) {
                Fault(row)->setCurrentText(cells[column]);
            } else {
                table->item(row, column)->setText(cells[column]);
            }
        }
    }

    QComboBox* Fault(int row) const {
        return qobject_cast<QComboBox*>(table->cellWidget(row, kFault));
    }

    // The row's cells as shown.
    QStringList Shown(int row) const {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells << (column == kFault ? Fault(row)->currentText()
                                       : table->item(row, column)->text());
        }
        return cells;
    }

    QString Message() const { return dialog.findChild<QLabel*>("lblMessage")->text(); }
};

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty text fails in either case.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class AlarmDialogTest : public QObject {
    Q_OBJECT
private slots:
    void addedRowsAreTheSettingsAndRoundTrip();
    void fileOverridesShownAndRemoved();
    void badRowRefusesOk_data();
    void badRowRefusesOk();
};

void AlarmDialogTest::addedRowsAreTheSettingsAndRoundTrip() {
    QTemporaryDir dir;
    Fixture f;
    // Ends the test here if the lookup found no table; AddRow would otherwise follow a null
    // pointer.
    QVERIFY(f.table);
    // Station 3 CH5 high 40; the cold junction of every station without a low limit, 5 s delay
    // and no fault alarm; station 12's no-answer count; station 3 again, a later row, its CH5
    // hysteresis.
    f.AddRow({"3", "CH5", "40"});
    f.AddRow({"", "CJ", "", "不报警", "", "5", "不报警"});
    f.AddRow({"12", "", "", "", "", "", "", "20"});
    // The spaces and the lower case are dropped: this row is saved as "3" and "CH5". It stays an
    // override of its own, not merged with the first row for the same channel.
    f.AddRow({" 3 ", "ch5", "", "", "0.5", "", "报警"});

    AlarmSettings expected;
    expected.defaults.high = 85;
    AlarmOverride station3;
    station3.stations = {3};
    // Traces count from 0, so CH5 is 4 and the cold junction, after the nine channels, is 9.
    station3.traces = {4};
    station3.limits.high = 40.0;
    AlarmOverride coldJunction;
    coldJunction.traces = {9};
    // Low is set here, but to no limit, which the file writes as "low": null. A low left unset, as
    // in station3, writes no key at all.
    coldJunction.limits.low = std::optional<double>();
    coldJunction.limits.delay = 5;
    coldJunction.limits.fault = false;
    AlarmOverride station12;
    station12.stations = {12};
    station12.noAnswerCycles = 20;
    AlarmOverride station3Again;
    station3Again.stations = {3};
    station3Again.traces = {4};
    station3Again.limits.hysteresis = 0.5;
    station3Again.limits.fault = true;
    expected.overrides = {station3, coldJunction, station12, station3Again};
    QCOMPARE(f.dialog.Problem(), QString());
    QCOMPARE(f.dialog.Settings(), std::optional(expected));

    const QString path = dir.filePath("alarms.json");
    QVERIFY(f.dialog.Save(path));
    // Compared byte for byte, so key order, spacing and the final line end are part of the format
    // this test fixes.
    QCOMPARE(Contents(path), QByteArray(R"({
  "format": "kvt7418-alarms",
  "version": 1,
  "noAnswerCycles": 3,
  "default": {"high": 85, "low": null, "hysteresis": 0, "delay": 0, "fault": true},
  "overrides": [
    {"stations": "3", "channels": "CH5", "high": 40},
    {"channels": "CJ", "low": null, "delay": 5, "fault": false},
    {"stations": "12", "noAnswerCycles": 20},
    {"stations": "3", "channels": "CH5", "hysteresis": 0.5, "fault": true}
  ]
}
)"));
    // Starts without settings, so the ones compared below can come only from the file.
    Fixture again(std::nullopt);
    QVERIFY(again.dialog.Load(path));
    QCOMPARE(again.dialog.Settings(), std::optional(expected));

    f.dialog.show();
    f.dialog.accept();
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
}

void AlarmDialogTest::fileOverridesShownAndRemoved() {
    QTemporaryDir dir;
    const QString path = dir.filePath("alarms.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({
  "format": "kvt7418-alarms",
  "version": 1,
  "noAnswerCycles": 5,
  "default": {"high": 85, "low": -10, "hysteresis": 0.5, "delay": 10},
  "overrides": [
    {"stations": "3,7-9", "channels": "CH4,CH5", "high": 120.5},
    {"channels": "CJ", "high": 60, "low": null, "fault": false},
    {"stations": "12", "noAnswerCycles": 20, "delay": 0, "hysteresis": 0.123456789}
  ]
})");
    // Closing flushes the buffered text to disk before the dialog reads the path.
    file.close();

    Fixture f(std::nullopt);
    QVERIFY(f.table);
    QVERIFY(f.dialog.Load(path));
    QCOMPARE(f.table->rowCount(), 3);
    QCOMPARE(f.Shown(0), QStringList({"3,7-9", "CH4,CH5", "120.5", "同默认", "同默认", "同默认",
                                      "同默认", "同默认"}));
    QCOMPARE(f.Shown(1),
             QStringList({"全部", "CJ", "60", "不报警", "同默认", "同默认", "不报警", "同默认"}));
    // A delay of 0 is an override and shows as "0", not as the default's text.
    QCOMPARE(f.Shown(2),
             QStringList({"12", "全部", "同默认", "同默认", "0.123456789", "0", "同默认", "20"}));

    // The cold junction's row removed: the other two stay, in their order.
    f.table->setCurrentCell(1, kChannels);
    f.dialog.findChild<QPushButton*>("cmdRemoveOverride")->click();
    AlarmOverride first;
    // The cell keeps the text "3,7-9"; the settings hold the range expanded to 3, 7, 8 and 9.
    first.stations = {3, 7, 8, 9};
    first.traces = {3, 4};
    first.limits.high = 120.5;
    AlarmOverride last;
    last.stations = {12};
    last.limits.delay = 0;
    last.limits.hysteresis = 0.123456789;
    last.noAnswerCycles = 20;
    QCOMPARE(f.dialog.Settings()->overrides, (std::vector<AlarmOverride>{first, last}));
}

void AlarmDialogTest::badRowRefusesOk_data() {
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");
    // Each row comes second, after a good one; the default high limit is 85.
    QTest::newRow("station 0") << QStringList{"0"} << "第 2 行: 站地址 0 不在模块的范围 1~254 内";
    QTest::newRow("station 255") << QStringList{"1,255"}
                                 << "第 2 行: 站地址 255 不在模块的范围 1~254 内";
    QTest::newRow("not a channel")
        << QStringList{"", "CH1,CH10"} << "第 2 行: “CH10” 不是通道 (CH1~CH9 或 CJ)";
    QTest::newRow("not a number") << QStringList{"", "", "4O"} << "第 2 行: “4O” 不是数字";
    // Qt's number parsing accepts "inf", so parsing without an error is not enough for a limit.
    QTest::newRow("infinite") << QStringList{"", "", "", "inf"} << "第 2 行: “inf” 不是数字";
    // Equal limits are refused too: low must be strictly below high.
    QTest::newRow("low at high") << QStringList{"", "", "40", "40"}
                                 << "第 2 行: 低限 40 应低于高限 40";
    // The row is valid alone; its low of 90 conflicts with the default high of 85 it inherits. The
    // message therefore names the station and channel instead of a row. The first row's high of 50
    // is for station 1 and plays no part.
    QTest::newRow("low above the default high")
        << QStringList{"4", "CH1", "", "90"} << "站 4 CH1: 低限 90 应低于高限 85";
    QTest::newRow("negative hysteresis")
        << QStringList{"", "", "", "", "-1"} << "第 2 行: 回差应为 0 或正数 (°C)";
    QTest::newRow("no answer of a channel")
        << QStringList{"", "CH2", "", "", "", "", "", "5"}
        << "第 2 行: 无应答是整个站的报警, 应写在不带 channels 的覆盖设置中";
    QTest::newRow("no answer not whole") << QStringList{"", "", "", "", "", "", "", "2.5"}
                                         << "第 2 行: 无应答周期应为 0~1000000 的整数";
}

void AlarmDialogTest::badRowRefusesOk() {
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    QTemporaryDir dir;
    Fixture f;
    QVERIFY(f.table);
    f.AddRow({"1", "CH1", "50"});
    f.AddRow(cells);
    f.dialog.show();
    f.dialog.accept();
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    // Rejected is also a dialog's initial result, so the window still being open is what shows
    // that OK was refused.
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(f.Message(), message);

    const QString path = dir.filePath("alarms.json");
    // Saving applies the same check as OK and must not leave even an empty file behind.
    QVERIFY(!f.dialog.Save(path));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(f.Message(), message);
}

// Supplies a main with the QApplication that widgets need.
QTEST_MAIN(AlarmDialogTest)
#include "tst_alarmdialog.moc"
