// SPDX-License-Identifier: GPL-3.0-or-later
// frmLive: the live view window: the nine channels read over and over, a trend chart, a
// statistics table, CSV recording and the opening of recorded files.
//
// Architecture. The window borrows the main window's open line through a LineSource (app/
// adapts the main window to it; this window knows nothing of it), or, when the port is closed,
// asks for port, rate, parity, stop bits and station (LiveServices::askLine) and opens the port
// itself through a cComm of its own. While it runs, a LineEngine owns the line and a LivePoller
// drives the cycles; each Cycle goes to the chart (LiveChart, as the station's reading), the
// statistics (CycleStats) and, while recording, the CsvRecorder; the chart, the table and the
// status line show them at a display rate (FramePace), not per cycle. Stopping ends the cycles at
// once and gives the line back (or closes the port it opened) once the engine's quiet time is over,
// so that a late answer is not left for the next reader; closing the window gives it back at once.
// Ages (the stale marking) are taken on the monotonic clock, the wall clock only labels the cycles.
// File dialogs, message boxes, the port dialog and the wall clock come in through LiveServices, so
// tests need no dialog. The chart exports as PNG or PDF.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ccomm.h"
#include "clock.h"
#include "cycle.h"
#include "linesource.h"
#include "portregistry.h"
#include "sio.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSettings;
class QTableWidget;

namespace kvt {
class LineEngine;
}

namespace kvt::live {

class CsvRecorder;
class FramePace;
class LiveChart;
class LivePoller;

// What the port dialog asks for when the main window's port is closed.
struct LineChoice {
    int port = 1;
    int baud = 9600;
    int station = 1;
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
    // A path to record to / to open; empty when the user cancelled.
    std::function<QString(QWidget* parent)> chooseRecordFile;
    std::function<QString(QWidget* parent)> chooseOpenFile;
    // A path to export the chart to (.png or .pdf); empty when the user cancelled.
    std::function<QString(QWidget* parent)> chooseChartFile;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> warn;
    // The turnaround margin of each exchange's time-out (LineEngine::SetMarginMs), ms.
    int marginMs = kDefaultMarginMs;

    static constexpr int kDefaultMarginMs = 100;  // as the engine's own
};

// The margin stored as Live/AnswerMarginMs, 0 to 10000 ms; otherwise the default.
inline const QString kMarginSetting = QStringLiteral("Live/AnswerMarginMs");
int StoredMarginMs(QSettings& settings);

// The real file and port dialogs, the system clock and the stored margin; line, driver and warn
// still to be set.
LiveServices DialogLiveServices();

class frmLive : public QWidget {
    Q_OBJECT
public:
    explicit frmLive(const LiveServices& services, QWidget* parent = nullptr);
    ~frmLive() override;

    // 开始 / 停止 as the buttons do.
    void StartPolling();
    void StopPolling();
    bool Polling() const;
    // The recording as the buttons do it.
    void StartRecording();
    void StopRecording();
    bool Recording() const { return recorder_ != nullptr; }
    // Shows a recorded file in the chart and the table.
    bool OpenRecording(const QString& path);

    // Interval choices of the interval list, in ms; 0 is "as fast as the line allows".
    static const std::vector<int>& Intervals();

    LiveChart& Chart() const { return *chart_; }
    const CycleStats& Stats() const { return stats_; }
    QString StatusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildUi();
    void OnCycle(const Cycle& cycle);
    void OnPortLost();
    void EndRun();
    // Ends the engine and gives the line back or closes the port opened here.
    void ReleaseLine();
    void RefreshTable();
    void RefreshStatus();
    // The table's trace names in the chart's colours, and its ticks on the chart, for the
    // station shown.
    void TieTableToChart();
    void ExportChart();
    void SetControls();
    int StaleMs() const;
    int IntervalMs() const;

    LiveServices services_;
    LiveChart* chart_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdStop_ = nullptr;
    QComboBox* cboInterval_ = nullptr;
    QCheckBox* chkColdJunction_ = nullptr;
    QCheckBox* chkFollow_ = nullptr;
    QPushButton* cmdShowAll_ = nullptr;
    QPushButton* cmdExportChart_ = nullptr;
    QPushButton* cmdRecord_ = nullptr;
    QPushButton* cmdOpen_ = nullptr;
    QLineEdit* lblReadout_ = nullptr;
    QLineEdit* lblStatus_ = nullptr;
    Timer* refresh_ = nullptr;
    FramePace* display_ = nullptr;  // the table and the status line after cycles

    // The line while polling, and after it until the engine is done with it: borrowed from the
    // main window or opened here.
    bool borrowed_ = false;
    std::unique_ptr<cComm> ownPort_;
    int port_ = 0;
    int baud_ = 0;
    int station_ = 0;  // 0 while a recording is shown
    std::unique_ptr<LineEngine> engine_;
    std::unique_ptr<LivePoller> poller_;
    std::unique_ptr<CsvRecorder> recorder_;
    CycleStats stats_;
    bool sendFailing_ = false;  // the last cycle's request could not be sent
    QString source_;            // the opened file's name while one is shown
};

}  // namespace kvt::live
