// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobwindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "lineback.h"
#include "requests.h"
#include "settings.h"

namespace kvt {

// Runs one job at a time over a line borrowed from the main window and hands it back afterwards.
// RunJob takes the lease, builds the ModuleLine and then the job on it; the job's finished() leads
// to Ended, which calls the caller's callback, destroys the job and waits until the engine is
// free; GiveLineBack then drops the line and returns the lease. A set line_ marks that whole span
// as running, while job_ is set only until Ended. The job must go before the line, and the line
// before GiveBack.
CommissionServices DialogCommissionServices() {
    CommissionServices s;
    s.clock = &SystemClock();
    s.timers = &EventLoopTimers();
    s.chooseFile = [](QWidget* parent, const FileRequest& request) {
        const std::unique_ptr<QSettings> settings = OpenConsoleSettings();
        return ChooseFile(parent, request, *settings);
    };
    // The chooser is captured by value, so the three functions made from it keep calling this one
    // even when chooseFile is replaced in the returned struct.
    const auto choose = [file = s.chooseFile](FileKind kind, FileMode mode) {
        return [file, kind, mode](QWidget* parent, const QString& title) {
            return file(parent, {kind, mode, title, {}});
        };
    };
    s.chooseSaveFile = choose(FileKind::Profile, FileMode::Save);
    s.chooseOpenFile = choose(FileKind::Profile, FileMode::Open);
    s.chooseReportFile = choose(FileKind::Report, FileMode::Grow);
    s.now = [] { return QDateTime::currentDateTime(); };
    s.chooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    s.ask = [](QWidget* parent, const QString& title, const QString& text) {
        // Only Yes counts as consent; closing the box is a no.
        return QMessageBox::question(parent, title, text) == QMessageBox::Yes;
    };
    s.warn = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::warning(parent, title, text);
    };
    s.openSettings = &OpenConsoleSettings;
    return s;
}

QString JobStatusText(JobStatus status) {
    switch (status) {
        case JobStatus::Ok:
            return JobWindow::tr("完成");
        case JobStatus::NoAnswer:
            return JobWindow::tr("模块无应答");
        case JobStatus::BadAnswer:
            return JobWindow::tr("应答无效 (校验错误、其他站或长度不对)");
        case JobStatus::Exception:
            return JobWindow::tr("模块拒绝了请求 (异常应答)");
        case JobStatus::Mismatch:
            return JobWindow::tr("读回的值与写入的不同");
        case JobStatus::PortLost:
            return JobWindow::tr("串口已断开");
        case JobStatus::SendFailed:
            return JobWindow::tr("请求发送失败");
        case JobStatus::Cancelled:
            return JobWindow::tr("已取消");
        case JobStatus::NotConfirmed:
            return JobWindow::tr("未确认, 没有写入任何内容");
        case JobStatus::OutOfRange:
            return JobWindow::tr("文件中有模块不接受的值, 这些设置未发送");
        case JobStatus::NotFound:
            return JobWindow::tr("重启后在新设置下找不到模块");
        case JobStatus::NotAlone:
            return JobWindow::tr("线上不止一个模块应答, 没有写入任何内容");
        case JobStatus::Collision:
            return JobWindow::tr("下一个站地址已有模块应答, 没有写入任何内容");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new status lacks its text.
    return {};
}

JobWindow::JobWindow(const CommissionServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgJob"));
    progress_->setValue(0);
    cancel_ = new QPushButton(tr("取消"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, &JobWindow::CancelJob);
}

JobWindow::~JobWindow() {
    // ~ModuleLine may still switch the port back, so it has to run before GiveBack. SetRunning is
    // not called here: it is pure virtual, and the subclass is already destroyed.
    if (line_) {
        job_.reset();
        line_.reset();
        services_.line->GiveBack(false);
    }
}

void JobWindow::CancelJob() {
    if (job_) {
        job_->Cancel();  // its finished() ends the run
    }
}

bool JobWindow::RunJob(const QString& why, const MakeJob& make, std::function<void(Job&)> done,
                       bool needStation) {
    if (Running()) {
        return false;
    }
    const std::optional<LineSource::Lease> lease =
        services_.line ? services_.line->Borrow(why) : std::nullopt;
    // A missing LineSource ends here too, with the same warning as a refused loan.
    if (!lease) {
        services_.warn(this, windowTitle(),
                       tr("串口未打开或正被使用 (自动查找、其他窗口)。请先在主窗口打开串口。"));
        return false;
    }
    const IntResult station = ParseStation(lease->station.toStdString());
    const bool valid = station.value && IsModuleStation(*station.value);
    // The lease is already held at this point, so this way out must give it back.
    if (needStation && !valid) {
        services_.line->GiveBack(false);
        services_.warn(this, windowTitle(),
                       tr("主窗口的地址必须是模块的站地址 %1")
                           .arg(QString::fromStdString(RangeText(*FindSetting("station")))));
        return false;
    }
    const bool gateway = services_.gateway && services_.gateway(lease->port);
    line_ = std::make_unique<ModuleLine>(*lease->driver, lease->port, lease->baud, *services_.clock,
                                         *services_.timers, lease->stopCode, lease->parityCode,
                                         gateway);
    // Without needStation an invalid station box is accepted, and the job is made with station 0.
    job_ = make(*line_, valid ? static_cast<std::uint8_t>(*station.value) : 0);
    done_ = std::move(done);
    connect(job_.get(), &Job::progress, this, [this](int value, int total) {
        // The maximum goes first because QProgressBar ignores a value above it: 150 of 300 would
        // be dropped while the maximum is still 100.
        progress_->setMaximum(total);
        progress_->setValue(value);
    });
    // Queued, because Ended destroys the job: a direct call would delete it while its own code is
    // still emitting finished(). A job that ends inside Start() also reports only after RunJob has
    // returned.
    connect(job_.get(), &Job::finished, this, &JobWindow::Ended, Qt::QueuedConnection);
    cancel_->setEnabled(true);
    SetRunning(true);
    job_->Start();
    return true;
}

void JobWindow::Ended() {
    // After closeEvent has ended the job itself, the queued finished() still arrives and finds
    // nothing to do.
    if (!job_) {
        return;
    }
    // With job_ empty, a cancel from within the callback does nothing, and since line_ is still
    // set, RunJob refuses to start another job there.
    std::unique_ptr<Job> job = std::move(job_);
    cancel_->setEnabled(false);
    if (done_) {
        done_(*job);
    }
    job.reset();
    // A cancelled exchange's late answer must not reach the main window: the line goes back
    // once the engine's quiet time is over, or at once when the port goes meanwhile.
    WhenLineFree(line_->engine(), this, [this] { GiveLineBack(); });
}

void JobWindow::GiveLineBack() {
    if (!line_) {
        return;
    }
    // Asked before the reset, as the engine goes with the line.
    const bool lost = line_->engine().LineLost();
    line_.reset();
    services_.line->GiveBack(lost);
    SetRunning(false);
}

void JobWindow::closeEvent(QCloseEvent* event) {
    CancelJob();
    Ended();
    // The console window may close next: the line goes back now.
    GiveLineBack();
    QWidget::closeEvent(event);
}

}  // namespace kvt
