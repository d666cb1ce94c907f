// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarmdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include "alarmfile.h"

namespace kvt::live {

namespace {

// The span a limit may be set in, °C: beyond what any input type reads.
constexpr double kLowestLimit = -300;
constexpr double kHighestLimit = 2000;

QDoubleSpinBox* Number(QWidget* parent, const char* name, double low, double high, int decimals) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(decimals);
    return box;
}

}  // namespace

AlarmDialog::AlarmDialog(const std::optional<monitor::AlarmSettings>& settings, const QString& path,
                         ChooseFile chooseFile, QWidget* parent)
    : QDialog(parent), chooseFile_(std::move(chooseFile)), path_(path) {
    setObjectName(QStringLiteral("dlgAlarms"));
    setWindowTitle(tr("报警设置"));
    grpAlarms_ = new QGroupBox(tr("使用报警"), this);
    grpAlarms_->setObjectName(QStringLiteral("grpAlarms"));
    grpAlarms_->setCheckable(true);
    chkHigh_ = new QCheckBox(tr("高限 (°C)"), this);
    chkHigh_->setObjectName(QStringLiteral("chkHigh"));
    spnHigh_ = Number(this, "spnHigh", kLowestLimit, kHighestLimit, 1);
    chkLow_ = new QCheckBox(tr("低限 (°C)"), this);
    chkLow_->setObjectName(QStringLiteral("chkLow"));
    spnLow_ = Number(this, "spnLow", kLowestLimit, kHighestLimit, 1);
    spnHysteresis_ = Number(this, "spnHysteresis", 0, kHighestLimit - kLowestLimit, 1);
    spnDelay_ = Number(this, "spnDelay", 0, monitor::kMaxAlarmDelaySeconds, 0);
    spnDelay_->setSuffix(tr(" 秒"));
    chkFault_ = new QCheckBox(tr("通道故障（断线）报警"), this);
    chkFault_->setObjectName(QStringLiteral("chkFault"));
    spnNoAnswer_ = new QSpinBox(this);
    spnNoAnswer_->setObjectName(QStringLiteral("spnNoAnswer"));
    spnNoAnswer_->setRange(0, monitor::kMaxNoAnswerCycles);
    spnNoAnswer_->setSpecialValueText(tr("不报警"));
    connect(chkHigh_, &QCheckBox::toggled, spnHigh_, &QWidget::setEnabled);
    connect(chkLow_, &QCheckBox::toggled, spnLow_, &QWidget::setEnabled);

    auto* form = new QFormLayout(grpAlarms_);
    form->addRow(chkHigh_, spnHigh_);
    form->addRow(chkLow_, spnLow_);
    form->addRow(tr("回差 (°C)"), spnHysteresis_);
    form->addRow(tr("超限多久才报警"), spnDelay_);
    form->addRow(chkFault_);
    form->addRow(tr("连续几个周期无应答报警"), spnNoAnswer_);
    lblOverrides_ = new QLabel(this);
    lblOverrides_->setObjectName(QStringLiteral("lblOverrides"));
    lblOverrides_->setWordWrap(true);
    form->addRow(lblOverrides_);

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
        const QString path =
            chooseFile_(this, {FileKind::AlarmFile, FileMode::Open, tr("打开报警设置"), QString()});
        if (!path.isEmpty()) {
            Load(path);
        }
    });
    connect(save, &QPushButton::clicked, this, [this] {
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
    layout->addWidget(grpAlarms_);
    layout->addWidget(lblFile_);
    layout->addLayout(files);
    layout->addWidget(lblMessage_);
    layout->addWidget(buttons);
    Show(settings);
}

void AlarmDialog::Show(const std::optional<monitor::AlarmSettings>& settings) {
    const monitor::AlarmSettings s = settings.value_or(monitor::AlarmSettings{});
    grpAlarms_->setChecked(settings.has_value());
    chkHigh_->setChecked(s.defaults.high.has_value());
    spnHigh_->setValue(s.defaults.high.value_or(85));
    spnHigh_->setEnabled(s.defaults.high.has_value());
    chkLow_->setChecked(s.defaults.low.has_value());
    spnLow_->setValue(s.defaults.low.value_or(-10));
    spnLow_->setEnabled(s.defaults.low.has_value());
    spnHysteresis_->setValue(s.defaults.hysteresis);
    spnDelay_->setValue(s.defaults.delay);
    chkFault_->setChecked(s.defaults.fault);
    spnNoAnswer_->setValue(s.noAnswerCycles);
    overrides_ = s.overrides;
    lblOverrides_->setText(
        overrides_.empty()
            ? QString()
            : tr("文件中另有 %1 条对部分站或通道的设置，保持不变。").arg(overrides_.size()));
    lblFile_->setText(path_.isEmpty() ? tr("未保存到文件") : tr("文件: %1").arg(path_));
}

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
    s.overrides = overrides_;
    return s;
}

QString AlarmDialog::Problem() const {
    const std::optional<monitor::AlarmSettings> s = Settings();
    if (!s) {
        return QString();
    }
    // The file's reader knows where a default and an override meet.
    const monitor::AlarmFileRead read = monitor::ReadAlarmFile(monitor::WriteAlarmFile(*s));
    return read.settings ? QString() : read.problem.text;
}

bool AlarmDialog::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetMessage(tr("无法打开文件 %1: %2").arg(path, file.errorString()));
        return false;
    }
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
    path_ = path;
    Show(read.settings);
    SetMessage(QString());
    return true;
}

bool AlarmDialog::Save(const QString& path) {
    const QString problem = Problem();
    if (!problem.isEmpty()) {
        SetMessage(problem);
        return false;
    }
    const monitor::AlarmSettings s = Settings().value_or(monitor::AlarmSettings{});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(monitor::WriteAlarmFile(s)) < 0 ||
        !file.commit()) {
        SetMessage(tr("无法写入文件 %1: %2").arg(path, file.errorString()));
        return false;
    }
    path_ = path;
    lblFile_->setText(tr("文件: %1").arg(path_));
    SetMessage(QString());
    return true;
}

void AlarmDialog::accept() {
    const QString problem = Problem();
    if (!problem.isEmpty()) {
        SetMessage(problem);
        return;
    }
    QDialog::accept();
}

void AlarmDialog::SetMessage(const QString& text) {
    lblMessage_->setText(text);
}

}  // namespace kvt::live
