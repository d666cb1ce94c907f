// SPDX-License-Identifier: GPL-3.0-or-later
#include "livechart.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "framepace.h"
#include "qcustomplot.h"

namespace kvt::live {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows of the fault band, on an axis of range 0..1 whose foot the band takes.
double FaultRow(int trace) {
    return 0.02 + 0.012 * trace;
}

// Below this many pixel columns (the plot not laid out yet), the stores are asked for this many.
constexpr int kMinColumns = 100;

QString Degrees(std::int16_t tenths) {
    return QString::number(tenths / 10.0, 'f', 1);
}

// A legend entry drawn once and kept as a picture: its name, colour and font never change, while
// QCustomPlot measured and laid its text out again at every redraw of the chart. Drawn as it is
// into a vector file.
class KeptLegendItem : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    void draw(QCPPainter* painter) override {
        if (painter->modes().testFlag(QCPPainter::pmVectorized)) {
            QCPPlottableLegendItem::draw(painter);  // a PDF keeps the names as text
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatioF();
        if (picture_.isNull() || picture_.deviceIndependentSize().toSize() != mRect.size() ||
            picture_.devicePixelRatio() != ratio) {
            picture_ = QPixmap(mRect.size() * ratio);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            QCPPainter picturePainter(&picture_);
            picturePainter.setRenderHints(painter->renderHints());
            picturePainter.translate(-mRect.topLeft());
            QCPPlottableLegendItem::draw(&picturePainter);
        }
        painter->drawPixmap(mRect.topLeft(), picture_);
    }
    QSize minimumOuterSizeHint() const override {
        if (!size_.isValid()) {
            size_ = QCPPlottableLegendItem::minimumOuterSizeHint();
        }
        return size_;
    }

private:
    QPixmap picture_;
    mutable QSize size_;
};

}  // namespace

// The traces shown as min/max columns, drawn as one picture: per trace and pixel column a
// vertical run over the column's range, reaching to the neighbouring column's range where no gap
// lies between, so that the envelope reads as a line however tall its spikes. QCustomPlot's line
// drawing goes up and back down again for each spike, through the raster engine's line stroker:
// a full-span redraw of a week of 80 traces with an hourly spike took it about ten times as long
// as writing the runs pixel by pixel into one picture. Into a vector file (PDF) the runs go as
// lines.
class EnvelopeLayer : public QCPLayerable {
public:
    struct Trace {
        QColor colour;
        double firstKey;  // of column 0's middle
        double keyStep;   // from column to column
        std::vector<monitor::TraceColumn> columns;
    };

    explicit EnvelopeLayer(QCustomPlot* plot) : QCPLayerable(plot) {}

    std::vector<Trace> traces;  // in drawing order

protected:
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        // Runs on whole pixels: smoothing would only blur them.
        applyAntialiasingHint(painter, false, QCP::aePlottables);
    }
    void draw(QCPPainter* painter) override;

private:
    QImage picture_;
};

