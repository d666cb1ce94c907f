// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing at a display rate: however often the data change (at "尽快", hundreds of cycles a
// second), what shows them is drawn at most once a frame. A change after a quiet frame is drawn
// at the next turn of the event loop, so the first value of a run shows at once; changes within
// a frame of the last drawing wait for the frame's end, so the last change is always drawn.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <limits>

#include "clock.h"

namespace kvt::live {

class FramePace : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 40;

    FramePace(TickClock& clock, TimerFactory& timers, std::function<void()> draw,
              QObject* parent = nullptr);

    // Something to show has changed.
    void Request();

private:
    void Draw();

    TickClock& clock_;
    Timer* timer_;
    std::function<void()> draw_;
    std::int64_t lastMs_ = std::numeric_limits<std::int64_t>::min() / 2;
};

}  // namespace kvt::live
