// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what the serial layer costs on this machine: listing the ports (100 open attempts)
// and the 50 ms poll of an idle open port, in CPU time per second. Runs on a pseudo-terminal
// mapped as COM1 in a settings store of its own; the machine's serial devices stay untouched.
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchrow.h"
#include "ccomm.h"
#include "qtserialdriver.h"
#include "settings.h"

namespace {

// The process's CPU time, user and system. Finer than getrusage, whose figures may move in
// whole scheduler ticks.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// CPU milliseconds per wall second while the event loop runs for `seconds`.
double IdleCpuMsPerSecond(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double before = CpuSeconds();
    loop.exec();
    return (CpuSeconds() - before) * 1000.0 / (wall.elapsed() / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    // The settings store must be redirected before Qt first looks for it.
    QTemporaryDir config;
    if (!config.isValid()) {
        std::fprintf(stderr, "serial_bench: no temporary directory\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.5, QString(argv[1]).toDouble()) : 3.0;

    // Pseudo-terminal pairs; the masters stay open so that the slaves open.
    std::vector<int> fds;
    std::vector<QString> slaves;
    for (int i = 0; i < kvt::cComm::kPortListSize; ++i) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("serial_bench: openpty");
            return 1;
        }
        fds.push_back(master);
        fds.push_back(slave);
        slaves.push_back(QString::fromLocal8Bit(name));
    }

    kvt::QtSerialDriver driver;
    kvt::cComm comm(driver);
    kvt::Timer* poll = kvt::EventLoopTimers().create(&app);
    comm.InitObject(poll);

    for (const int mapped : {1, kvt::cComm::kPortListSize}) {
        {
            const std::unique_ptr<QSettings> settings = kvt::OpenConsoleSettings();
            settings->remove("Ports");
            for (int n = 1; n <= mapped; ++n) {
                settings->setValue(QString("Ports/COM%1").arg(n), slaves[n - 1]);
            }
            settings->setValue("Ports/SystemPorts", false);
        }
        driver.RescanPorts();
        constexpr int kRuns = 20;
        std::vector<double> listMs;
        std::vector<std::int32_t> ports;
        int found = 0;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            found = comm.GetComPortList(ports);
            listMs.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(listMs.begin(), listMs.end());
        std::printf(
            "GetComPortList (100 open attempts, %d pseudo-terminals mapped, %d found), %d runs: "
            "median %.3f ms, min %.3f ms, max %.3f ms\n",
            mapped, found, kRuns, listMs[kRuns / 2], listMs.front(), listMs.back());
        constexpr double kGoalMs = 100;
        kvt::bench::PrintRow(
            QString("GetComPortList over 100 port numbers, %1 of them open (pseudo-terminals)")
                .arg(mapped),
            QString("median %1 ms, max %2 ms of %3 runs")
                .arg(listMs[kRuns / 2], 0, 'f', 1)
                .arg(listMs.back(), 0, 'f', 1)
                .arg(kRuns),
            QStringLiteral("—"), QString("≤ %1 ms").arg(kGoalMs), listMs.back() <= kGoalMs);
    }

    const double baseline = IdleCpuMsPerSecond(seconds);
    double bareTimer = 0;
    {
        // A 50 ms timer with no work: what the wake-ups alone cost here.
        QTimer timer;
        timer.start(kvt::cComm::kPollIntervalMs);
        bareTimer = IdleCpuMsPerSecond(seconds);
    }
    if (comm.OpenComm(1, 9600, 0, 0) != 0) {
        std::fprintf(stderr, "serial_bench: the pseudo-terminal did not open\n");
        return 1;
    }
    int ticks = 0;
    QObject::connect(poll, &kvt::Timer::timeout, [&ticks] { ++ticks; });
    const double polling = IdleCpuMsPerSecond(seconds);
    constexpr int kPolls = 100000;
    const double before = CpuSeconds();
    for (int i = 0; i < kPolls; ++i) {
        comm.Poll();
    }
    const double perPollUs = (CpuSeconds() - before) * 1e6 / kPolls;
    std::printf("Idle event loop, no timer: %.3f ms CPU per second\n", baseline);
    std::printf("Idle event loop, a bare 50 ms timer: %.3f ms CPU per second\n", bareTimer);
    std::printf(
        "Idle open port, 50 ms poll: %.3f ms CPU per second (%d ticks in %.1f s), "
        "%.3f ms per second above the bare timer\n",
        polling, ticks, seconds, polling - bareTimer);
    std::printf(
        "One poll of the idle port, called directly: %.3f us CPU (%.4f ms per second at "
        "20 polls a second)\n",
        perPollUs, perPollUs * 20 / 1000);

    comm.CloseComm();
    for (const int fd : fds) {
        ::close(fd);
    }
    return 0;
}
