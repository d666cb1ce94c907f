// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification through the freedesktop notification service
// (org.freedesktop.Notifications, Notify) on a D-Bus connection, the session bus's by default.
// Nothing happens when no such service runs. The call is sent without waiting for its answer,
// so that a slow or hung service never holds the window up.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace kvt::live {

class DesktopNotifier {
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    // The name the notifications give as the program's.
    static inline const QString kAppName = QStringLiteral("kvt7418-console");

    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // True when the notification went to a running service.
    bool Notify(const QString& summary, const QString& body);

private:
    QDBusConnection bus_;
};

}  // namespace kvt::live
