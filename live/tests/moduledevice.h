// SPDX-License-Identifier: GPL-3.0-or-later
// Simulated modules (sim/'s Module) behind a port of the fake driver, in virtual time: every
// request frame written to the port is answered at once by the module it addresses, unless that
// module is muted. For window tests that run whole cycles without a pseudo-terminal.
#pragma once

#include <map>
#include <set>

#include "fakedriver.h"
#include "module.h"
#include "virtualtime.h"

namespace kvt::testing {

class ModuleDevice {
public:
    ModuleDevice(FakeDriver& driver, VirtualTime& time, int port, sim::ModuleSettings settings)
        : driver_(driver), time_(time), port_(port) {
        add(settings);
        driver_.addPort(port);
        driver_.setWriteHandler([this](int port, const Bytes& frame) {
            ++requests_;
            if (port != port_ || muted_ || frame.size() < 4 ||
                (silentRegister_ >= 0 && ((frame[2] << 8) | frame[3]) == silentRegister_) ||
                !CheckCRC(frame, static_cast<std::int16_t>(frame.size()))) {
                return;
            }
            for (auto& [station, module] : modules_) {
                if (module.Addressed(frame[0]) && mutedStations_.count(station) == 0) {
                    driver_.deliver(port, module.Handle(frame, time_.elapsed() / 1000.0).reply);
                }
            }
        });
    }
    ~ModuleDevice() { driver_.setWriteHandler({}); }

    // A module with its readings fixed at their set points; channels `faulty` (1..9) broken.
    static sim::ModuleSettings Steady(std::initializer_list<int> faulty = {}) {
        sim::ModuleSettings settings;
        settings.drift = false;
        for (int ch : faulty) {
            settings.channels[ch - 1].faulty = true;
        }
        return settings;
    }

    // Another module on the line, at its settings' station.
    void add(const sim::ModuleSettings& settings) {
        modules_.insert_or_assign(settings.station, sim::Module(settings));
    }
    // The module at the settings' station as it is from now on (a sensor heated, a channel
    // broken or mended).
    void setSettings(const sim::ModuleSettings& settings) { add(settings); }
    void mute(bool muted) { muted_ = muted; }
    // The module at `station` answers nothing (or again).
    void muteStation(int station, bool muted) {
        muted ? void(mutedStations_.insert(station)) : void(mutedStations_.erase(station));
    }
    // Requests for `reg` (its first register) go unanswered; -1: none.
    void silence(int reg) { silentRegister_ = reg; }
    int requests() const { return requests_; }

private:
    FakeDriver& driver_;
    VirtualTime& time_;
    int port_;
    std::map<int, sim::Module> modules_;
    std::set<int> mutedStations_;
    bool muted_ = false;
    int silentRegister_ = -1;
    int requests_ = 0;
};

}  // namespace kvt::testing
