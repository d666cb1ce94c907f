// SPDX-License-Identifier: GPL-3.0-or-later
// The console program exactly as it starts for a user, with one click added: once the splash
// has handed over, "打开" opens the port the settings select. The idle benchmark measures it as
// the console with its port open. Prints "port open", or "port not open" and the monitor box.
//   console_open [--live]
// --live then types station 1 into "地址", presses "实时监视" and, in the live view, "开始" (every
// second, the chart shown) and prints "live view reading", or "live view not reading".
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "consoleprogram.h"
#include "frmlive.h"
#include "startuplog.h"

int main(int argc, char** argv) {
    kvt::StartStartupClock();
    const bool live = argc > 1 && std::strcmp(argv[1], "--live") == 0;
    QApplication app(argc, argv);
    kvt::ConsoleProgram program([live](kvt::frmMain& window) {
        // From the event loop, as a user's click comes, not from inside the splash's tick.
        QTimer::singleShot(0, &window, [&window, live] {
            window.findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
            if (window.Comm().PortOpen()) {
                std::puts("port open");
            } else {
                std::printf(
                    "port not open\n%s\n",
                    qUtf8Printable(window.findChild<QPlainTextEdit*>("txtMonitor")->toPlainText()));
            }
            if (live) {
                window.findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText("1");
                window.findChild<QPushButton*>(QStringLiteral("cmdLiveView"))->click();
                kvt::live::frmLive* view = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    view = view ? view : qobject_cast<kvt::live::frmLive*>(top);
                }
                if (view) {
                    view->findChild<QPushButton*>(QStringLiteral("cmdStart"))->click();
                }
                std::puts(view && view->Polling() ? "live view reading" : "live view not reading");
            }
            std::fflush(stdout);
        });
    });
    return app.exec();
}
