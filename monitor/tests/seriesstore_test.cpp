// SPDX-License-Identifier: GPL-3.0-or-later
#include "seriesstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>

namespace kvt::monitor {
namespace {

// These tests fill sample stores and query them back, checking that a zoomed-out view still shows
// every extreme and gap while the number of stored entries stays bounded. Samples go in through
// Add with rising times, and Query answers either with the raw points or with an envelope of
// columns holding a range and flags. The TraceStore tests cover one trace at various shapes and
// zooms. The last test works through SeriesStore, which splits station readings into one store per
// station and trace.
constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kWeek = 7 * 24 * 3600 * kSecond;

// A week at one sample a second: 20.0 °C throughout, but for one spike, one fault mark and one
// missed answer, each a single sample.
struct Week {
    // Each moment is a whole multiple of kSecond, because Fill finds it by equality while stepping
    // one second at a time. They lie on different days, so even at 300 columns, about 34 minutes
    // each, no two of them share a column.
    static constexpr std::int64_t kSpikeMs = 3 * 24 * 3600 * kSecond + 17 * kSecond;
    static constexpr std::int64_t kFaultMs = 2 * 24 * 3600 * kSecond + 5 * kSecond;
    static constexpr std::int64_t kMissingMs = 5 * 24 * 3600 * kSecond + 59 * kSecond;

