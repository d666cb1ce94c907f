// SPDX-License-Identifier: GPL-3.0-or-later
// Handing an engine's line on (to its lender, or closing a port opened for it) only once none of
// the engine's traffic can follow, and then at once.
#pragma once

#include <QObject>
#include <functional>

#include "engine.h"

namespace kvt {

// Runs `release` once the line may go to its next reader: at once when the engine is not busy,
// otherwise the moment its quiet time ends (Quiet) or its port goes (PortLost), whichever comes
// first; read engine.LineLost() in it. `release` may delete the engine. It never runs when
// `context` or the engine is deleted first.
void WhenLineFree(LineEngine& engine, QObject* context, std::function<void()> release);

}  // namespace kvt
