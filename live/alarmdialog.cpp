// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarmdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "alarmfile.h"
#include "savefile.h"
#include "stationlist.h"

namespace kvt::live {

namespace {

// The span a limit may be set in, °C: beyond what any input type reads.
constexpr double kLowestLimit = -300;
constexpr double kHighestLimit = 2000;

// The parent owns the box. A value set later is clamped to the range and rounded to the decimals
// given here.
QDoubleSpinBox* Number(QWidget* parent, const char* name, double low, double high, int decimals) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(decimals);
    return box;
}

// The override table's columns.
enum Column { kStations, kChannels, kHigh, kLow, kHysteresis, kDelay, kFault, kNoAnswer, kColumns };
// The fault column's choices, by index.
enum FaultChoice { kFaultAsDefault, kFaultOn, kFaultOff };

// Both what a cell shows and what ReadNumber() compares with to tell an unset cell, so the two
// must take the text from here. A cell's text is the only record of its state.
QString AsDefault() {
    return AlarmDialog::tr("同默认");
}

// Shown for an empty station or channel list; ReadRow() compares with the same text and leaves the
// list empty.
QString All() {
    return AlarmDialog::tr("全部");
}

// Serves twice: as the word in a limit cell that switches the limit off, and as the fault column's
// last choice.
QString NoAlarm() {
    return AlarmDialog::tr("不报警");
}

// What a cell shows when it holds nothing.
QString EmptyText(int column) {
    return column == kStations || column == kChannels ? All() : AsDefault();
}

// The order must follow FaultChoice, since AddRow() and ReadRow() go by the index and not by the
// text.
QStringList FaultChoices() {
    return {AsDefault(), AlarmDialog::tr("报警"), NoAlarm()};
}

// Each column wide enough for its header and a typical entry, the table for all of them, so
// that the dialog opens showing every column.
void FitColumns(QTableWidget* table) {
    const QFontMetrics metrics = table->fontMetrics();
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
    // Never shown: a box with the real choices, made only to measure the width the fault column
    // needs.
    QComboBox fault;
    fault.addItems(FaultChoices());
    QHeaderView* header = table->horizontalHeader();
    // What the columns do not cover: the row numbers, the frame on both sides and a vertical
    // scroll bar, so that the last column is still in view once the rows overflow.
    int width = table->verticalHeader()->sizeHint().width() + 2 * table->frameWidth() +
                table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < kColumns; ++column) {
        const QString typical = column == kStations   ? QStringLiteral("1,5,9-12")
                                : column == kChannels ? QStringLiteral("CH1,CH3,CJ")
                                                      : AsDefault();
        const int entry = column == kFault ? fault.sizeHint().width()
                                           : metrics.horizontalAdvance(typical) + padding;
        const int size = std::max(header->sectionSizeHint(column), entry);
        header->resizeSection(column, size);
        width += size;
    }
    header->setStretchLastSection(true);
    table->setMinimumWidth(width);
}

