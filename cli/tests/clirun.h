// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli run as a script runs it, without a display and without the user's settings.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

struct Outcome {
    int exit = -1;  // -1 when it did not exit normally
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// No display, and the console's settings store of `configHome` (by default an empty one).
inline QProcessEnvironment CliEnvironment(const QString& configHome = QString()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    static const QTemporaryDir noSettings;
    env.insert("XDG_CONFIG_HOME", configHome.isEmpty() ? noSettings.path() : configHome);
    return env;
}

// Runs `program` while this process's event loop runs on (a serial device server of the test's
// own passes the bytes).
inline Outcome RunProgram(const QString& program, const QStringList& args,
                          const QString& configHome = QString()) {
    QProcess p;
    p.setProcessEnvironment(CliEnvironment(configHome));
    p.start(program, args);
    if (!QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 60000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline Outcome Cli(const QStringList& args, const QString& configHome = QString()) {
    return RunProgram(QStringLiteral(KVT_CLI_PATH), args, configHome);
}
