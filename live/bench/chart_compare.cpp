// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement behind the live view's choice of chart library: 9 traces of 200,000 points
// each, drawn at full span by QCustomPlot and by Qt Charts under the same conditions (one
// window of the same size, the same data, a range change before each redraw so that neither
// library can reuse its last picture), median of 50 redraws, and the memory each holds the
// data in. Built only where Qt Charts is installed; scripts/bench runs it.
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "benchrow.h"
#include "qcustomplot.h"

namespace {

constexpr int kTraces = 9;
constexpr int kPoints = 200000;
constexpr int kRuns = 50;

double RssMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

double Value(int trace, int i) {
    return 20.0 + trace * 5 + 3.0 * std::sin(i / 500.0 + trace) + (i % 7) * 0.1;
}

struct Figures {
    double medianMs = 0;
    double maxMs = 0;
    double dataMiB = 0;
};

// Times `redraw(run)` kRuns times and returns median and maximum.
Figures Time(const std::function<void(int)>& redraw) {
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        redraw(run);
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {(ms[kRuns / 2 - 1] + ms[kRuns / 2]) / 2, ms.back(), 0};
}

Figures MeasureQCustomPlot() {
    const double before = RssMiB();
    QCustomPlot plot;
    plot.resize(1000, 600);
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
    for (int t = 0; t < kTraces; ++t) {
        QCPGraph* graph = plot.addGraph();
        graph->setPen(QPen(QColor::fromHsv(t * 40, 255, 200)));
        QVector<QCPGraphData> data(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            data[i] = QCPGraphData(1.7e9 + i, Value(t, i));
        }
        graph->data()->set(data, true);
    }
    plot.show();
    plot.rescaleAxes();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
    Figures f = Time([&](int run) {
        plot.xAxis->setRange(1.7e9 - (run % 2), 1.7e9 + kPoints);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    });
    f.dataMiB = RssMiB() - before;
    return f;
}

Figures MeasureQtCharts() {
    const double before = RssMiB();
    auto* chart = new QChart;  // the view owns it
    chart->legend()->hide();
    auto* x = new QDateTimeAxis;
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (int t = 0; t < kTraces; ++t) {
        auto* series = new QLineSeries;
        QList<QPointF> points(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            points[i] = QPointF(1.7e12 + i * 1000.0, Value(t, i));
        }
        series->replace(points);
        series->setPen(QPen(QColor::fromHsv(t * 40, 255, 200)));
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    y->setRange(10, 70);
    QChartView view(chart);
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    Figures f = Time([&](int run) {
        x->setRange(QDateTime::fromMSecsSinceEpoch(qint64(1.7e12) - (run % 2) * 1000),
                    QDateTime::fromMSecsSinceEpoch(qint64(1.7e12) + qint64(kPoints) * 1000));
        view.viewport()->repaint();
    });
    f.dataMiB = RssMiB() - before;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto row = [](const char* library, const Figures& f) {
        kvt::bench::PrintRow(
            QStringLiteral("Chart full-span redraw, %1 traces × %2 points, %3")
                .arg(kTraces)
                .arg(kPoints)
                .arg(QLatin1String(library)),
            QStringLiteral("median %1 ms, max %2 ms of %3")
                .arg(f.medianMs, 0, 'f', 1)
                .arg(f.maxMs, 0, 'f', 1)
                .arg(kRuns),
            QStringLiteral("memory for the data and chart %1 MiB").arg(f.dataMiB, 0, 'f', 0),
            QStringLiteral("≤ 33 ms median"), f.medianMs <= 33);
    };
    row("QCustomPlot", MeasureQCustomPlot());
    row("Qt Charts", MeasureQtCharts());
    return 0;
}
