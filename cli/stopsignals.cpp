// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopsignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kvt::cli {

namespace {

// The write end for the handler; -1 while no StopSignals lives.
volatile std::sig_atomic_t g_writeEnd = -1;

void OnSignal(int signal) {
    // The handler can interrupt code that is about to look at errno, and write may change it.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Nothing to do when the pipe is full: signals are waiting to be read already.
    static_cast<void>(!write(g_writeEnd, &byte, 1));
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    // A second instance stops here with its pipe ends at -1, so its destructor leaves the first
    // one's pipe alone. O_NONBLOCK keeps the handler from waiting and lets Drain end.
    if (g_writeEnd != -1 || pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    // Set before the handlers are, since a signal may come at once.
    g_writeEnd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, &oldInt_) != 0) {
        return;
    }
    if (sigaction(SIGTERM, &action, &oldTerm_) != 0) {
        // Undoes the first half, so that SIGINT is not caught with nobody reading the pipe.
        sigaction(SIGINT, &oldInt_, nullptr);
        return;
    }
    ok_ = true;
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::Drain);
}

StopSignals::~StopSignals() {
    if (ok_) {
        // The old handlers return before the pipe closes: OnSignal must not write to a closed
        // descriptor.
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    notifier_.reset();
    if (pipe_[0] >= 0) {
        g_writeEnd = -1;
        close(pipe_[0]);
        close(pipe_[1]);
    }
}

void StopSignals::Drain() {
    unsigned char got[16];
    ssize_t n = 0;
    // Ends when the empty pipe makes read return -1.
    while ((n = read(pipe_[0], got, sizeof got)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            emit received(got[i]);
        }
    }
}

QString SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        default:
            return QStringLiteral("signal %1").arg(signal);
    }
}

}  // namespace kvt::cli