void EnvelopeLayer::draw(QCPPainter* painter) {
    const QRect area = clipRect();
    if (traces.empty() || area.isEmpty()) {
        return;
    }
    const QCPAxis* keys = mParentPlot->xAxis;
    const QCPAxis* values = mParentPlot->yAxis;
    const bool vector = painter->modes().testFlag(QCPPainter::pmVectorized);
    if (!vector) {
        if (picture_.size() != area.size()) {
            picture_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        }
        picture_.fill(Qt::transparent);
    }
    uchar* const bits = vector ? nullptr : picture_.bits();
    const qsizetype stride = picture_.bytesPerLine();
    std::vector<std::pair<QColor, QLineF>> lines;  // links over empty columns; runs into a PDF
    for (const Trace& trace : traces) {
        const QRgb rgb = trace.colour.rgb();  // opaque: premultiplied as it is
        auto run = [&](int x, double from, double to) {
            // Pixels beyond the plot are cut off first: a value axis zoomed far in puts them
            // further out than an int reaches.
            const auto row = [&](double y) {
                return static_cast<int>(
                    std::floor(std::clamp(y, double(area.top() - 1), double(area.bottom() + 1))));
            };
            const int top = row(std::min(from, to));
            const int bottom = row(std::max(from, to));
            if (vector) {
                lines.emplace_back(trace.colour, QLineF(x + 0.5, top, x + 0.5, bottom + 1));
                return;
            }
            const int column = x - area.left();
            if (column < 0 || column >= area.width()) {
                return;
            }
            const int first = std::max(top - area.top(), 0);
            const int last = std::min(bottom - area.top(), area.height() - 1);
            if (first > last) {
                return;
            }
            uchar* pixel = bits + first * stride + column * 4;
            for (int row = first; row <= last; ++row, pixel += stride) {
                *reinterpret_cast<QRgb*>(pixel) = rgb;
            }
        };
        bool joined = false;  // the last column with a value is joined to the next
        int lastX = 0;
        double lastMin = 0;
        double lastMax = 0;
        for (std::size_t i = 0; i < trace.columns.size(); ++i) {
            const monitor::TraceColumn& c = trace.columns[i];
            const bool gap = c.fault || c.missing;
            if (!c.hasValue) {
                joined = joined && !gap;
                continue;
            }
            const int x = static_cast<int>(std::floor(std::clamp(
                keys->coordToPixel(trace.firstKey + static_cast<double>(i) * trace.keyStep),
                double(area.left() - 2), double(area.right() + 2))));
            double low = c.min / 10.0;
            double high = c.max / 10.0;
            if (joined && x - lastX <= 1) {
                low = std::min(low, lastMax);
                high = std::max(high, lastMin);
            } else if (joined) {
                lines.emplace_back(
                    trace.colour, QLineF(lastX + 0.5, values->coordToPixel((lastMin + lastMax) / 2),
                                         x + 0.5, values->coordToPixel((c.min + c.max) / 20.0)));
            }
            run(x, values->coordToPixel(high), values->coordToPixel(low));
            joined = !gap;
            lastX = x;
            lastMin = c.min / 10.0;
            lastMax = c.max / 10.0;
        }
    }
    if (!vector) {
        painter->drawImage(area.topLeft(), picture_);
    }
    for (const auto& [colour, line] : lines) {
        painter->setPen(QPen(colour, 0));
        painter->drawLine(line);
    }
}

// The chart's markers in the span shown: a vertical line for each (a note's dashed, with its
// text at the top; an alarm's in red when raised, green when cleared, with a triangle at the
// top), one a pixel column of each kind however many a long run holds there.
class MarkerLayer : public QCPLayerable {
public:
    MarkerLayer(QCustomPlot* plot, const LiveChart& chart)
        : QCPLayerable(plot, QStringLiteral("markers")), chart_(chart) {}

protected:
    QRect clipRect() const override { return mParentPlot->axisRect()->rect(); }
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override {
        applyAntialiasingHint(painter, true, QCP::aeItems);
    }
    void draw(QCPPainter* painter) override;

private:
    const LiveChart& chart_;
};

QColor MarkerColour(ChartMarker::Kind kind) {
    switch (kind) {
        case ChartMarker::Kind::AlarmRaised:
            return QColor(0xd0, 0x10, 0x10);
        case ChartMarker::Kind::AlarmCleared:
            return QColor(0x10, 0x90, 0x30);
        case ChartMarker::Kind::Note:
            break;
    }
    return QColor(0x40, 0x40, 0x40);
}

