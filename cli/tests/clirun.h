// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli run as a script runs it, without a display and without the user's settings.
#pragma once

#include <signal.h>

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

// kvt7418-cli running on (watch, serve) while the test waits for what it prints, and stopped by
// its PID.
class RunningCli {
public:
    explicit RunningCli(const QStringList& args) {
        process_.setProcessEnvironment(CliEnvironment());
        process_.start(QStringLiteral(KVT_CLI_PATH), args);
    }
    ~RunningCli() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Until standard output holds `text` `times` times, or standard error holds `text`.
    bool WaitOut(const QString& text, int times = 1) {
        return QTest::qWaitFor([&] { return out().count(text) >= times; }, 30000);
    }
    bool WaitErr(const QString& text) {
        return QTest::qWaitFor([&] { return err().contains(text) || !running(); }, 30000) &&
               err().contains(text);
    }
    bool Stop(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        return QTest::qWaitFor([&] { return !running(); }, 30000);
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    int exit() const {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QString out() { return out_ += QString::fromUtf8(process_.readAllStandardOutput()); }
    QString err() { return err_ += QString::fromUtf8(process_.readAllStandardError()); }

private:
    QProcess process_;
    QString out_;
    QString err_;
};
