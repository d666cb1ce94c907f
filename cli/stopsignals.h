// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT and SIGTERM as a Qt signal on the main thread, for the commands that run until they are
// stopped (watch, and any later one that serves): such a command ends its work cleanly (the row
// under way finished, its files closed, a summary) instead of dying in the middle of it. The
// handler only writes the signal's number into a pipe, which a socket notifier reads.
#pragma once

#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace kvt::cli {

// One at a time; while it lives the two signals no longer end the program, and the handlers it
// found come back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals then act as before.
    bool ok() const { return ok_; }

signals:
    // Once for each signal that came.
    void received(int signal);

private:
    void Drain();

    int pipe_[2] = {-1, -1};
    bool ok_ = false;
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    std::unique_ptr<QSocketNotifier> notifier_;
};

// "SIGINT", "SIGTERM", or the number.
QString SignalName(int signal);

}  // namespace kvt::cli
