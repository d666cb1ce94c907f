#include "consoleprogram.h"

#include <QCoreApplication>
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
    // The main window's port, and the line it lends, are held in the registry under its name.
    ConsoleServices services = EventLoopServices(
        ports_.AddOwner(QCoreApplication::translate("kvt::ConsoleProgram", "主窗口")), dialogs_);
    services.ports = &driver_;
    services.registry = &ports_;
    window_ = std::make_unique<frmMain>(services);
    live::LiveServices liveServices = live::DialogLiveServices();
    liveServices.warn = [this](QWidget* parent, const QString& title, const QString& text) {
        dialogs_.show(parent, title, text, MessageSink::Icon::Warning);
    };
    // The scan window is the commissioning launcher's, made below; asked for only later.
    liveServices.lastScan = [this] { return commission_->LastScan(); };
    liveServices.openScan = [this] { commission_->ShowScan(); };
    live_ = std::make_unique<LiveViewLauncher>(*window_, liveServices, &ports_);
    CommissionServices commissionServices = DialogCommissionServices();
    commissionServices.warn = liveServices.warn;
    commissionServices.gateway = [this](int port) { return driver_.Gateway(port); };
    commission_ = std::make_unique<CommissionLauncher>(*window_, commissionServices);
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