void MarkerLayer::draw(QCPPainter* painter) {
    const std::deque<ChartMarker>& markers = chart_.markerList_;
    const QRect area = clipRect();
    if (markers.empty() || area.isEmpty() || chart_.empty_) {
        return;
    }
    const QCPAxis* keys = mParentPlot->xAxis;
    const QCPRange shown = keys->range();
    std::map<ChartMarker::Kind, int> lastX;
    const QFontMetrics metrics(painter->font());
    for (const ChartMarker& m : markers) {
        const double key = chart_.KeyOf(m.timeMs);
        if (!shown.contains(key)) {
            continue;
        }
        const int x = static_cast<int>(std::floor(keys->coordToPixel(key)));
        const auto last = lastX.find(m.kind);
        if (last != lastX.end() && last->second == x) {
            continue;
        }
        lastX[m.kind] = x;
        const QColor colour = MarkerColour(m.kind);
        const bool note = m.kind == ChartMarker::Kind::Note;
        painter->setPen(QPen(colour, 0, note ? Qt::DashLine : Qt::SolidLine));
        painter->drawLine(QLineF(x + 0.5, area.top(), x + 0.5, area.bottom()));
        if (note) {
            painter->setPen(QPen(colour));
            painter->drawText(QPointF(x + 4, area.top() + metrics.ascent() + 2),
                              metrics.elidedText(m.text, Qt::ElideRight, 240));
            continue;
        }
        const QPointF tip(x + 0.5, area.top() + 7);
        const QPolygonF triangle{tip, tip + QPointF(-5, -7), tip + QPointF(5, -7)};
        painter->setBrush(m.kind == ChartMarker::Kind::AlarmRaised ? QBrush(colour) : QBrush());
        painter->setPen(QPen(colour, 1));
        painter->drawPolygon(triangle);
        painter->setBrush(QBrush());
    }
}

QColor LiveChart::TraceColor(TraceKey key) {
    // Nine colours told apart on a white ground; the cold junction in grey.
    static const QColor kColours[kTraces] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                             QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                             QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                             QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22),
                                             QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f)};
    // Station 1 (and a recording that names none) in these colours. Each further station turns
    // them on by one and shades them in turn, so that one channel of several stations, and
    // several channels of one station, are drawn in colours told apart.
    const int shift = std::max(0, key.station - 1);
    const int trace = std::clamp(key.trace, 0, kTraces - 1);
    const QColor base = trace < kChannels ? kColours[(trace + shift) % kChannels] : kColours[trace];
    switch ((shift + shift / kChannels) % 3) {
        case 1:
            return base.darker(150);
        case 2:
            return base.lighter(130);
        default:
            return base;
    }
}

LiveChart::LiveChart(QWidget* parent, TickClock* clock, TimerFactory* timers)
    : QWidget(parent),
      plot_(new QCustomPlot(this)),
      pace_(new FramePace(
          clock ? *clock : SystemClock(), timers ? *timers : EventLoopTimers(),
          [this] { plot_->replot(QCustomPlot::rpRefreshHint); }, this)) {
    plot_->setObjectName(QStringLiteral("plot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_);

    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
    ticker->setDateTimeSpec(Qt::LocalTime);
    plot_->xAxis->setTicker(ticker);
    plot_->yAxis->setLabel(tr("温度 (°C)"));
    plot_->yAxis2->setRange(0, 1);  // the fault band's axis, hidden
    plot_->yAxis2->setVisible(false);
    plot_->setAutoAddPlottableToLegend(false);
    plot_->legend->setFont(font());
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    // One paint buffer for every layer: QCustomPlot's own overlay layer, buffered apart, would
    // cost a second clearing and a second blending of the whole plot at each redraw.
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->axisRect()->setRangeDragAxes(plot_->xAxis, plot_->yAxis);
    plot_->axisRect()->setRangeZoomAxes(plot_->xAxis, plot_->yAxis);

    envelopes_ = new EnvelopeLayer(plot_);  // under the graphs made later
    plot_->addLayer(QStringLiteral("markers"), plot_->layer(QStringLiteral("main")),
                    QCustomPlot::limAbove);
    plot_->layer(QStringLiteral("markers"))->setMode(QCPLayer::lmLogical);
    markers_ = new MarkerLayer(plot_, *this);
    cursor_ = new QCPItemStraightLine(plot_);
    cursor_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    cursor_->setVisible(false);

    connect(plot_, &QCustomPlot::beforeReplot, this, &LiveChart::Prepare);
    // The columns as laid out (a resize, an export at another size).
    connect(plot_, &QCustomPlot::afterLayout, this, [this] { Build(Columns()); });
    connect(plot_, &QCustomPlot::mousePress, this, [this] { UserMovedView(); });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this] { UserMovedView(); });
    connect(plot_, &QCustomPlot::mouseMove, this, &LiveChart::OnMouseMove);
    Clear();
}

