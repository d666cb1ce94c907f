// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the console's idle cost: a minimal Qt Widgets program with one window of
// the console's size and a 50 ms timer whose slot does nothing. Prints "ready" once its window
// is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(567, 741);
    window.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {});
    timer.start(50);
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
