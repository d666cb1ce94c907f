// SPDX-License-Identifier: GPL-3.0-or-later
// LiveChart: the trend chart of the live view, on QCustomPlot.
//
// Architecture. The chart's data are a bounded store per trace (monitor::TraceStore), keyed by
// station and trace (TraceKey): the latest samples at full resolution, older ones as min/max
// buckets with their gaps, so that a run of days holds a bounded amount and a view of all of it
// still shows every spike. A redraw asks the stores only for the shown span: its points when
// they fit its pixel columns (a QCustomPlot graph per trace, breaks as NaN), else each column's
// minimum and maximum (drawn for every trace by one layer, EnvelopeLayer). A gap (no answer, a
// faulty reading, a trace not read) breaks the line; a faulty reading also puts a cross in a band
// of its own along the foot of the plot (one row per trace, on a hidden axis, so that zooming the
// temperatures never hides it). Readings are drawn at a display rate (FramePace), never per
// reading. The time axis shows the wall clock; readings carry their own clock's time (monotonic in
// a run, the wall clock in a file), tied to the axis by the first reading after Clear, so that a
// step of the machine's clock neither folds a trace back nor tears it. Mouse: drag pans, the wheel
// zooms (over an axis: that axis only); either turns "follow the latest" off. The read-out gives
// every visible trace's reading at the pointer's time. Colours are a function of the key alone.
// Markers (a note typed during the run, an alarm raised or cleared) are vertical lines at their
// time, drawn by a layer of their own (MarkerLayer) for the span shown only, one a pixel column.
#pragma once

#include <QPicture>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "clock.h"
#include "reading.h"
#include "seriesstore.h"

class QCustomPlot;
class QCPGraph;
class QCPItemStraightLine;
class QMouseEvent;

namespace kvt::live {

using monitor::kChannels;
using monitor::kColdJunction;
using monitor::kTraces;

class EnvelopeLayer;
class FramePace;
class MarkerLayer;

// One trace of the chart: a station's channel (0..8) or its cold junction (kColdJunction).
struct TraceKey {
    int station = 0;  // 0 for a recording that names none
    int trace = 0;

    bool operator==(const TraceKey& o) const { return station == o.station && trace == o.trace; }
    bool operator<(const TraceKey& o) const {
        return std::tie(station, trace) < std::tie(o.station, o.trace);
    }
};

// A moment of the run marked on the chart.
struct ChartMarker {
    enum class Kind { Note, AlarmRaised, AlarmCleared };
    std::int64_t timeMs = 0;  // on the readings' clock
    Kind kind = Kind::Note;
    QString text;  // a note's, drawn beside its line; an alarm's, for the read-out

    bool operator==(const ChartMarker& o) const {
        return timeMs == o.timeMs && kind == o.kind && text == o.text;
    }
};

class LiveChart : public QWidget {
    Q_OBJECT
public:
    // The redraw is paced on `clock` and `timers`; the system's when null.
    explicit LiveChart(QWidget* parent = nullptr, TickClock* clock = nullptr,
                       TimerFactory* timers = nullptr);
    ~LiveChart() override;

    // The same for a key in every run: the trace's colour, in a shade of the station's.
    static QColor TraceColor(TraceKey key);

    // Drops every trace; the next reading ties the time axis anew.
    void Clear();
    // A station's reading, its time on the run's clock; `label` is its wall-clock time. A trace
    // the reading has no value or fault mark for, and every trace of a station that did not
    // answer, gets a gap.
    void Add(const monitor::StationReading& reading, const QDateTime& label);
    // A marker at its time (on the readings' clock). The chart keeps the latest kMaxMarkers.
    void AddMarker(const ChartMarker& marker);
    const std::deque<ChartMarker>& Markers() const;
    static constexpr std::size_t kMaxMarkers = 20000;
    // Draws now.
    void Replot();
    // Shows the whole of what the chart holds.
    void ShowAll();

    void SetTraceVisible(TraceKey key, bool visible);
    bool TraceVisible(TraceKey key) const;
    void SetFollow(bool follow);
    bool Follow() const { return follow_; }
    // Seconds of time shown while following (until the user zooms).
    void SetSpanSeconds(double seconds) { spanSeconds_ = seconds; }
    // The time between a trace's samples in the runs to come: from the next Clear, the stores
    // keep the followed span at full resolution and bucket older samples at a width to match.
    void SetSampleSpacingMs(double ms);

    // The read-out at `key` (seconds since the epoch): the time, then each visible trace's
    // latest reading at or before it (in older data, the range of its bucket).
    QString ReadoutAt(double key) const;
    // Samples and buckets held for a trace (0 for one without data); never more than the
    // store's bound, however long the run.
    int PointCount(TraceKey key) const;
    // The line of a trace, as last built for drawing; null for one without data.
    QCPGraph* Graph(TraceKey key) const;
    QCustomPlot* Plot() const { return plot_; }

    // The chart as shown, as a PNG picture or a PDF page (vector); false when the file cannot
    // be written.
    bool SavePng(const QString& path);
    bool SavePdf(const QString& path);
    // The chart as shown, drawn at `size` into a picture of lines and text (for a report).
    QPicture Picture(const QSize& size);

signals:
    void followChanged(bool follow);
    void readoutChanged(const QString& text);

private:
    friend class MarkerLayer;
    struct Trace {
        explicit Trace(const monitor::StoreShape& shape) : store(shape) {}
        monitor::TraceStore store;
        QCPGraph* line = nullptr;
        QCPGraph* faults = nullptr;
    };

    Trace& TraceOf(TraceKey key);
    QString Label(TraceKey key) const;
    void RebuildLegend();
    // Before each redraw: the followed span, then the traces' data for the shown span.
    void Prepare();
    void Build(int columns);
    int Columns() const;
    void FitValues();
    bool Export(const std::function<bool()>& save);
    void UserMovedView();
    void OnMouseMove(QMouseEvent* event);
    double KeyOf(std::int64_t timeMs) const;
    std::int64_t TimeOf(double key) const;

    QCustomPlot* plot_;
    FramePace* pace_;
    std::map<TraceKey, Trace> traces_;
    std::set<TraceKey> hidden_;
    EnvelopeLayer* envelopes_ = nullptr;
    MarkerLayer* markers_ = nullptr;
    std::deque<ChartMarker> markerList_;  // in the order added
    bool multiStation_ = false;
    QCPItemStraightLine* cursor_ = nullptr;
    monitor::StoreShape shape_;
    monitor::StoreShape nextShape_;
    bool follow_ = true;
    double spanSeconds_ = 600;
    bool empty_ = true;
    std::int64_t offsetMs_ = 0;  // axis time minus the readings' time, in ms
    std::int64_t firstMs_ = 0;
    std::int64_t lastMs_ = 0;
    // What the graphs hold: built for this span at this many columns; stale when data came.
    bool stale_ = true;
    bool fit_ = false;  // the value axis to fit at the next redraw
    double builtLower_ = 0;
    double builtUpper_ = 0;
    int builtColumns_ = 0;
    bool anyValue_ = false;
    double valueMin_ = 0;
    double valueMax_ = 0;
};

}  // namespace kvt::live
