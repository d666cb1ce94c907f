// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notification over D-Bus: a session bus of the test's own (dbus-daemon, stopped by
// its PID at the end) with a notification service of the test's on it, which receives what the
// notifier sends, literally; and nothing sent, nothing waited for, when no service runs.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>

#include "desktopnotice.h"

using namespace kvt::live;

namespace {

struct Notice {
    QString appName;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    int timeout = 0;
};

// What a desktop's notification daemon offers, as far as the notifier uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<Notice> received;

public slots:
    uint Notify(const QString& appName, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                int timeout) {
        received.push_back({appName, replaces, icon, summary, body, timeout});
        return static_cast<uint>(received.size());
    }
};

// A private session bus: dbus-daemon started for the test, its address as it prints it.
class PrivateBus {
public:
    ~PrivateBus() {
        if (daemon_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(daemon_.processId()), SIGTERM);
            daemon_.waitForFinished(5000);
        }
    }
    bool Start() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            return false;
        }
        daemon_.start(program, {"--session", "--nofork", "--print-address"});
        if (!daemon_.waitForStarted(5000)) {
            return false;
        }
        QByteArray out;
        const bool printed = QTest::qWaitFor(
            [&] {
                out += daemon_.readAllStandardOutput();
                return out.contains('\n');
            },
            10000);
        address_ = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
        return printed && !address_.isEmpty();
    }
    QString address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

bool HaveDbusDaemon() {
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

}  // namespace

class NoticeTest : public QObject {
    Q_OBJECT
private slots:
    void theServiceReceivesTheNotification();
    void nothingWhenNoServiceRuns();
};

void NoticeTest::theServiceReceivesTheNotification() {
    if (!HaveDbusDaemon()) {
        QSKIP("dbus-daemon is not installed");
    }
    PrivateBus bus;
    QVERIFY(bus.Start());
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "service");
    QVERIFY2(service.isConnected(), qPrintable(service.lastError().message()));
    FakeNotifications notifications;
    QVERIFY(service.registerObject("/org/freedesktop/Notifications", &notifications,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService("org.freedesktop.Notifications"));

    DesktopNotifier notifier(QDBusConnection::connectToBus(bus.address(), "window"));
    QVERIFY(notifier.Notify("KVT7418 报警", "站3 CH2 高限报警 85.3\n站7 无应答报警"));
    QVERIFY(QTest::qWaitFor([&] { return !notifications.received.empty(); }, 10000));
    QCOMPARE(notifications.received.size(), std::size_t(1));
    const Notice& n = notifications.received[0];
    QCOMPARE(n.appName, QString("kvt7418-console"));
    QCOMPARE(n.replaces, 0u);
    QCOMPARE(n.icon, QString("dialog-warning"));
    QCOMPARE(n.summary, QString("KVT7418 报警"));
    QCOMPARE(n.body, QString("站3 CH2 高限报警 85.3\n站7 无应答报警"));
    QCOMPARE(n.timeout, -1);
    QDBusConnection::disconnectFromBus("service");
    QDBusConnection::disconnectFromBus("window");
}

void NoticeTest::nothingWhenNoServiceRuns() {
    // No bus at all.
    DesktopNotifier unconnected(
        QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "none"));
    QVERIFY(!unconnected.Notify("KVT7418 报警", "站3 CH2 高限报警 85.3"));
    QDBusConnection::disconnectFromBus("none");
    if (!HaveDbusDaemon()) {
        QSKIP("dbus-daemon is not installed");
    }
    // A bus without a notification service.
    PrivateBus bus;
    QVERIFY(bus.Start());
    DesktopNotifier notifier(QDBusConnection::connectToBus(bus.address(), "quiet"));
    QVERIFY(!notifier.Notify("KVT7418 报警", "站3 CH2 高限报警 85.3"));
    QDBusConnection::disconnectFromBus("quiet");
}

QTEST_GUILESS_MAIN(NoticeTest)
#include "tst_notice.moc"