    // Raises mostStored after every single Add, as the count at the end could hide a higher peak
    // earlier in the week. The caller sets it to 0 first.
    static void Fill(TraceStore& store, std::size_t& mostStored) {
        for (std::int64_t t = 0; t < kWeek; t += kSecond) {
            if (t == kFaultMs) {
                store.Add(t, Mark::Fault);
            } else if (t == kMissingMs) {
                store.Add(t, Mark::Missing);
            } else {
                store.Add(t, Mark::Value, t == kSpikeMs ? 950 : 200);
            }
            mostStored = std::max(mostStored, store.Stored());
        }
    }
};

TEST(TraceStore, WeekAtFullZoomOutKeepsEverySpikeAndGap) {
    const StoreShape shape;
    TraceStore store(shape);
    std::size_t mostStored = 0;
    Week::Fill(store, mostStored);

    EXPECT_LE(mostStored, shape.Bound());
    EXPECT_LT(shape.Bound(), 20000u);  // against 604,800 samples
    // The columns are about 605 s and 2016 s wide, so each one has to summarise hundreds of
    // samples.
    for (const int columns : {1000, 300}) {
        const TraceView view = store.Query(0, kWeek - kSecond, columns);
        ASSERT_FALSE(view.raw());
        ASSERT_EQ(view.columns.size(), static_cast<std::size_t>(columns));
        int spikes = 0;
        int faults = 0;
        int missing = 0;
        for (const TraceColumn& c : view.columns) {
            EXPECT_TRUE(c.hasValue);
            // The fault and the missed answer carry no temperature. If either entered the range as
            // 0, the minimum of its column would drop below 200.
            EXPECT_EQ(c.min, 200);
            spikes += c.max == 950;
            EXPECT_TRUE(c.max == 950 || c.max == 200);
            faults += c.fault;
            missing += c.missing;
        }
        // A column, or the two that share the bucket the sample was folded into.
        EXPECT_GE(spikes, 1);
        EXPECT_LE(spikes, 2);
        EXPECT_GE(faults, 1);
        EXPECT_LE(faults, 2);
        EXPECT_GE(missing, 1);
        EXPECT_LE(missing, 2);
        // The spike at 259,217 s falls in column 428 of 1000 (259,217 / 604.8) or 128 of 300.
        // Counting spikes alone would not notice one drawn in the wrong place.
        const auto spikeColumn =
            static_cast<std::size_t>(static_cast<double>(Week::kSpikeMs) / view.columnMs);
        EXPECT_EQ(view.columns[spikeColumn].max, 950);
    }
}

TEST(TraceStore, RecentSamplesComeBackAsTheyWere) {
    TraceStore store(StoreShape{100, 10 * kSecond, 4, 3, 16});
    for (int i = 0; i < 500; ++i) {
        // The value equals the second, so a returned point shows by itself which sample it came
        // from.
        store.Add(i * kSecond,
                  i == 480   ? Mark::Missing
                  : i == 490 ? Mark::Fault
                             : Mark::Value,
                  static_cast<std::int16_t>(i));
    }
    // 475..495 s: 21 samples, with their neighbours 474 and 496.
    const TraceView view = store.Query(475 * kSecond, 495 * kSecond, 100);
    // Both checks stop the test on failure, since the loop below reads points by position and
    // expects the first to be the neighbour at 474 s.
    ASSERT_TRUE(view.raw());
    ASSERT_EQ(view.points.size(), 23u);
    for (std::size_t i = 0; i < view.points.size(); ++i) {
        const int second = 474 + static_cast<int>(i);
        EXPECT_EQ(view.points[i].timeMs, second * kSecond);
        const Mark mark = second == 480 ? Mark::Missing : second == 490 ? Mark::Fault : Mark::Value;
        EXPECT_EQ(view.points[i].mark, mark);
        if (mark == Mark::Value) {
            EXPECT_EQ(view.points[i].tenths, second);
        }
    }
    // More samples than columns: an envelope, each column the range of its samples.
    const TraceView columns = store.Query(420 * kSecond, 499 * kSecond, 8);
    ASSERT_FALSE(columns.raw());
    EXPECT_EQ(columns.columns[0].min, 420);
    EXPECT_EQ(columns.columns[0].max, 429);
    EXPECT_TRUE(columns.columns[6].missing);
    EXPECT_TRUE(columns.columns[7].fault);
    EXPECT_FALSE(columns.columns[7].missing);
    // Older than the recent samples: an envelope whatever the count.
    EXPECT_FALSE(store.Query(0, 10 * kSecond, 100).raw());
}

TEST(TraceStore, FewSamplesAreAllRecent) {
    TraceStore store;
    store.Add(5 * kSecond, Mark::Value, 10);
    store.Add(6 * kSecond, Mark::Value, 11);
    store.Add(4 * kSecond, Mark::Value, 99);  // older than the latest: ignored
    // The window reaches past the samples on both sides, and only the two accepted ones come back,
    // with no filler points.
    const TraceView view = store.Query(0, 100 * kSecond, 10);
    ASSERT_TRUE(view.raw());
    ASSERT_EQ(view.points.size(), 2u);
    EXPECT_EQ(view.points[1].tenths, 11);
    EXPECT_EQ(store.Stored(), 2u);
    // The ignored sample at 4 s must not move the start of the series back either.
    EXPECT_EQ(store.FirstMs(), 5 * kSecond);
    EXPECT_EQ(store.LastMs(), 6 * kSecond);
}

// Random samples at uneven intervals through every level and the coarsest level's widening:
// each sample lies within its column's range (the envelope never hides one), and no column
// shows a value that no sample had.
TEST(TraceStore, EnvelopeHoldsEverySampleAndInventsNone) {
    // Deliberately small, so that 20,000 samples averaging 1.5 s apart, over eight hours in all,
    // run far past what the fine levels can hold.
    const StoreShape shape{50, 2 * kSecond, 3, 3, 8};
    TraceStore store(shape);
    std::mt19937 random(7);
    std::vector<TracePoint> samples;
    std::int64_t t = 0;
    for (int i = 0; i < 20000; ++i) {
        // The step is at least 1 ms, so times strictly rise and no sample is dropped as older than
        // the latest.
        t += 1 + static_cast<std::int64_t>(random() % 3000);
        const unsigned kind = random() % 50;
        const Mark mark = kind == 0 ? Mark::Fault : kind == 1 ? Mark::Missing : Mark::Value;
        // The cast to int comes before the subtraction because the generator's numbers are
        // unsigned: a draw of 600 has to give -400 and not wrap around. Values run from -1000 to
        // 1000.
        const auto tenths = static_cast<std::int16_t>(static_cast<int>(random() % 2001) - 1000);
        samples.push_back({t, mark == Mark::Value ? tenths : std::int16_t{0}, mark});
        store.Add(t, mark, tenths);
        // Checked after each Add, so the bound also has to hold in the middle of folding and
        // widening.
        ASSERT_LE(store.Stored(), shape.Bound());
    }
    // Marks are left out, so the 0 they carry in samples does not count as a measured value.
    std::set<std::int16_t> values;
    for (const TracePoint& p : samples) {
        if (p.mark == Mark::Value) {
            values.insert(p.tenths);
        }
    }
    for (const int columns : {7, 100, 1000}) {
        // The whole run, a stretch in its middle, and the last 200 s, which lies closest to the
        // newest samples.
        for (const auto& [from, to] : {std::pair<std::int64_t, std::int64_t>{0, t},
                                       {t / 3, t / 2},
                                       {t - 200 * kSecond, t}}) {
            const TraceView view = store.Query(from, to, columns);
            // Raw points have no columns to check.
            if (view.raw()) {
                continue;
            }
            for (const TracePoint& p : samples) {
                if (p.timeMs < from || p.timeMs > to) {
                    continue;
                }
                // A sample exactly at the end of the window can come out one past the last column,
                // such as 7 of 7, so the index is held at columns - 1.
                const auto c = std::min<std::size_t>(
                    columns - 1,
                    static_cast<std::size_t>(static_cast<double>(p.timeMs - from) / view.columnMs));
                const TraceColumn& column = view.columns[c];
                if (p.mark == Mark::Value) {
                    ASSERT_TRUE(column.hasValue);
                    ASSERT_LE(column.min, p.tenths);
                    ASSERT_GE(column.max, p.tenths);
                } else {
                    // A mark has to set its own flag. The column may still hold values from other
                    // samples, so hasValue is not checked here.
                    ASSERT_TRUE(p.mark == Mark::Fault ? column.fault : column.missing);
                }
            }
            for (const TraceColumn& column : view.columns) {
                if (column.hasValue) {
                    ASSERT_TRUE(values.count(column.min) && values.count(column.max));
                }
            }
        }
    }
}

TEST(SeriesStore, EachStationItsOwnTraces) {
    SeriesStore store;
    StationReading one{1, 1000, true, {}};
    one.traces[0] = Temperature{false, 215};
    one.traces[kColdJunction] = Temperature{false, 301};
    StationReading two{2, 1010, true, {}};
    two.traces[0] = Temperature{true, 0};
    store.Add(one);
    store.Add(two);
    // An unanswered cycle carries no traces, yet it adds a Missing point to both traces station 1
    // has shown so far.
    store.Add(StationReading{1, 2000, false, {}});
    EXPECT_EQ(store.Traces(), 3u);
    // Neither a reading without a value for a trace nor an unanswered cycle creates a store for
    // it, and Find returns null for one that does not exist.
    EXPECT_EQ(store.Find(1, 1), nullptr);
    EXPECT_EQ(store.Find(3, 0), nullptr);

    const TraceView ch1 = store.Find(1, 0)->Query(0, 3000, 100);
    ASSERT_EQ(ch1.points.size(), 2u);
    EXPECT_EQ(ch1.points[0].tenths, 215);
    EXPECT_EQ(ch1.points[1].mark, Mark::Missing);
    EXPECT_EQ(store.Find(1, kColdJunction)->Query(0, 3000, 100).points[0].tenths, 301);
    const TraceView other = store.Find(2, 0)->Query(0, 3000, 100);
    ASSERT_EQ(other.points.size(), 1u);
    EXPECT_EQ(other.points[0].mark, Mark::Fault);
    // Two points each for station 1's channel and cold junction, a value and a missed answer, plus
    // the one fault of station 2.
    EXPECT_EQ(store.Stored(), 5u);
}

}  // namespace
}  // namespace kvt::monitor
