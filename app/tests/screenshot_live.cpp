// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the live view after a minute of polling the simulated module with a broken sensor on
// channel 6, for the README: the console window opens the port, its "实时监视" button opens the
// live view, which reads every second with the cold junction; then "显示全部" shows the whole
// run and the pointer rests over the chart for the read-out. Run through scripts/screenshot,
// which gives it an X display of its own.
//   live_screenshot OUTPUT.png [--seconds N]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "consolefixture.h"
#include "fonts.h"
#include "livechart.h"
#include "liveline.h"
#include "portmapping.h"
#include "qcustomplot.h"
#include "qtserialdriver.h"
#include "simprocess.h"
#include "translations.h"

int main(int argc, char** argv) {
    QString output;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-' && output.isEmpty()) {
            output = QString::fromLocal8Bit(argv[i]);
        } else {
            output.clear();
            break;
        }
    }
    if (output.isEmpty() || seconds < 1) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [--seconds N]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kvt::InstallTranslations(QString());
    kvt::InstallFontSubstitutes();
    kvt::PortMapping mapping;
    kvt::SimProcess sim;
    if (!sim.start({"--faulty", "6", "--pace", "--seed", "3"})) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    mapping.map(1, sim.device());

    kvt::QtSerialDriver driver;
    kvt::RecordingSink sink;
    kvt::frmMain window(kvt::EventLoopServices(driver, sink));
    QStringList warnings;
    kvt::live::LiveServices services = kvt::live::DialogLiveServices();
    services.driver = &driver;
    services.warn = [&](QWidget*, const QString&, const QString& text) { warnings << text; };
    kvt::LiveViewLauncher launcher(window, services);
    window.move(0, 0);
    window.show();

    window.findChild<QComboBox*>("Combt")->setCurrentIndex(5);  // 9600
    window.findChild<QPushButton*>("cmdOpenPort")->click();
    window.findChild<QLineEdit*>("Slaveaddr")->setText("1");
    window.findChild<QPushButton*>("cmdLiveView")->click();
    kvt::live::frmLive& view = launcher.View();
    view.move(0, 0);
    view.findChild<QCheckBox*>("chkColdJunction")->setChecked(true);
    view.findChild<QPushButton*>("cmdStart")->click();
    if (!view.Polling() || !QTest::qWaitFor([&] { return view.Cycles() >= seconds; },
                                            seconds * 1000 + 10000)) {
        std::fprintf(stderr, "the live view did not read: %s\n",
                     qPrintable(warnings.join(QStringLiteral("; "))));
        return 1;
    }
    // The whole minute, and the pointer two thirds of the way along it for the cursor and its
    // read-out.
    view.findChild<QPushButton*>("cmdShowAll")->click();
    QTest::qWait(100);
    QCustomPlot* plot = view.Chart().Plot();
    const QRect area = plot->axisRect()->rect();
    QTest::mouseMove(plot, QPoint(area.left() + area.width() * 2 / 3, area.center().y()));
    QTest::qWait(300);
    std::printf("%lld cycles, status: %s\n", static_cast<long long>(view.Cycles()),
                qPrintable(view.StatusText()));
    return view.screen()->grabWindow(view.winId()).save(output) ? 0 : 1;
}
