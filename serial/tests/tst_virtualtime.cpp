// SPDX-License-Identifier: GPL-3.0-or-later
// The test clock and timers that every timing test relies on, and the production timers.
#include <QTest>
#include <climits>

#include "virtualtime.h"

using namespace kvt;

// Checks virtual time by moving its clock by hand and comparing which timers fired, and at which
// reading, with a list worked out beforehand. Make hooks a timer up to the log, and advance has
// run the due handlers by the time it returns, so results are compared at once. The test runner
// calls init before each test and cleanup after it, so no clock or log carries over. The last two
// tests use the event loop and the system clock and wait in real time.
class TestVirtualTime : public QObject {
    Q_OBJECT

    VirtualTime* time_ = nullptr;
    QStringList log_;  // "timer@reading" per firing

    ManualTimer* Make(const QString& name, int interval, QObject* parent) {
        // The cast is unchecked and holds only while VirtualTime::create returns ManualTimer
        // objects.
        auto* timer = static_cast<ManualTimer*>(time_->create(parent));
        timer->setInterval(interval);
        // Connected before a test adds its own handler, so a firing is logged first, even if that
        // handler deletes the timer.
        connect(timer, &Timer::timeout, this,
                [this, name] { log_ << QStringLiteral("%1@%2").arg(name).arg(time_->now()); });
        return timer;
    }

private slots:
    void init() {
        time_ = new VirtualTime;
        log_.clear();
    }
    void cleanup() { delete time_; }

    void timersFireInDeadlineOrderAtTheirDeadlines() {
        QObject owner;
        ManualTimer* slow = Make("slow", 50, &owner);
        ManualTimer* fast = Make("fast", 30, &owner);
        ManualTimer* twin = Make("twin", 30, &owner);
        slow->start();
        fast->start();
        twin->start();
        // A deadline equal to the end of the advance still fires (slow@100). fast and twin tie at
        // 30, 60 and 90 and keep the order they were started in.
        time_->advance(100);
        QCOMPARE(log_, (QStringList{"fast@30", "twin@30", "slow@50", "fast@60", "twin@60",
                                    "fast@90", "twin@90", "slow@100"}));
        QCOMPARE(time_->now(), 100);
        time_->advance(5);
        QCOMPARE(time_->now(), 105);
        QCOMPARE(fast->fired(), 3);
    }

    void handlersMayStopRestartAndStartOtherTimers() {
        QObject owner;
        ManualTimer* a = Make("a", 40, &owner);
        ManualTimer* b = Make("b", 25, &owner);
        connect(a, &Timer::timeout, this, [&] {
            if (a->fired() == 1) {
                b->start();  // first due 25 ms after a's deadline, within this advance
            } else {
                a->stop();
            }
        });
        connect(b, &Timer::timeout, this, [&] {
            // b first fires at 40 + 25 = 65, so the new interval gives 165 and 265; 365 lies past
            // the end at 300.
            b->setInterval(100);  // restarts the count from b's deadline
        });
        a->start();
        time_->advance(300);
        QCOMPARE(log_, (QStringList{"a@40", "b@65", "a@80", "b@165", "b@265"}));
        QVERIFY(!a->isActive());
    }

    void startOnARunningTimerRestartsItsCount() {
        QObject owner;
        ManualTimer* t = Make("t", 50, &owner);
        t->start();
        time_->advance(40);
        // Moves the deadline from 50 to 40 + 50 = 90.
        t->start();
        time_->advance(60);
        QCOMPARE(log_, (QStringList{"t@90"}));
    }

    void timerDeletedByItsOwnHandler() {
        auto* owner = new QObject;
        ManualTimer* t = Make("t", 10, owner);
        ManualTimer* other = Make("other", 15, this);
        // Deleting owner deletes its child t while t is still emitting, so advance must not touch
        // t afterwards.
        connect(t, &Timer::timeout, this, [owner] { delete owner; });
        t->start();
        other->start();
        time_->advance(40);
        QCOMPARE(log_, (QStringList{"t@10", "other@15", "other@30"}));
        delete other;
    }

    void zeroIntervalFiresEveryMillisecond() {
        QObject owner;
        ManualTimer* t = Make("t", 0, &owner);
        t->start();
        // An interval of 0 counts as 1 ms; if it stayed due at the same reading, advance would
        // never reach its end.
        time_->advance(5);
        QCOMPARE(t->fired(), 5);
    }

    void setNowWrapsTheReadingAndKeepsTimers() {
        QObject owner;
        ManualTimer* t = Make("t", 50, &owner);
        t->start();
        time_->advance(20);
        // t has 30 of its 50 ms left: 10 steps reach INT_MAX, the 11th wraps to INT_MIN and the
        // 30th reads INT_MIN + 19.
        time_->setNow(INT_MAX - 10);
        time_->advance(30);
        QCOMPARE(log_, (QStringList{QString("t@%1").arg(INT_MIN + 19)}));
        QCOMPARE(ElapsedMs(INT_MAX - 10, time_->now()), 30);
        time_->setNow(-5);
        time_->advance(10);
        QCOMPARE(time_->now(), 5);
        // 20 + 30 + 10 ms were advanced; the setNow jumps do not count.
        QCOMPARE(time_->elapsed(), std::int64_t(60));
    }

    void timersOutliveTheirVirtualTime() {
        ManualTimer* t = Make("t", 10, this);
        t->start();
        delete time_;
        // cleanup still runs after this test, and deleting null does nothing.
        time_ = nullptr;
        t->stop();
        t->start();
        delete t;
    }

    void eventLoopTimerTicksOnTheEventLoop() {
        QObject owner;
        Timer* timer = EventLoopTimers().create(&owner);
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), 0);
        int ticks = 0;
        connect(timer, &Timer::timeout, this, [&] { ++ticks; });
        timer->setInterval(10);
        timer->start();
        QVERIFY(timer->isActive());
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
        timer->stop();
        const int stoppedAt = ticks;
        QTest::qWait(30);
        QCOMPARE(ticks, stoppedAt);
    }

    void systemClockCountsMilliseconds() {
        const std::int32_t before = SystemClock().now();
        QTest::qWait(30);
        const std::int32_t elapsed = ElapsedMs(before, SystemClock().now());
        // The lower bound leaves 1 ms for rounding, the upper one is wide for a busy machine.
        QVERIFY2(elapsed >= 29 && elapsed < 60000, qPrintable(QString::number(elapsed)));
    }
};

QTEST_GUILESS_MAIN(TestVirtualTime)
#include "tst_virtualtime.moc"
