#include "portmapping.h"

#include <QSettings>

#include "settings.h"

namespace kvt {

PortMapping::PortMapping() {
    // The store's folder is fixed at its first use in a process; setPath moves it for good.
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    auto settings = OpenConsoleSettings();
    settings->setValue(QStringLiteral("Ports/SystemPorts"), QStringLiteral("false"));
}

void PortMapping::map(int number, const QString& device) {
    auto settings = OpenConsoleSettings();
    settings->setValue(QStringLiteral("Ports/COM%1").arg(number), device);
}

}  // namespace kvt
