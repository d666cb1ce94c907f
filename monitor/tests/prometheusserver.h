// SPDX-License-Identifier: GPL-3.0-or-later
// Debian's `prometheus` server for a test on loopback: started with a configuration of the
// test's own (a temporary folder, a free port, a scrape every second of one target), stopped by
// its PID, and asked through its query API, on the test's event loop, for what it scraped.
#pragma once

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QUrl>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace kvt::testing {

// port, station, channel (each "" where a series has no such label)
using SeriesKey = std::tuple<std::string, std::string, std::string>;
using SeriesValues = std::map<SeriesKey, double>;

// One series a line, "port | station | channel = value", for a readable difference.
inline QString Show(const SeriesValues& values) {
    QString text;
    for (const auto& [key, value] : values) {
        text += QStringLiteral("%1 | %2 | %3 = %4\n")
                    .arg(QString::fromStdString(std::get<0>(key)),
                         QString::fromStdString(std::get<1>(key)),
                         QString::fromStdString(std::get<2>(key)))
                    .arg(value);
    }
    return text;
}

class PrometheusServer {
public:
    ~PrometheusServer() { Stop(); }

    // Starts `program` on a free port with its own configuration in `folder`, scraping
    // 127.0.0.1:`target` every second. Readiness comes from Url("/-/ready").
    bool Start(const QString& program, const QString& folder, quint16 target) {
        QFile config(folder + "/prometheus.yml");
        if (!config.open(QIODevice::WriteOnly)) {
            return false;
        }
        config.write(QStringLiteral("global:\n"
                                    "  scrape_interval: 1s\n"
                                    "  scrape_timeout: 1s\n"
                                    "  evaluation_interval: 1s\n"
                                    "scrape_configs:\n"
                                    "  - job_name: kvt7418\n"
                                    "    static_configs:\n"
                                    "      - targets: ['127.0.0.1:%1']\n")
                         .arg(target)
                         .toUtf8());
        config.close();
        // A free port now may be taken by another test before Prometheus binds it: then it
        // ends at once, and another port is tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) {
                return false;
            }
            port_ = probe.serverPort();
            probe.close();
#ifdef __linux__
            process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
            process_.setProcessChannelMode(QProcess::MergedChannels);
            process_.start(
                program,
                {"--config.file=" + config.fileName(),
                 "--storage.tsdb.path=" + folder + "/data-" + QString::number(attempt),
                 "--web.listen-address=127.0.0.1:" + QString::number(port_), "--log.level=warn"});
            if (!process_.waitForStarted(30'000)) {
                return false;
            }
            if (!process_.waitForFinished(2000)) {
                return true;  // still running: it has its port
            }
            log_ += process_.readAll();
        }
        return false;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) {
            return;
        }
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(30'000)) {
            process_.kill();
            process_.waitForFinished(30'000);
        }
    }

    bool Running() const {
        return process_.state() == QProcess::Running;
    }
    QUrl Url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
    }
    QByteArray Log() {
        return log_ + process_.readAll();
    }

    // GET on the event loop, which a metrics server of the test may share: status and body.
    std::pair<int, QByteArray> Get(const QUrl& url) {
        QNetworkReply* reply = network_.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return {status, body};
    }

    // The result vector of an instant query; nullopt while Prometheus answers otherwise.
    std::optional<QJsonArray> Query(const QString& expression) {
        QUrl url = Url("/api/v1/query");
        url.setQuery("query=" + QString::fromLatin1(QUrl::toPercentEncoding(expression)));
        const auto [status, body] = Get(url);
        const QJsonObject answer = QJsonDocument::fromJson(body).object();
        if (status != 200 || answer.value("status").toString() != "success") {
            return std::nullopt;
        }
        return answer.value("data").toObject().value("result").toArray();
    }

    // The value of each series of the query's result by port, station and channel; with
    // `extra`, also the value of one more label of each.
    SeriesValues Series(const QString& expression, const QString& extraLabel = {},
                        std::map<SeriesKey, QString>* extra = nullptr) {
        SeriesValues values;
        for (const QJsonValue& item : Query(expression).value_or(QJsonArray())) {
            const QJsonObject metric = item.toObject().value("metric").toObject();
            const SeriesKey key{metric.value("port").toString().toStdString(),
                                metric.value("station").toString().toStdString(),
                                metric.value("channel").toString().toStdString()};
            values[key] = item.toObject().value("value").toArray().at(1).toString().toDouble();
            if (extra != nullptr) {
                (*extra)[key] = metric.value(extraLabel).toString();
            }
        }
        return values;
    }

private:
    QProcess process_;
    quint16 port_ = 0;
    QByteArray log_;
    QNetworkAccessManager network_;
};

}  // namespace kvt::testing
