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

// Joins the setting names with single spaces. An empty list gives "-", so a summary line such as
// "未写入: -" reads as "none" and does not end after the colon.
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
    // The braces wrap the one byte in a Bytes, so the code goes through the same hex formatter as
    // whole replies.
    return QStringLiteral("%1: %2").arg(Hex({code}), ProtocolText(ExceptionMeaning(code)));
}

}  // namespace

// Builds the window in three blocks: actions on the one module, batch commissioning, and the
// result pane. Nothing goes out on the line here; the buttons start their jobs through RunJob.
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

    // Created with the window as parent, but adding it to moduleLayout moves it into the module
    // group box. It applies beyond that box: both Restore and NextModule read it.
    chkWriteAll_ = new QCheckBox(tr("全部写入 (不先读取模块, 也写入相同的设置)"), this);
    chkWriteAll_->setObjectName(QStringLiteral("chkWriteAll"));
    moduleLayout->addWidget(chkWriteAll_, 2, 0, 1, 3);

    auto* batch = new QGroupBox(tr("批量调试"), this);
    auto* batchLayout = new QGridLayout(batch);
    cmdTemplate_ = new QPushButton(tr("选择模板..."), batch);
    cmdTemplate_->setObjectName(QStringLiteral("cmdTemplate"));
    cmdReport_ = new QPushButton(tr("调试报告..."), batch);
    cmdReport_->setObjectName(QStringLiteral("cmdReport"));
    cmdCertificates_ = new QPushButton(tr("证书文件夹..."), batch);
    cmdCertificates_->setObjectName(QStringLiteral("cmdCertificates"));
    spnNextStation_ = new QSpinBox(batch);
    spnNextStation_->setObjectName(QStringLiteral("spnNextStation"));
    spnNextStation_->setRange(kStationMin, kStationMax);
    cmdNextModule_ = new QPushButton(tr("下一个模块"), batch);
    cmdNextModule_->setObjectName(QStringLiteral("cmdNextModule"));
    // The enlarged font is shared by the next-module button and the verdict label, the two things
    // looked at for each module of a batch.
    QFont large = cmdNextModule_->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    large.setBold(true);
    cmdNextModule_->setFont(large);
    // Must follow setFont, because the size hint depends on the font. Multiplying before dividing
    // keeps the integer result right: a hint of 30 pixels gives 45, where 3 / 2 on its own would
    // give 1.
    cmdNextModule_->setMinimumHeight(cmdNextModule_->sizeHint().height() * 3 / 2);
    lblBatch_ = new QLabel(batch);
    lblBatch_->setObjectName(QStringLiteral("lblBatch"));
    lblBatch_->setWordWrap(true);
    lblVerdict_ = new QLabel(batch);
    lblVerdict_->setObjectName(QStringLiteral("lblVerdict"));
    lblVerdict_->setWordWrap(true);
    lblVerdict_->setFont(large);
    batchLayout->addWidget(cmdTemplate_, 0, 0);
    batchLayout->addWidget(cmdReport_, 0, 1);
    batchLayout->addWidget(cmdCertificates_, 0, 2);
    batchLayout->addWidget(new QLabel(tr("下一个站地址:"), batch), 1, 0);
    batchLayout->addWidget(spnNextStation_, 1, 1);
    batchLayout->addWidget(cmdNextModule_, 1, 2);
    batchLayout->addWidget(lblBatch_, 2, 0, 1, 3);
    batchLayout->addWidget(lblVerdict_, 3, 0, 1, 3);

    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName(QStringLiteral("txtResult"));
    txtResult_->setReadOnly(true);

    layout->addWidget(module, 0, 0, 1, 2);
    layout->addWidget(batch, 1, 0, 1, 2);
    layout->addWidget(Progress(), 2, 0);
    layout->addWidget(CancelButton(), 2, 1);
    layout->addWidget(txtResult_, 3, 0, 1, 2);
    resize(560, 600);

    connect(cmdSave_, &QPushButton::clicked, this, &frmProfile::Save);
    connect(cmdCompare_, &QPushButton::clicked, this, &frmProfile::CompareWithFile);
    connect(cmdRestore_, &QPushButton::clicked, this, &frmProfile::Restore);
    connect(cmdTemplate_, &QPushButton::clicked, this, &frmProfile::ChooseTemplate);
    connect(cmdReport_, &QPushButton::clicked, this, &frmProfile::ChooseReport);
    connect(cmdCertificates_, &QPushButton::clicked, this, &frmProfile::ChooseCertificateFolder);
    connect(cmdNextModule_, &QPushButton::clicked, this, &frmProfile::NextModule);
    // Has to stay last: SetRunning dereferences nearly every widget made above. It also disables
    // the next-module button, as there is no template yet, and fills the batch label for the first
    // time.
    SetRunning(false);
}

