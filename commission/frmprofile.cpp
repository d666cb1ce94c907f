// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmprofile.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "decode.h"
#include "protocoltext.h"
#include "registers.h"
#include "settings.h"

namespace kvt {

namespace {

QString Names(const std::vector<const Setting*>& settings) {
    QStringList names;
    for (const Setting* s : settings) {
        names << QString::fromStdString(s->name);
    }
    return names.isEmpty() ? QStringLiteral("-") : names.join(QLatin1Char(' '));
}

QString ValueText(const Setting& s, std::uint16_t raw) {
    return QString::fromStdString(SettingValueText(s, raw));
}

QString Hex(const Bytes& bytes) {
    return QString::fromStdString(GetHEXString(bytes));
}

// "03: 非法数据值"
QString ExceptionText(std::uint8_t code) {
    return QStringLiteral("%1: %2").arg(Hex({code}), ProtocolText(ExceptionMeaning(code)));
}

}  // namespace

frmProfile::frmProfile(const CommissionServices& services, QWidget* parent)
    : JobWindow(services, parent) {
    setObjectName(QStringLiteral("frmProfile"));
    setWindowTitle(tr("配置文件"));
    auto* layout = new QGridLayout(this);

    auto* module = new QGroupBox(tr("当前模块 (主窗口地址中的站)"), this);
    auto* moduleLayout = new QGridLayout(module);
    cmdSave_ = new QPushButton(tr("保存到文件..."), module);
    cmdSave_->setObjectName(QStringLiteral("cmdSave"));
    cmdCompare_ = new QPushButton(tr("与文件比较..."), module);
    cmdCompare_->setObjectName(QStringLiteral("cmdCompare"));
    cmdRestore_ = new QPushButton(tr("从文件恢复..."), module);
    cmdRestore_->setObjectName(QStringLiteral("cmdRestore"));
    chkSerial_ = new QCheckBox(tr("也恢复站地址、波特率、停止位和校验 (之后模块重启)"), module);
    chkSerial_->setObjectName(QStringLiteral("chkSerial"));
    moduleLayout->addWidget(cmdSave_, 0, 0);
    moduleLayout->addWidget(cmdCompare_, 0, 1);
    moduleLayout->addWidget(cmdRestore_, 0, 2);
    moduleLayout->addWidget(chkSerial_, 1, 0, 1, 3);

    auto* clone = new QGroupBox(tr("克隆"), this);
    auto* cloneLayout = new QGridLayout(clone);
    cmdCloneProfile_ = new QPushButton(tr("选择配置文件..."), clone);
    cmdCloneProfile_->setObjectName(QStringLiteral("cmdCloneProfile"));
    cmdReport_ = new QPushButton(tr("调试报告..."), clone);
    cmdReport_->setObjectName(QStringLiteral("cmdReport"));
    spnNextStation_ = new QSpinBox(clone);
    spnNextStation_->setObjectName(QStringLiteral("spnNextStation"));
    spnNextStation_->setRange(kStationMin, kStationMax);
    cmdClone_ = new QPushButton(tr("克隆到当前模块"), clone);
    cmdClone_->setObjectName(QStringLiteral("cmdClone"));
    lblClone_ = new QLabel(clone);
    lblClone_->setObjectName(QStringLiteral("lblClone"));
    cloneLayout->addWidget(cmdCloneProfile_, 0, 0);
    cloneLayout->addWidget(cmdReport_, 0, 1);
    cloneLayout->addWidget(new QLabel(tr("下一个站地址:"), clone), 1, 0);
    cloneLayout->addWidget(spnNextStation_, 1, 1);
    cloneLayout->addWidget(cmdClone_, 1, 2);
    cloneLayout->addWidget(lblClone_, 2, 0, 1, 3);

    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName(QStringLiteral("txtResult"));
    txtResult_->setReadOnly(true);

    layout->addWidget(module, 0, 0, 1, 2);
    layout->addWidget(clone, 1, 0, 1, 2);
    layout->addWidget(Progress(), 2, 0);
    layout->addWidget(CancelButton(), 2, 1);
    layout->addWidget(txtResult_, 3, 0, 1, 2);
    resize(520, 460);

    connect(cmdSave_, &QPushButton::clicked, this, &frmProfile::Save);
    connect(cmdCompare_, &QPushButton::clicked, this, &frmProfile::CompareWithFile);
    connect(cmdRestore_, &QPushButton::clicked, this, &frmProfile::Restore);
    connect(cmdCloneProfile_, &QPushButton::clicked, this, &frmProfile::ChooseCloneProfile);
    connect(cmdReport_, &QPushButton::clicked, this, &frmProfile::ChooseReport);
    connect(cmdClone_, &QPushButton::clicked, this, &frmProfile::CloneNext);
    SetRunning(false);
}

QString frmProfile::ResultText() const {
    return txtResult_->toPlainText();
}

int frmProfile::NextStation() const {
    return spnNextStation_->value();
}

void frmProfile::SetRunning(bool running) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdSave_, cmdCompare_, cmdRestore_, chkSerial_,
                                         cmdCloneProfile_, cmdReport_, spnNextStation_}) {
        w->setEnabled(!running);
    }
    cmdClone_->setEnabled(!running && cloneProfile_.has_value());
    lblClone_->setText(cloneProfile_ ? tr("配置文件: %1; 报告: %2")
                                           .arg(QFileInfo(cloneProfilePath_).fileName(),
                                                reportPath_.isEmpty() ? tr("无") : reportPath_)
                                     : tr("请先选择克隆用的配置文件"));
}

