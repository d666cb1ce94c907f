// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's zoom: chosen for offscreen screens of given sizes and densities, or taken
// from the settings, and applied to the window, its controls, their fonts and a tool added later.
#include "zoom.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include "consolefixture.h"
#include "consolesettings.h"

namespace kvt {

namespace {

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

class ZoomTest : public QObject {
    Q_OBJECT
private slots:
    void fittingZoom_data();
    void fittingZoom();
    void windowAtTheStartZoom_data();
    void windowAtTheStartZoom();
};

void ZoomTest::fittingZoom_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("zoom");
    // Free areas once a taskbar is taken off; 36 px of frame around the window's 567 x 741.
    QTest::newRow("1366x768, 40 px taskbar") << QSize(1366, 728) << 93;  // 692 / 741
    QTest::newRow("1280x800, 48 px taskbar") << QSize(1280, 752) << 96;  // 716 / 741
    QTest::newRow("exactly fits") << QSize(575, 777) << 100;
    QTest::newRow("one pixel short") << QSize(575, 776) << 99;
    QTest::newRow("narrow") << QSize(400, 1000) << 69;  // 392 / 567
    QTest::newRow("tiny") << QSize(320, 240) << 50;     // at the floor
    QTest::newRow("1920x1040") << QSize(1920, 1040) << 100;
}

void ZoomTest::fittingZoom() {
    QFETCH(QSize, available);
    QFETCH(int, zoom);
    QCOMPARE(FittingZoom(QSize(567, 741), available), zoom);
}

void ZoomTest::windowAtTheStartZoom_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dpr");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QSize>("size");       // of the window
    QTest::addColumn<QRect>("readAll");    // the "读取全部" button in its group
    QTest::addColumn<double>("fontSize");  // its point size, 10.5 at 100 %
    QTest::addColumn<QRect>("tool");       // a tool added once the window is zoomed
    // Worked by hand: each edge of a control times the zoom, rounded.
    QTest::newRow("netbook 1024x600") << QSize(1024, 600) << 1 << "" << 76 << QSize(431, 563)
                                      << QRect(43, 237, 67, 19) << 7.98 << QRect(359, 109, 64, 32);
    QTest::newRow("1366x768, no taskbar")
        << QSize(1366, 768) << 1 << "" << 98 << QSize(556, 726) << QRect(55, 306, 87, 24) << 10.29
        << QRect(463, 141, 83, 40);
    QTest::newRow("full HD") << QSize(1920, 1080) << 1 << "" << 100 << QSize(567, 741)
                             << QRect(56, 312, 89, 25) << 10.5 << QRect(472, 144, 85, 41);
    // A high-density screen keeps Qt's own scaling, at which the window fits.
    QTest::newRow("4K at 200 %") << QSize(3840, 2160) << 2 << "" << 100 << QSize(567, 741)
                                 << QRect(56, 312, 89, 25) << 10.5 << QRect(472, 144, 85, 41);
    QTest::newRow("stored 120, netbook")
        << QSize(1024, 600) << 1 << "120" << 120 << QSize(680, 889) << QRect(67, 374, 107, 30)
        << 12.6 << QRect(566, 173, 102, 49);
    QTest::newRow("stored nonsense") << QSize(1024, 600) << 1 << "7" << 76 << QSize(431, 563)
                                     << QRect(43, 237, 67, 19) << 7.98 << QRect(359, 109, 64, 32);
}

void ZoomTest::windowAtTheStartZoom() {
    QFETCH(QSize, screen);
    QFETCH(int, dpr);
    QFETCH(QString, stored);
    QFETCH(int, zoom);
    QFETCH(QSize, size);
    QFETCH(QRect, readAll);
    QFETCH(double, fontSize);
    QFETCH(QRect, tool);
    QTemporaryDir dir;
    const QString config = ScreenConfig(dir, screen, dpr);
    QVERIFY(!config.isEmpty());
    QByteArray program("console_zoom_tests"), option("-platform"),
        platform(("offscreen:configfile=" + config).toLocal8Bit());
    char* argv[] = {program.data(), option.data(), platform.data(), nullptr};
    int argc = 3;
    QApplication app(argc, argv);
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), double(dpr));

    ConsoleFixture c;
    if (!stored.isEmpty()) {
        c.settings()->setValue(setting::Zoom, stored);
    }
    c.driver.addPort(1);
    c.create();
    const int chosen =
        StartZoom(*c.settings(), QGuiApplication::primaryScreen(), frmMain::kFixedSize);
    QCOMPARE(chosen, zoom);
    c.window->SetZoom(chosen);
    c.window->show();
    QCOMPARE(c.window->size(), size);
    QCOMPARE(c.window->minimumSize(), c.window->maximumSize());
    if (zoom < 100) {
        // The window and the desktop's frame fit into the screen.
        QVERIFY(size.height() + kFrameAllowance.height() <= screen.height() / dpr);
    }
    auto* button = c.get<QPushButton>(QStringLiteral("Command45"));
    QCOMPARE(button->geometry(), readAll);
    QCOMPARE(std::round(button->font().pointSizeF() * 100) / 100, fontSize);
    QCOMPARE(c.window->AddTool(QStringLiteral("cmdTool"), QStringLiteral("x"), {})->geometry(),
             tool);
}

}  // namespace kvt

QTEST_APPLESS_MAIN(kvt::ZoomTest)
#include "zoom_test.moc"
