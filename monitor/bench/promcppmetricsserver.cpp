// SPDX-License-Identifier: GPL-3.0-or-later
#include "promcppmetricsserver.h"

#include <prometheus/collectable.h>
#include <prometheus/exposer.h>
#include <prometheus/metric_family.h>

#include <exception>
#include <limits>

#include "exposition.h"

namespace kvt::monitor {

// Copies the latest published metrics into prometheus-cpp's types at each scrape, and runs the
// HTTP listener that asks for them. Listen starts the exposer and then hands it the collector;
// Port can be asked afterwards. Both server and collector work from the caller's LatestMetrics,
// held by reference, so it must outlive them.
class PromCppMetricsServer::Collector : public prometheus::Collectable {
public:
    explicit Collector(const LatestMetrics& latest) : latest_(latest) {}

    std::vector<prometheus::MetricFamily> Collect() const override {
        std::vector<prometheus::MetricFamily> out;
        for (const MetricFamily& f : MetricFamilies(*latest_.Get())) {
            prometheus::MetricFamily family;
            family.name = f.name;
            family.help = f.help;
            family.type = f.type == MetricType::Gauge     ? prometheus::MetricType::Gauge
                          : f.type == MetricType::Counter ? prometheus::MetricType::Counter
                                                          : prometheus::MetricType::Histogram;
            for (const MetricSeries& s : f.series) {
                prometheus::ClientMetric m;
                for (const MetricLabel& l : s.labels) {
                    m.label.push_back({l.name, l.value});
                }
                // Filled whatever the type: the serializer reads only the member that family.type
                // selects.
                m.gauge.value = s.value;
                m.counter.value = s.value;
                m.histogram.sample_count = s.count;
                m.histogram.sample_sum = s.sum;
                for (const auto& [upper, cumulative] : s.buckets) {
                    m.histogram.bucket.push_back({cumulative, upper});
                }
                // The +Inf bucket counts every sample, so its cumulative count equals
                // sample_count.
                m.histogram.bucket.push_back({s.count, std::numeric_limits<double>::infinity()});
                family.metric.push_back(std::move(m));
            }
            out.push_back(std::move(family));
        }
        return out;
    }

private:
    const LatestMetrics& latest_;
};

PromCppMetricsServer::PromCppMetricsServer(const LatestMetrics& latest)
    : collector_(std::make_shared<Collector>(latest)) {}

// Defaulted here, where Exposer is complete; exposer_, declared last, is destroyed before
// collector_.
PromCppMetricsServer::~PromCppMetricsServer() = default;

std::string PromCppMetricsServer::Listen(const std::string& host, std::uint16_t port) {
    // A colon marks an IPv6 literal, which needs brackets before the port: "::1" and 9100 give
    // "[::1]:9100".
    const bool v6 = host.find(':') != std::string::npos;
    const std::string address = (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
    try {
        exposer_ = std::make_unique<prometheus::Exposer>(address, 2);
    } catch (const std::exception& e) {
        return e.what();
    }
    // The exposer keeps only a weak pointer; collector_ keeps the object alive.
    exposer_->RegisterCollectable(collector_);
    return {};
}

std::uint16_t PromCppMetricsServer::Port() const {
    if (!exposer_) {
        return 0;
    }
    // Asks the socket, so a requested port 0 yields the port actually bound.
    const std::vector<int> ports = exposer_->GetListeningPorts();
    return ports.empty() ? 0 : static_cast<std::uint16_t>(ports.front());
}

}  // namespace kvt::monitor