void frmProfile::Show(const QString& text) {
    txtResult_->setPlainText(text);
}

std::uint16_t frmProfile::RestartValue() const {
    return services_.openSettings ? kvt::RestartValue(*services_.openSettings())
                                  : kRestartConfirmValue;
}

std::optional<Profile> frmProfile::LoadProfile(const QString& path) {
    const ProfileFile file = ReadProfileFile(path);
    switch (file.problem) {
        case FileProblem::None:
            break;
        case FileProblem::NotAFile:
            services_.warn(this, windowTitle(), tr("无法读取 %1: 不是普通文件").arg(path));
            return std::nullopt;
        case FileProblem::TooLarge:
            services_.warn(this, windowTitle(),
                           tr("无法读取 %1: 文件大于 %2 kB, 不是配置文件")
                               .arg(path)
                               .arg(kMaxProfileFileBytes / 1024));
            return std::nullopt;
        case FileProblem::CannotOpen:
        case FileProblem::CannotWrite:
            services_.warn(this, windowTitle(), tr("无法读取 %1: %2").arg(path, file.detail));
            return std::nullopt;
    }
    const ProfileRead& r = file.read;
    if (r.profile) {
        return r.profile;
    }
    const QString detail = QString::fromStdString(r.detail);
    QString why;
    switch (r.error) {
        case ProfileError::NotJson:
            why = tr("不是 JSON 文件 (%1)").arg(detail);
            break;
        case ProfileError::NotAProfile:
            why = tr("不是 KVT7418 配置文件");
            break;
        case ProfileError::NewerVersion:
            why = tr("由更新的版本写入 (格式版本 %1)").arg(detail);
            break;
        case ProfileError::BadField:
            why = tr("字段 %1 的类型不对").arg(detail);
            break;
        case ProfileError::UnknownSetting:
            why = tr("未知的设置 %1").arg(detail);
            break;
        case ProfileError::BadValue:
            why = tr("设置 %1 的值无效").arg(detail);
            break;
        case ProfileError::OutOfRange:
            why = tr("设置 %1 的值超出模块范围").arg(detail);
            break;
        case ProfileError::None:
            break;
    }
    services_.warn(this, windowTitle(), QStringLiteral("%1: %2").arg(path, why));
    return std::nullopt;
}

