// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics over prometheus-cpp's exposer (civetweb), on its own threads: each scrape
// collects the latest snapshot as prometheus-cpp's metric families, and the library writes the
// text exposition format (gzip-compressed when the scraper accepts it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "metrics.h"

namespace prometheus {
class Exposer;
}

namespace kvt::monitor {

class PromCppMetricsServer {
public:
    explicit PromCppMetricsServer(const LatestMetrics& latest);
    ~PromCppMetricsServer();

    // Serves on host:port (port 0: a free one); empty when it listens, else why not.
    std::string Listen(const std::string& host, std::uint16_t port);
    std::uint16_t Port() const;

private:
    class Collector;
    std::shared_ptr<Collector> collector_;
    std::unique_ptr<prometheus::Exposer> exposer_;
};

}  // namespace kvt::monitor
