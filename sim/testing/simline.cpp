// SPDX-License-Identifier: GPL-3.0-or-later
#include "simline.h"

#include <QTest>

#include "global.h"
#include "simlog.h"

namespace kvt {

bool SimPort::open(const QStringList& arguments, int baud) {
    // The simulator has to be up first, since the device path for the port map comes from its
    // output.
    if (!sim_.start(arguments)) {
        return false;
    }
    mapping_.map(kPort, sim_.device());
    // The driver reads the port map as it is made.
    driver_ = std::make_unique<QtSerialDriver>();
    InitCommTables();
    baud_ = baud;
    return driver_->sio_open(kPort) == SIO_OK &&
           driver_->sio_ioctl(kPort, GetBaudCode(baud), sio::BIT_8) == SIO_OK;
}

const QString& SimPort::log() {
    // The process hands out only what it has written since the last call, so the pieces are
    // collected here.
    log_ += sim_.log();
    return log_;
}

bool SimPort::waitForLog(const QString& text) {
    return QTest::qWaitFor([&] { return log().contains(text); }, kHangMs);
}

std::map<int, int> SimPort::announced(std::size_t count) {
    std::map<int, int> ids;
    // Each check scans the whole log again and leaves its result in ids, so a time-out still
    // returns the modules found so far. A count of 0 is met at the first check.
    static_cast<void>(
        QTest::qWaitFor([&] { return (ids = SimModuleIds(log())).size() >= count; }, kHangMs));
    return ids;
}

bool SimLine::start(const QStringList& arguments, int baud) {
    if (!open(arguments, baud)) {
        return false;
    }
    engine_ = std::make_unique<LineEngine>(driver(), kPort, baud, SystemClock(), EventLoopTimers());
    engine_->SetMarginMs(kPatientMarginMs);
    return true;
}

ExchangeResult SimLine::exchange(const Bytes& requestWithoutCrc) {
    ExchangeResult result;
    bool done = false;
    // Submit takes a callback; the event loop that runs inside the wait below lets the engine work
    // until done is set.
    engine_->Submit(requestWithoutCrc, [&](const ExchangeResult& r) {
        result = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kHangMs)) {
        result.status = ExchangeStatus::Cancelled;
    }
    return result;
}

}  // namespace kvt
