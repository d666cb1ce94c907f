// SPDX-License-Identifier: GPL-3.0-or-later
// The console program exactly as it starts for a user, with one click added: once the splash
// has handed over, "打开" opens the port the settings select. The idle benchmark measures it as
// the console with its port open. Prints "port open", or "port not open" and the monitor box.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "consoleprogram.h"
#include "startuplog.h"

int main(int argc, char** argv) {
    kvt::StartStartupClock();
    QApplication app(argc, argv);
    kvt::ConsoleProgram program([](kvt::frmMain& window) {
        // From the event loop, as a user's click comes, not from inside the splash's tick.
        QTimer::singleShot(0, &window, [&window] {
            window.findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
            if (window.Comm().PortOpen()) {
                std::puts("port open");
            } else {
                std::printf(
                    "port not open\n%s\n",
                    qUtf8Printable(window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText()));
            }
            std::fflush(stdout);
        });
    });
    return app.exec();
}
