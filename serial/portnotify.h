// SPDX-License-Identifier: GPL-3.0-or-later
// The read notifications a driver keeps for SerialDriver::sio_notify, one per port.
#pragma once

#include <functional>
#include <map>
#include <utility>

namespace kvt {

class PortNotifications {
public:
    // An empty function ends the port's notification.
    void Set(int port, std::function<void()> notify) {
        if (notify) {
            notify_[port] = std::move(notify);
        } else {
            notify_.erase(port);
        }
    }
    void End(int port) { notify_.erase(port); }
    bool Has(int port) const { return notify_.count(port) != 0; }
    // Runs the port's notification, if it has one.
    void Run(int port) const {
        const auto it = notify_.find(port);
        if (it != notify_.end()) {
            // A copy: the handler may end its own notification.
            const std::function<void()> notify = it->second;
            notify();
        }
    }

private:
    std::map<int, std::function<void()>> notify_;
};

}  // namespace kvt