QString frmProfile::ResultText() const {
    return txtResult_->toPlainText();
}

int frmProfile::NextStation() const {
    return spnNextStation_->value();
}

QString frmProfile::VerdictText() const {
    return lblVerdict_->text();
}

// Sets which controls can be used and rewrites the batch label from template_, report_ and
// certificateFolder_. The three Choose methods therefore call it with false just to refresh the
// window after a change.
void frmProfile::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             cmdSave_, cmdCompare_, cmdRestore_, chkSerial_, chkWriteAll_, cmdTemplate_, cmdReport_,
             cmdCertificates_, spnNextStation_}) {
        w->setEnabled(!running);
    }
    // Unlike the other buttons this one also needs a template, so being idle is not enough to
    // enable it.
    cmdNextModule_->setEnabled(!running && template_.has_value());
    if (!template_) {
        lblBatch_->setText(tr("请先选择模板 (一个配置文件)"));
        return;
    }
    QStringList unused;
    // unusedChannels is indexed from 0 while the labels count from 1: a flag at index 2 is shown
    // as CH3.
    for (std::size_t ch = 0; ch < template_->unusedChannels.size(); ++ch) {
        if (template_->unusedChannels[ch]) {
            unused << QStringLiteral("CH%1").arg(ch + 1);
        }
    }
    // All four texts go in through one arg call, which replaces the markers in a single pass. With
    // chained calls, a "%1" inside a file or folder name would be taken for a marker.
    lblBatch_->setText(tr("模板: %1; 未用通道: %2\n报告: %3\n证书: %4")
                           .arg(QFileInfo(templatePath_).fileName(),
                                unused.isEmpty() ? tr("无") : unused.join(QLatin1Char(' ')),
                                report_ ? report_->path() : tr("无"),
                                certificateFolder_.isEmpty() ? tr("无") : certificateFolder_));
}

void frmProfile::Show(const QString& text) {
    txtResult_->setPlainText(text);
}

// The kvt:: prefix is needed because this member hides the free function of the same name. Where
// no settings service is supplied, the built-in confirmation value is used.
std::uint16_t frmProfile::RestartValue() const {
    return services_.openSettings ? kvt::RestartValue(*services_.openSettings())
                                  : kRestartConfirmValue;
}

// Reads and parses a profile in two stages: first the file itself, then its content. Each failure
// is reported to the user here and gives nullopt, so callers just return without a message of
// their own.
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
        // The same enum serves SaveProfileFile, so the write case is listed to keep the switch
        // complete. Both cases show the detail text that came with the problem.
        case FileProblem::CannotWrite:
            services_.warn(this, windowTitle(), tr("无法读取 %1: %2").arg(path, file.detail));
            return std::nullopt;
    }
    const ProfileRead& r = file.read;
    // A profile that is present settles the matter; error and detail are looked at only when there
    // is none.
    if (r.profile) {
        return r.profile;
    }
    const QString detail = QString::fromStdString(r.detail);
    QString why;
    // What detail holds depends on the error: here it is shown as a parse message, a format
    // version, a field name or a setting name. NotAProfile does not use it.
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
        case ProfileError::BadChannels:
            // The detail is optional here, so the brackets are added only when there is something
            // to put in them.
            why = tr("unusedChannels 须为通道号 1~9 的列表, 每个通道一次") +
                  (detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail));
            break;
        case ProfileError::None:
            break;
    }
    services_.warn(this, windowTitle(), QStringLiteral("%1: %2").arg(path, why));
    return std::nullopt;
}

