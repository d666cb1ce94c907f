// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopnotice.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kvt::live {

namespace {

// How long the desktop shows a notification: its own default.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

bool DesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) {
        return false;
    }
    const QDBusConnectionInterface* daemon = bus_.interface();
    if (!daemon || !daemon->isServiceRegistered(kService).value()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // app_name, replaces_id (none), app_icon, summary, body, actions, hints, expire_timeout.
    call << kAppName << uint(0) << QStringLiteral("dialog-warning") << summary << body
         << QStringList() << QVariantMap() << kServerDefaultTimeout;
    return bus_.send(call);
}

}  // namespace kvt::live
