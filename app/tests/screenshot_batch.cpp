// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the profile window's batch for the README, and keeps a certificate: the console window
// opens COM1, a line to which two simulated modules are connected one after the other; its
// "配置文件" button opens the profile window, where a template, a report and a certificates'
// folder are chosen and "下一个模块" is pressed for each: the first module passes, the second
// (a broken sensor on CH3) fails. The window is grabbed then, and the second module's
// certificate copied out. Run through scripts/screenshot, which gives it an X display of its own
// and renders the certificate's page with pdftoppm.
//   batch_screenshot OUTPUT.png CERTIFICATE.pdf
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "commissionline.h"
#include "ptyrelay.h"
#include "screenshotconsole.h"
#include "simprocess.h"
#include "swapline.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png CERTIFICATE.pdf\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString certificate = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    // The line: one module after another on it.
    kvt::PtyRelay relay;
    kvt::ScreenshotConsole console;
    QTemporaryDir dir;
    const QString cabinet = dir.filePath("cabinet-7.json");
    QFile file(cabinet);
    if (!file.open(QIODevice::WriteOnly) || file.write(kvt::CabinetTemplate()) < 0) {
        return 1;
    }
    file.close();
    const QString folder = dir.filePath("certificates");
    QDir(dir.path()).mkdir("certificates");

    if (!relay.start()) {
        return 1;
    }
    kvt::frmMain& window = console.startOn(relay.device());
    kvt::CommissionServices services = kvt::DialogCommissionServices();
    services.chooseOpenFile = [&](QWidget*, const QString&) { return cabinet; };
    services.chooseReportFile = [&](QWidget*, const QString&) {
        return dir.filePath("cabinet-7.csv");
    };
    services.chooseFolder = [&](QWidget*, const QString&) { return folder; };
    services.ask = [](QWidget*, const QString&, const QString&) { return true; };
    services.warn = console.warn();
    kvt::CommissionLauncher launcher(window, services);
    console.show();
    console.openPort();
    window.findChild<QPushButton*>("cmdProfiles")->click();
    kvt::frmProfile& profiles = launcher.Profiles();
    profiles.move(0, 0);
    for (const char* button : {"cmdTemplate", "cmdReport", "cmdCertificates"}) {
        profiles.findChild<QPushButton*>(button)->click();
    }
    profiles.findChild<QSpinBox*>("spnNextStation")->setValue(5);

    kvt::SimProcess modules[2];
    const QStringList options[2] = {{"--pace", "--id", "21007"},
                                    {"--pace", "--id", "59584", "--faulty", "3"}};
    for (int i = 0; i < 2; ++i) {
        if (!modules[i].start(options[i]) || !relay.attach(modules[i].device())) {
            std::fprintf(stderr, "the simulator did not start\n");
            return 1;
        }
        profiles.findChild<QPushButton*>("cmdNextModule")->click();
        if (!QTest::qWaitFor([&] { return !profiles.Running(); }, 60000)) {
            std::fprintf(stderr, "the batch did not end: %s\n", qPrintable(console.warnings()));
            return 1;
        }
        modules[i].stop();
        std::printf("%s\n", qPrintable(profiles.VerdictText()));
    }
    QTest::qWait(300);
    const QStringList pdfs = QDir(folder).entryList({"station-6-id-59584-*.pdf"}, QDir::Files);
    QFile::remove(certificate);
    if (pdfs.size() != 1 || !QFile::copy(QDir(folder).filePath(pdfs.front()), certificate)) {
        std::fprintf(stderr, "no certificate: %s\n", qPrintable(console.warnings()));
        return 1;
    }
    return kvt::Grab(profiles, output);
}
