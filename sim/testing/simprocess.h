// SPDX-License-Identifier: GPL-3.0-or-later
// Runs kvt7418-sim for a Qt test: starts it, waits until it has printed its device path (its
// readiness signal) and stops it again by its PID.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>

namespace kvt {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator with the extra arguments; false when it does not come up.
    bool start(const QStringList& arguments = {});
    // Sends signal to the simulator by its PID and waits for it to end (SIGKILL after 5 s).
    void stop(int signal = SIGTERM);
    // Device path of the simulator's end of the line.
    QString device() const { return device_; }
    // Everything the simulator wrote to its standard error (its frame log with --log).
    QString log();

private:
    QProcess process_;
    QString device_;
};

}  // namespace kvt
