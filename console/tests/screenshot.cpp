// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the console window after a "读取全部" against the simulated module, for the README.
// Run through scripts/screenshot, which gives it an X display of its own.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>

#include "consolefixture.h"
#include "fonts.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simprocess.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    kvt::InstallFontSubstitutes();
    kvt::PortMapping mapping;
    kvt::SimProcess sim;
    if (!sim.start({"--no-drift", "--id", "4660", "--faulty", "6"})) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    mapping.map(1, sim.device());

    kvt::QtSerialDriver driver;
    kvt::RecordingSink sink;
    kvt::frmMain window(kvt::EventLoopServices(driver, sink));
    window.show();

    window.findChild<QComboBox*>("Combt")->setCurrentIndex(5);
    window.findChild<QPushButton*>("cmdOpenPort")->click();
    window.findChild<QLineEdit*>("Slaveaddr")->setText("1");
    window.findChild<QComboBox*>("CHx")->setCurrentIndex(0);
    auto* monitor = window.findChild<QPlainTextEdit*>("txtMonitor");
    window.findChild<QPushButton*>("Command45")->click();
    if (!QTest::qWaitFor([&] { return monitor->toPlainText().contains("接收: "); }, 5000)) {
        std::fprintf(stderr, "no answer from the simulator\n");
        return 1;
    }
    QTest::qWait(200);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