LiveChart::~LiveChart() = default;

void LiveChart::SetSampleSpacingMs(double ms) {
    // The followed span and as much again at full resolution (at least the default hour at
    // 1 s), at most 64 Ki samples a trace; the finest buckets ten samples wide.
    const double spacing = std::max(ms, 1.0);
    const double samples = 2 * spanSeconds_ * 1000 / spacing;
    nextShape_.recentSamples =
        static_cast<int>(std::clamp(samples, double(monitor::StoreShape().recentSamples), 65536.0));
    nextShape_.firstBucketMs = std::max<std::int64_t>(10, std::llround(10 * spacing));
}

void LiveChart::Clear() {
    for (const auto& [key, trace] : traces_) {
        plot_->removeGraph(trace.line);
        plot_->removeGraph(trace.faults);
    }
    traces_.clear();
    markerList_.clear();
    multiStation_ = false;
    RebuildLegend();
    shape_ = nextShape_;
    empty_ = true;
    stale_ = true;
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    plot_->xAxis->setRange(now - spanSeconds_, now);
    plot_->yAxis->setRange(0, 50);
    pace_->Request();
}

LiveChart::Trace& LiveChart::TraceOf(TraceKey key) {
    const auto [it, added] = traces_.try_emplace(key, shape_);
    Trace& trace = it->second;
    if (!added) {
        return trace;
    }
    const QColor colour = TraceColor(key);
    trace.line = plot_->addGraph(plot_->xAxis, plot_->yAxis);
    // A cosmetic one-pixel pen: wider pens cost QCustomPlot many times the drawing time.
    trace.line->setPen(QPen(colour, 0));
    trace.line->setAdaptiveSampling(true);
    trace.faults = plot_->addGraph(plot_->xAxis, plot_->yAxis2);
    trace.faults->setLineStyle(QCPGraph::lsNone);
    trace.faults->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, colour, 7));
    const bool visible = hidden_.count(key) == 0;
    trace.line->setVisible(visible);
    trace.faults->setVisible(visible);
    const bool multi = traces_.begin()->first.station != traces_.rbegin()->first.station;
    if (multi != multiStation_) {
        multiStation_ = multi;
        for (const auto& [k, t] : traces_) {
            t.line->setName(Label(k));
        }
    } else {
        trace.line->setName(Label(key));
    }
    RebuildLegend();
    return trace;
}

QString LiveChart::Label(TraceKey key) const {
    const QString name = key.trace == kColdJunction
                             ? tr("冷端")
                             : QString::fromStdString(monitor::TraceName(key.trace));
    return multiStation_ ? tr("站%1 %2").arg(key.station).arg(name) : name;
}

void LiveChart::RebuildLegend() {
    // In the keys' order, whatever order the traces came or were shown again in.
    plot_->legend->clearItems();
    for (const auto& [key, trace] : traces_) {
        if (trace.line->visible()) {
            plot_->legend->addItem(new KeptLegendItem(plot_->legend, trace.line));
        }
    }
    plot_->legend->setVisible(plot_->legend->itemCount() > 0);
}

void LiveChart::Add(const monitor::StationReading& reading, const QDateTime& label) {
    if (empty_) {
        offsetMs_ = label.toMSecsSinceEpoch() - reading.timeMs;
        firstMs_ = reading.timeMs;
        lastMs_ = reading.timeMs;
        empty_ = false;
    }
    for (int t = 0; t < kTraces; ++t) {
        const TraceKey key{reading.station, t};
        if (reading.answered && reading.traces[t]) {
            TraceOf(key).store.Add(reading.timeMs, *reading.traces[t]);
        } else if (const auto it = traces_.find(key); it != traces_.end()) {
            it->second.store.Add(reading.timeMs, monitor::Mark::Missing);
        }
    }
    lastMs_ = std::max(lastMs_, reading.timeMs);
    stale_ = true;
    pace_->Request();
}

void LiveChart::AddMarker(const ChartMarker& marker) {
    markerList_.push_back(marker);
    if (markerList_.size() > kMaxMarkers) {
        markerList_.pop_front();
    }
    pace_->Request();
}

