// SPDX-License-Identifier: GPL-3.0-or-later
// How long a full search takes on the real event loop (Qt timers, the system clock) against the
// time its schedule predicts: 300 ms before the first attempt, then each attempt's answer wait
// (none for a port or rate that does not open) and a 10 ms gap after it. No module answers; the
// fake driver plays the machine's ports.
//
//   detect_bench [runs] [port...]     default: 3 runs, ports 1 and 3
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "autocomm.h"
#include "benchrow.h"
#include "ccomm.h"
#include "detecthost.h"
#include "detectreport.h"
#include "fakedriver.h"
#include "global.h"

namespace {

// Stands in for the window during one run: it holds the detector, counts monitor lines and ends
// the event loop when the search is over. Each run gets a new one, so the count and the time start
// from zero.
class CountingHost : public kvt::DetectHost {
public:
    void ShowMonitor(const QString&) override { ++lines; }
    bool SelectComPort(int) override { return true; }
    void SelectBaudRate(int) override {}
    void SetStation(const QString&) override {}
    void ModuleFound(int, int) override {}
    // The clock is read before the detector is released, so the release is not part of the
    // measured time. The exit call then makes exec() in main return.
    void DetectionFinished() override {
        // Nanoseconds divided by 1e6 keep the fraction of a millisecond, which elapsed() would
        // drop.
        elapsedMs = clock.nsecsElapsed() / 1e6;
        detector.reset();
        QCoreApplication::exit();
    }

    QElapsedTimer clock;
    double elapsedMs = 0;
    int lines = 0;
    kvt::AutoCommPtr detector;
};

// The schedule of the attempts the search makes on these ports.
std::int64_t Predicted(const std::set<int>& present, const std::vector<std::int32_t>& rates,
                       std::size_t probeBytes, int* attempts) {
    // With ports 1 and 3 and the 8-byte probe, the answer waits of one port add up to 2850 ms.
    // There are 2 × 11 attempts on present ports and 14 on absent ones, so the sum is 300 + 2 ×
    // 2850 + 36 × 10 = 6360 ms.
    std::int64_t ms = kvt::cAutoComm::kSettleMs;
    *attempts = 0;
    for (int port = kvt::cAutoComm::kFirstPort; port <= kvt::cAutoComm::kLastPort; ++port) {
        // An absent port gets a single attempt whatever the length of the rate list, and costs
        // only the gap.
        if (present.count(port) == 0) {
            ms += kvt::cAutoComm::kGapMs;
            ++*attempts;
            continue;
        }
        for (std::int32_t rate : rates) {
            // A negative code marks a rate the port cannot be opened at, such as 56000; it still
            // counts as an attempt.
            const bool opens = kvt::GetBaudCode(rate) >= 0;
            ms += (opens ? kvt::cAutoComm::AnswerWaitMs(probeBytes, rate) : 0) +
                  kvt::cAutoComm::kGapMs;
            ++*attempts;
        }
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Text that is no number converts to 0 and is raised to 1, so the mean never divides by zero.
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    std::set<int> present;
    for (int i = 2; i < args.size(); ++i) {
        present.insert(args[i].toInt());
    }
    if (present.empty()) {
        present = {1, 3};
    }

    kvt::InitCommTables();
    const kvt::Bytes probe = kvt::BuildFrame(kvt::kProbeText).value();
    int attempts = 0;
    const std::int64_t predicted =
        Predicted(present, kvt::cAutoComm().BaudList(), probe.size(), &attempts);

    QString portText;
    for (int port : present) {
        portText += QStringLiteral(" COM%1").arg(port);
    }
    std::printf("search with no module, ports present:%s, %d attempts\n",
                portText.toUtf8().constData(), attempts);
    std::printf("predicted by the schedule: %lld ms\n", static_cast<long long>(predicted));

    double total = 0;
    double worst = 0;
    for (int run = 1; run <= runs; ++run) {
        // Driver, serial object, timers and host are built anew for each run, so nothing carries
        // over from the search before.
        kvt::FakeDriver driver;
        for (int port : present) {
            driver.addPort(port);
        }
        kvt::cComm comm(driver, kvt::SystemClock());
        QObject window;
        kvt::Timer* poll = kvt::EventLoopTimers().create(&window);
        kvt::Timer* timer1 = kvt::EventLoopTimers().create(&window);
        comm.InitObject(poll);
        // Connected before the search starts, so it runs ahead of the detector's own timeout
        // handler, as a window's handler would; Qt calls slots in connection order.
        QObject::connect(timer1, &kvt::Timer::timeout, &window, [timer1] { timer1->stop(); });

        CountingHost host;
        // The start is deferred into the running loop, because an exit() called before exec()
        // would have no effect. Capturing by reference works since exec() returns before these
        // locals go.
        QTimer::singleShot(0, &window, [&] {
            host.clock.start();
            host.detector = kvt::StartAutoSearch(host, comm, *timer1);
        });
        QCoreApplication::exec();
        total += host.elapsedMs;
        worst = std::max(worst, host.elapsedMs);
        std::printf("run %d: %.1f ms, ratio %.4f (%d monitor lines)\n", run, host.elapsedMs,
                    host.elapsedMs / predicted, host.lines);
    }
    const double mean = total / runs;
    std::printf("mean of %d runs: %.1f ms against %lld ms predicted, ratio %.4f\n", runs, mean,
                static_cast<long long>(predicted), mean / predicted);
    // The goal is held against the slowest run, not the mean: for a schedule of 6360 ms, that run
    // may take up to 6678 ms.
    constexpr double kGoalRatio = 1.05;
    kvt::bench::PrintRow(QString("Full auto-detection, no module, ports%1 present (%2 attempts)")
                             .arg(portText)
                             .arg(attempts),
                         QString("mean %1 ms, max %2 ms of %3 runs")
                             .arg(mean, 0, 'f', 0)
                             .arg(worst, 0, 'f', 0)
                             .arg(runs),
                         QString("schedule %1 ms; ratio mean %2, max %3")
                             .arg(predicted)
                             .arg(mean / predicted, 0, 'f', 3)
                             .arg(worst / predicted, 0, 'f', 3),
                         QString("≤ %1 × schedule").arg(kGoalRatio),
                         worst / predicted <= kGoalRatio);
    return 0;
}
