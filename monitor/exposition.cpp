// SPDX-License-Identifier: GPL-3.0-or-later
#include "exposition.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "values.h"

namespace kvt::monitor {

namespace {

// Turns a snapshot of lines and stations into Prometheus metric families, then into the text a
// scrape receives. MetricFamilies walks lines, stations and channels and appends a series to a
// family wherever there is a value to show; TextExposition then prints those families in the order
// they come. The vector of families is the sole link between the two steps, and no state is kept
// from one scrape to the next. The text helpers append to the caller's string, so a sample is
// built in place from name, labels and number.
std::string InputTypeLabel(const std::optional<std::uint8_t>& code) {
    if (!code) {
        return {};  // not read: an empty label, which Prometheus takes as none
    }
    const std::string name = InputTypeName(*code);
    // A code without a name is shown as its decimal number. std::to_string takes the byte as an
    // int, so 7 gives "7" and not a control character.
    return name.empty() ? std::to_string(*code) : name;
}

MetricSeries Valued(std::vector<MetricLabel> labels, double value) {
    MetricSeries s;
    s.labels = std::move(labels);
    s.value = value;
    return s;
}

// The snapshot counts a turnaround in one bucket, while Prometheus wants each bucket to include
// the smaller ones, so a running total is kept: counts of 3, 2 and 0 become 3, 5 and 5.
// Turnarounds above the last bound are missing from these pairs and show up in `count` alone,
// which TextExposition prints as the +Inf bucket.
MetricSeries Histogram(std::vector<MetricLabel> labels, const TurnaroundCounts& t) {
    MetricSeries s;
    s.labels = std::move(labels);
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kTurnaroundBoundsMs.size(); ++i) {
        cumulative += static_cast<std::uint64_t>(t.buckets[i]);
        // Milliseconds become seconds, the unit in the family's name: a bound of 250 gives 0.25.
        // The sum below is divided in the same way and must stay in step.
        s.buckets.emplace_back(kTurnaroundBoundsMs[i] / 1000.0, cumulative);
    }
    s.count = static_cast<std::uint64_t>(t.count);
    s.sum = static_cast<double>(t.sumMs) / 1000;
    return s;
}

// Infinities and NaN are spelled out because std::to_chars would write "inf" and "nan", not the
// spellings used here.
void AppendNumber(std::string& out, double value) {
    if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
        return;
    }
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    char text[32];
    // Without a format or precision this gives the shortest text that reads back as the same
    // double, with a point whatever the locale. That takes at most 24 characters, so the 32 are
    // enough and the error code needs no check.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// Backslash and line feed as \\ and \n; in a label value also the double quote as \".
void AppendEscaped(std::string& out, const std::string& text, bool quote) {
    // Tells whether a character can be copied as it is. A double quote counts as plain in help
    // text, which is not enclosed in quotes.
    const auto plain = [quote](char c) { return c != '\\' && c != '\n' && (c != '"' || !quote); };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += text;  // the usual case, at once
        return;
    }
    // One pass over the source text, so a backslash added by an escape is not escaped again.
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '"' && quote) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
}

void AppendLabel(std::string& out, const MetricLabel& label) {
    out += label.name;
    out += "=\"";
    AppendEscaped(out, label.value, true);
    out += '"';
}

// name{labels[,extra]} value
void AppendSample(std::string& out, const std::string& name, const char* suffix,
                  const std::vector<MetricLabel>& labels, const MetricLabel* extra, double value) {
    out += name;
    out += suffix;
    // The braces are left out altogether when there is nothing to put in them. `extra` carries a
    // histogram's `le` without copying the series' labels for each bucket; it comes last and needs
    // a comma only after other labels.
    if (!labels.empty() || extra != nullptr) {
        out += '{';
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            AppendLabel(out, labels[i]);
        }
        if (extra != nullptr) {
            if (!labels.empty()) {
                out += ',';
            }
            AppendLabel(out, *extra);
        }
        out += '}';
    }
    out += ' ';
    AppendNumber(out, value);
    out += '\n';
}

}  // namespace

