// SPDX-License-Identifier: GPL-3.0-or-later
// frmSplash: the start-up window. Its 100 ms timer shows the main window at the 15th tick and
// closes the splash at the 20th; a click on it ends it early. The main window is reached only
// through a callback, so the splash does not depend on it.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "clock.h"

namespace Ui {
class frmSplash;
}

namespace kvt {

struct SplashSetup {
    TimerFactory* timers = nullptr;
    // Shown on the splash; a click on it opens it when it is a web address.
    QString webAddress;
    // Shows the main window (its first showing loads it).
    std::function<void()> showMainWindow;
    // Hands a web address to the desktop.
    std::function<void(const QString& address)> openAddress;
};

// Opens an address with the desktop's default handler, without activating the opened window
// where the desktop allows it.
std::function<void(const QString&)> DesktopOpener();

class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kShowMainTick = 15;
    static constexpr int kCloseTick = 20;

    explicit frmSplash(SplashSetup setup, QWidget* parent = nullptr);
    ~frmSplash() override;

    int TickCount() const { return tickCount_; }
    bool TimerRunning() const;

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Activate();
    void Timer1_Timer();
    void Form_Click();
    void labURL_Click();
    void ShowMainWindow();

    std::unique_ptr<Ui::frmSplash> ui;
    SplashSetup setup_;
    Timer* Timer1 = nullptr;
    int tickCount_ = 0;
};

}  // namespace kvt