// Supplies the two questions a CloneJob may ask: whether to commission a module whose hardware ID
// is already known, and whether to restart after the serial settings are written. A true answer
// means go on.
CloneJob::Questions frmProfile::CloneQuestions() {
    return {[this](std::uint16_t id) {
                // The chosen report is consulted first, as it can know modules from earlier
                // sessions. cloned_ fills in when there is no report or the report has no entry
                // for this ID. An ID found in neither goes ahead without a question.
                std::optional<ReportFile::Entry> earlier =
                    report_ ? report_->Commissioned(id) : std::nullopt;
                if (!earlier && cloned_.count(id)) {
                    earlier = cloned_.at(id);
                }
                if (!earlier) {
                    return true;
                }
                // NextModule stores this time in UTC, so it is converted for display: 08:30 UTC
                // reads 10:30 on a computer two hours ahead.
                const QDateTime at = QDateTime::fromString(earlier->time, Qt::ISODate);
                // Whatever is neither "pass" nor "fail", an empty text included, is shown as not
                // checked.
                const QString check = earlier->check == "pass"   ? tr("合格")
                                      : earlier->check == "fail" ? tr("不合格")
                                                                 : tr("未检查");
                return services_.ask(
                    this, windowTitle(),
                    tr("硬件 ID %1 的模块已调试过 (站地址 %2, %3, 检查: %4)。仍然再调试它吗?")
                        .arg(id)
                        .arg(earlier->station)
                        .arg(at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), check));
            },
            // Asked once a template: every module of the batch gets the same settings.
            [this] { return restartConfirmed_ || (restartConfirmed_ = Questions().restart()); }};
}

// The questions for a RestoreJob: one before offsets go out by broadcast, which reaches every
// module on the line, and one before the restart. CloneQuestions borrows the restart question from
// here.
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

// Turns a restore result into text for both Restore and ShowClone. The status and the confirmed
// settings are always listed; the other lines appear only when they apply, so a smooth run stays
// short.
QString frmProfile::RestoreSummary(const RestoreJob::Result& r) const {
    QString text = JobStatusText(r.status) + QLatin1Char('\n');
    text += tr("已写入并确认: %1\n").arg(Names(r.written));
    if (!r.unchanged.empty()) {
        text += tr("已相同, 未写入: %1 个设置\n").arg(r.unchanged.size());
    }
    // After an incomplete run the settings fall into three groups: confirmed, sent without
    // confirmation, and not written. The middle one is a single setting, and the module may or may
    // not have taken it.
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
    // Replies to station 00 are shown as raw bytes for information only; as the message says, the
    // value read back is what counts.
    for (const RestoreJob::Echo& e : r.broadcastEchoes) {
        text += tr("站地址 00 的应答 (以读回为准): %1 %2\n")
                    .arg(QString::fromStdString(e.setting->name), Hex(e.reply));
    }
    // The same condition guards setStation in Restore, so the text and the main window's address
    // change together.
    if (r.restarted && r.done()) {
        text += tr("模块已重启, 在站地址 %1 应答。\n").arg(r.station);
    }
    return text;
}

