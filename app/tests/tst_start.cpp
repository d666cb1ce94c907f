// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start before its windows: the zoom chosen for the screen (offscreen screens of
// chosen sizes), and the command line's answers without a display.
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "zoom.h"

using namespace kvt;

namespace {

constexpr QSize kWindow{567, 741};

// An offscreen screen of this size (in device pixels) and device pixel ratio.
QString ScreenConfig(const QTemporaryDir& dir, QSize size, int dpr) {
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1,)"
                              R"( "height": %2, "dpi": %3, "dpr": %4}]})")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(96 * dpr)
                   .arg(dpr)
                   .toUtf8());
    return path;
}

}  // namespace

class StartTest : public QObject {
    Q_OBJECT
private slots:
    void fittingZoom_data();
    void fittingZoom();
    void zoomForTheScreen_data();
    void zoomForTheScreen();
    void infoOptionsNeedNoDisplay_data();
    void infoOptionsNeedNoDisplay();
};

void StartTest::fittingZoom_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("zoom");
    // Available areas once a taskbar is taken off; 36 px of frame around the window.
    QTest::newRow("1366x768, 40 px taskbar") << QSize(1366, 728) << 93;  // 692 / 741
    QTest::newRow("1280x800, 48 px taskbar") << QSize(1280, 752) << 96;  // 716 / 741
    QTest::newRow("exactly fits") << QSize(575, 777) << 100;
    QTest::newRow("one pixel short") << QSize(575, 776) << 99;
    QTest::newRow("narrow") << QSize(400, 1000) << 69;  // 392 / 567
    QTest::newRow("tiny") << QSize(320, 240) << 50;     // at the floor
    QTest::newRow("1920x1040") << QSize(1920, 1040) << 100;
}

void StartTest::fittingZoom() {
    QFETCH(QSize, available);
    QFETCH(int, zoom);
    QCOMPARE(FittingZoom(kWindow, available), zoom);
}

void StartTest::zoomForTheScreen_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dpr");
    QTest::addColumn<int>("stored");  // 0 for none
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("scale");  // device pixels per pixel of the window's layout
    QTest::newRow("netbook 1024x600") << QSize(1024, 600) << 1 << 0 << 76 << 0.76;  // 564 / 741
    QTest::newRow("1366x768, no taskbar") << QSize(1366, 768) << 1 << 0 << 98 << 0.98;
    QTest::newRow("full HD") << QSize(1920, 1080) << 1 << 0 << 100 << 1.0;
    // Qt's own scaling of a high-density screen stays, the window fits at it.
    QTest::newRow("4K at 200 %") << QSize(3840, 2160) << 2 << 0 << 100 << 2.0;
    QTest::newRow("stored, small screen") << QSize(1024, 600) << 1 << 120 << 120 << 1.2;
    QTest::newRow("stored, 4K at 200 %") << QSize(3840, 2160) << 2 << 80 << 80 << 1.6;
}

void StartTest::zoomForTheScreen() {
    QFETCH(QSize, screen);
    QFETCH(int, dpr);
    QFETCH(int, stored);
    QFETCH(int, zoom);
    QFETCH(double, scale);
    QTemporaryDir dir;
    const QString config = ScreenConfig(dir, screen, dpr);
    QVERIFY(!config.isEmpty());
    QByteArray program("start_tests"), option("-platform"),
        platform(("offscreen:configfile=" + config).toLocal8Bit());
    char* argv[] = {program.data(), option.data(), platform.data(), nullptr};

    ZoomedApplication zoomed(3, argv, stored ? std::optional<int>(stored) : std::nullopt, kWindow);
    QCOMPARE(zoomed.zoom(), zoom);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
    QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    if (!stored) {
        // The window and its frame fit into the screen.
        QVERIFY(kWindow.height() * scale + kFrameAllowance.height() <= screen.height());
    }
}

void StartTest::infoOptionsNeedNoDisplay_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");  // a line of the answer
    QTest::newRow("version") << ""
                             << "--version"
                             << "kvt7418-console " KVT_VERSION;
    QTest::newRow("-v") << ""
                        << "-v"
                        << "kvt7418-console " KVT_VERSION;
    QTest::newRow("help") << ""
                          << "--help"
                          << "  -v, --version  显示版本后退出";
    QTest::newRow("-h") << ""
                        << "-h"
                        << "  -h, --help     显示本帮助后退出";
    QTest::newRow("help, English") << "en"
                                   << "--help"
                                   << "  -v, --version  Shows the version and exits";
}

void StartTest::infoOptionsNeedNoDisplay() {
    QFETCH(QString, language);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    int argc = 1;
    QByteArray program("start_tests");
    char* argv[] = {program.data(), nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    if (!language.isEmpty()) {
        QFile file(config.filePath(QStringLiteral("kvt7418-console.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Config]\nLanguage=" + language.toLatin1() + "\n");
    }
    QProcess console;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform plugin that needs a display, and none: loading it would end the program.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    console.setProcessEnvironment(env);
    console.start(QStringLiteral(KVT_CONSOLE_PATH), {option});
    QVERIFY(console.waitForFinished(10000));
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(console.readAllStandardOutput()).split('\n');
    QVERIFY2(lines.contains(expected), qPrintable(lines.join('\n')));
    QCOMPARE(console.readAllStandardError(), QByteArray());
}

QTEST_APPLESS_MAIN(StartTest)
#include "tst_start.moc"
