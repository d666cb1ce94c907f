// SPDX-License-Identifier: GPL-3.0-or-later
// The program's zoom, as Qt's global scale factor: windows, fonts and dialogs grow or shrink
// together, on top of the screen's own scaling (a high-density screen keeps its factor). Qt reads
// the factor as the application object is made, so a zoom chosen for the screen takes a second
// application object; a QT_SCALE_FACTOR set by the user wins over both.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

namespace kvt {

// Room the desktop's frame takes around a window (title bar, borders); the zoom does not scale it.
inline constexpr QSize kFrameAllowance{8, 36};

// 100, or when a window of this size and its frame do not fit into the area, the largest whole
// percent at which they do (kMinZoom at least).
int FittingZoom(QSize window, QSize available);

class ZoomedApplication {
public:
    // storedZoom: the zoom the settings hold, applied as it is; without one, the window (its size
    // at zoom 100) is fitted into the primary screen's available area.
    ZoomedApplication(int argc, char** argv, std::optional<int> storedZoom, QSize window);
    ZoomedApplication(const ZoomedApplication&) = delete;
    ZoomedApplication& operator=(const ZoomedApplication&) = delete;
    ~ZoomedApplication();

    QApplication& app() { return *app_; }
    // The zoom in force, in percent of Qt's own scaling.
    int zoom() const { return zoom_; }

private:
    void Make(std::optional<int> zoom);

    std::vector<QByteArray> args_;
    // What QApplication reads and edits (it takes out its own options); lives as long as it.
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
    int zoom_ = 100;
};

}  // namespace kvt
