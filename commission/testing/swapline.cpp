// SPDX-License-Identifier: GPL-3.0-or-later
#include "swapline.h"

#include "global.h"
#include "sio.h"

namespace kvt {

// Supplies a profile template and a serial line on which one simulated module can be swapped for
// another while the port stays open. start() opens the driver on the relay's device, and attach()
// puts a fresh simulator behind that relay, so start() comes first. Borrow() lends the port to one
// user at a time until GiveBack().
QByteArray CabinetTemplate() {
    QByteArray channels;
    for (int ch = 1; ch <= 9; ++ch) {
        const QByteArray n = QByteArray::number(ch);
        // Every piece begins with a comma because it continues the settings object after "parity".
        channels += ", \"ch" + n + ".type\": \"" + (ch >= 5 && ch <= 8 ? "K" : "PT100") +
                    "\", \"ch" + n + ".offset\": " + (ch == 1 ? "0.3" : "0") + ", \"ch" + n +
                    ".error\": -12.8";
    }
    return R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [9], "settings": {)"
           R"("station": 1, "baud": 9600, "stop": "1.0", "parity": "NONE")" +
           channels + "}}";
}

SwapLine::~SwapLine() {
    // The relay lets go before the simulator it is attached to ends, and the port is closed while
    // its driver still exists.
    relay_.detach();
    sim_.reset();
    if (driver_) {
        driver_->sio_close(kPort);
    }
}

bool SwapLine::start(int baud) {
    baud_ = baud;
    if (!relay_.start()) {
        return false;
    }
    mapping_.map(kPort, relay_.device());
    // The driver reads the port map as it is made.
    driver_ = std::make_unique<QtSerialDriver>();
    InitCommTables();
    return driver_->sio_open(kPort) == SIO_OK &&
           driver_->sio_ioctl(kPort, GetBaudCode(baud), sio::BIT_8) == SIO_OK;
}

bool SwapLine::attach(const QStringList& simulatorArguments) {
    relay_.detach();
    sim_ = std::make_unique<SimProcess>();
    return sim_->start(simulatorArguments) && relay_.attach(sim_->device());
}

std::optional<LineSource::Lease> SwapLine::Borrow(const QString&) {
    if (lent_) {
        return std::nullopt;
    }
    lent_ = true;
    return Lease{driver_.get(), kPort, baud_, QStringLiteral("1"), 0, 0};
}

void SwapLine::GiveBack(bool) {
    lent_ = false;
    // The borrower may have left the port at other settings, so the next lease starts again from
    // the baud rate given to start().
    driver_->sio_ioctl(kPort, GetBaudCode(baud_), sio::BIT_8);
}

}  // namespace kvt
