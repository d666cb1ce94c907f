// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics logger's HTTP side: GET /metrics answers with the latest snapshot of a
// LatestMetrics in the text exposition format (exposition.h); every other path is 404. It runs
// on the Qt event loop of the thread that makes it, beside the poller, and never touches a
// line: a scrape renders what was last published. Qt HTTP Server, chosen over prometheus-cpp by
// scripts/bench (docs/performance.md, "Metrics scrape").
#pragma once

#include <QHttpServer>
#include <QString>
#include <cstdint>
#include <string>

#include "metrics.h"

namespace kvt::monitor {

class MetricsServer {
public:
    // `latest` must outlive the server.
    explicit MetricsServer(const LatestMetrics& latest);

    // Serves on host:port: an address, or a name that resolves to one; port 0 takes a free one
    // (Port() tells which). Empty when it listens, else why not, in the UI's language.
    QString Listen(const std::string& host, std::uint16_t port);
    std::uint16_t Port() const { return port_; }

private:
    const LatestMetrics& latest_;
    QHttpServer server_;
    std::uint16_t port_ = 0;
};

}  // namespace kvt::monitor
