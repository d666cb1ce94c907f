// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a device again after it was unplugged: by its link, by its by-id name, by its serial
// number, never another device at its old name; and the opener going to where the device now
// is, with pseudo-terminals playing the adapters.
#include "portopener.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kvt::monitor {
namespace {

class FakeDevices : public DeviceList {
public:
    std::vector<SerialDevice> devices;
    QString byId;
    std::vector<SerialDevice> Devices() const override { return devices; }
    QString ByIdFolder() const override { return byId; }
};

SerialDevice Adapter(const QString& path, const char* serial) {
    return {path, QString::fromLatin1(serial), true, 0x0403, 0x6001};
}

class Devices : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("by-id"));
        list.byId = dir.filePath("by-id");
    }
    // A device node stands in as a plain file.
    QString Node(const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString Link(const char* name, const QString& target, const QString& folder = QString()) {
        const QString path =
            QDir(folder.isEmpty() ? dir.path() : folder).filePath(QString::fromLatin1(name));
        QFile::remove(path);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }

    QTemporaryDir dir;
    FakeDevices list;
};

TEST_F(Devices, ByItsByIdNameUnderAnotherNumber) {
    const QString usb0 = Node("ttyUSB0");
    list.devices = {Adapter(usb0, "A1B2")};
    const QString byId = Link("usb-FTDI_FT232R_A1B2-if00-port0", usb0, list.byId);
    const DeviceIdentity identity = IdentityOf(usb0, list);
    EXPECT_EQ(identity.byId, byId);
    EXPECT_EQ(identity.serialNumber, "A1B2");

    // Unplugged and plugged in again as ttyUSB1; another adapter now is ttyUSB0.
    const QString usb1 = Node("ttyUSB1");
    Link("usb-FTDI_FT232R_A1B2-if00-port0", usb1, list.byId);
    list.devices = {Adapter(usb0, "Z9Y8"), Adapter(usb1, "A1B2")};
    EXPECT_EQ(FindDevice(usb0, identity, list), byId);
    EXPECT_EQ(QFileInfo(FindDevice(usb0, identity, list)).canonicalFilePath(),
              QFileInfo(usb1).canonicalFilePath());
    // Still unplugged: nothing, not the other adapter at the old name.
    QFile::remove(byId);
    list.devices = {Adapter(usb0, "Z9Y8")};
    EXPECT_EQ(FindDevice(usb0, identity, list), QString());
}

TEST_F(Devices, ByItsSerialNumberWithoutAByIdName) {
    const QString usb0 = Node("ttyUSB0");
    list.devices = {Adapter(usb0, "A1B2")};
    const DeviceIdentity identity = IdentityOf(usb0, list);
    EXPECT_TRUE(identity.byId.isEmpty());
    const QString usb3 = Node("ttyUSB3");
    SerialDevice otherMaker = Adapter(usb0, "A1B2");
    otherMaker.vendor = 0x10c4;  // the same serial number from another maker is another device
    list.devices = {otherMaker, Adapter(usb3, "A1B2")};
    EXPECT_EQ(FindDevice(usb0, identity, list), usb3);
    list.devices = {otherMaker};
    EXPECT_EQ(FindDevice(usb0, identity, list), QString());
}

TEST_F(Devices, ALinkOrAPortKnownByNothingIsItsName) {
    // A link follows its device by itself, whatever the device is known by.
    const QString pts5 = Node("pts5");
    const QString link = Link("ttyKVT", pts5);
    list.devices = {Adapter(pts5, "A1B2")};
    const DeviceIdentity identity = IdentityOf(link, list);
    EXPECT_EQ(identity.serialNumber, "A1B2");
    const QString pts7 = Node("pts7");
    Link("ttyKVT", pts7);
    list.devices = {Adapter(pts7, "C3D4")};
    EXPECT_EQ(FindDevice(link, identity, list), link);
    QFile::remove(link);
    EXPECT_EQ(FindDevice(link, identity, list), QString());

    // A built-in port has no serial number: it is found by its name.
    const QString ttyS0 = Node("ttyS0");
    list.devices = {{ttyS0, QString(), false, 0, 0}};
    const DeviceIdentity builtIn = IdentityOf(ttyS0, list);
    EXPECT_FALSE(builtIn.known());
    EXPECT_EQ(FindDevice(ttyS0, builtIn, list), ttyS0);
    QFile::remove(ttyS0);
    EXPECT_EQ(FindDevice(ttyS0, builtIn, list), QString());
}

// Two pseudo-terminals play one adapter before and after it is plugged in again elsewhere.
TEST_F(Devices, TheOpenerGoesWhereTheDeviceIsNow) {
    int argc = 1;
    char program[] = "monitor_tests";
    char* argv[] = {program, nullptr};
    QCoreApplication app(argc, argv);  // the serial driver's notifiers want one
    int masters[2];
    int slaves[2];
    QString paths[2];
    for (int i = 0; i < 2; ++i) {
        char name[256] = {};
        ASSERT_EQ(openpty(&masters[i], &slaves[i], name, nullptr, nullptr), 0);
        paths[i] = QString::fromLocal8Bit(name);
    }
    list.devices = {Adapter(paths[0], "A1B2")};
    PortTextOpener opener(paths[0], {}, list);
    int sioError = SIO_FAILED;
    ASSERT_TRUE(opener.Open(sioError)) << sioError;
    EXPECT_EQ(opener.DevicePath(), paths[0]);
    opener.Close();

    list.devices = {Adapter(paths[0], "Z9Y8"), Adapter(paths[1], "A1B2")};
    ASSERT_TRUE(opener.Open(sioError)) << sioError;
    EXPECT_EQ(opener.DevicePath(), paths[1]);
    opener.Close();

    list.devices = {Adapter(paths[0], "Z9Y8")};
    EXPECT_FALSE(opener.Open(sioError));
    EXPECT_EQ(sioError, SIO_NODEVICE);
    for (int i = 0; i < 2; ++i) {
        ::close(masters[i]);
        ::close(slaves[i]);
    }
}

}  // namespace
}  // namespace kvt::monitor