// The path is asked for before the line is used, so a cancelled dialog leaves the module alone.
// The job then reads the settings, and the file is written only after a complete read.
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
            // The cast relies on the factory above creating exactly a ReadProfileJob. Change the
            // two together; the same goes for the other RunJob calls.
            const auto& r = static_cast<ReadProfileJob&>(job).result();
            if (r.status != JobStatus::Ok) {
                // Without a failedAt setting the failure is attributed to reading the hardware ID.
                Show(tr("读取 %1 时: %2")
                         .arg(r.failedAt ? QString::fromStdString(r.failedAt->name)
                                         : QStringLiteral("ID"),
                              JobStatusText(r.status)));
                return;
            }
            // The result is const, so the time and program version are stamped on a copy before it
            // is written out.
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
    // A cancelled dialog skips LoadProfile, because an empty path would otherwise bring up a
    // warning about an unreadable file.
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
            // file is captured by value, so this handler does not depend on the locals of
            // CompareWithFile still existing when the job ends.
            const auto& r = static_cast<ReadProfileJob&>(job).result();
            if (r.status != JobStatus::Ok) {
                Show(JobStatusText(r.status));
                return;
            }
            // The argument order matters: the file is the expected side and the module the actual
            // one. A setting with 5 in the file and 7 in the module is listed as "5 / 7", matching
            // the heading.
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
    // The check boxes and the restart value are copied before the job starts, so the whole run
    // works with one fixed set of options.
    RestoreJob::Options options;
    options.serial = chkSerial_->isChecked();
    options.writeAll = chkWriteAll_->isChecked();
    options.restartValue = RestartValue();
    RunJob(
        tr("配置文件窗口正在使用串口"),
        [this, file, options](ModuleLine& line, std::uint8_t station) {
            return std::make_unique<RestoreJob>(line, station, *file, options, Questions());
        },
        [this](Job& job) {
            const auto& r = static_cast<RestoreJob&>(job).result();
            Show(RestoreSummary(r));
            // A restore can change the station address. Once the module has restarted and
            // answered, the main window is moved to the address it now uses; after an unfinished
            // run the old address is kept.
            if (r.restarted && r.done()) {
                services_.setStation(QString::number(r.station));
            }
        });
}

void frmProfile::ChooseTemplate() {
    const QString path = services_.chooseOpenFile(this, tr("选择批量调试的模板"));
    if (path.isEmpty()) {
        return;
    }
    // A file that fails to load leaves the previous template, its path and the restart answer as
    // they were.
    if (std::optional<Profile> p = LoadProfile(path)) {
        template_ = p;
        templatePath_ = path;
        // The restart answer belongs to one template, so choosing another, or the same file again,
        // makes the next module ask once more. Only a yes is remembered; after a no, the question
        // returns with the next module.
        restartConfirmed_ = false;
    }
    SetRunning(false);
}

void frmProfile::ChooseReport() {
    const QString path = services_.chooseReportFile(this, tr("调试报告 (CSV)"));
    if (path.isEmpty()) {
        return;
    }
    // Opened into a local first: report_ is replaced only when there is no problem, so a bad
    // choice does not lose the report already in use.
    ReportFile report = ReportFile::Open(path);
    switch (report.problem()) {
        case ReportFile::Problem::None:
            report_ = report;
            break;
        case ReportFile::Problem::NotAFile:
            services_.warn(this, windowTitle(), tr("无法读取 %1: 不是普通文件").arg(path));
            break;
        case ReportFile::Problem::NotAReport:
            services_.warn(
                this, windowTitle(),
                tr("%1 不是调试报告 (第一行不是报告的列名): 请选择报告或新文件").arg(path));
            break;
        case ReportFile::Problem::CannotOpen:
        case ReportFile::Problem::CannotWrite:
            services_.warn(this, windowTitle(), tr("无法读取 %1: %2").arg(path, report.detail()));
            break;
    }
    SetRunning(false);
}

void frmProfile::ChooseCertificateFolder() {
    const QString folder = services_.chooseFolder(this, tr("证书文件夹"));
    // Cancelling keeps the earlier folder; it does not switch certificates off.
    if (!folder.isEmpty()) {
        certificateFolder_ = folder;
    }
    SetRunning(false);
}