RestoreJob::Questions frmProfile::CloneQuestions() {
    // Asked once for the profile chosen: every module of the run gets the same settings.
    const RestoreJob::Questions ask = Questions();
    return {[this, ask] {
                return cloneConfirmed_.offsets ||
                       (cloneConfirmed_.offsets = ask.broadcastOffsets());
            },
            [this, ask] {
                return cloneConfirmed_.restart || (cloneConfirmed_.restart = ask.restart());
            }};
}

RestoreJob::Questions frmProfile::Questions() {
    return {[this] {
                return services_.ask(this, windowTitle(),
                                     tr("偏移值总是写到站地址 00 (广播): 线上的每个模块都会收到。"
                                        "继续吗?"));
            },
            [this] {
                return services_.ask(this, windowTitle(),
                                     tr("写入串口设置后模块将重启, 然后按新设置查找它。继续吗?"));
            }};
}

QString frmProfile::RestoreSummary(const RestoreJob::Result& r) const {
    QString text = JobStatusText(r.status) + QLatin1Char('\n');
    text += tr("已写入并确认: %1\n").arg(Names(r.written));
    if (!r.done()) {
        text +=
            tr("已发送但未确认: %1\n")
                .arg(r.uncertain ? QString::fromStdString(r.uncertain->name) : QStringLiteral("-"));
        text += tr("未写入: %1\n").arg(Names(r.unwritten));
    }
    if (r.refused) {
        text +=
            tr("模块拒绝: %1 (异常码 %2)\n")
                .arg(QString::fromStdString(r.refused->name), ExceptionText(r.last.exceptionCode));
    }
    if (r.restartRefused) {
        text += tr("模块拒绝重启 (异常码 %1): 新的串口设置在模块下次重启后生效\n")
                    .arg(ExceptionText(r.last.exceptionCode));
    }
    for (const RestoreJob::Unknown& u : r.unknown) {
        text += tr("未发送: %1 = %2, 不是该设置的值\n")
                    .arg(QString::fromStdString(u.setting->name), ValueText(*u.setting, u.raw));
    }
    for (const RestoreJob::Echo& e : r.broadcastEchoes) {
        text += tr("站地址 00 的应答 (以读回为准): %1 %2\n")
                    .arg(QString::fromStdString(e.setting->name), Hex(e.reply));
    }
    if (r.restarted && r.done()) {
        text += tr("模块已重启, 在站地址 %1 应答。\n").arg(r.station);
    }
    return text;
}

void frmProfile::Save() {
    const QString path = services_.chooseSaveFile(this, tr("保存配置文件"));
    if (path.isEmpty()) {
        return;
    }
    RunJob(
        tr("配置文件窗口正在使用串口"),
        [](ModuleLine& line, std::uint8_t station) {
            return std::make_unique<ReadProfileJob>(line, station);
        },
        [this, path](Job& job) {
            const auto& r = static_cast<ReadProfileJob&>(job).result();
            if (r.status != JobStatus::Ok) {
                Show(tr("读取 %1 时: %2")
                         .arg(r.failedAt ? QString::fromStdString(r.failedAt->name)
                                         : QStringLiteral("ID"),
                              JobStatusText(r.status)));
                return;
            }
            Profile p = r.profile;
            p.readAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            p.consoleVersion = QStringLiteral(KVT_VERSION);
            QString detail;
            const FileProblem problem = SaveProfileFile(path, WriteProfile(p), detail);
            if (problem != FileProblem::None) {
                const QString why = problem == FileProblem::NotAFile ? tr("不是普通文件") : detail;
                Show(tr("未保存"));
                services_.warn(this, windowTitle(), tr("无法写入 %1: %2").arg(path, why));
                return;
            }
            Show(tr("已保存站 %1 (ID %2) 的 %3 个设置到 %4")
                     .arg(p.value(*FindSetting("station")).value_or(0))
                     .arg(p.hardwareId.value_or(0))
                     .arg(ModuleSettings().size())
                     .arg(path));
        });
}

