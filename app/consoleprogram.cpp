#include "consoleprogram.h"

#include <QGuiApplication>

#include "consolesettings.h"
#include "fonts.h"
#include "module1.h"
#include "services.h"
#include "settings.h"
#include "startuplog.h"
#include "zoom.h"

namespace kvt {

ConsoleProgram::ConsoleProgram(std::function<void(frmMain&)> whenShown) {
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.kvt7418console"));
    // Before the window is built: its fonts are looked up as it is.
    InstallFontSubstitutes();
    window_ = std::make_unique<frmMain>(EventLoopServices(driver_, dialogs_));
    window_->SetZoom(
        StartZoom(*OpenConsoleSettings(), QGuiApplication::primaryScreen(), frmMain::kFixedSize));

    SplashSetup splash;
    splash.timers = &EventLoopTimers();
    splash.webAddress = WebAddress();
    splash.showMainWindow = [this, whenShown = std::move(whenShown)] {
        window_->show();
        LogStartup("main window shown");
        if (whenShown) {
            whenShown(*window_);
        }
    };
    splash.openAddress = DesktopOpener();
    Main(std::move(splash));
    LogStartup("splash shown");
}

}  // namespace kvt
