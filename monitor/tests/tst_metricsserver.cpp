// SPDX-License-Identifier: GPL-3.0-or-later
// The metrics server on loopback: what a scrape gets, what other requests get, and why it
// cannot listen.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QtTest>

#include "metrics.h"
#include "metricsserver.h"

using namespace kvt::monitor;

// Runs a metrics server and its HTTP client in one thread, on one event loop, and checks the
// answers and the listen errors. The tests share the server and the snapshot it serves, and they
// run in the order declared. The first one makes the server listen and publishes a snapshot; the
// second sends to that same port without listening itself. The third uses servers of its own.
class MetricsServerTest : public QObject {
    Q_OBJECT

private slots:
    void scrapeGetsTheLatestSnapshot();
    void otherRequestsGetNoMetrics();
    void listenFailuresSayWhere();

private:
    // Sends on the event loop, which the server shares: status, content type and body.
    struct Answer {
        // Stays 0 when no HTTP answer came, so a failed connection passes none of the status
        // checks.
        int status = 0;
        QString type;
        QByteArray body;
    };
    Answer Send(const QByteArray& method, const QString& path);

    QNetworkAccessManager network_;
    // Declared before the server, which is constructed from it and must be destroyed first.
    LatestMetrics latest_;
    MetricsServer server_{latest_};
};

MetricsServerTest::Answer MetricsServerTest::Send(const QByteArray& method, const QString& path) {
    const QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.Port()).arg(path)));
    QNetworkReply* reply = network_.sendCustomRequest(request, method);
    // A blocking wait would hang here: the server needs this thread's event loop to answer.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->readAll()};
    // Status, type and body are copied out by now; the reply itself goes at a later turn of the
    // event loop.
    reply->deleteLater();
    return a;
}

void MetricsServerTest::scrapeGetsTheLatestSnapshot() {
    // Port 0 lets the system pick a free one; an empty string means listening worked.
    QCOMPARE(server_.Listen("127.0.0.1", 0), QString());
    QVERIFY(server_.Port() != 0);
    PlantLine line;
    line.port = "COM1";
    line.stations = {1};
    MetricsBook book({line});
    latest_.Publish(book.Current());
    Answer a = Send("GET", "/metrics");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.type, QStringLiteral("text/plain; version=0.0.4; charset=utf-8"));
    // The newlines on both sides pin a whole line, so a value such as 01 or 10 would not match.
    QVERIFY(a.body.contains("\nkvt7418_station_up{port=\"COM1\",station=\"1\"} 0\n"));

    StationCycle c;
    c.reading.station = 1;
    c.reading.answered = true;
    book.Record(0, c);
    latest_.Publish(book.Current());
    a = Send("GET", "/metrics");
    QVERIFY(a.body.contains("\nkvt7418_station_up{port=\"COM1\",station=\"1\"} 1\n"));
}

void MetricsServerTest::otherRequestsGetNoMetrics() {
    QCOMPARE(Send("GET", "/").status, 404);
    QCOMPARE(Send("GET", "/metrics/x").status, 404);
    const Answer post = Send("POST", "/metrics");
    QVERIFY(post.status >= 400);
    QVERIFY(!post.body.contains("kvt7418_"));
}

void MetricsServerTest::listenFailuresSayWhere() {
    // Holds its port until the test ends, so the address is in use for the second server.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    MetricsServer second(latest_);
    const QString busy = second.Listen("127.0.0.1", taken.serverPort());
    QVERIFY2(
        busy.startsWith(QStringLiteral("无法在 127.0.0.1:%1 上提供指标: ").arg(taken.serverPort())),
        qPrintable(busy));
    // Something must follow the prefix: the reason.
    QVERIFY(busy.size() >
            QStringLiteral("无法在 127.0.0.1:%1 上提供指标: ").arg(taken.serverPort()).size());

    const QString v6 = second.Listen("::1", taken.serverPort());
    QVERIFY2(
        v6.startsWith(QStringLiteral("无法在 [::1]:%1 上提供指标: ").arg(taken.serverPort())) ||
            v6.isEmpty(),  // a free port on ::1 where the IPv4 one is taken
        qPrintable(v6));

    // Names under .invalid are reserved and never resolve.
    MetricsServer third(latest_);
    const QString unknown = third.Listen("no-such-host.invalid", 9741);
    QVERIFY2(unknown.startsWith(QStringLiteral("无法在 no-such-host.invalid:9741 上提供指标: ")),
             qPrintable(unknown));
}

QTEST_GUILESS_MAIN(MetricsServerTest)
#include "tst_metricsserver.moc"
