// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the offset wizard after a bath of all nine channels against the simulated module, for
// the README: eight sensors a few tenths off a reference of 25.04 °C and a broken one on channel
// 9. The console window opens the port, its "偏移向导" button opens the wizard, which averages
// ten readings, writes (the question answered yes) and verifies. Run through scripts/screenshot,
// which gives it an X display of its own.
//   wizard_screenshot OUTPUT.png
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cstdio>

#include "commissionline.h"
#include "screenshotconsole.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QApplication app(argc, argv);
    kvt::ScreenshotConsole console;
    // Eight sensors a few tenths off the bath's 25.0 °C, CH4 with an offset already.
    QStringList args{"--no-drift", "--offset", "4=0.3", "--faulty", "9"};
    for (const char* temp :
         {"1=25.3", "2=24.8", "3=25.0", "4=25.6", "5=24.6", "6=25.1", "7=24.9", "8=25.2"}) {
        args << "--temp" << temp;
    }
    if (!console.start(args)) {
        return 1;
    }
    kvt::frmMain& window = console.window();
    kvt::CommissionServices services = kvt::DialogCommissionServices();
    services.ask = [](QWidget*, const QString&, const QString&) { return true; };
    services.warn = console.warn();
    kvt::CommissionLauncher launcher(window, services);
    console.show();
    console.openPort("1");
    window.findChild<QPushButton*>("cmdOffsetWizard")->click();
    kvt::frmOffsetWizard& wizard = launcher.Wizard();
    wizard.move(0, 0);
    auto* channel = wizard.findChild<QComboBox*>("cboChannel");
    channel->setCurrentIndex(channel->count() - 1);  // every channel
    wizard.findChild<QLineEdit*>("txtReference")->setText("25.04");
    wizard.StartWizard();
    if (!wizard.Running() || !QTest::qWaitFor([&] { return !wizard.Running(); }, 60000)) {
        std::fprintf(stderr, "the wizard did not run: %s\n", qPrintable(console.warnings()));
        return 1;
    }
    QTest::qWait(300);
    std::printf("%s\n", qPrintable(wizard.SummaryText()));
    return kvt::Grab(wizard, output);
}
