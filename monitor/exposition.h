// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics of a snapshot as Prometheus families (names, help, labels and values, written
// once here), and their text exposition format (version 0.0.4) as a scrape gets it:
//
//   kvt7418_temperature_celsius{port,station,channel,input_type}  of each channel read as a number
//   kvt7418_channel_fault{port,station,channel,input_type}        1 for the fault mark, else 0
//   kvt7418_cold_junction_celsius{port,station}, kvt7418_cold_junction_fault{port,station}
//   kvt7418_station_up{port,station}                              1 when the latest cycle answered
//   kvt7418_exchanges_total{port,station,result}                  counter, by kExchangeResults
//   kvt7418_turnaround_seconds{port,station}                      histogram of the answers
//   kvt7418_line_open{port}                                       1 while the port is open
//
// A trace the latest cycle did not read (no answer, or not asked) has no series at all, so it
// is missing in the monitoring system instead of showing a stale value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "metrics.h"

namespace kvt::monitor {

inline constexpr char kTextExpositionType[] = "text/plain; version=0.0.4; charset=utf-8";

enum class MetricType { Gauge, Counter, Histogram };

struct MetricLabel {
    std::string name;
    std::string value;
};

struct MetricSeries {
    std::vector<MetricLabel> labels;
    double value = 0;  // a gauge's or counter's
    // A histogram's: (upper bound, cumulative count) of each bucket but the last (+Inf, which
    // holds `count`), the number of observations and their sum.
    std::vector<std::pair<double, std::uint64_t>> buckets;
    std::uint64_t count = 0;
    double sum = 0;
};

struct MetricFamily {
    std::string name;
    std::string help;
    MetricType type = MetricType::Gauge;
    std::vector<MetricSeries> series;
};

std::vector<MetricFamily> MetricFamilies(const MetricsSnapshot& snapshot);

// The families in the text exposition format, label values and help escaped.
std::string TextExposition(const std::vector<MetricFamily>& families);

}  // namespace kvt::monitor
