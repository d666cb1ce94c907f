// SPDX-License-Identifier: GPL-3.0-or-later
// frmLive: the live view and burn-in monitor: the stations of one line read round-robin, a trend
// chart per station and channel, each station's health and each channel's figures, alarms with
// their log, notes typed during a run, CSV recording, the burn-in report and the opening of
// recordings.
//
// Architecture. The window borrows the main window's open line through a LineSource (app/
// adapts the main window to it; this window knows nothing of it), or, when the port is closed,
// asks for port, rate, parity, stop bits and station (LiveServices::askLine) and opens the port
// itself. A borrowed line is read by a StationPoller over a LineEngine of the window's, and a
// lost port ends the run (the port is the main window's); a port of its own is read by a
// LineKeeper, which pauses when the port goes, looks for it every few seconds and resumes the
// same run. Each station's reading goes to the run's RunLog (the report's figures, the alarms,
// the recording), to the chart (LiveChart, traces by station and channel) and to the latest
// values of the table; the chart, the tables and the status line show them at a display rate
// (FramePace), not per reading. A FactsReader reads each station's hardware ID and input types
// at the start and after the port came back. Stopping ends the reads at once; a borrowed line
// goes back once the engine's quiet time is over, so that a late answer is not left for the next
// reader; closing the window gives it back at once. Ages (the stale marking) are taken on the
// monotonic clock, the wall clock only labels the readings. File dialogs, questions, message
// boxes, the port dialog, the wall clock, the last scan's stations, the scan window and the
// desktop notification come in through LiveServices, so tests need no dialog.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "alarms.h"
#include "clock.h"
#include "engine.h"
#include "filechoice.h"
#include "linesource.h"
#include "portregistry.h"
#include "reading.h"
#include "runlog.h"
#include "sio.h"
#include "stationfacts.h"
#include "stationpoller.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTableWidget;

namespace kvt::live {

class ElidedLine;
class FramePace;
class LiveChart;
class OwnLine;

// What the port dialog asks for when the main window's port is closed.
struct LineChoice {
    int port = 1;
    int baud = 9600;
    int station = 1;   // read when the window's station list is empty
    int parity = 0;    // the module's parity codes: 0 none, 1 odd, 2 even
    int stopBits = 1;  // 1 or 2
};

struct LiveServices {
    SerialDriver* driver = nullptr;  // for a port this window opens itself
    // The program's registry of held ports when `driver` is one of its owners: a port another
    // window holds is refused with its name.
    const PortRegistry* registry = nullptr;
    TickClock* clock = nullptr;
    TimerFactory* timers = nullptr;
    LineSource* line = nullptr;
    std::function<QDateTime()> wallClock;
    std::function<std::optional<LineChoice>(QWidget* parent)> askLine;
    // A file of a kind, the dialog opening in that kind's folder with the name offered; empty
    // when the user cancelled.
    std::function<QString(QWidget* parent, const FileRequest& request)> chooseFile;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;
    // A yes/no question; true for yes. None: as no.
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask;
    // The stations the last station scan found, ascending; empty before any. None: no scan.
    std::function<std::vector<int>()> lastScan;
    // Shows the station scan window. None: there is none.
    std::function<void()> openScan;
    // A desktop notification (summary, body). None: no notifications.
    std::function<void(const QString& summary, const QString& body)> notify;
    // The turnaround margin of each exchange's time-out (LineEngine::SetMarginMs), ms.
    int marginMs = kDefaultMarginMs;

    static constexpr int kDefaultMarginMs = 100;  // as the engine's own
};

// The margin stored as Live/AnswerMarginMs, 0 to 10000 ms; otherwise the default.
inline const QString kMarginSetting = QStringLiteral("Live/AnswerMarginMs");
int StoredMarginMs(QSettings& settings);

// The real file and port dialogs (each kind of file in its own remembered folder), questions,
// the system clock, the stored margin and the desktop's notification service; line, driver,
// warn, lastScan and openScan still to be set.
LiveServices DialogLiveServices();

// The latest reading of a station's trace.
struct LatestReading {
    std::optional<Temperature> value;  // a temperature or the fault mark; empty before any
    QDateTime time;                    // its label (wall clock)
    std::int64_t monotonicMs = 0;      // the same moment on the monotonic clock
};

class frmLive : public QWidget {
    Q_OBJECT
public:
    explicit frmLive(const LiveServices& services, QWidget* parent = nullptr);
    ~frmLive() override;

    // 开始 / 停止 as the buttons do.
    void StartPolling();
    void StopPolling();
    bool Polling() const;
    // The port of the window's own went away: reading pauses until it is back.
    bool LookingForPort() const;
    // The recording as the buttons do it.
    void StartRecording();
    void StopRecording();
    bool Recording() const { return recorder_ != nullptr; }
    // Shows a recording (of either format; a file of a rotated set opens the whole set) in the
    // chart and the tables.
    bool OpenRecording(const QString& path);
    // A note of the run: a marker on the chart, a row of the recording.
    void AddNote(const QString& text);
    // The alarms of the runs to come: settings (none: no alarms) and the file they came from.
    void SetAlarms(const std::optional<monitor::AlarmSettings>& settings, const QString& path);
    // The burn-in report of the run so far (or of the last run) to `path`: PDF for .pdf, CSV
    // otherwise. False, with the reason in *error, when it cannot be written.
    bool WriteReport(const QString& path, QString* error = nullptr);

    // Interval choices of the interval list, in ms; 0 is "as fast as the line allows".
    static const std::vector<int>& Intervals();

