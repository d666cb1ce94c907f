// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start before its windows: the command line's answers, without a display.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the real console program once per row with a single option and checks that it answers on
// standard output and exits normally, with no display to be had. Each row gets a configuration
// folder of its own, so the language comes from the row and not from the user's settings.
class StartTest : public QObject {
    Q_OBJECT
private slots:
    void infoOptionsNeedNoDisplay_data();
    void infoOptionsNeedNoDisplay();
};

// The expected text must equal a whole line of the answer, so the leading spaces and the padding
// between columns count.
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
    // The application object keeps referring to argc and argv, so both are declared before it and
    // outlive it.
    int argc = 1;
    QByteArray program("start_tests");
    char* argv[] = {program.data(), nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    // Without a language no file is written, and the program answers in its default one.
    if (!language.isEmpty()) {
        QFile file(config.filePath(QStringLiteral("kvt7418-console.conf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and so written out, at the end of this block, before the program
        // starts and reads it.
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
    // False as well when the program could not be started at all.
    QVERIFY(console.waitForFinished(10000));
    // Checked first, because the exit code means nothing after a crash.
    QCOMPARE(console.exitStatus(), QProcess::NormalExit);
    QCOMPARE(console.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(console.readAllStandardOutput()).split('\n');
    QVERIFY2(lines.contains(expected), qPrintable(lines.join('\n')));
    // Even a warning fails the row, such as one about a missing display.
    QCOMPARE(console.readAllStandardError(), QByteArray());
}

// No application object is made here, which is why the test makes its own.
QTEST_APPLESS_MAIN(StartTest)
#include "tst_start.moc"
