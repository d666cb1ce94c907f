// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the console window after a "读取全部" against the simulated module, for the README.
// Run through scripts/screenshot, which gives it an X display of its own.
//   console_screenshot OUTPUT.png [--language en] [--fit WIDTHxHEIGHT]
// --language shows the window in that UI language; --fit zooms it as the console does on a
// screen whose free area (without taskbar) is that large.
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "screenshotconsole.h"
#include "zoom.h"

int main(int argc, char** argv) {
    QString output, language;
    int zoom = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--language") == 0 && i + 1 < argc) {
            language = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--fit") == 0 && i + 1 < argc) {
            const QStringList size = QString::fromLocal8Bit(argv[++i]).split('x');
            if (size.size() != 2) {
                output.clear();
                break;
            }
            zoom =
                kvt::FittingZoom(kvt::frmMain::kFixedSize, QSize(size[0].toInt(), size[1].toInt()));
        } else if (argv[i][0] != '-' && output.isEmpty()) {
            output = QString::fromLocal8Bit(argv[i]);
        } else {
            output.clear();
            break;
        }
    }
    if (output.isEmpty()) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [--language en] [--fit WIDTHxHEIGHT]\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kvt::ScreenshotConsole console(language);
    if (!console.start({"--no-drift", "--id", "4660", "--faulty", "6"})) {
        return 1;
    }
    kvt::frmMain& window = console.window();
    window.SetZoom(zoom);
    console.show();
    console.openPort("1");
    window.findChild<QComboBox*>("CHx")->setCurrentIndex(0);
    auto* monitor = window.findChild<QPlainTextEdit*>("txtMonitor");
    const int before = monitor->blockCount();
    window.findChild<QPushButton*>("Command45")->click();
    if (!QTest::qWaitFor([&] { return monitor->blockCount() >= before + 2 + 2; }, 5000)) {
        std::fprintf(stderr, "no answer from the simulator\n");
        return 1;
    }
    QTest::qWait(200);
    std::printf("zoom %d %%\n", zoom);
    return kvt::Grab(window, output);
}
