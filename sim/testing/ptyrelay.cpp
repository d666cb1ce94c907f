// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyrelay.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kvt {

namespace {

// Writes everything, waiting briefly while a pseudo-terminal's buffer is full.
void WriteAll(int fd, const char* bytes, ssize_t n) {
    // A partial write moves on and goes round again: with 200 of 512 bytes taken, 312 remain.
    // EAGAIN and EINTR repeat the same write; another error drops the rest.
    while (n > 0) {
        const ssize_t done = ::write(fd, bytes, static_cast<std::size_t>(n));
        if (done > 0) {
            bytes += done;
            n -= done;
        } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        }
    }
}

}  // namespace

PtyRelay::PtyRelay(QObject* parent) : QObject(parent) {}

PtyRelay::~PtyRelay() {
    // Each notifier goes before the descriptor it watches is closed; detach keeps the same order
    // for the module's end.
    detach();
    console_.reset();
    for (int fd : {keeper_, master_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool PtyRelay::start() {
    // Non-blocking, so that FromConsole can read until EAGAIN without holding up the event loop.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        return false;
    }
    const char* name = ::ptsname(master_);
    if (name == nullptr) {
        return false;
    }
    device_ = QString::fromLocal8Bit(name);
    keeper_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    if (keeper_ < 0 || ::tcgetattr(keeper_, &raw) != 0) {
        return false;
    }
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B9600);
    if (::tcsetattr(keeper_, TCSANOW, &raw) != 0) {
        return false;
    }
    console_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(console_.get(), &QSocketNotifier::activated, this, &PtyRelay::FromConsole);
    return true;
}

bool PtyRelay::attach(const QString& simulatorDevice) {
    // The former module is let go first, so a failed open leaves the relay with nothing attached.
    detach();
    module_ = ::open(simulatorDevice.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (module_ < 0) {
        return false;
    }
    termios raw{};
    ::tcgetattr(module_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(module_, TCSANOW, &raw);
    // Sets the console's current rate and frame before any byte passes to the new module.
    FollowLine();
    moduleNotifier_ = std::make_unique<QSocketNotifier>(module_, QSocketNotifier::Read);
    connect(moduleNotifier_.get(), &QSocketNotifier::activated, this, &PtyRelay::FromModule);
    return true;
}

void PtyRelay::detach() {
    moduleNotifier_.reset();
    if (module_ >= 0) {
        ::close(module_);
        module_ = -1;
    }
}

void PtyRelay::FollowLine() {
    termios console{};
    termios module{};
    // The console's settings are read through the master, which shares them with the device the
    // console has open.
    if (module_ < 0 || ::tcgetattr(master_, &console) != 0 || ::tcgetattr(module_, &module) != 0) {
        return;
    }
    // Character size, stop bits and parity: the only control flags copied from one line to the
    // other.
    constexpr tcflag_t kFrame = CSIZE | CSTOPB | PARENB | PARODD;
    const speed_t speed = ::cfgetospeed(&console);
    if (::cfgetospeed(&module) == speed &&
        (module.c_cflag & kFrame) == (console.c_cflag & kFrame)) {
        return;
    }
    // Clears the frame bits and takes the console's, so a change from one stop bit to two sets
    // CSTOPB and leaves the module's other control flags alone.
    module.c_cflag = (module.c_cflag & ~kFrame) | (console.c_cflag & kFrame);
    ::cfsetspeed(&module, speed);
    ::tcsetattr(module_, TCSANOW, &module);
}

void PtyRelay::FromConsole() {
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) {
        // Bytes are read even with no module attached. Left in the buffer, they would keep the
        // notifier firing and reach the next module as stale input.
        if (module_ >= 0) {
            // Has to come before the write, so that the simulator finds the new rate on its line
            // when the bytes arrive.
            FollowLine();
            WriteAll(module_, buf, n);
        }
    }
}

void PtyRelay::FromModule() {
    char buf[512];
    ssize_t n = 0;
    while ((n = ::read(module_, buf, sizeof buf)) > 0) {
        WriteAll(master_, buf, n);
    }
    // A drained device normally ends the loop with EAGAIN, which keeps the module attached. End of
    // file or another error would otherwise keep waking the notifier.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        detach();  // the simulator is gone
    }
}

}  // namespace kvt
