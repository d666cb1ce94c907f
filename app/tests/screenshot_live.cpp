// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the live view after a minute of polling four simulated modules (the third with a
// broken sensor on channel 6), for the README: the console window opens the port, its "实时监视"
// button opens the live view, which reads stations 1-4 every second with the cold junction and
// a high limit of 32 °C (raised on CH5 of stations 3 and 4); a note is typed half-way; then
// "显示全部" shows the whole run, CH5 and CH6 of each station, and the pointer rests over the chart
// for the read-out. With REPORT.pdf the burn-in report of the run is written there too. Run through
// scripts/screenshot, which gives it an X display of its own.
//   live_screenshot OUTPUT.png [REPORT.pdf] [--seconds N]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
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
    QString report;
    int seconds = 60;
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (argv[i][0] != '-' && output.isEmpty()) {
            output = QString::fromLocal8Bit(argv[i]);
        } else if (argv[i][0] != '-' && report.isEmpty()) {
            report = QString::fromLocal8Bit(argv[i]);
        } else {
            usage = true;
        }
    }
    if (usage || output.isEmpty() || seconds < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [REPORT.pdf] [--seconds N]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kvt::InstallTranslations(QString());
    kvt::InstallFontSubstitutes();
    kvt::PortMapping mapping;
    kvt::SimProcess sim;
    if (!sim.start({"--pace", "--seed", "3", "--modules", "1,2", "--module", "3", "--faulty", "6",
                    "--module", "4"})) {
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
    view.findChild<QLineEdit*>("edStations")->setText("1-4");
    view.findChild<QCheckBox*>("chkColdJunction")->setChecked(true);
    kvt::monitor::AlarmSettings alarms;
    alarms.defaults.high = 32.0;
    alarms.defaults.hysteresis = 0.5;
    view.SetAlarms(alarms, QString());
    view.findChild<QPushButton*>("cmdStart")->click();
    const auto readFor = [&](int cycles) {
        return view.Polling() &&
               QTest::qWaitFor([&] { return view.Cycles() >= cycles; }, cycles * 1000 + 10000);
    };
    bool read = readFor(seconds / 2);
    if (read) {
        view.findChild<QLineEdit*>("edNote")->setText(QStringLiteral("加热器打开"));
        view.findChild<QPushButton*>("cmdNote")->click();
        read = readFor(seconds);
    }
    if (!read) {
        std::fprintf(stderr, "the live view did not read: %s\n",
                     qPrintable(warnings.join(QStringLiteral("; "))));
        return 1;
    }
    // CH5 (the alarms) and CH6 (the broken sensor) of each station: the columns of the other
    // traces hidden with a click on their heading.
    auto* chooser = view.findChild<QTableWidget*>("tblTraces");
    for (int trace : {0, 1, 2, 3, 6, 7, 8, 9}) {
        emit chooser->horizontalHeader()->sectionClicked(trace);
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
    if (!view.screen()->grabWindow(view.winId()).save(output)) {
        return 1;
    }
    QString why;
    if (!report.isEmpty() && !view.WriteReport(report, &why)) {
        std::fprintf(stderr, "the report was not written: %s\n", qPrintable(why));
        return 1;
    }
    return 0;
}
