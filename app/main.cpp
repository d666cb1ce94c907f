#include <QApplication>

#include "consolesettings.h"
#include "fonts.h"
#include "frmmain.h"
#include "frmsplash.h"
#include "module1.h"
#include "qtserialdriver.h"
#include "services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.kvt7418console"));
    kvt::InstallFontSubstitutes();
    // Owned here so that the ports close before the application object goes.
    kvt::QtSerialDriver driver;
    kvt::DialogSink dialogs;
    kvt::frmMain w(kvt::EventLoopServices(driver, dialogs));

    kvt::SplashSetup splash;
    splash.timers = &kvt::EventLoopTimers();
    splash.webAddress = kvt::WebAddress();
    splash.showMainWindow = [&w] { w.show(); };
    splash.openAddress = kvt::DesktopOpener();
    kvt::Main(std::move(splash));

    return app.exec();
}
