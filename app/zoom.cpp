// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom.h"

#include <QScreen>
#include <algorithm>

#include "consolesettings.h"

namespace kvt {

namespace {

// Applies the program's zoom by setting Qt's scale variable just before the application object is
// made. A variable already set by the user wins, then the stored zoom. With neither, a first
// application object measures the screen, and a second replaces it only if the window needs less
// than 100.
const char kScaleVariable[] = "QT_SCALE_FACTOR";

}  // namespace

int FittingZoom(QSize window, QSize available) {
    const QSize room = available - kFrameAllowance;
    if (window.isEmpty() || (window.width() <= room.width() && window.height() <= room.height())) {
        return 100;
    }
    // Division rounds down, so the scaled window stays within the room: 1000x800 on 1366x768
    // leaves 1358x732, giving 135 and 91, hence 91.
    const int byWidth = room.width() * 100 / window.width();
    const int byHeight = room.height() * 100 / window.height();
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, 100);
}

ZoomedApplication::ZoomedApplication(int argc, char** argv, std::optional<int> storedZoom,
                                     QSize window)
    : args_(argv, argv + argc) {
    if (qEnvironmentVariableIsSet(kScaleVariable)) {
        Make(std::nullopt);
        return;
    }
    Make(storedZoom);
    if (storedZoom) {
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int fit = screen ? FittingZoom(window, screen->availableGeometry().size()) : 100;
    if (fit < 100) {
        // The first object must go before Make() runs: Qt allows one at a time, and Make()
        // rebuilds the argv_ it refers to.
        app_.reset();
        Make(fit);
    }
}

ZoomedApplication::~ZoomedApplication() = default;

void ZoomedApplication::Make(std::optional<int> zoom) {
    argv_.clear();
    for (QByteArray& arg : args_) {
        argv_.push_back(arg.data());
    }
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(args_.size());
    if (zoom && *zoom != 100) {
        qputenv(kScaleVariable, QByteArray::number(*zoom / 100.0));
    }
    app_ = std::make_unique<QApplication>(argc_, argv_.data());
    if (zoom && *zoom != 100) {
        // Programs the console starts (the web browser) keep their own scale.
        qunsetenv(kScaleVariable);
    }
    zoom_ = zoom.value_or(100);
}

}  // namespace kvt