// Commissions one module from the template. When the job ends, the handler records the result,
// remembers the module's ID, advances the station number after a pass and then shows the verdict.
void frmProfile::NextModule() {
    if (!template_) {
        return;
    }
    const Profile templ = *template_;
    const int next = spnNextStation_->value();
    CloneJob::Options options;
    options.writeAll = chkWriteAll_->isChecked();
    options.restartValue = RestartValue();
    // Set before RunJob so that it cannot overwrite a verdict shown by the handler. Clearing the
    // style keeps the last module's green or red off the progress text.
    lblVerdict_->setText(tr("正在调试..."));
    lblVerdict_->setStyleSheet({});
    const bool started = RunJob(
        tr("配置文件窗口正在使用串口"),
        [this, templ, next, options](ModuleLine& line, std::uint8_t) {
            // The main window's station is ignored: the job gets the number from the spin box as
            // the address to give, and reports in foundAt where it found the module.
            return std::make_unique<CloneJob>(line, templ, next, options, CloneQuestions());
        },
        [this](Job& job) {
            const CloneJob::Result& r = static_cast<CloneJob&>(job).result();
            // An optional cannot be passed as a pointer, so a missing report becomes nullptr here.
            CloneRecord record =
                RecordClone(r, report_ ? &*report_ : nullptr, certificateFolder_,
                            QDateTime::currentDateTimeUtc(), QStringLiteral(KVT_VERSION));
            // Warns only when a row was due: a report is chosen, the result is one that gets
            // reported, and the row still was not written.
            if (report_ && r.reported() && !record.rowWritten) {
                services_.warn(this, windowTitle(),
                               tr("无法写入报告 %1: %2").arg(report_->path(), report_->detail()));
            }
            if (!record.certificateError.isEmpty()) {
                services_.warn(this, windowTitle(),
                               tr("无法写入证书: %1").arg(record.certificateError));
            }
            // Remembers completed runs with a known ID, failed checks included, so that connecting
            // the same module again brings up the question in CloneQuestions.
            if (r.status == JobStatus::Ok && r.hardwareId) {
                cloned_[*r.hardwareId] = {QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                          r.row({}).station, StatusKey(r.status),
                                          r.pass() ? "pass" : "fail"};
            }
            // The number moves on only after a pass, so a failed module's address is offered
            // again. It is counted from the job's own station and capped: 12 becomes 13, while
            // kStationMax stays where it is.
            if (r.pass()) {
                spnNextStation_->setValue(
                    std::min(static_cast<CloneJob&>(job).nextStation() + 1, kStationMax));
            }
            ShowClone(r, record);
        },
        false);
    // If the job did not start, the handler will not run, so the progress text has to be removed
    // here.
    if (!started) {
        lblVerdict_->clear();
    }
}

// Gives one line for each channel whose verdict is Fail, and one for the cold junction if it
// failed. Other verdicts add nothing, so an empty text means no failures.
QString frmProfile::CheckSummary(const SensorCheckJob::Result& check) const {
    QString text;
    // Joins a channel's faults with semicolons, so two faults on the third channel read "CH3:
    // first; second". The spread limit belongs to the whole check, which is why check is captured.
    const auto reasons = [&check](const ChannelCheck& c) {
        QStringList list;
        for (const SensorFault f : c.faults) {
            list << FaultText(f, c, check.check.maxSpreadTenths);
        }
        return list.join(QStringLiteral("; "));
    };
    for (std::size_t ch = 0; ch < check.check.channels.size(); ++ch) {
        if (check.check.channels[ch].verdict == Verdict::Fail) {
            text += QStringLiteral("CH%1: %2\n").arg(ch + 1).arg(reasons(check.check.channels[ch]));
        }
    }
    if (check.check.coldJunction.verdict == Verdict::Fail) {
        text += tr("冷端: %1\n").arg(reasons(check.check.coldJunction));
    }
    return text;
}

