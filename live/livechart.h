// SPDX-License-Identifier: GPL-3.0-or-later
// LiveChart: the trend chart of the live view, on QCustomPlot.
//
// Architecture. One graph per trace (nine channels and the cold junction) against wall-clock
// time, keyed in seconds since the epoch. A cycle without an answer, or a trace without a value
// in it, adds a NaN point, which QCustomPlot draws as a break in the line. A faulty reading adds
// a break too and a cross in a band of its own along the foot of the plot (one row per trace,
// on a hidden axis of its own, so that zooming the temperatures never hides it). Every point
// stays in the chart; QCustomPlot thins what it draws to the pixels it has. Mouse: drag pans,
// the wheel zooms (over an axis: that axis only); either turns "follow the latest" off. The
// read-out gives every visible trace's reading at the pointer's time.
#pragma once

#include <QWidget>
#include <array>

#include "cycle.h"

class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class QCPRange;
class QMouseEvent;
class QWheelEvent;

namespace kvt::live {

class LiveChart : public QWidget {
    Q_OBJECT
public:
    explicit LiveChart(QWidget* parent = nullptr);

    static QColor TraceColor(int trace);

    void Clear();
    // Appends a cycle; the picture follows at the next event-loop turn (or Replot).
    void Add(const Cycle& cycle);
    // Draws now.
    void Replot();
    // Shows the whole of what the chart holds.
    void ShowAll();

    void SetTraceVisible(int trace, bool visible);
    bool TraceVisible(int trace) const;
    void SetFollow(bool follow);
    bool Follow() const { return follow_; }
    // Seconds of time shown while following (until the user zooms).
    void SetSpanSeconds(double seconds) { spanSeconds_ = seconds; }

    // The read-out at `key` (seconds since the epoch): the time, then each visible trace's
    // latest reading at or before it.
    QString ReadoutAt(double key) const;
    // Points held by a trace's graph, breaks included.
    int PointCount(int trace) const;
    QCustomPlot* Plot() const { return plot_; }

signals:
    void followChanged(bool follow);
    void readoutChanged(const QString& text);

private:
    void AddToLegend(int trace);
    void FitToView();
    // The temperature axis to the visible traces' values over `keys` (all for an empty range).
    void FitValues(const QCPRange& keys);
    void UserMovedView();
    void OnMouseMove(QMouseEvent* event);

    QCustomPlot* plot_;
    std::array<QCPGraph*, kTraces> graphs_{};
    std::array<QCPGraph*, kTraces> faults_{};
    QCPItemStraightLine* cursor_ = nullptr;
    bool follow_ = true;
    double spanSeconds_ = 600;
    double firstKey_ = 0;
    double lastKey_ = 0;
    bool empty_ = true;
};

}  // namespace kvt::live
