// SPDX-License-Identifier: GPL-3.0-or-later
#include "seriesstore.h"

#include <algorithm>

namespace kvt::monitor {

namespace {

// Keeps each trace as a ring of recent samples followed by levels of ever wider buckets, and
// answers views from both. A sample enters at the recent ring; when that is full its oldest sample
// is folded into the finest level, whose own oldest bucket moves on to the next level when it
// fills up in turn. The coarsest level has nowhere to pass buckets on to and widens them instead.
// All of this relies on samples arriving in time order, which Add enforces and the binary searches
// need. The bits here combine, as one bucket may hold values, faults and missing answers together.
constexpr std::uint8_t kHasValue = 1;
constexpr std::uint8_t kFault = 2;
constexpr std::uint8_t kMissing = 4;

// The start of the bucket of `widthMs` that holds `t`, also for times before 0.
std::int64_t BucketStart(std::int64_t t, std::int64_t widthMs) {
    // Division truncates towards zero, so a negative remainder needs one step down: with width 10,
    // -5 gives q = 0 and start -10, while -10 stays at -10.
    const std::int64_t q = t / widthMs;
    return (t % widthMs < 0 ? q - 1 : q) * widthMs;
}

// The first index of `ring` whose item does not end before `t`.
template <class Ring, class End>
std::size_t FirstEndingFrom(const Ring& ring, std::int64_t t, End end) {
    // Binary search, so the ends must not decrease along the ring; the result is the ring's size
    // when all items end before the time.
    std::size_t lo = 0;
    std::size_t hi = ring.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (end(ring[mid]) < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

void Include(TraceColumn& c, bool hasValue, std::int16_t min, std::int16_t max, bool fault,
             bool missing) {
    if (hasValue) {
        // The column's range means nothing until it has a value, so the first one replaces it
        // rather than being compared with its zeros.
        c.min = c.hasValue ? std::min(c.min, min) : min;
        c.max = c.hasValue ? std::max(c.max, max) : max;
        c.hasValue = true;
    }
    c.fault = c.fault || fault;
    c.missing = c.missing || missing;
}

}  // namespace

// Shape values too small to work with are raised. A level needs two buckets because Widen shrinks
// it to half its capacity, which one bucket could never reach. The default shape gives widths of
// 10000, 60000, 360000 and 2160000 ms.
TraceStore::TraceStore(const StoreShape& shape)
    : recent_(static_cast<std::size_t>(std::max(1, shape.recentSamples))) {
    std::int64_t width = std::max<std::int64_t>(1, shape.firstBucketMs);
    for (int i = 0; i < std::max(1, shape.levels); ++i) {
        levels_.push_back({width, detail::Ring<Bucket>(static_cast<std::size_t>(
                                      std::max(2, shape.bucketsPerLevel)))});
        width *= std::max(2, shape.factor);
    }
}

TraceStore::Bucket TraceStore::BucketOf(const TracePoint& p) {
    const std::uint8_t mark = p.mark == Mark::Value   ? kHasValue
                              : p.mark == Mark::Fault ? kFault
                                                      : kMissing;
    return {p.timeMs, p.timeMs, p.tenths, p.tenths, mark};
}

void TraceStore::Merge(Bucket& into, const Bucket& b) {
    // A bucket of gaps alone carries 0 as its range, which must not enter the minimum or maximum.
    if (b.marks & kHasValue) {
        const bool both = into.marks & kHasValue;
        into.min = both ? std::min(into.min, b.min) : b.min;
        into.max = both ? std::max(into.max, b.max) : b.max;
    }
    into.firstMs = std::min(into.firstMs, b.firstMs);
    into.lastMs = std::max(into.lastMs, b.lastMs);
    into.marks |= b.marks;
}

void TraceStore::Add(std::int64_t timeMs, Mark mark, std::int16_t tenths) {
    if (const std::optional<std::int64_t> last = LastMs(); last && timeMs < *last) {
        return;
    }
    // The oldest sample is folded before it is popped, and popped before the push, since the ring
    // does not check for room itself.
    if (recent_.full()) {
        Fold(0, BucketOf(recent_.front()));
        recent_.pop_front();
    }
    recent_.push_back({timeMs, mark == Mark::Value ? tenths : std::int16_t{0}, mark});
}

// Puts a bucket at the new end of a level, merging it with the last one when both start in the
// same width. A full level first makes room, which may cascade through the coarser levels.
void TraceStore::Fold(std::size_t index, const Bucket& b) {
    Level& level = levels_[index];
    auto mergeable = [&level](const Bucket& into, const Bucket& from) {
        return BucketStart(into.firstMs, level.widthMs) == BucketStart(from.firstMs, level.widthMs);
    };
    if (level.buckets.full() && !mergeable(level.buckets.back(), b)) {
        if (index + 1 < levels_.size()) {
            // The front is passed by reference, so it may be popped only after the next level has
            // taken it.
            Fold(index + 1, level.buckets.front());
            level.buckets.pop_front();
        } else {
            Widen(level);
        }
    }
    // Tested again because Widen may have changed the width: buckets at 40000 and 50000 are apart
    // at 10000 ms but share the start 40000 at 20000 ms.
    if (!level.buckets.empty() && mergeable(level.buckets.back(), b)) {
        Merge(level.buckets.back(), b);
        return;
    }
    level.buckets.push_back(b);
}

// Leaves at most half the capacity in use, so the caller has room to push. With capacity 4 and
// width 10, buckets at 0, 10, 40 and 50 become two at width 20.
void TraceStore::Widen(Level& level) {
    // Doubling the width merges neighbours; sparse buckets may need it more than once.
    while (level.buckets.size() > level.buckets.capacity() / 2) {
        level.widthMs *= 2;
        std::vector<Bucket> merged;
        merged.reserve(level.buckets.size());
        for (std::size_t i = 0; i < level.buckets.size(); ++i) {
            const Bucket& b = level.buckets[i];
            if (!merged.empty() && BucketStart(merged.back().firstMs, level.widthMs) ==
                                       BucketStart(b.firstMs, level.widthMs)) {
                Merge(merged.back(), b);
            } else {
                merged.push_back(b);
            }
        }
        level.buckets.assign(std::move(merged));
    }
}

std::size_t TraceStore::Stored() const {
    std::size_t n = recent_.size();
    for (const Level& level : levels_) {
        n += level.buckets.size();
    }
    return n;
}

// The oldest data sits in the coarsest level that holds anything, so the search runs from the
// coarsest down.
std::optional<std::int64_t> TraceStore::FirstMs() const {
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
        if (!level->buckets.empty()) {
            return level->buckets.front().firstMs;
        }
    }
    return recent_.empty() ? std::nullopt : std::optional<std::int64_t>(recent_.front().timeMs);
}

// Looking at the recent samples is enough: Add pushes one right after popping, so they are empty
// only before the first sample.
std::optional<std::int64_t> TraceStore::LastMs() const {
    if (!recent_.empty()) {
        return recent_.back().timeMs;
    }
    return std::nullopt;
}

TraceView TraceStore::Query(std::int64_t fromMs, std::int64_t toMs, int columns) const {
    TraceView view;
    if (columns <= 0 || toMs < fromMs) {
        return view;
    }
    auto sampleTime = [](const TracePoint& p) { return p.timeMs; };
    const std::size_t first = FirstEndingFrom(recent_, fromMs, sampleTime);
    // One past the inclusive end, so a sample exactly at toMs still belongs to the span.
    const std::size_t end = FirstEndingFrom(recent_, toMs + 1, sampleTime);
    const bool olderKept = !levels_[0].buckets.empty();
    // An empty store takes this way out too, with no points; the first test keeps front() from
    // being called on an empty ring.
    if ((!olderKept || fromMs >= recent_.front().timeMs) &&
        end - first <= static_cast<std::size_t>(columns)) {
        for (std::size_t i = first > 0 ? first - 1 : 0; i < std::min(end + 1, recent_.size());
             ++i) {
            view.points.push_back(recent_[i]);
        }
        return view;
    }

    view.columns.resize(static_cast<std::size_t>(columns));
    // Both ends are included, hence the + 1: 0 to 999 over 100 columns gives 10 ms each.
    view.columnMs = static_cast<double>(toMs - fromMs + 1) / columns;
    auto column = [&](std::int64_t t) {
        const auto c = static_cast<int>(static_cast<double>(t - fromMs) / view.columnMs);
        // Clamped so that rounding in the division cannot give an index past the last column.
        return static_cast<std::size_t>(std::clamp(c, 0, columns - 1));
    };
    for (const Level& level : levels_) {
        const std::size_t from =
            FirstEndingFrom(level.buckets, fromMs, [](const Bucket& b) { return b.lastMs; });
        for (std::size_t i = from; i < level.buckets.size(); ++i) {
            const Bucket& b = level.buckets[i];
            if (b.firstMs > toMs) {
                break;
            }
            const std::size_t last = column(std::min(b.lastMs, toMs));
            // Where in the bucket its extremes fell is not kept, so every column it touches gets
            // its whole range. With 1000 ms columns from 10000, a bucket of 12000 to 19000 fills
            // columns 2 to 9.
            for (std::size_t c = column(std::max(b.firstMs, fromMs)); c <= last; ++c) {
                Include(view.columns[c], b.marks & kHasValue, b.min, b.max, b.marks & kFault,
                        b.marks & kMissing);
            }
        }
    }
    for (std::size_t i = first; i < end; ++i) {
        const TracePoint& p = recent_[i];
        Include(view.columns[column(p.timeMs)], p.mark == Mark::Value, p.tenths, p.tenths,
                p.mark == Mark::Fault, p.mark == Mark::Missing);
    }
    return view;
}

void SeriesStore::Add(const StationReading& reading) {
    if (!reading.answered) {
        // Keys sort by station, then trace, so this walks just the station's traces; one that has
        // never given a reading has none and gets no gap.
        for (auto it = traces_.lower_bound({reading.station, 0});
             it != traces_.end() && it->first.first == reading.station; ++it) {
            it->second.Add(reading.timeMs, Mark::Missing);
        }
        return;
    }
    for (int trace = 0; trace < kTraces; ++trace) {
        if (const std::optional<Temperature>& t = reading.traces[trace]) {
            // Builds a store only for a new key; an existing trace keeps its samples.
            traces_.try_emplace({reading.station, trace}, shape_)
                .first->second.Add(reading.timeMs, *t);
        }
    }
}

const TraceStore* SeriesStore::Find(int station, int trace) const {
    const auto it = traces_.find({station, trace});
    return it == traces_.end() ? nullptr : &it->second;
}

std::size_t SeriesStore::Stored() const {
    std::size_t n = 0;
    for (const auto& [key, trace] : traces_) {
        n += trace.Stored();
    }
    return n;
}

}  // namespace kvt::monitor
