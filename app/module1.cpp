/*
 * Raises the flag before the splash is shown, because activation with the flag down stops the
 * splash timer.
 */
#include "module1.h"

namespace kvt {

bool SplashActive = false;

frmSplash* Main(SplashSetup setup) {
    SplashActive = true;
    auto* splash = new frmSplash(std::move(setup));
    // The returned pointer dangles once the splash has closed.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    splash->activateWindow();
    return splash;
}

}  // namespace kvt
