// SPDX-License-Identifier: GPL-3.0-or-later
#include "simline.h"

#include <QTest>

#include "simlog.h"

namespace kvt {

namespace {

constexpr int kPort = 1;
constexpr int kCode9600 = 12;  // the driver's baud code of 9600
constexpr int kLine8N1 = 3;
// What a test waits for an exchange at most before it calls it hung.
constexpr int kHangMs = SimLine::kPatientMarginMs + 10000;

}  // namespace

bool SimLine::start(const QStringList& arguments) {
    if (!sim_.start(arguments)) {
        return false;
    }
    mapping_.map(kPort, sim_.device());
    driver_ = std::make_unique<QtSerialDriver>();
    if (driver_->sio_open(kPort) != SIO_OK ||
        driver_->sio_ioctl(kPort, kCode9600, kLine8N1) != SIO_OK) {
        return false;
    }
    engine_ = std::make_unique<LineEngine>(*driver_, kPort, 9600, SystemClock(), EventLoopTimers());
    engine_->SetMarginMs(kPatientMarginMs);
    return true;
}

ExchangeResult SimLine::exchange(const Bytes& requestWithoutCrc) {
    ExchangeResult result;
    bool done = false;
    engine_->Submit(requestWithoutCrc, [&](const ExchangeResult& r) {
        result = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kHangMs)) {
        result.status = ExchangeStatus::Cancelled;
    }
    return result;
}

QString SimLine::log() {
    log_ += sim_.log();
    return log_;
}

std::map<int, int> SimLine::announced() {
    return SimModuleIds(log());
}

}  // namespace kvt