void frmProfile::CompareWithFile() {
    const QString path = services_.chooseOpenFile(this, tr("选择要比较的配置文件"));
    const std::optional<Profile> file = path.isEmpty() ? std::nullopt : LoadProfile(path);
    if (!file) {
        return;
    }
    RunJob(
        tr("配置文件窗口正在使用串口"),
        [](ModuleLine& line, std::uint8_t station) {
            return std::make_unique<ReadProfileJob>(line, station);
        },
        [this, file](Job& job) {
            const auto& r = static_cast<ReadProfileJob&>(job).result();
            if (r.status != JobStatus::Ok) {
                Show(JobStatusText(r.status));
                return;
            }
            const std::vector<Difference> differences = Compare(*file, r.profile);
            if (differences.empty()) {
                Show(tr("模块与配置文件一致"));
                return;
            }
            QString text = tr("%1 个设置不同 (设置: 文件 / 模块):\n").arg(differences.size());
            for (const Difference& d : differences) {
                text +=
                    QStringLiteral("%1: %2 / %3\n")
                        .arg(QString::fromStdString(d.setting->name),
                             ValueText(*d.setting, d.expected), ValueText(*d.setting, d.actual));
            }
            Show(text);
        });
}

void frmProfile::Restore() {
    const QString path = services_.chooseOpenFile(this, tr("选择要恢复的配置文件"));
    const std::optional<Profile> file = path.isEmpty() ? std::nullopt : LoadProfile(path);
    if (!file) {
        return;
    }
    RestoreJob::Options options;
    options.serial = chkSerial_->isChecked();
    options.restartValue = RestartValue();
    RunJob(
        tr("配置文件窗口正在使用串口"),
        [this, file, options](ModuleLine& line, std::uint8_t station) {
            return std::make_unique<RestoreJob>(line, station, *file, options, Questions());
        },
        [this](Job& job) {
            const auto& r = static_cast<RestoreJob&>(job).result();
            Show(RestoreSummary(r));
            if (r.restarted && r.done()) {
                services_.setStation(QString::number(r.station));
            }
        });
}

void frmProfile::ChooseCloneProfile() {
    const QString path = services_.chooseOpenFile(this, tr("选择克隆用的配置文件"));
    if (path.isEmpty()) {
        return;
    }
    if (std::optional<Profile> p = LoadProfile(path)) {
        cloneProfile_ = p;
        cloneProfilePath_ = path;
        cloneConfirmed_ = {};
    }
    SetRunning(false);
}

void frmProfile::ChooseReport() {
    const QString path = services_.chooseReportFile(this, tr("调试报告 (CSV)"));
    if (!path.isEmpty()) {
        reportPath_ = path;
    }
    SetRunning(false);
}

void frmProfile::CloneNext() {
    if (!cloneProfile_) {
        return;
    }
    nextStation_ = spnNextStation_->value();
    const Profile profile = *cloneProfile_;
    const std::uint16_t restartValue = RestartValue();
    RunJob(
        tr("配置文件窗口正在使用串口"),
        [this, profile, restartValue](ModuleLine& line, std::uint8_t station) {
            return std::make_unique<CloneJob>(line, station, profile, nextStation_,
                                              CloneQuestions(), restartValue);
        },
        [this](Job& job) {
            const auto& clone = static_cast<CloneJob&>(job);
            const CloneRow& row = clone.row();
            QString text = RestoreSummary(clone.restore());
            if (clone.restore().done()) {
                text += row.result == JobStatus::Ok
                            ? tr("读回一致。\n")
                            : tr("读回: %1; 不同: %2\n")
                                  .arg(JobStatusText(row.result), Names(row.differences));
            }
            if (!reportPath_.isEmpty() && !AppendReportRow(reportPath_, row)) {
                services_.warn(this, windowTitle(), tr("无法写入报告 %1").arg(reportPath_));
            }
            // The station box keeps the station new modules come with, for the next one.
            if (row.result == JobStatus::Ok) {
                spnNextStation_->setValue(std::min(nextStation_, kStationMax));
                text += tr("下一个站地址: %1").arg(nextStation_);
            }
            Show(text);
        });
}

}  // namespace kvt