// Writes the short verdict for the large label and the details for the result pane. The branches
// tell apart stops where nothing was written from those where the module may already have been
// changed.
void frmProfile::ShowClone(const CloneJob::Result& r, const CloneRecord& record) {
    const QString connectNext = tr("请连接下一个模块, 然后按 \"下一个模块\"。");
    QString text;
    if (r.foundAt) {
        text += tr("在站地址 %1 找到模块 (%2 波特)").arg(*r.foundAt).arg(r.foundWith.baud);
        text += r.hardwareId ? tr(", 硬件 ID %1\n").arg(*r.hardwareId) : QStringLiteral("\n");
    }
    if (r.restore) {
        text += RestoreSummary(*r.restore);
    }
    // True means that the sensor check ran to its end, not that it passed. A check that was
    // interrupted is handled by the status branches below.
    const bool checked = r.check && r.check->status == JobStatus::Ok;
    QString verdict;
    if (checked) {
        // The address comes from the module profile held by the check, not from the spin box,
        // which has already moved on after a pass.
        const int station = r.check->module.value(*FindSetting("station")).value_or(0);
        const QString what = tr("站地址 %1, 硬件 ID %2").arg(station).arg(r.hardwareId.value_or(0));
        const QString faults = CheckSummary(*r.check);
        text += (r.check->check.pass() ? tr("检查: 合格\n") : tr("检查: 不合格\n")) + faults;
        if (!r.differences.empty()) {
            text += tr("与模板不同: %1\n").arg(Names(r.differences));
        }
        // A run can fail although its check completed. With status Ok the sensor faults are given
        // as the reason, otherwise the job's status is.
        verdict = r.pass()
                      ? tr("合格: %1\n").arg(what)
                      : tr("不合格: %1\n").arg(what) +
                            (r.status == JobStatus::Ok ? faults : JobStatusText(r.status) + "\n");
        verdict += connectNext;
    } else if (r.status == JobStatus::NotFound && !r.foundAt) {
        // Only for a module that was not found at all. If it was found first and lost later,
        // foundAt is set and the general stop message at the end applies.
        verdict =
            tr("找不到模块: 站地址 00 在出厂设置和模板的波特率下都没有应答。"
               "请检查接线, 或用 \"站地址扫描\" 查找。");
    } else if (r.status == JobStatus::NotAlone) {
        verdict = tr("线上不止一个模块应答 (%1 波特): 一次只连接一个模块。没有写入任何内容。")
                      .arg(r.foundWith.baud);
    } else if (r.status == JobStatus::Collision) {
        // The spin box still holds the address that was tried, because it advances only after a
        // pass.
        verdict = tr("站地址 %1 已有模块应答: 先断开它 (或改 \"下一个站地址\")。"
                     "没有写入任何内容。")
                      .arg(NextStation());
    } else if (r.status == JobStatus::NotConfirmed && !r.restore) {
        // Declined before any restore began, so nothing was written. If a restore result exists,
        // settings may have been sent, and the general stop message is used instead.
        verdict = tr("未调试, 没有写入任何内容。") + connectNext;
    } else {
        verdict = tr("停止: %1").arg(JobStatusText(r.status));
    }
    if (record.rowWritten) {
        // Dereferencing report_ relies on rowWritten being set only when NextModule passed a
        // report to RecordClone.
        text += tr("报告: 已写入 %1\n").arg(report_->path());
    }
    if (!record.certificate.isEmpty()) {
        text += tr("证书: %1\n").arg(record.certificate);
    }
    // Some branches end in a line break, for example after the fault lines; trimming keeps an
    // empty line out of the label.
    lblVerdict_->setText(verdict.trimmed());
    // Green is a pass and red a completed check without a pass. Runs that stopped before a
    // complete check keep the default colour, since they say nothing about the module's quality.
    lblVerdict_->setStyleSheet(r.pass()  ? QStringLiteral("color: darkgreen;")
                               : checked ? QStringLiteral("color: red;")
                                         : QString());
    // After a completed check the details already contain the findings. Otherwise they may be
    // empty, so the verdict is added to give the reason in the pane as well.
    Show(checked ? text : text + verdict);
}

}  // namespace kvt
