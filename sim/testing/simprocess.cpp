/*
 * Runs the simulator as a child process and hands out the device path it prints and the text it
 * writes to standard error. A start blocks until the first full line of output has come and keeps
 * it as the path, so the path is usable only after a successful start. Destruction stops a child
 * that is still running.
 */
#include "simprocess.h"

#ifdef __linux__
#include <sys/prctl.h>

#include <csignal>
#endif

#ifndef KVT_SIM_PATH
#error "KVT_SIM_PATH must name the simulator executable"
#endif

namespace kvt {

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::start(const QStringList& arguments) {
#ifdef __linux__
    // A test that dies (an abort, a sanitizer report) takes its simulator with it instead of
    // leaving it running.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    process_.start(QStringLiteral(KVT_SIM_PATH), arguments);
    if (!process_.waitForStarted(5000)) {
        return false;
    }
    // The 5 s limit applies to each wait for more output, not to the whole line.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(5000)) {
            return false;
        }
    }
    device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !device_.isEmpty();
}

void SimProcess::stop(int signal) {
    // Without a running child the PID is 0, and kill with 0 would signal the test's own process
    // group.
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString SimProcess::log() {
    return QString::fromLocal8Bit(process_.readAllStandardError());
}

}  // namespace kvt
