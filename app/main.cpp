#include <QApplication>

#include "consolesettings.h"
#include "fonts.h"
#include "frmmain.h"
#include "frmsplash.h"
#include "module1.h"
#include "services.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kvt::InstallFontSubstitutes();
    kvt::ConsoleServices services = kvt::ProductionServices();
    kvt::frmMain w(services);

    kvt::SplashSetup splash;
    splash.timers = &kvt::EventLoopTimers();
    splash.webAddress = kvt::WebAddress();
    splash.showMainWindow = [&w] { w.show(); };
    splash.openAddress = kvt::DesktopOpener();
    kvt::Main(std::move(splash));

    return app.exec();
}
