// SPDX-License-Identifier: GPL-3.0-or-later
// The module's end of a pseudo-terminal. The other end is what the console opens as its port.
#pragma once

#include <string>

namespace kvt::sim {

// A line's settings as far as a pseudo-terminal keeps them. Its driver drops the parity-enable
// flag, so even parity looks like none and only the odd flag shows; Qt's serial port leaves that
// flag set when it turns parity off, until it sets even parity.
struct LineFrame {
    int baud = 0;  // bits per second; 0 for a speed without a number
    bool twoStopBits = false;
    bool oddParity = false;

    bool operator==(const LineFrame& other) const {
        return baud == other.baud && twoStopBits == other.twoStopBits &&
               oddParity == other.oddParity;
    }
    bool operator!=(const LineFrame& other) const { return !(*this == other); }
};

class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the pair in raw mode with its line speed set to baud. False with a reason on
    // failure.
    bool Open(int baud, std::string& error);

    int master() const { return master_; }
    const std::string& path() const { return path_; }

    // The line that whoever has the device open last set. The master shares the device's
    // terminal settings, so what the console chose can be read here.
    LineFrame Line() const;

private:
    int master_ = -1;
    // Held open so that the pty stays alive while no one else has the device open: without it
    // the master reads EIO after every close and the device's settings start afresh.
    int keeper_ = -1;
    std::string path_;
};

// termios speed constant of a rate, or 0 when there is none.
unsigned SpeedOf(int baud);
// Rate of a termios speed constant, or 0.
int BaudOf(unsigned speed);

}  // namespace kvt::sim