// The families come back in a fixed order even when they have no series, so their help and type
// lines are always printed.
std::vector<MetricFamily> MetricFamilies(const MetricsSnapshot& snapshot) {
    MetricFamily temperature{"kvt7418_temperature_celsius",
                             "Temperature of a channel in the latest cycle; absent while the "
                             "channel shows the fault mark or was not read.",
                             MetricType::Gauge,
                             {}};
    MetricFamily fault{"kvt7418_channel_fault",
                       "1 while a channel shows the module's fault mark (an open input), else 0.",
                       MetricType::Gauge,
                       {}};
    MetricFamily coldJunction{"kvt7418_cold_junction_celsius",
                              "Cold-junction temperature of a module in the latest cycle.",
                              MetricType::Gauge,
                              {}};
    MetricFamily coldJunctionFault{"kvt7418_cold_junction_fault",
                                   "1 while the cold junction shows the fault mark, else 0.",
                                   MetricType::Gauge,
                                   {}};
    MetricFamily up{"kvt7418_station_up",
                    "1 when the station answered its latest cycle, else 0.",
                    MetricType::Gauge,
                    {}};
    MetricFamily exchanges{"kvt7418_exchanges_total",
                           "Exchanges with a station since the logger started, by result.",
                           MetricType::Counter,
                           {}};
    MetricFamily turnaround{"kvt7418_turnaround_seconds",
                            "Time from the end of a request to the end of its answer.",
                            MetricType::Histogram,
                            {}};
    MetricFamily open{
        "kvt7418_line_open", "1 while the line's port is open, else 0.", MetricType::Gauge, {}};

    for (const LineMetrics& line : snapshot.lines) {
        open.series.push_back(Valued({{"port", line.port}}, line.open ? 1 : 0));
        for (const StationMetrics& s : line.stations) {
            // The labels shared by this station's series. They are copied, not moved, wherever
            // further labels are added or another series still needs them.
            const std::vector<MetricLabel> station{{"port", line.port},
                                                   {"station", std::to_string(s.station)}};
            up.series.push_back(Valued(station, s.up ? 1 : 0));
            for (int channel = 0; channel < kChannels; ++channel) {
                const std::optional<Temperature>& t = s.traces[channel];
                if (!t) {
                    continue;
                }
                std::vector<MetricLabel> labels = station;
                labels.push_back({"channel", TraceName(channel)});
                labels.push_back({"input_type", InputTypeLabel(s.inputTypes[channel])});
                // A channel at 21.5 degrees adds 21.5 here and 0 to the fault family; a faulted
                // one adds just a 1 there. The labels are copied here because the fault series
                // below still needs them and may then take them by move.
                if (!t->fault) {
                    temperature.series.push_back(Valued(labels, t->degrees()));
                }
                fault.series.push_back(Valued(std::move(labels), t->fault ? 1 : 0));
            }
            if (const std::optional<Temperature>& cj = s.traces[kColdJunction]) {
                if (!cj->fault) {
                    coldJunction.series.push_back(Valued(station, cj->degrees()));
                }
                coldJunctionFault.series.push_back(Valued(station, cj->fault ? 1 : 0));
            }
            // Index r means the same result here as in MetricsBook::Record, which finds it through
            // ExchangeResultIndex. Results that have not occurred are sent as 0, so their counters
            // exist before the first event.
            for (std::size_t r = 0; r < kExchangeResults.size(); ++r) {
                std::vector<MetricLabel> labels = station;
                labels.push_back({"result", kExchangeResults[r].label});
                exchanges.series.push_back(
                    Valued(std::move(labels), static_cast<double>(s.exchanges[r])));
            }
            turnaround.series.push_back(Histogram(station, s.turnaround));
        }
    }
    std::vector<MetricFamily> families;
    // Pointers let the families be moved out; a braced list of the families themselves would have
    // to copy them. The order here is the order of the output.
    for (MetricFamily* f : {&temperature, &fault, &coldJunction, &coldJunctionFault, &up,
                            &exchanges, &turnaround, &open}) {
        families.push_back(std::move(*f));
    }
    return families;
}

std::string TextExposition(const std::vector<MetricFamily>& families) {
    std::string out;
    // A starting capacity that saves repeated growth, not a limit: longer text still fits.
    out.reserve(256 * 1024);
    for (const MetricFamily& f : families) {
        out += "# HELP ";
        out += f.name;
        out += ' ';
        AppendEscaped(out, f.help, false);
        out += "\n# TYPE ";
        out += f.name;
        out += f.type == MetricType::Gauge     ? " gauge\n"
               : f.type == MetricType::Counter ? " counter\n"
                                               : " histogram\n";
        for (const MetricSeries& s : f.series) {
            if (f.type != MetricType::Histogram) {
                AppendSample(out, f.name, "", s.labels, nullptr, s.value);
                continue;
            }
            std::string bound;
            for (const auto& [upper, cumulative] : s.buckets) {
                bound.clear();
                AppendNumber(bound, upper);
                const MetricLabel le{"le", bound};
                AppendSample(out, f.name, "_bucket", s.labels, &le,
                             static_cast<double>(cumulative));
            }
            // The stored buckets leave out this last one, so it is added here from `count`. With
            // bounds of 0.05 and 0.1, cumulative counts of 3 and 5 and a count of 6, the bucket
            // lines read 3, 5 and 6, and _count repeats the 6.
            const MetricLabel inf{"le", "+Inf"};
            AppendSample(out, f.name, "_bucket", s.labels, &inf, static_cast<double>(s.count));
            AppendSample(out, f.name, "_sum", s.labels, nullptr, s.sum);
            AppendSample(out, f.name, "_count", s.labels, nullptr, static_cast<double>(s.count));
        }
    }
    return out;
}

}  // namespace kvt::monitor
