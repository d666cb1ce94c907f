// SPDX-License-Identifier: GPL-3.0-or-later
// One owner per port: the registry of held ports over the scripted driver, and serial objects
// that open through it or, without it, find a port busy. A port another owner holds is neither
// opened, closed, read nor listed away from it.
#include <QTest>

#include "ccomm.h"
#include "fakedriver.h"
#include "portregistry.h"
#include "virtualtime.h"

using namespace kvt;

namespace {

struct Owners {
    FakeDriver driver;
    PortRegistry registry{driver};
    SerialDriver& live = registry.AddOwner(QStringLiteral("实时监视"));
    SerialDriver& main = registry.AddOwner(QStringLiteral("主窗口"));
};

// The port list's open and close of every number from `first` on.
QStringList ListCalls(int first) {
    QStringList calls;
    for (int n = first; n <= cComm::kPortListSize; ++n) {
        calls << QString("sio_open(%1)").arg(n) << QString("sio_close(%1)").arg(n);
    }
    return calls;
}

}  // namespace

class TestPortRegistry : public QObject {
    Q_OBJECT

private slots:
    void aHeldPortAnswersOnlyItsHolder() {
        Owners o;
        o.driver.addPort(3);
        QCOMPARE(o.live.sio_open(3), SIO_OK);
        int liveNotified = 0;
        int mainNotified = 0;
        o.live.sio_notify(3, [&] { ++liveNotified; });
        o.driver.clearCalls();

        char buf[8];
        QCOMPARE(o.main.sio_open(3), SIO_HELD);
        QCOMPARE(o.live.sio_open(3), SIO_HELD);  // its own, too: nothing opens a port twice
        QCOMPARE(o.main.sio_close(3), SIO_NOTOPEN);
        QCOMPARE(o.main.sio_ioctl(3, 12, sio::BIT_8), SIO_NOTOPEN);
        QCOMPARE(o.main.sio_getbaud(3), SIO_NOTOPEN);
        QCOMPARE(o.main.sio_read(3, buf, sizeof buf), SIO_NOTOPEN);
        QCOMPARE(o.main.sio_write(3, "x", 1), SIO_NOTOPEN);
        o.main.sio_notify(3, [&] { ++mainNotified; });
        QCOMPARE(o.driver.calls(), QStringList());
        QVERIFY(o.driver.isOpen(3));
        o.driver.deliver(3, {0x01});
        QCOMPARE(liveNotified, 1);
        QCOMPARE(mainNotified, 0);
        QCOMPARE(o.live.sio_read(3, buf, sizeof buf), 1);

        QCOMPARE(o.registry.Holder(3), QStringLiteral("实时监视"));
        QCOMPARE(o.registry.HeldMessage(3), QStringLiteral("COM3 正由实时监视使用"));
        QCOMPARE(o.registry.HeldMessage(4), QString());
        // A port nobody holds: the call reaches the driver, as without the registry.
        o.driver.clearCalls();
        QCOMPARE(o.main.sio_close(4), SIO_NOTOPEN);
        QCOMPARE(o.driver.calls(), QStringList{"sio_close(4)"});

        // Its holder closes it, and it is free for the next.
        QCOMPARE(o.live.sio_close(3), SIO_OK);
        QVERIFY(!o.driver.isOpen(3));
        QCOMPARE(o.registry.Holder(3), QString());
        QCOMPARE(o.main.sio_open(3), SIO_OK);
        QCOMPARE(o.registry.Holder(3), QStringLiteral("主窗口"));
    }

    void aLostPortIsFreeAgain() {
        Owners o;
        o.driver.addPort(3);
        QCOMPARE(o.live.sio_open(3), SIO_OK);
        o.driver.losePort(3);
        char buf[8];
        QCOMPARE(o.live.sio_read(3, buf, sizeof buf), SIO_LOST);
        QCOMPARE(o.registry.Holder(3), QString());
        o.driver.addPort(3);  // plugged in again, and opened by another
        QCOMPARE(o.main.sio_open(3), SIO_OK);
        // The first owner's late close does not reach the new holder's port.
        QCOMPARE(o.live.sio_close(3), SIO_NOTOPEN);
        QVERIFY(o.driver.isOpen(3));
    }

    // The live view holds COM1; the main window opens, lists, closes and polls beside it.
    void serialObjectsOverTwoOwners() {
        Owners o;
        VirtualTime time;
        ManualTimer livePoll{time};
        ManualTimer mainPoll{time};
        o.driver.addPort(1);
        o.driver.addPort(2);
        cComm live(o.live, time);
        cComm main(o.main, time);
        live.InitObject(&livePoll);
        main.InitObject(&mainPoll);
        QCOMPARE(live.OpenComm(1, 9600, 0, 0), 0);
        o.driver.clearCalls();

        QCOMPARE(main.OpenComm(1, 9600, 0, 0), 1);
        QCOMPARE(main.LastOpenError(), SIO_HELD);
        std::vector<std::int32_t> list;
        QCOMPARE(main.GetComPortList(list), 2);
        QCOMPARE(list[0], 1);
        QCOMPARE(list[1], 2);
        main.CloseComm();
        QCOMPARE(o.driver.calls(), ListCalls(2));

        // The main window's poll still runs after its close; the bytes are the live view's.
        mainPoll.start();
        o.driver.deliver(1, {0x01, 0x03});
        time.advance(200);
        QCOMPARE(live.DataLen(), 2);
        QCOMPARE(main.DataLen(), 0);
        QVERIFY(live.PortOpen());
        QVERIFY(o.driver.isOpen(1));
    }

    // Without the registry: another reader opened COM1 through the same driver.
    void aBusyPortIsNotClosed() {
        FakeDriver driver;
        driver.addPort(1);
        driver.addPort(2);
        QCOMPARE(driver.sio_open(1), SIO_OK);
        cComm comm(driver);
        driver.clearCalls();

        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenError(), SIO_BUSY);
        std::vector<std::int32_t> list;
        QCOMPARE(comm.GetComPortList(list), 1);
        QCOMPARE(list[0], 2);
        QCOMPARE(driver.calls(), QStringList({"sio_open(1)", "sio_open(1)"}) + ListCalls(2));
        QVERIFY(driver.isOpen(1));
    }
};

QTEST_GUILESS_MAIN(TestPortRegistry)
#include "tst_portregistry.moc"
