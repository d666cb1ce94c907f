// SPDX-License-Identifier: GPL-3.0-or-later
// The batch in the profile window as a technician runs it, against a fresh simulated module for
// each press: `kvt7418-sim --pace` with factory settings (station 1, 9600 baud), its line timed
// as a real one, connected to the same line one after another (a relay the console's port stays
// open on). The template is at 9600 baud too, so the module is found at once and the time is the
// template's, the restart's, the check's and the record's. Clicks are counted as the technician
// makes them: the presses of buttons and the answers to questions.
//
//   batch_bench [modules]   modules of the batch (default 5)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchrow.h"
#include "frmprofile.h"
#include "swapline.h"

namespace {

using namespace kvt;

constexpr int kBaud = 9600;
constexpr double kGoalS = 10;
constexpr int kGoalClicks = 3;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString Fixed(double v) {
    return QString::number(v, 'f', 1);
}

// When a module's press passed each phase: the job's progress marks them (clone.cpp), the end
// is when the window is free again with its report row and certificate written.
struct Step {
    double found = 0;     // found alone, its ID looked up, the next station free
    double restored = 0;  // the template written, restarted, found again
    double checked = 0;   // read back and checked
    double done = 0;      // recorded and the line given back
    int clicks = 0;
    bool pass = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(QByteArray(argv[1]).toInt(), 1) : 5;
    QTemporaryDir dir;
    const QString templ = dir.filePath("master.json");
    QFile file(templ);
    if (!file.open(QIODevice::WriteOnly) || file.write(CabinetTemplate()) < 0) {
        return 1;
    }
    file.close();
    QDir(dir.path()).mkdir("certificates");
    SwapLine line;
    if (!line.start(kBaud)) {
        std::fprintf(stderr, "batch_bench: the line does not open\n");
        return 1;
    }

    int clicks = 0;
    CommissionServices services;
    services.clock = &SystemClock();
    services.timers = &EventLoopTimers();
    services.line = &line;
    services.setStation = [](const QString&) {};
    // A file or folder dialog: the button that opens it and the one that takes the choice.
    const auto dialog = [&clicks](const QString& path) {
        return [&clicks, path](QWidget*, const QString&) {
            clicks += 1;
            return path;
        };
    };
    services.chooseOpenFile = dialog(templ);
    services.chooseReportFile = dialog(dir.filePath("report.csv"));
    services.chooseFolder = dialog(dir.filePath("certificates"));
    services.ask = [&clicks](QWidget*, const QString&, const QString&) {
        ++clicks;
        return true;
    };
    services.warn = [](QWidget*, const QString& title, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    };
    frmProfile window(services);
    window.show();
    for (const char* button : {"cmdTemplate", "cmdReport", "cmdCertificates"}) {
        window.findChild<QPushButton*>(button)->click();
        ++clicks;
    }
    window.findChild<QSpinBox*>("spnNextStation")->setValue(5);
    const int setupClicks = clicks;

    auto* bar = window.findChild<QProgressBar*>("prgJob");
    auto* next = window.findChild<QPushButton*>("cmdNextModule");
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        if (!line.attach({"--pace", "--id", QString::number(4660 + i)})) {
            std::fprintf(stderr, "batch_bench: the simulator did not start\n");
            return 1;
        }
        Step step;
        QElapsedTimer clock;
        const auto marks = QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            const double s = clock.nsecsElapsed() / 1e9;
            const int per = value * 1000 / std::max(bar->maximum(), 1);
            step.found = step.found == 0 && per >= 100 ? s : step.found;
            step.restored = step.restored == 0 && per >= 600 ? s : step.restored;
            step.checked = step.checked == 0 && per >= 1000 ? s : step.checked;
        });
        const int before = clicks;
        clock.start();
        next->click();
        ++clicks;
        while (window.Running()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        step.done = clock.nsecsElapsed() / 1e9;
        QObject::disconnect(marks);
        step.clicks = clicks - before;
        step.pass = window.VerdictText().startsWith(QStringLiteral("合格"));
        std::printf(
            "  module %d: %.2f s (found %.2f, restored %.2f, checked %.2f), %d click(s), "
            "%s\n",
            i + 1, step.done, step.found, step.restored, step.checked, step.clicks,
            step.pass ? "pass" : qUtf8Printable(window.VerdictText()));
        steps.push_back(step);
    }

    std::vector<double> total;
    std::vector<double> find;
    std::vector<double> restore;
    std::vector<double> check;
    std::vector<double> record;
    int mostClicks = 0;
    bool allPass = true;
    for (const Step& s : steps) {
        total.push_back(s.done);
        find.push_back(s.found);
        restore.push_back(s.restored - s.found);
        check.push_back(s.checked - s.restored);
        record.push_back(s.done - s.checked);
        mostClicks = std::max(mostClicks, s.clicks);
        allPass = allPass && s.pass;
    }
    const double worst = *std::max_element(total.begin(), total.end());
    bench::PrintRow(
        QStringLiteral("Batch at %1 baud, a fresh `kvt7418-sim --pace` each press (factory "
                       "settings, restart 1 s): found, template and station written, restarted, "
                       "checked, report row and certificate, %2 modules")
            .arg(kBaud)
            .arg(count),
        QStringLiteral("median %1 s, max %2 s a module; %3 click a module (the first %4, the "
                       "restart asked once); %5")
            .arg(Fixed(Median(total)), Fixed(worst))
            .arg(steps.size() > 1 ? steps[1].clicks : steps[0].clicks)
            .arg(steps[0].clicks)
            .arg(allPass ? QStringLiteral("every module passed")
                         : QStringLiteral("**a module did not pass**")),
        QStringLiteral("medians: finding and the safety checks %1 s, the template with the "
                       "restart %2 s, read-back and check %3 s, report and certificate %4 s; "
                       "setting up the batch %5 clicks")
            .arg(Fixed(Median(find)), Fixed(Median(restore)), Fixed(Median(check)),
                 QString::number(Median(record), 'f', 2))
            .arg(setupClicks),
        QStringLiteral("≤ %1 clicks and ≤ %2 s a module").arg(kGoalClicks).arg(kGoalS),
        allPass && worst <= kGoalS && mostClicks <= kGoalClicks);
    return allPass ? 0 : 1;
}