const std::deque<ChartMarker>& LiveChart::Markers() const {
    return markerList_;
}

void LiveChart::Replot() {
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void LiveChart::ShowAll() {
    if (empty_) {
        return;
    }
    const double first = KeyOf(firstMs_);
    const double last = KeyOf(lastMs_);
    const double margin = std::max(1.0, (last - first) * 0.02);
    plot_->xAxis->setRange(first - margin, last + margin);
    fit_ = true;
    pace_->Request();
}

double LiveChart::KeyOf(std::int64_t timeMs) const {
    return static_cast<double>(timeMs + offsetMs_) / 1000.0;
}

std::int64_t LiveChart::TimeOf(double key) const {
    return std::llround(key * 1000) - offsetMs_;
}

int LiveChart::Columns() const {
    return std::max(kMinColumns, plot_->axisRect()->width());
}

void LiveChart::Prepare() {
    if (follow_ && !empty_) {
        const double shown = plot_->xAxis->range().size();
        const double span = shown > 0 ? shown : spanSeconds_;
        const double last = KeyOf(lastMs_);
        plot_->xAxis->setRange(last - span * 0.95, last + span * 0.05);
    }
    Build(Columns());
    if (follow_ || fit_) {
        FitValues();
        fit_ = false;
    }
}

void LiveChart::Build(int columns) {
    const QCPRange keys = plot_->xAxis->range();
    if (!stale_ && keys.lower == builtLower_ && keys.upper == builtUpper_ &&
        columns == builtColumns_) {
        return;
    }
    stale_ = false;
    builtLower_ = keys.lower;
    builtUpper_ = keys.upper;
    builtColumns_ = columns;
    anyValue_ = false;
    const auto include = [this](double value) {
        valueMin_ = anyValue_ ? std::min(valueMin_, value) : value;
        valueMax_ = anyValue_ ? std::max(valueMax_, value) : value;
        anyValue_ = true;
    };
    const std::int64_t from = TimeOf(keys.lower);
    const std::int64_t to = TimeOf(keys.upper);
    QVector<QCPGraphData> line;
    QVector<QCPGraphData> faults;
    envelopes_->traces.clear();
    for (const auto& [key, trace] : traces_) {
        line.clear();
        faults.clear();
        if (trace.line->visible()) {
            monitor::TraceView view = trace.store.Query(from, to, columns);
            const double faultRow = FaultRow(key.trace);
            for (const monitor::TracePoint& p : view.points) {
                const double k = KeyOf(p.timeMs);
                if (p.mark == monitor::Mark::Value) {
                    line.append({k, p.tenths / 10.0});
                    if (p.timeMs >= from && p.timeMs <= to) {
                        include(p.tenths / 10.0);
                    }
                    continue;
                }
                line.append({k, kNaN});
                if (p.mark == monitor::Mark::Fault) {
                    faults.append({k, faultRow});
                }
            }
            // Each column's range, drawn by the envelope layer.
            const double firstKey =
                (static_cast<double>(from + offsetMs_) + view.columnMs / 2) / 1000.0;
            const double keyStep = view.columnMs / 1000.0;
            for (std::size_t i = 0; i < view.columns.size(); ++i) {
                const monitor::TraceColumn& c = view.columns[i];
                if (c.hasValue) {
                    include(c.min / 10.0);
                    include(c.max / 10.0);
                }
                if (c.fault) {
                    faults.append({firstKey + static_cast<double>(i) * keyStep, faultRow});
                }
            }
            if (!view.raw()) {
                envelopes_->traces.push_back(
                    {trace.line->pen().color(), firstKey, keyStep, std::move(view.columns)});
            }
        }
        trace.line->data()->set(line, true);
        trace.faults->data()->set(faults, true);
    }
}

void LiveChart::FitValues() {
    if (anyValue_) {
        const double pad = std::max(0.5, (valueMax_ - valueMin_) * 0.08);
        plot_->yAxis->setRange(valueMin_ - pad, valueMax_ + pad);
    }
}

void LiveChart::SetTraceVisible(TraceKey key, bool visible) {
    if (visible) {
        hidden_.erase(key);
    } else {
        hidden_.insert(key);
    }
    if (const auto it = traces_.find(key); it != traces_.end()) {
        it->second.line->setVisible(visible);
        it->second.faults->setVisible(visible);
        RebuildLegend();
    }
    stale_ = true;
    pace_->Request();
}

bool LiveChart::TraceVisible(TraceKey key) const {
    return hidden_.count(key) == 0;
}

void LiveChart::SetFollow(bool follow) {
    if (follow_ == follow) {
        return;
    }
    follow_ = follow;
    if (follow_) {
        pace_->Request();
    }
    emit followChanged(follow_);
}

void LiveChart::UserMovedView() {
    SetFollow(false);
}

void LiveChart::OnMouseMove(QMouseEvent* event) {
    if (!plot_->axisRect()->rect().contains(event->pos())) {
        cursor_->setVisible(false);
        plot_->replot(QCustomPlot::rpQueuedReplot);
        emit readoutChanged(QString());
        return;
    }
    const double key = plot_->xAxis->pixelToCoord(event->pos().x());
    cursor_->point1->setCoords(key, 0);
    cursor_->point2->setCoords(key, 1);
    cursor_->setVisible(true);
    plot_->replot(QCustomPlot::rpQueuedReplot);
    emit readoutChanged(ReadoutAt(key));
}

QString LiveChart::ReadoutAt(double key) const {
    const QDateTime time =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(key * 1000)));
    QStringList parts{time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    const std::int64_t at = TimeOf(key);
    for (const auto& [k, trace] : traces_) {
        if (!trace.line->visible()) {
            continue;
        }
        QString text = QStringLiteral("—");
        const monitor::TraceView view = trace.store.Query(at, at, 1);
        if (view.raw()) {
            // The latest sample at or before the time.
            const monitor::TracePoint* latest = nullptr;
            for (const monitor::TracePoint& p : view.points) {
                if (p.timeMs <= at) {
                    latest = &p;
                }
            }
            if (latest && latest->mark == monitor::Mark::Value) {
                text = Degrees(latest->tenths);
            } else if (latest && latest->mark == monitor::Mark::Fault) {
                text = tr("错误");
            }
        } else if (const monitor::TraceColumn& c = view.columns.front(); c.hasValue) {
            text = c.min == c.max ? Degrees(c.min)
                                  : QStringLiteral("%1–%2").arg(Degrees(c.min), Degrees(c.max));
        } else if (c.fault) {
            text = tr("错误");
        }
        parts << QStringLiteral("%1 %2").arg(trace.line->name(), text);
    }
    return parts.join(QStringLiteral("   "));
}

