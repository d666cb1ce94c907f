#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kvt {

QString ConsoleSettingsName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

std::unique_ptr<QSettings> OpenConsoleSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       ConsoleSettingsName());
}

}  // namespace kvt
