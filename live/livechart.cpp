// SPDX-License-Identifier: GPL-3.0-or-later
#include "livechart.h"

#include <QDateTime>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "qcustomplot.h"

namespace kvt::live {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows of the fault band, on an axis of range 0..1 whose foot the band takes.
double FaultRow(int trace) {
    return 0.02 + 0.012 * trace;
}

double KeyOf(const QDateTime& time) {
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

// A legend entry drawn once and kept as a picture: its name, colour and font never change, while
// QCustomPlot measured and laid its text out again at every redraw of the chart.
class KeptLegendItem : public QCPPlottableLegendItem {
public:
    using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
    void draw(QCPPainter* painter) override {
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

QColor LiveChart::TraceColor(int trace) {
    // Nine colours told apart on a white ground; the cold junction in grey.
    static const QColor kColours[kTraces] = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                             QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                             QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                             QColor(0xe3, 0x77, 0xc2), QColor(0xbc, 0xbd, 0x22),
                                             QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f)};
    return kColours[trace];
}

LiveChart::LiveChart(QWidget* parent) : QWidget(parent), plot_(new QCustomPlot(this)) {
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

    for (int t = 0; t < kTraces; ++t) {
        QCPGraph* graph = plot_->addGraph(plot_->xAxis, plot_->yAxis);
        graph->setName(t == kColdJunction ? tr("冷端") : TraceName(t));
        // A cosmetic one-pixel pen: wider pens cost QCustomPlot many times the drawing time.
        graph->setPen(QPen(TraceColor(t), 0));
        graph->setAdaptiveSampling(true);
        graphs_[t] = graph;
        AddToLegend(t);

        QCPGraph* faults = plot_->addGraph(plot_->xAxis, plot_->yAxis2);
        faults->setLineStyle(QCPGraph::lsNone);
        faults->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, TraceColor(t), 7));
        faults_[t] = faults;
    }
    plot_->legend->setVisible(true);
    plot_->legend->setFont(font());
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    // One paint buffer for every layer: QCustomPlot's own overlay layer, buffered apart, would
    // cost a second clearing and a second blending of the whole plot at each redraw.
    plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->axisRect()->setRangeDragAxes(plot_->xAxis, plot_->yAxis);
    plot_->axisRect()->setRangeZoomAxes(plot_->xAxis, plot_->yAxis);

    cursor_ = new QCPItemStraightLine(plot_);
    cursor_->setPen(QPen(Qt::gray, 1, Qt::DashLine));
    cursor_->setVisible(false);

    connect(plot_, &QCustomPlot::mousePress, this, [this] { UserMovedView(); });
    connect(plot_, &QCustomPlot::mouseWheel, this, [this] { UserMovedView(); });
    connect(plot_, &QCustomPlot::mouseMove, this, &LiveChart::OnMouseMove);
    Clear();
}

void LiveChart::Clear() {
    for (int t = 0; t < kTraces; ++t) {
        graphs_[t]->data()->clear();
        faults_[t]->data()->clear();
    }
    empty_ = true;
    const double now = KeyOf(QDateTime::currentDateTime());
    plot_->xAxis->setRange(now - spanSeconds_, now);
    plot_->yAxis->setRange(0, 50);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void LiveChart::Add(const Cycle& cycle) {
    const double key = KeyOf(cycle.time);
    for (int t = 0; t < kTraces; ++t) {
        const Cell& cell = cycle.answered() ? cycle.cells[t] : Cell{};
        graphs_[t]->addData(key, cell.state == CellState::Value ? cell.celsius : kNaN);
        if (cell.state == CellState::Fault) {
            faults_[t]->addData(key, FaultRow(t));
        }
    }
    if (empty_) {
        firstKey_ = key;
        empty_ = false;
    }
    lastKey_ = key;
    if (follow_) {
        FitToView();
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void LiveChart::Replot() {
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void LiveChart::ShowAll() {
    if (empty_) {
        return;
    }
    const double margin = std::max(1.0, (lastKey_ - firstKey_) * 0.02);
    plot_->xAxis->setRange(firstKey_ - margin, lastKey_ + margin);
    FitValues(QCPRange());
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void LiveChart::FitToView() {
    const double span =
        plot_->xAxis->range().size() > 0 ? plot_->xAxis->range().size() : spanSeconds_;
    const QCPRange keys(lastKey_ - span * 0.95, lastKey_ + span * 0.05);
    plot_->xAxis->setRange(keys);
    FitValues(keys);
}

void LiveChart::FitValues(const QCPRange& keys) {
    bool found = false;
    QCPRange values;
    for (int t = 0; t < kTraces; ++t) {
        if (!graphs_[t]->visible()) {
            continue;
        }
        bool any = false;
        const QCPRange r = graphs_[t]->getValueRange(any, QCP::sdBoth, keys);
        if (any) {
            values =
                found ? QCPRange(std::min(values.lower, r.lower), std::max(values.upper, r.upper))
                      : r;
            found = true;
        }
    }
    if (found) {
        const double pad = std::max(0.5, values.size() * 0.08);
        plot_->yAxis->setRange(values.lower - pad, values.upper + pad);
    }
}

void LiveChart::SetTraceVisible(int trace, bool visible) {
    graphs_[trace]->setVisible(visible);
    faults_[trace]->setVisible(visible);
    if (visible) {
        AddToLegend(trace);
    } else {
        graphs_[trace]->removeFromLegend();
    }
    if (follow_) {
        FitToView();
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void LiveChart::AddToLegend(int trace) {
    if (!plot_->legend->hasItemWithPlottable(graphs_[trace])) {
        plot_->legend->addItem(new KeptLegendItem(plot_->legend, graphs_[trace]));
    }
}

bool LiveChart::TraceVisible(int trace) const {
    return graphs_[trace]->visible();
}

void LiveChart::SetFollow(bool follow) {
    if (follow_ == follow) {
        return;
    }
    follow_ = follow;
    if (follow_ && !empty_) {
        FitToView();
        plot_->replot(QCustomPlot::rpQueuedReplot);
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
    for (int t = 0; t < kTraces; ++t) {
        if (!graphs_[t]->visible()) {
            continue;
        }
        const QSharedPointer<QCPGraphDataContainer> data = graphs_[t]->data();
        auto it = data->findEnd(key, false);  // the first point after the pointer
        QString text = QStringLiteral("—");
        if (it != data->constBegin()) {
            --it;
            if (!std::isnan(it->value)) {
                text = QString::number(it->value, 'f', 1);
            } else {
                const QSharedPointer<QCPGraphDataContainer> faults = faults_[t]->data();
                auto f = faults->findEnd(it->key, false);
                if (f != faults->constBegin() && (--f)->key == it->key) {
                    text = tr("错误");
                }
            }
        }
        parts << QStringLiteral("%1 %2").arg(graphs_[t]->name(), text);
    }
    return parts.join(QStringLiteral("   "));
}

int LiveChart::PointCount(int trace) const {
    return graphs_[trace]->data()->size();
}

}  // namespace kvt::live
