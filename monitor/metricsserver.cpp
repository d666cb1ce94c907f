// SPDX-License-Identifier: GPL-3.0-or-later
#include "metricsserver.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpServer>

#include "exposition.h"

namespace kvt::monitor {

// Answers GET /metrics and opens the socket it is served on. The route is set up on construction
// and fetches and renders the published snapshot anew for each request, so nothing is cached
// between scrapes. Listen turns host and port into one listening socket bound to the server, and
// returns the reason when that fails.
MetricsServer::MetricsServer(const LatestMetrics& latest) : latest_(latest) {
    server_.route("/metrics", QHttpServerRequest::Method::Get, [this] {
        return QHttpServerResponse(
            kTextExpositionType,
            QByteArray::fromStdString(TextExposition(MetricFamilies(*latest_.Get()))));
    });
}

QString MetricsServer::Listen(const std::string& host, std::uint16_t port) {
    const QString name = QString::fromStdString(host);
    // An IPv6 literal is bracketed so that its own colons stay apart from the port's: ::1 with
    // port 9741 reads [::1]:9741.
    const QString where =
        (name.contains(':') ? '[' + name + ']' : name) + ':' + QString::number(port);
    const auto failed = [&](const QString& why) {
        return QCoreApplication::translate("kvt::monitor", "无法在 %1 上提供指标: %2")
            .arg(where, why);
    };
    QHostAddress address(name);
    if (address.isNull()) {
        // Reached only when the text is not a literal address. fromName blocks this thread until
        // the lookup ends, and only the first address found is tried.
        const QHostInfo info = QHostInfo::fromName(name);
        if (info.addresses().isEmpty()) {
            return failed(info.errorString());
        }
        address = info.addresses().first();
    }
    auto* tcp = new QTcpServer(&server_);
    if (!tcp->listen(address, port)) {
        // Copied before the socket that holds it is deleted.
        const QString why = tcp->errorString();
        delete tcp;
        return failed(why);
    }
    server_.bind(tcp);
    port_ = tcp->serverPort();
    return {};
}

}  // namespace kvt::monitor
