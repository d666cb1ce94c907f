// SPDX-License-Identifier: GPL-3.0-or-later
// The console window of a program that renders a screenshot for the README (run through
// scripts/screenshot, which gives it an X display of its own): the UI language and the font
// substitutes, COM1 mapped to a simulated module's pseudo-terminal or to a device of the
// program's own, the program's serial driver and a recording message sink; what the windows it
// opens warn of is kept for the program's error message.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

#include "consolefixture.h"
#include "fonts.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "simprocess.h"
#include "translations.h"

namespace kvt {

class ScreenshotConsole {
public:
    // After the QApplication; `language` as the console's --language takes it (empty: Chinese).
    explicit ScreenshotConsole(const QString& language = QString()) {
        InstallTranslations(language);
        InstallFontSubstitutes();
    }

    // Starts kvt7418-sim with `arguments` and makes the window with COM1 on its device; false,
    // said on standard error, when the simulator does not start.
    bool start(const QStringList& arguments) {
        if (!sim_.start(arguments)) {
            std::fprintf(stderr, "the simulator did not start\n");
            return false;
        }
        startOn(sim_.device());
        return true;
    }
    // Makes the window with COM1 on `device`.
    frmMain& startOn(const QString& device) {
        mapping_.map(1, device);
        // The driver reads the port map as it is made.
        driver_ = std::make_unique<QtSerialDriver>();
        window_ = std::make_unique<frmMain>(EventLoopServices(*driver_, sink_));
        return *window_;
    }

    frmMain& window() { return *window_; }
    QtSerialDriver& driver() { return *driver_; }

    // Shows the window at the top left of the screen.
    void show() {
        window_->move(0, 0);
        window_->show();
    }
    // Opens COM1 at 9600 baud with the window's own controls, then sets the station if given.
    void openPort(const QString& station = QString()) {
        window_->findChild<QComboBox*>("Combt")->setCurrentIndex(5);  // 9600
        window_->findChild<QPushButton*>("cmdOpenPort")->click();
        if (!station.isEmpty()) {
            window_->findChild<QLineEdit*>("Slaveaddr")->setText(station);
        }
    }

    // A window's warn service that keeps what it is told.
    std::function<void(QWidget*, const QString&, const QString&)> warn() {
        return [this](QWidget*, const QString&, const QString& text) { warnings_ << text; };
    }
    // What the windows warned of, for the program's error message.
    QString warnings() const { return warnings_.join(QStringLiteral("; ")); }

private:
    PortMapping mapping_;
    SimProcess sim_;
    std::unique_ptr<QtSerialDriver> driver_;
    RecordingSink sink_;
    std::unique_ptr<frmMain> window_;
    QStringList warnings_;
};

// Saves what the X server shows of `window`: its own rendering, not a re-rendering of it. The
// program's exit code: 0 when saved, 1 when not.
inline int Grab(QWidget& window, const QString& output) {
    return window.screen()->grabWindow(window.winId()).save(output) ? 0 : 1;
}

}  // namespace kvt
