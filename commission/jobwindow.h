// SPDX-License-Identifier: GPL-3.0-or-later
// JobWindow: what the profile window and the station scan window share: borrowing the main
// window's line for one job, a progress bar and a cancel button, and giving the line back
// when the job ends.
//
// Architecture. The window borrows through a LineSource (app/ adapts the main window to it),
// runs one Job (jobs.h) over a ModuleLine on the lent port and gives the line back at the
// job's end (after the engine's quiet time, when it was cancelled, or at once when the port
// goes), reporting a port loss. Clock, timers, file dialogs and questions come in through
// CommissionServices, so tests run the windows offscreen without a dialog.
#pragma once

#include <QDateTime>
#include <QSettings>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "clock.h"
#include "filechoice.h"
#include "jobs.h"
#include "linesource.h"
#include "moduleline.h"

class QProgressBar;
class QPushButton;

namespace kvt {

struct CommissionServices {
    TickClock* clock = nullptr;
    TimerFactory* timers = nullptr;
    LineSource* line = nullptr;
    // Puts a station into the main window's station box ("地址").
    std::function<void(const QString& station)> setStation;
    // A file to write / to read; empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title)> chooseSaveFile;
    std::function<QString(QWidget* parent, const QString& title)> chooseOpenFile;
    // The commissioning report: a new file or one that grows (no question about replacing it).
    std::function<QString(QWidget* parent, const QString& title)> chooseReportFile;
    // A file of a kind, the dialog opening in that kind's folder with the name offered; empty
    // when the user cancelled.
    std::function<QString(QWidget* parent, const FileRequest& request)> chooseFile;
    // The wall clock, for the day in the names offered.
    std::function<QDateTime()> now;
    // A folder (the certificates'); empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
    // A yes/no question; true for yes.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;
    // The console's settings store (the restart value); none: the defaults.
    std::function<std::unique_ptr<QSettings>()> openSettings;
    // Whether a port reaches its modules through a Modbus TCP gateway; none: no port does.
    std::function<bool(int port)> gateway;
};

// The real file dialogs (profiles and reports each in their own remembered folder) and message
// boxes, the system clock, event-loop timers and the console's settings store; the line,
// setStation and gateway still to be set.
CommissionServices DialogCommissionServices();

class JobWindow : public QWidget {
    Q_OBJECT
public:
    explicit JobWindow(const CommissionServices& services, QWidget* parent = nullptr);
    ~JobWindow() override;

    // A job runs, or its line has not gone back yet.
    bool Running() const { return line_ != nullptr; }
    void CancelJob();

protected:
    // Borrows the line and makes the job on it; false (after a warning) when the line cannot be
    // lent or, with needStation, the station box holds no module station. The job's end calls
    // `done` and then gives the line back.
    using MakeJob = std::function<std::unique_ptr<Job>(ModuleLine& line, std::uint8_t station)>;
    bool RunJob(const QString& why, const MakeJob& make, std::function<void(Job&)> done,
                bool needStation = true);
    // The progress bar and the cancel button, for the subclass's layout.
    QProgressBar* Progress() const { return progress_; }
    QPushButton* CancelButton() const { return cancel_; }
    // Called when a job starts and ends, to enable the window's own buttons.
    virtual void SetRunning(bool running) = 0;
    void closeEvent(QCloseEvent* event) override;

    CommissionServices services_;

private:
    void Ended();
    void GiveLineBack();

    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::unique_ptr<ModuleLine> line_;
    std::unique_ptr<Job> job_;
    std::function<void(Job&)> done_;
};

// A message naming what a job's status means, for the technician.
QString JobStatusText(JobStatus status);

}  // namespace kvt