int LiveChart::PointCount(TraceKey key) const {
    const auto it = traces_.find(key);
    return it == traces_.end() ? 0 : static_cast<int>(it->second.store.Stored());
}

QCPGraph* LiveChart::Graph(TraceKey key) const {
    const auto it = traces_.find(key);
    return it == traces_.end() ? nullptr : it->second.line;
}

bool LiveChart::SavePng(const QString& path) {
    return Export([&] { return plot_->savePng(path); });
}

bool LiveChart::SavePdf(const QString& path) {
    // Lines a point wide: a hairline (a cosmetic pen) all but vanishes on paper.
    return Export([&] {
        return plot_->savePdf(path, 0, 0, QCP::epNoCosmetic, QStringLiteral("kvt7418"),
                              tr("温度趋势"));
    });
}

QPicture LiveChart::Picture(const QSize& size) {
    QPicture picture;
    Export([&] {
        QCPPainter painter(&picture);
        // As into a PDF: lines and text, a point wide.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        painter.setMode(QCPPainter::pmNonCosmetic);
        plot_->toPainter(&painter, size.width(), size.height());
        return true;
    });
    return picture;
}

bool LiveChart::Export(const std::function<bool()>& save) {
    // The chart as the next redraw would show it, without the pointer's line.
    const bool cursor = cursor_->visible();
    cursor_->setVisible(false);
    Prepare();
    const bool saved = save();
    cursor_->setVisible(cursor);
    return saved;
}

}  // namespace kvt::live