// As many digits as read back the same value.
QString NumberText(double value) {
    // ReadRow() takes the value back from this text, so any rounding here would change an override
    // merely by showing it.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Rows count from 0 in the code and from 1 for the user, as in the table's own row header.
QString RowProblem(int row, const QString& why) {
    return AlarmDialog::tr("第 %1 行: %2").arg(row + 1).arg(why);
}

// A number cell: unset when it holds nothing; false, with `problem` set, when it is no number.
bool ReadNumber(const QString& text, int row, std::optional<double>& value, QString& problem) {
    // The value stays as the caller passed it, which is why callers pass one that is still unset.
    if (text.isEmpty() || text == AsDefault()) {
        return true;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    ok = ok && std::isfinite(*value);  // "inf" and "nan" read as numbers, but no file holds them
    if (!ok) {
        problem = RowProblem(row, AlarmDialog::tr("“%1” 不是数字").arg(text));
    }
    return ok;
}

// A limit cell, where "no alarm" switches the limit off.
bool ReadLimit(const QString& text, int row, std::optional<std::optional<double>>& limit,
               QString& problem) {
    if (text == NoAlarm()) {
        // The outer optional says whether the override touches the limit, the inner one whether
        // there is a limit. This sets the outer one with nothing inside, "switched off"; assigning
        // std::nullopt would instead mean "as the default".
        limit = std::optional<double>();
        return true;
    }
    std::optional<double> value;
    if (!ReadNumber(text, row, value, problem)) {
        return false;
    }
    // An empty cell must leave the limit unset. Assigned without this test, an empty value would
    // set the outer optional around nothing, and a cell left as the default would switch the alarm
    // off.
    if (value) {
        limit = value;
    }
    return true;
}

// The reverse of ReadLimit(): unset gives the default text, set but empty gives "no alarm", and a
// set 85 gives "85".
QString LimitText(const std::optional<std::optional<double>>& limit) {
    if (!limit) {
        return AsDefault();
    }
    return *limit ? NumberText(**limit) : NoAlarm();
}

}  // namespace

// Builds the widgets and their connections first and fills them last, through the same Show() that
// Load() uses, so a given set of settings looks the same from either source.
AlarmDialog::AlarmDialog(const std::optional<monitor::AlarmSettings>& settings, const QString& path,
                         ChooseFile chooseFile, QWidget* parent)
    : QDialog(parent), chooseFile_(std::move(chooseFile)), path_(path) {
    setObjectName(QStringLiteral("dlgAlarms"));
    setWindowTitle(tr("报警设置"));
    grpAlarms_ = new QGroupBox(tr("使用报警"), this);
    grpAlarms_->setObjectName(QStringLiteral("grpAlarms"));
    // Unticked stands for no alarm settings at all: Settings() then returns nothing, whatever the
    // widgets inside hold.
    grpAlarms_->setCheckable(true);
    chkHigh_ = new QCheckBox(tr("高限 (°C)"), this);
    chkHigh_->setObjectName(QStringLiteral("chkHigh"));
    spnHigh_ = Number(this, "spnHigh", kLowestLimit, kHighestLimit, 1);
    chkLow_ = new QCheckBox(tr("低限 (°C)"), this);
    chkLow_->setObjectName(QStringLiteral("chkLow"));
    spnLow_ = Number(this, "spnLow", kLowestLimit, kHighestLimit, 1);
    // Wide enough for the whole span between the lowest and the highest limit, 2300 degrees.
    spnHysteresis_ = Number(this, "spnHysteresis", 0, kHighestLimit - kLowestLimit, 1);
    spnDelay_ = Number(this, "spnDelay", 0, monitor::kMaxAlarmDelaySeconds, 0);
    spnDelay_->setSuffix(tr(" 秒"));
    chkFault_ = new QCheckBox(tr("通道故障（断线）报警"), this);
    chkFault_->setObjectName(QStringLiteral("chkFault"));
    spnNoAnswer_ = new QSpinBox(this);
    spnNoAnswer_->setObjectName(QStringLiteral("spnNoAnswer"));
    spnNoAnswer_->setRange(0, monitor::kMaxNoAnswerCycles);
    // The special text replaces the number at the range's minimum, so 0 cycles reads as "no
    // alarm".
    spnNoAnswer_->setSpecialValueText(tr("不报警"));
    connect(chkHigh_, &QCheckBox::toggled, spnHigh_, &QWidget::setEnabled);
    connect(chkLow_, &QCheckBox::toggled, spnLow_, &QWidget::setEnabled);

    auto* form = new QFormLayout;
    form->addRow(chkHigh_, spnHigh_);
    form->addRow(chkLow_, spnLow_);
    form->addRow(tr("回差 (°C)"), spnHysteresis_);
    form->addRow(tr("超限多久才报警"), spnDelay_);
    form->addRow(chkFault_);
    form->addRow(tr("连续几个周期无应答报警"), spnNoAnswer_);

    tblOverrides_ = new QTableWidget(0, kColumns, this);
    tblOverrides_->setObjectName(QStringLiteral("tblOverrides"));
    // The labels stand in the order of the Column enum, by which every cell is written and read.
    tblOverrides_->setHorizontalHeaderLabels({tr("站"), tr("通道"), tr("高限"), tr("低限"),
                                              tr("回差"), tr("延时 (秒)"), tr("故障报警"),
                                              tr("无应答周期")});
    tblOverrides_->setToolTip(
        tr("每行改变部分站或通道的设置，后面的行优先。站: 例如 3 或 1,5,9-12；通道: 例如 CH5 或 "
           "CH1,CJ（CJ 为冷端）；留空为“全部”或“同默认”；高限或低限写“不报警”则关闭该限。"));
    tblOverrides_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblOverrides_->verticalHeader()->setDefaultSectionSize(tblOverrides_->fontMetrics().height() +
                                                           8);
    // Must come after the header labels are set, because it measures them.
    FitColumns(tblOverrides_);
    tblOverrides_->setMinimumHeight(tblOverrides_->verticalHeader()->defaultSectionSize() * 5);
    // Puts the placeholder back into a cell the user has cleared. setText() raises itemChanged
    // again, but the text is no longer empty then, so it ends after one more call.
    connect(tblOverrides_, &QTableWidget::itemChanged, this, [](QTableWidgetItem* item) {
        if (item->text().trimmed().isEmpty()) {
            item->setText(EmptyText(item->column()));
        }
    });
    auto* add = new QPushButton(tr("添加"), this);
    add->setObjectName(QStringLiteral("cmdAddOverride"));
    auto* remove = new QPushButton(tr("删除"), this);
    remove->setObjectName(QStringLiteral("cmdRemoveOverride"));
    // An override that changes nothing shows placeholders in every cell; the station cell opens
    // for editing at once, as the first thing to narrow down.
    connect(add, &QPushButton::clicked, this, [this] {
        AddRow(monitor::AlarmOverride{});
        tblOverrides_->setCurrentCell(tblOverrides_->rowCount() - 1, kStations);
        tblOverrides_->editItem(tblOverrides_->currentItem());
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The current row is -1 while no cell is current, as in an empty table.
        if (tblOverrides_->currentRow() >= 0) {
            tblOverrides_->removeRow(tblOverrides_->currentRow());
        }
    });
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(new QLabel(tr("部分站或通道的设置:"), this), 1);
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    auto* alarms = new QVBoxLayout;
    alarms->addLayout(form);
    alarms->addLayout(rowButtons);
    alarms->addWidget(tblOverrides_, 1);
    grpAlarms_->setLayout(alarms);

    lblFile_ = new QLabel(this);
    lblFile_->setObjectName(QStringLiteral("lblFile"));
    lblFile_->setWordWrap(true);
    lblMessage_ = new QLabel(this);
    lblMessage_->setObjectName(QStringLiteral("lblMessage"));
    lblMessage_->setWordWrap(true);
    lblMessage_->setStyleSheet(QStringLiteral("color: #b00000"));
    auto* open = new QPushButton(tr("打开..."), this);
    open->setObjectName(QStringLiteral("cmdOpenAlarms"));
    auto* save = new QPushButton(tr("另存为..."), this);
    save->setObjectName(QStringLiteral("cmdSaveAlarms"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlarmDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlarmDialog::reject);
    connect(open, &QPushButton::clicked, this, [this] {
        // The file is chosen by the function handed to the constructor; an empty path back leaves
        // the dialog as it is.
        const QString path =
            chooseFile_(this, {FileKind::AlarmFile, FileMode::Open, tr("打开报警设置"), QString()});
        if (!path.isEmpty()) {
            Load(path);
        }
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // Offers the name of the file last opened or saved, without its folder.
        const QString offered =
            path_.isEmpty() ? QStringLiteral("alarms.json") : QFileInfo(path_).fileName();
        const QString path =
            chooseFile_(this, {FileKind::AlarmFile, FileMode::Save, tr("保存报警设置"), offered});
        if (!path.isEmpty()) {
            Save(path);
        }
    });

    auto* files = new QHBoxLayout;
    files->addWidget(open);
    files->addWidget(save);
    files->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpAlarms_, 1);
    layout->addWidget(lblFile_);
    layout->addLayout(files);
    layout->addWidget(lblMessage_);
    layout->addWidget(buttons);
    // Last, because it sets widgets created above and reads path_ for the file label.
    Show(settings);
}

// Overwrites every setting in the dialog, including edits not yet saved. Without settings the
// group is unticked and the widgets show the defaults, ready for when it is ticked.
void AlarmDialog::Show(const std::optional<monitor::AlarmSettings>& settings) {
    const monitor::AlarmSettings s = settings.value_or(monitor::AlarmSettings{});
    grpAlarms_->setChecked(settings.has_value());
    chkHigh_->setChecked(s.defaults.high.has_value());
    // With no limit set, 85 here and -10 below are only a starting point for the user: Settings()
    // ignores the box until its tick is set.
    spnHigh_->setValue(s.defaults.high.value_or(85));
    // Set directly as well, since toggled is emitted only on a change: a box that was already
    // unticked would leave the number enabled.
    spnHigh_->setEnabled(s.defaults.high.has_value());
    chkLow_->setChecked(s.defaults.low.has_value());
    spnLow_->setValue(s.defaults.low.value_or(-10));
    spnLow_->setEnabled(s.defaults.low.has_value());
    spnHysteresis_->setValue(s.defaults.hysteresis);
    spnDelay_->setValue(s.defaults.delay);
    chkFault_->setChecked(s.defaults.fault);
    spnNoAnswer_->setValue(s.noAnswerCycles);
    // Removes the old rows together with their fault boxes, so that loading a file replaces the
    // overrides and does not add to them.
    tblOverrides_->setRowCount(0);
    for (const monitor::AlarmOverride& o : s.overrides) {
        AddRow(o);
    }
    lblFile_->setText(path_.isEmpty() ? tr("未保存到文件") : tr("文件: %1").arg(path_));
}

// Reads the widgets as they stand. Rows that do not parse are left out without a word, so the
// result is complete only when Problem() is empty; accept() and Save() ask that first.
std::optional<monitor::AlarmSettings> AlarmDialog::Settings() const {
    if (!grpAlarms_->isChecked()) {
        return std::nullopt;
    }
    monitor::AlarmSettings s;
    if (chkHigh_->isChecked()) {
        s.defaults.high = spnHigh_->value();
    }
    if (chkLow_->isChecked()) {
        s.defaults.low = spnLow_->value();
    }
    s.defaults.hysteresis = spnHysteresis_->value();
    s.defaults.delay = spnDelay_->value();
    s.defaults.fault = chkFault_->isChecked();
    s.noAnswerCycles = spnNoAnswer_->value();
    s.overrides = Rows(nullptr);
    return s;
}

// Writes an override as the texts that ReadRow() turns back into the same override; a change to
// one needs the matching change in the other.
void AlarmDialog::AddRow(const monitor::AlarmOverride& o) {
    const monitor::LimitsChange& c = o.limits;
    const int row = tblOverrides_->rowCount();
    tblOverrides_->insertRow(row);
    const auto optional = [](const auto& value) {
        return value ? NumberText(*value) : AsDefault();
    };
    // One text for each column, in the order of the Column enum, as the loop below uses the column
    // as index.
    const QString texts[] = {
        o.stations.empty() ? All() : QString::fromStdString(monitor::StationListText(o.stations)),
        o.traces.empty() ? All() : QString::fromStdString(monitor::TraceListText(o.traces)),
        LimitText(c.high),
        LimitText(c.low),
        optional(c.hysteresis),
        optional(c.delay),
        QString(),  // the fault column holds a choice
        optional(o.noAnswerCycles)};
    for (int column = 0; column < kColumns; ++column) {
        // The fault column gets no item, only the box below, so it must be read through
        // cellWidget() and not item().
        if (column != kFault) {
            tblOverrides_->setItem(row, column, new QTableWidgetItem(texts[column]));
        }
    }
    auto* fault = new QComboBox(tblOverrides_);
    fault->addItems(FaultChoices());
    // Three states in one box: unset is "as default", true is "alarm", false is "no alarm".
    fault->setCurrentIndex(!c.fault ? kFaultAsDefault : *c.fault ? kFaultOn : kFaultOff);
    tblOverrides_->setCellWidget(row, kFault, fault);
}

// Reads the rows from the top, skipping those that fail. Only the first failure goes to `problem`,
// which may be null when the caller wants just the good rows.
std::vector<monitor::AlarmOverride> AlarmDialog::Rows(QString* problem) const {
    std::vector<monitor::AlarmOverride> rows;
    QString why;
    for (int row = 0; row < tblOverrides_->rowCount(); ++row) {
        if (std::optional<monitor::AlarmOverride> o = ReadRow(row, why)) {
            rows.push_back(std::move(*o));
        } else if (problem && problem->isEmpty()) {
            *problem = why;
        }
    }
    return rows;
}

// Stops at the first cell that cannot be read and names its row in `problem`. An unset cell leaves
// its field unset, so that the default goes on applying there.
std::optional<monitor::AlarmOverride> AlarmDialog::ReadRow(int row, QString& problem) const {
    const auto text = [&](int column) {
        // Relies on AddRow() having put an item into every column but the fault one; a row added
        // any other way would have none to read.
        return tblOverrides_->item(row, column)->text().trimmed();
    };
    monitor::AlarmOverride o;
    // An empty list stands for all stations, so the placeholder is not parsed; the channels below
    // work the same way.
    if (const QString stations = text(kStations); !stations.isEmpty() && stations != All()) {
        const monitor::StationListRead read = monitor::ParseStationList(stations.toStdString());
        if (!read.ok()) {
            problem = RowProblem(row, monitor::StationListProblem(read));
            return std::nullopt;
        }
        o.stations = read.stations;
    }
    if (const QString channels = text(kChannels); !channels.isEmpty() && channels != All()) {
        std::string bad;
        const auto traces = monitor::ParseTraceList(channels.toStdString(), bad);
        if (!traces) {
            problem = RowProblem(row, monitor::TraceListProblem(bad));
            return std::nullopt;
        }
        o.traces = *traces;
    }
    monitor::LimitsChange& c = o.limits;
    // Read as a double to share ReadNumber(), then checked for range and wholeness before the
    // cast: "3" passes, "2.5" is refused rather than cut to 2.
    std::optional<double> noAnswer;
    // The chain ends at the first failure, so `problem` keeps the message of that cell.
    if (!ReadLimit(text(kHigh), row, c.high, problem) ||
        !ReadLimit(text(kLow), row, c.low, problem) ||
        !ReadNumber(text(kHysteresis), row, c.hysteresis, problem) ||
        !ReadNumber(text(kDelay), row, c.delay, problem) ||
        !ReadNumber(text(kNoAnswer), row, noAnswer, problem)) {
        return std::nullopt;
    }
    if (noAnswer) {
        if (*noAnswer < 0 || *noAnswer > monitor::kMaxNoAnswerCycles ||
            *noAnswer != std::floor(*noAnswer)) {
            problem =
                RowProblem(row, tr("无应答周期应为 0~%1 的整数").arg(monitor::kMaxNoAnswerCycles));
            return std::nullopt;
        }
        o.noAnswerCycles = static_cast<int>(*noAnswer);
    }
    const auto* fault = static_cast<const QComboBox*>(tblOverrides_->cellWidget(row, kFault));
    // On the first choice c.fault stays unset, which is not the same as false: false turns the
    // fault alarm off for these channels.
    if (fault->currentIndex() != kFaultAsDefault) {
        c.fault = fault->currentIndex() == kFaultOn;
    }
    return o;
}

// Checks in two passes, first each table row by itself, then all the settings together by writing
// them as a file and reading that back. Empty means no problem, which is also the answer while
// alarms are unticked.
QString AlarmDialog::Problem() const {
    const std::optional<monitor::AlarmSettings> s = Settings();
    if (!s) {
        return QString();
    }
    QString problem;
    Rows(&problem);
    // Has to return before the second pass: a row that fails is missing from the settings, so the
    // file's override numbers would no longer match the table's rows.
    if (!problem.isEmpty()) {
        return problem;
    }
    // The file's reader knows where a default and an override meet. Its place in the file,
    // "overrides[2].low", is the table's third row here; "overrides" alone names the station
    // and channel where they meet.
    const monitor::AlarmFileRead read = monitor::ReadAlarmFile(monitor::WriteAlarmFile(*s));
    if (read.settings) {
        return QString();
    }
    const QString& where = read.problem.where;
    const QString list = QStringLiteral("overrides");
    // A problem among the defaults has no table row, so the reader's text goes out whole, with its
    // place in front.
    if (!where.startsWith(list)) {
        return read.problem.text;
    }
    const QString why = read.problem.text.mid(where.size() + 2);  // after "where: "
    if (where == list) {
        return why;
    }
    // For "overrides[2].low" the text from position 10 is "2].low", cut at the bracket to "2";
    // RowProblem() adds one and names row 3.
    return RowProblem(where.mid(list.size() + 1).section(QLatin1Char(']'), 0, 0).toInt(), why);
}

// Nothing in the dialog changes until the whole file has been read and accepted; any failure
// leaves the settings and path_ as they were and only shows a message.
bool AlarmDialog::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetMessage(tr("无法打开文件 %1: %2").arg(path, file.errorString()));
        return false;
    }
    // One byte more than allowed is enough to tell that a file is too large, without reading the
    // rest into memory.
    const QByteArray bytes = file.read(monitor::kMaxAlarmFileBytes + 1);
    if (bytes.size() > monitor::kMaxAlarmFileBytes) {
        SetMessage(tr("文件 %1 太大，不是报警设置文件。").arg(path));
        return false;
    }
    const monitor::AlarmFileRead read = monitor::ReadAlarmFile(bytes);
    if (!read.settings) {
        SetMessage(tr("%1: %2").arg(path, read.problem.text));
        return false;
    }
    // Before Show(), which writes path_ into the file label.
    path_ = path;
    Show(read.settings);
    SetMessage(QString());
    return true;
}