    LiveChart& Chart() const { return *chart_; }
    // The run's (or the file's) figures; empty before the first run.
    const monitor::RunStats* Stats() const { return log_ ? &log_->Stats() : nullptr; }
    // Cycles (rounds of every station) of the run or the file shown.
    std::int64_t Cycles() const { return cycles_; }
    // Readings without an answer, of every station.
    std::int64_t Unanswered() const;
    // Slots of the run's schedule that a round overran entirely.
    std::int64_t MissedRounds() const;
    LatestReading Latest(int station, int trace) const;
    // The stations of the run or the file shown, in their order.
    const std::vector<int>& Stations() const { return stations_; }
    // Whole, as the status line shows it elided.
    QString StatusText() const;
    // The lines of the alarm and event log.
    QStringList LogLines() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildUi();
    // The stations to read: the list typed, or the line's station when it is empty. Empty when
    // the list does not read (after a warning).
    std::optional<std::vector<int>> TypedStations();
    // From before the first reading: the run's figures, chart, tables and state anew.
    void BeginRun(const std::vector<int>& stations);
    void OnReading(const monitor::StationReading& reading);
    void OnAlarms(const std::vector<monitor::AlarmEvent>& events, const QDateTime& time);
    void OnBorrowedPortLost();
    void OnOwnPortLost(const QDateTime& time);
    void OnOwnPortBack(const QDateTime& time);
    void EndRun();
    // Ends the engine and gives the line back (borrowed).
    void ReleaseLine();
    void OfferScan();
    void EditAlarms();
    void ChooseReport();
    // At the end of a recorded run: the report beside the recording.
    void ReportBesideRecording();
    void Log(const QDateTime& time, const QString& text);
    void RebuildTables();
    void RefreshTable();
    void RefreshStations();
    void RefreshStatus();
    void RefreshAlarmSummary();
    void ExportChart();
    void SetControls();
    int StaleMs() const;
    int IntervalMs() const;
    monitor::StationPoller* Poller() const;
    LineEngine* Engine() const;
    const std::vector<monitor::StationHealth>* Health() const;
    QString TraceLabel(int station, int trace) const;
    QString FileName(const QString& suffix, const QString& stem) const;

    LiveServices services_;
    LiveChart* chart_ = nullptr;
    QTableWidget* table_ = nullptr;        // a row per station and trace
    QTableWidget* tblStations_ = nullptr;  // a row per station
    QTableWidget* traces_ = nullptr;       // the station × trace chooser
    QPlainTextEdit* txtLog_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QLineEdit* edStations_ = nullptr;
    QPushButton* cmdLastScan_ = nullptr;
    QComboBox* cboInterval_ = nullptr;
    QCheckBox* chkColdJunction_ = nullptr;
    QCheckBox* chkFollow_ = nullptr;
    QPushButton* cmdShowAll_ = nullptr;
    QPushButton* cmdExportChart_ = nullptr;
    QPushButton* cmdRecord_ = nullptr;
    QCheckBox* chkRotate_ = nullptr;
    QPushButton* cmdOpen_ = nullptr;
    QPushButton* cmdAlarms_ = nullptr;
    QLabel* lblAlarms_ = nullptr;
    QCheckBox* chkNotify_ = nullptr;
    QLineEdit* edNote_ = nullptr;
    QPushButton* cmdNote_ = nullptr;
    QPushButton* cmdReport_ = nullptr;
    ElidedLine* lblReadout_ = nullptr;
    ElidedLine* lblStatus_ = nullptr;
    Timer* refresh_ = nullptr;
    FramePace* display_ = nullptr;  // the tables and the status line after readings

    // The line while polling, and after it until the engine is done with it: borrowed from the
    // main window (engine and poller) or opened here (the keeper).
    bool borrowed_ = false;
    std::unique_ptr<LineEngine> engine_;
    std::unique_ptr<monitor::StationPoller> poller_;
    OwnLine* own_ = nullptr;  // owned; deleted later, as it may be the caller
    int port_ = 0;
    int baud_ = 0;
    int parityCode_ = 0;
    int stopCode_ = 0;
    bool coldJunction_ = false;  // the run read the cold junctions
    // The line's figures when the run ended, for the status line after it.
    std::optional<LinkStats> finalLink_;
    std::vector<monitor::StationHealth> finalHealth_;

    monitor::FactsReader facts_{true};
    // Stations whose facts were asked for since the run began, the port came back or the
    // station last missed an answer.
    std::set<int> factsAsked_;
    std::unique_ptr<monitor::RunLog> log_;
    std::unique_ptr<monitor::RunRecorder> recorder_;
    std::optional<monitor::AlarmSettings> alarms_;
    QString alarmPath_;
    std::vector<int> stations_;
    std::map<int, std::array<LatestReading, monitor::kTraces>> latest_;
    // Traces (and stations, trace -1) with an alarm raised in this run.
    std::set<std::pair<int, int>> alarmed_;
    std::int64_t cycles_ = 0;
    QDateTime runStart_;
    QDateTime runEnd_;
    std::int64_t runStartMs_ = 0;
    std::int64_t runEndMs_ = 0;
    bool ran_ = false;          // a run was started since the window opened
    bool sendFailing_ = false;  // the last reading's request could not be sent
    QString source_;            // the opened file's name while one is shown
    int sourceFiles_ = 0;
    std::vector<monitor::StationHealth> fileHealth_;  // the file's, by station
};

}  // namespace kvt::live
