// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's memory of a run, bounded however long the run lasts. Each trace keeps its
// latest samples at full resolution; older samples are folded into buckets of a growing
// width that keep their minimum, maximum and whether a gap (a fault mark, no answer) fell in
// them, so that a view of a whole week still shows every spike and every dropout. Widths grow
// by a factor from level to level; when the coarsest level is full its buckets are merged in
// pairs. Times are milliseconds on the monotonic clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "reading.h"

namespace kvt::monitor {

enum class Mark : std::uint8_t {
    Value,
    Fault,    // the module's fault mark (an open input)
    Missing,  // no answer, or the port was lost
};

struct TracePoint {
    std::int64_t timeMs = 0;
    std::int16_t tenths = 0;  // a Value's
    Mark mark = Mark::Value;
};

// One pixel column of a view: the range of the values in it, and whether a gap fell in it.
struct TraceColumn {
    bool hasValue = false;
    std::int16_t min = 0;  // tenths, when hasValue
    std::int16_t max = 0;
    bool fault = false;
    bool missing = false;
};

// What to draw of a span. Where the span holds no more samples than columns, and only samples
// kept at full resolution, `points` holds them, with the one before and the one after the span
// where they exist; otherwise `columns` holds one entry per column, column i covering
// [fromMs + i * columnMs, fromMs + (i + 1) * columnMs).
struct TraceView {
    std::vector<TracePoint> points;
    std::vector<TraceColumn> columns;
    double columnMs = 0;

    bool raw() const { return columns.empty(); }
};

struct StoreShape {
    int recentSamples = 3600;             // full resolution: an hour at one sample a second
    std::int64_t firstBucketMs = 10'000;  // the finest buckets' width
    int factor = 6;                       // from one level's width to the next
    int levels = 4;                       // 10 s, 1 min, 6 min, 36 min at first
    int bucketsPerLevel = 2048;

    // The most samples and buckets a trace ever holds.
    std::size_t Bound() const {
        return static_cast<std::size_t>(recentSamples) +
               static_cast<std::size_t>(levels) * static_cast<std::size_t>(bucketsPerLevel);
    }
};

namespace detail {

// A first-in first-out buffer of a fixed capacity, indexed from its oldest item. Its storage
// grows with its contents up to the capacity.
template <class T>
class Ring {
public:
    explicit Ring(std::size_t capacity = 1) : capacity_(capacity) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }
    std::size_t capacity() const { return capacity_; }

    const T& operator[](std::size_t i) const { return items_[(head_ + i) % items_.size()]; }
    T& operator[](std::size_t i) { return items_[(head_ + i) % items_.size()]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }
    T& back() { return (*this)[size_ - 1]; }

    // On a full ring, the caller pops first.
    void push_back(const T& item) {
        if (items_.size() < capacity_) {
            // Still growing: the items are in order from index 0.
            if (items_.size() == items_.capacity()) {
                items_.reserve(std::min(capacity_, std::max<std::size_t>(16, items_.size() * 2)));
            }
            items_.push_back(item);
        } else {
            items_[(head_ + size_) % items_.size()] = item;
        }
        ++size_;
    }
    void pop_front() {
        head_ = (head_ + 1) % items_.size();
        --size_;
    }
    // Replaces the contents with `items` (at most the capacity), oldest first.
    void assign(std::vector<T> items) {
        items_ = std::move(items);
        head_ = 0;
        size_ = items_.size();
    }

private:
    std::vector<T> items_;
    std::size_t capacity_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace detail

class TraceStore {
public:
    explicit TraceStore(const StoreShape& shape = {});

    // A sample at `timeMs`; one older than the latest is ignored.
    void Add(std::int64_t timeMs, Mark mark, std::int16_t tenths = 0);
    void Add(std::int64_t timeMs, const Temperature& t) {
        Add(timeMs, t.fault ? Mark::Fault : Mark::Value, t.tenths);
    }

    // What to draw of [fromMs, toMs] at about `columns` pixel columns.
    TraceView Query(std::int64_t fromMs, std::int64_t toMs, int columns) const;

    // Samples and buckets held; never more than the shape's Bound().
    std::size_t Stored() const;
    std::optional<std::int64_t> FirstMs() const;
    std::optional<std::int64_t> LastMs() const;

private:
    struct Bucket {
        std::int64_t firstMs;  // of the first and the last sample folded into it
        std::int64_t lastMs;
        std::int16_t min;
        std::int16_t max;
        std::uint8_t marks;  // kHasValue, kFault, kMissing
    };
    struct Level {
        std::int64_t widthMs;
        detail::Ring<Bucket> buckets;
    };

    static Bucket BucketOf(const TracePoint& p);
    static void Merge(Bucket& into, const Bucket& from);
    void Fold(std::size_t level, const Bucket& b);
    static void Widen(Level& level);

    detail::Ring<TracePoint> recent_;
    std::vector<Level> levels_;  // levels_[0] the finest, holding the samples just before recent_
};

// The traces of every station of a run, by station and trace.
class SeriesStore {
public:
    explicit SeriesStore(const StoreShape& shape = {}) : shape_(shape) {}

    // Each trace the reading holds gets its value or fault mark; a station that did not answer
    // gets a gap in each trace it has.
    void Add(const StationReading& reading);

    const TraceStore* Find(int station, int trace) const;
    std::size_t Traces() const { return traces_.size(); }
    std::size_t Stored() const;

private:
    StoreShape shape_;
    std::map<std::pair<int, int>, TraceStore> traces_;
};

}  // namespace kvt::monitor
