// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineback.h"

#include <array>
#include <memory>

namespace kvt {

void WhenLineFree(LineEngine& engine, QObject* context, std::function<void()> release) {
    if (!engine.Busy()) {
        release();
        return;
    }
    struct Pending {
        std::function<void()> release;
        std::array<QMetaObject::Connection, 2> connections;
    };
    auto pending = std::make_shared<Pending>();
    pending->release = std::move(release);
    const auto fire = [pending] {
        for (const QMetaObject::Connection& connection : pending->connections) {
            QObject::disconnect(connection);
        }
        // Out of the shared state first: `release` may delete the engine, and with it the
        // connections that hold this.
        const std::function<void()> release = std::move(pending->release);
        pending->release = nullptr;
        if (release) {
            release();
        }
    };
    pending->connections = {QObject::connect(&engine, &LineEngine::Quiet, context, fire),
                            QObject::connect(&engine, &LineEngine::PortLost, context, fire)};
}

}  // namespace kvt
