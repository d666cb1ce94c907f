// SPDX-License-Identifier: GPL-3.0-or-later
// What the auto-detection needs from the window that runs it. The window implements this;
// the detector's reporting never touches the window's controls directly.
#pragma once

#include <QString>

namespace kvt {

class DetectHost {
public:
    virtual ~DetectHost() = default;
    // Appends one line (the text and a line break) to the monitor box.
    virtual void ShowMonitor(const QString& text) = 0;
    // Selects the port list entry "COM<port>"; false when the list has no such entry.
    virtual bool SelectComPort(int port) = 0;
    // Selects the first entry of the port panel's baud list whose number equals rate;
    // leaves the selection as it was when none does.
    virtual void SelectBaudRate(int rate) = 0;
    // Puts a station address into the station box ("地址"), so that the next press reaches it.
    virtual void SetStation(const QString& station) = 0;
    // The search found a module: the rate it answered at and the station its answer came from
    // (0 when that byte is no station). Comes before DetectionFinished.
    virtual void ModuleFound(int rate, int station) = 0;
    // The search is over: the window releases its detector and enables the search again.
    virtual void DetectionFinished() = 0;
};

}  // namespace kvt
