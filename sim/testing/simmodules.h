// SPDX-License-Identifier: GPL-3.0-or-later
// Several simulated modules on one line, as the round-robin tests start them: their options and
// what each reads, and the simulator's fault options that put misaddressed and late answers in
// the mix.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kvt {

// The simulator's default set points of CH1..CH9, in tenths; with --module each module after
// the first reads one degree more on every channel than the one before it.
inline constexpr int kSimDefaultTenths[9] = {235, 210, 252, 198, 304, 227, 183, 269, 206};

// kvt7418-sim options for modules at `stations`, readings fixed, each with a cold junction of
// its own (30 + its place in the list, °C).
inline QStringList SimModuleOptions(const std::vector<int>& stations) {
    QStringList args{"--no-drift"};
    for (std::size_t i = 0; i < stations.size(); ++i) {
        args << "--module" << QString::number(stations[i]) << "--cold-junction"
             << QString::number(30 + i);
    }
    return args;
}

// Each answer draws at most one fault: another station's name (the next station's, which is
// polled too), a start late by up to 400 ms, beyond the time-out, so that it reaches the line in
// a later exchange, or noise.
inline const QStringList kSimMixedFaults{
    "--fault-mix", "wrong-station=0.15,delay=0.15:400,noise=0.05", "--seed", "7"};

}  // namespace kvt
