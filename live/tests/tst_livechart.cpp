// SPDX-License-Identifier: GPL-3.0-or-later
// The live chart fed readings directly: traces kept apart by station, a run of days held in
// bounded memory with its spikes, gaps and fault marks still drawn at full zoom-out, and the
// followed span at full resolution at any rate. Pictures are read back pixel by pixel.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <optional>
#include <set>

#include "livechart.h"
#include "qcustomplot.h"

using namespace kvt;
using namespace kvt::live;

namespace {

const QDateTime kStart = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);

double KeyAt(std::int64_t ms) {
    return static_cast<double>(kStart.addMSecs(ms).toMSecsSinceEpoch()) / 1000.0;
}

// Station `station`'s reading at `ms` (on the run's clock, which starts at 0) with CH1 only.
monitor::StationReading Ch1(int station, std::int64_t ms, std::optional<Temperature> ch1,
                            bool answered = true) {
    monitor::StationReading r{station, ms, answered, {}};
    r.traces[0] = ch1;
    return r;
}

Temperature Tenths(int tenths) {
    return {false, static_cast<std::int16_t>(tenths)};
}

const QColor kCh1(0x1f, 0x77, 0xb4);

// The chart as drawn now.
QImage Picture(LiveChart& chart) {
    chart.Replot();
    return chart.Plot()->toPixmap().toImage();
}

// A pixel of `colour` in column `x`, rows from the pixel of `high` to that of `low` (°C).
bool Drawn(const LiveChart& chart, const QImage& picture, int x, double high, double low,
           const std::function<bool(QColor)>& isColour) {
    const auto top = static_cast<int>(chart.Plot()->yAxis->coordToPixel(high));
    const auto bottom = static_cast<int>(chart.Plot()->yAxis->coordToPixel(low));
    for (int y = top; y <= bottom; ++y) {
        if (isColour(picture.pixelColor(x, y))) {
            return true;
        }
    }
    return false;
}

bool IsCh1(QColor c) {
    return c == kCh1;
}

// CH1's colour smoothed into the white ground, as a scatter cross is drawn.
bool IsBluish(QColor c) {
    return c.blue() - c.red() > 50 && c.blue() > c.green();
}

}  // namespace

class LiveChartTest : public QObject {
    Q_OBJECT
private slots:
    void stationsKeepTheirOwnTraces();
    void aLongRunIsBoundedAndShowsItsSpikesGapsAndFaults();
    void theFollowedSpanStaysAtFullResolution();
};

void LiveChartTest::stationsKeepTheirOwnTraces() {
    LiveChart chart;
    for (std::int64_t ms : {0, 1000}) {
        chart.Add(Ch1(1, ms, Tenths(235)), kStart.addMSecs(ms));
        chart.Add(Ch1(2, ms, Tenths(300)), kStart.addMSecs(ms));
    }
    chart.Add(Ch1(1, 2000, Tenths(236)), kStart.addMSecs(2000));
    chart.Add(Ch1(2, 2000, std::nullopt, false), kStart.addMSecs(2000));  // no answer
    chart.Add(Ch1(1, 3000, Temperature{true, 0}), kStart.addMSecs(3000));
    chart.Add(Ch1(2, 3000, Tenths(310)), kStart.addMSecs(3000));
    QCOMPARE(chart.ReadoutAt(KeyAt(2500)).section("   ", 1), QString("站1 CH1 23.6   站2 CH1 —"));
    QCOMPARE(chart.ReadoutAt(KeyAt(3500)).section("   ", 1),
             QString("站1 CH1 错误   站2 CH1 31.0"));
    QCOMPARE(chart.PointCount({1, 0}), 4);
    QCOMPARE(chart.PointCount({2, 0}), 4);
    QCOMPARE(chart.PointCount({2, 1}), 0);  // CH2 never read

    // Station 1 (and a recording that names none) in the chart's first colours; another station
    // in colours of its own.
    QCOMPARE(LiveChart::TraceColor({1, 0}), kCh1);
    QCOMPARE(LiveChart::TraceColor({0, 0}), kCh1);
    QVERIFY(LiveChart::TraceColor({2, 0}) != kCh1);
    // One channel of eight stations, and the nine channels of one station, each in a colour of
    // its own.
    std::set<QRgb> ch5OfEach;
    std::set<QRgb> ofStation5;
    for (int i = 1; i <= 9; ++i) {
        if (i <= 8) {
            ch5OfEach.insert(LiveChart::TraceColor({i, 4}).rgb());
        }
        ofStation5.insert(LiveChart::TraceColor({5, i - 1}).rgb());
    }
    QCOMPARE(ch5OfEach.size(), std::size_t(8));
    QCOMPARE(ofStation5.size(), std::size_t(9));
    QCOMPARE(chart.Graph({2, 0})->pen().color(), LiveChart::TraceColor({2, 0}));

    chart.SetTraceVisible({2, 0}, false);
    QCOMPARE(chart.ReadoutAt(KeyAt(2500)).section("   ", 1), QString("站1 CH1 23.6"));
}

