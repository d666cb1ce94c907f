/*
 * Creates a raw pseudo-terminal pair and reads back the line settings last given to its device
 * end. Open makes the master, opens the device it names as a second descriptor and applies the
 * settings through that one. Line later asks the master for the same settings and turns the speed
 * constant back into a number, with the table that Open searched in the other direction.
 */
#include "pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kvt::sim {

namespace {

// Termios speeds are codes and need not equal the rate (on Linux B9600 is 13), so both directions
// look them up here. B0 is not listed, which leaves 0 free to mean "not found".
constexpr std::array<std::pair<int, speed_t>, 18> kSpeeds = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {150, B150},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
}};

}  // namespace

unsigned SpeedOf(int baud) {
    for (const auto& [rate, speed] : kSpeeds) {
        if (rate == baud) {
            return speed;
        }
    }
    return 0;
}

int BaudOf(unsigned speed) {
    for (const auto& [rate, s] : kSpeeds) {
        if (s == speed) {
            return rate;
        }
    }
    return 0;
}

Pty::~Pty() {
    if (keeper_ >= 0) {
        close(keeper_);
    }
    if (master_ >= 0) {
        close(master_);
    }
}

bool Pty::Open(int baud, std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ptsname(master_);
    if (name == nullptr) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    // O_NOCTTY keeps the device from becoming the controlling terminal of this process.
    keeper_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (keeper_ < 0) {
        error = "cannot open " + path_ + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (tcgetattr(keeper_, &t) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return false;
    }
    // No echo and no line editing, so that a program that opens the device without setting it
    // up still sees the bytes as they are.
    cfmakeraw(&t);
    const speed_t speed = SpeedOf(baud);
    // A rate outside the table, such as 12345, leaves the speed the new terminal came with, and
    // Open still succeeds.
    if (speed != 0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (tcsetattr(keeper_, TCSANOW, &t) != 0) {
        error = std::string("cannot set the terminal up: ") + std::strerror(errno);
        return false;
    }
    return true;
}

LineFrame Pty::Line() const {
    termios t{};
    // A failed read gives the default frame, whose baud of 0 is also what an unlisted speed gives.
    if (tcgetattr(master_, &t) != 0) {
        return {};
    }
    return {BaudOf(cfgetospeed(&t)), (t.c_cflag & CSTOPB) != 0, (t.c_cflag & PARODD) != 0};
}

}  // namespace kvt::sim