// Refuses settings that Problem() objects to, so a file is not written with rows silently left
// out.
bool AlarmDialog::Save(const QString& path) {
    const QString problem = Problem();
    if (!problem.isEmpty()) {
        SetMessage(problem);
        return false;
    }
    // While alarms are unticked there are no settings to write, and a default AlarmSettings takes
    // their place.
    const monitor::AlarmSettings s = Settings().value_or(monitor::AlarmSettings{});
    QString detail;
    const SaveProblem saved = SaveWholeFile(path, monitor::WriteAlarmFile(s), &detail);
    if (saved != SaveProblem::None) {
        SetMessage(tr("无法写入文件 %1: %2").arg(path, SaveProblemText(saved, detail)));
        return false;
    }
    // Taken over only once the file is written, so after a failure the label still names the
    // earlier file. The widgets already show what was saved and need no Show().
    path_ = path;
    lblFile_->setText(tr("文件: %1").arg(path_));
    SetMessage(QString());
    return true;
}

// Keeps the dialog open, with the reason shown, until the settings hold together. It writes no
// file; only Save() does.
void AlarmDialog::accept() {
    const QString problem = Problem();
    if (!problem.isEmpty()) {
        SetMessage(problem);
        return;
    }
    QDialog::accept();
}

// An empty text clears the message, as Load() and Save() do on success so that an old error does
// not linger.
void AlarmDialog::SetMessage(const QString& text) {
    lblMessage_->setText(text);
}

}  // namespace kvt::live