void LiveChartTest::aLongRunIsBoundedAndShowsItsSpikesGapsAndFaults() {
    // Three days at 1 s: CH1 at 20.0 °C, a spike of one sample at 12 h, the fault mark once at
    // 18 h, no answer from 36 h to 38 h.
    constexpr std::int64_t kHour = 3600 * 1000;
    constexpr std::int64_t kSpike = 12 * kHour;
    constexpr std::int64_t kFault = 18 * kHour;
    constexpr std::int64_t kGapFrom = 36 * kHour;
    constexpr std::int64_t kGapTo = 38 * kHour;
    constexpr int kSeconds = 3 * 24 * 3600;
    LiveChart chart;
    chart.resize(900, 500);
    chart.show();
    for (std::int64_t ms = 0; ms < kSeconds * std::int64_t{1000}; ms += 1000) {
        const bool answered = ms < kGapFrom || ms >= kGapTo;
        const Temperature t = ms == kSpike   ? Tenths(1234)
                              : ms == kFault ? Temperature{true, 0}
                                             : Tenths(200);
        chart.Add(Ch1(1, ms, t, answered), kStart);
    }
    // Bounded: the recent hour in samples, the rest in buckets.
    QVERIFY2(chart.PointCount({1, 0}) <= int(monitor::StoreShape().Bound()),
             qPrintable(QString::number(chart.PointCount({1, 0}))));
    // Older data read out as its bucket's range.
    QVERIFY2(chart.ReadoutAt(KeyAt(kSpike)).endsWith("CH1 20.0–123.4"),
             qPrintable(chart.ReadoutAt(KeyAt(kSpike))));

    chart.SetFollow(false);
    chart.ShowAll();
    const QImage picture = Picture(chart);
    const QCPAxis* keys = chart.Plot()->xAxis;
    const auto x = [&](std::int64_t ms) { return static_cast<int>(keys->coordToPixel(KeyAt(ms))); };
    // The spike of one sample reaches its height.
    bool spike = false;
    for (int dx = -1; dx <= 1; ++dx) {
        spike = spike || Drawn(chart, picture, x(kSpike) + dx, 123.0, 100.0, IsCh1);
    }
    QVERIFY(spike);
    // The line runs before and after the gap, not in it.
    QVERIFY(Drawn(chart, picture, x(30 * kHour), 21.0, 19.0, IsCh1));
    QVERIFY(Drawn(chart, picture, x(40 * kHour), 21.0, 19.0, IsCh1));
    for (int column = x(kGapFrom + kHour / 4); column <= x(kGapTo - kHour / 4); ++column) {
        QVERIFY2(!Drawn(chart, picture, column, 21.0, 19.0, IsCh1),
                 qPrintable(QString::number(column)));
    }
    // The fault mark's cross in the band along the foot, and no other there.
    const QRect area = chart.Plot()->axisRect()->rect();
    const auto crossAt = [&](int around) {
        for (int column = around - 4; column <= around + 4; ++column) {
            for (int y = area.bottom() - area.height() / 20; y <= area.bottom(); ++y) {
                if (IsBluish(picture.pixelColor(column, y))) {
                    return true;
                }
            }
        }
        return false;
    };
    QVERIFY(crossAt(x(kFault)));
    QVERIFY(!crossAt(x(30 * kHour)));
}

void LiveChartTest::theFollowedSpanStaysAtFullResolution() {
    // As fast as the line allows at 115200 baud: a reading every 3 ms, a minute followed. The
    // readings step by a tenth at each sample, so that any bucket would show a range.
    LiveChart chart;
    chart.SetSpanSeconds(60);
    chart.SetSampleSpacingMs(3);
    chart.Clear();
    constexpr int kReadings = 2 * 60 * 1000 / 3;  // two minutes
    for (int i = 0; i < kReadings; ++i) {
        chart.Add(Ch1(1, i * 3, Tenths(200 + i % 50)), kStart);
    }
    const int minuteAgo = kReadings - 60 * 1000 / 3;
    QVERIFY2(chart.ReadoutAt(KeyAt(minuteAgo * 3))
                 .endsWith(QString("CH1 %1").arg((200 + minuteAgo % 50) / 10.0, 0, 'f', 1)),
             qPrintable(chart.ReadoutAt(KeyAt(minuteAgo * 3))));
}

QTEST_MAIN(LiveChartTest)
#include "tst_livechart.moc"
