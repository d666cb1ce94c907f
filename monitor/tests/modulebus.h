// SPDX-License-Identifier: GPL-3.0-or-later
// Several simulated modules (sim/'s Module) on one port of the fake driver, in virtual time: a
// request written to the port is answered by the module of its station, after the line time of
// request, gap and answer at the bus's rate (none at rate 0) and any delay the module is given.
// A module can be made to answer late, to answer in another station's name (with a valid CRC)
// or not at all. For tests and benchmarks of round-robin polling without a pseudo-terminal.
#pragma once

#include <cmath>
#include <deque>
#include <map>
#include <memory>

#include "fakedriver.h"
#include "framecodec.h"
#include "module.h"
#include "virtualtime.h"

namespace kvt::testing {

class ModuleBus {
public:
    struct Behaviour {
        int delayMs = 0;    // added to the answer's line time
        int answerAs = -1;  // >= 0: the answer names this station
        bool mute = false;  // hears, never answers
    };

    ModuleBus(FakeDriver& driver, VirtualTime& time, int port, int baud = 0)
        : driver_(driver), time_(time), port_(port), baud_(baud), timer_(time.create(nullptr)) {
        driver_.addPort(port);
        QObject::connect(timer_.get(), &Timer::timeout, [this] { DeliverDue(); });
        driver_.setWriteHandler([this](int port, const Bytes& frame) { Heard(port, frame); });
    }
    ~ModuleBus() { driver_.setWriteHandler({}); }

    // A module at settings.station; with `steady`, its readings stay at their set points.
    void add(sim::ModuleSettings settings, bool steady = true) {
        settings.drift = !steady;
        modules_[settings.station] = std::make_unique<sim::Module>(settings);
    }
    void set(int station, Behaviour behaviour) { behaviours_[station] = behaviour; }
    int requests(int station) const {
        const auto it = requests_.find(station);
        return it == requests_.end() ? 0 : it->second;
    }
    int totalRequests() const { return total_; }

private:
    struct Pending {
        std::int64_t dueMs;
        Bytes bytes;
    };

    void Heard(int port, const Bytes& frame) {
        ++total_;
        if (port != port_ || frame.size() < 4 ||
            !CheckCRC(frame, static_cast<std::int16_t>(frame.size()))) {
            return;
        }
        ++requests_[frame[0]];
        const auto module = modules_.find(frame[0]);
        if (module == modules_.end()) {
            return;
        }
        const Behaviour b = behaviours_[frame[0]];
        if (b.mute) {
            return;
        }
        Bytes reply = module->second->Handle(frame, time_.elapsed() / 1000.0).reply;
        if (b.answerAs >= 0) {
            reply[0] = static_cast<std::uint8_t>(b.answerAs);
            reply.resize(reply.size() - 2);
            std::uint8_t low = 0;
            std::uint8_t high = 0;
            GetCRC(reply, static_cast<std::int16_t>(reply.size()), low, high);
            reply.push_back(low);
            reply.push_back(high);
        }
        // The request, the module's 3.5-character gap and the answer, 10 bits a character.
        const int lineMs =
            baud_ > 0 ? static_cast<int>(
                            std::ceil((frame.size() + 3.5 + reply.size()) * 10 * 1000.0 / baud_))
                      : 0;
        const std::int64_t due = time_.elapsed() + lineMs + b.delayMs;
        if (due <= time_.elapsed()) {
            driver_.deliver(port_, reply);
            return;
        }
        pending_.push_back({due, std::move(reply)});
        Arm();
    }

    void Arm() {
        timer_->stop();
        if (pending_.empty()) {
            return;
        }
        std::int64_t first = pending_.front().dueMs;
        for (const Pending& p : pending_) {
            first = std::min(first, p.dueMs);
        }
        timer_->setInterval(static_cast<int>(std::max<std::int64_t>(first - time_.elapsed(), 1)));
        timer_->start();
    }

    void DeliverDue() {
        timer_->stop();
        // In the order they fall due, those of equal time in the order they were sent.
        for (bool again = true; again;) {
            again = false;
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->dueMs <= time_.elapsed() &&
                    (next == pending_.end() || it->dueMs < next->dueMs)) {
                    next = it;
                }
            }
            if (next != pending_.end()) {
                const Bytes bytes = std::move(next->bytes);
                pending_.erase(next);
                driver_.deliver(port_, bytes);
                again = true;
            }
        }
        Arm();
    }

    FakeDriver& driver_;
    VirtualTime& time_;
    int port_;
    int baud_;
    std::unique_ptr<Timer> timer_;
    std::map<int, std::unique_ptr<sim::Module>> modules_;
    std::map<int, Behaviour> behaviours_;
    std::map<int, int> requests_;
    std::deque<Pending> pending_;
    int total_ = 0;
};

}  // namespace kvt::testing
