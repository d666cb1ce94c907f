// SPDX-License-Identifier: GPL-3.0-or-later
// Port numbers to devices: settings entries, the system's devices, and the console's store.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "portmap.h"
#include "settings.h"

using namespace kvt;

using Devices = std::map<int, QString>;

// The temporary directory is a member so that it lasts through all tests and is removed with the
// test object.
class TestPortMap : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

private slots:
    void initTestCase() {
        // Before the first QSettings of the process, which fixes the store's location.
        QVERIFY(config_.isValid());
        // On Unix, QSettings takes its user directory from this variable, so the console's store
        // is written below the temporary directory and the user's own settings stay untouched.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    // Entries keep the numbers they were given, and the system's devices then take the lowest free
    // numbers, counted from 1.
    void build_data() {
        QTest::addColumn<Devices>("entries");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<Devices>("expected");

        QTest::newRow("entries only")
            << Devices{{1, "/dev/ttyUSB0"}, {12, "/tmp/pty"}} << QStringList()
            << Devices{{1, "/dev/ttyUSB0"}, {12, "/tmp/pty"}};
        // Digits compare as numbers, so ttyUSB2 comes before ttyUSB10, which plain text order
        // would reverse.
        QTest::newRow("system devices in natural order")
            << Devices{} << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0"}
            << Devices{{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}};
        // Numbers 1 and 3 are taken, so the three system devices get 2, 4 and 5.
        QTest::newRow("numbers of entries are skipped")
            << Devices{{1, "/dev/ttyX"}, {3, "/dev/ttyY"}}
            << QStringList{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}
            << Devices{{1, "/dev/ttyX"},
                       {2, "/dev/ttyS0"},
                       {3, "/dev/ttyY"},
                       {4, "/dev/ttyS1"},
                       {5, "/dev/ttyS2"}};
        // A device that has an entry is not listed a second time, and number 1 goes to the next
        // device.
        QTest::newRow("devices of entries are skipped")
            << Devices{{5, "/dev/ttyUSB0"}} << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"}
            << Devices{{1, "/dev/ttyUSB1"}, {5, "/dev/ttyUSB0"}};
        QTest::newRow("nothing") << Devices{} << QStringList() << Devices{};
    }

    void build() {
        QFETCH(Devices, entries);
        QFETCH(QStringList, system);
        QFETCH(Devices, expected);
        const PortMap map = PortMap::Build(entries, system);
        QCOMPARE(map.devices(), expected);
        for (const auto& [port, path] : expected) {
            QCOMPARE(map.device(port), path);
        }
        // A number without a device gives an empty path.
        QVERIFY(map.device(99).isEmpty());
    }

    void anEntryThroughASymlinkTakesItsDeviceOutOfTheSystemList() {
        QTemporaryDir dir;
        const QString device = dir.filePath("ttyUSB0");
        const QString byId = dir.filePath("usb-adapter-port0");
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(device, byId));
        // The link and the device differ as text, so the match depends on resolving the link. The
        // map keeps the path as the entry wrote it.
        const PortMap map = PortMap::Build({{4, byId}}, {device, "/dev/ttyUSB1"});
        QCOMPARE(map.devices(), (Devices{{1, "/dev/ttyUSB1"}, {4, byId}}));
    }

    void fromSettings() {
        QSettings settings(config_.filePath("ports.ini"), QSettings::IniFormat);
        settings.beginGroup("Ports");
        settings.setValue("COM1", "/dev/ttyUSB0");
        // Spaces around a path are trimmed, and an empty path, as for COM3 below, makes no entry.
        settings.setValue("COM12", " /tmp/pty ");
        settings.setValue("COM3", "");
        // Keys count only as upper-case COM followed by a number from 1 up.
        for (const char* ignored : {"com4", "COM0", "COMx", "COM", "Other"}) {
            settings.setValue(ignored, "/dev/ignored");
        }
        settings.endGroup();

        int listed = 0;
        // The system's list is passed as a function, so the counter shows whether it was asked for
        // at all.
        const auto system = [&listed] {
            ++listed;
            return QStringList{"/dev/ttyS0"};
        };
        QCOMPARE(PortMap::FromSettings(settings, system).devices(),
                 (Devices{{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS0"}, {12, "/tmp/pty"}}));
        QCOMPARE(listed, 1);

        settings.setValue("Ports/SystemPorts", false);
        QCOMPARE(PortMap::FromSettings(settings, system).devices(),
                 (Devices{{1, "/dev/ttyUSB0"}, {12, "/tmp/pty"}}));
        QCOMPARE(listed, 1);  // the system's devices are not even enumerated
    }

    void loadReadsTheConsoleStore() {
#ifdef Q_OS_WIN
        // The prefixed form is needed on Windows for port numbers above 9.
        QCOMPARE(PortMap::Load().device(10), QString("\\\\.\\COM10"));
        QSKIP("Windows ports are COMn whatever the store says");
#endif
        const QString file = config_.filePath(ConsoleSettingsName() + ".conf");
        QCOMPARE(ConsoleSettingsName(), QString("serial_portmap_test"));
        {
            // The block ends the life of the settings object, which writes its changes to the file
            // before Load() reads them.
            const std::unique_ptr<QSettings> settings = OpenConsoleSettings();
            QCOMPARE(settings->fileName(), file);
            settings->setValue("Ports/COM2", "/tmp/pty-a");
            // The switch is stored as text here, and Load() must still take it as off: the map
            // below holds only the one entry.
            settings->setValue("Ports/SystemPorts", "false");
            // A key in another group must not turn up as a port.
            settings->setValue("Config/ComPort", 1);
        }
        QVERIFY(QFile::exists(file));
        const PortMap map = PortMap::Load();
        QCOMPARE(map.devices(), (Devices{{2, "/tmp/pty-a"}}));
        QCOMPARE(OpenConsoleSettings()->status(), QSettings::NoError);
    }
};

QTEST_GUILESS_MAIN(TestPortMap)
#include "tst_portmap.moc"
