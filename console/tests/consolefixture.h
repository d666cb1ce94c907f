// SPDX-License-Identifier: GPL-3.0-or-later
// A console window against the fake driver in virtual time, with a recording message sink and a
// settings file of its own.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "fakedriver.h"
#include "frmmain.h"
#include "portregistry.h"
#include "virtualtime.h"

namespace kvt {

class RecordingSink : public MessageSink {
public:
    struct Box {
        QString title;
        QString text;
        Icon icon;
    };
    void show(QWidget*, const QString& title, const QString& text, Icon icon) override {
        boxes.append({title, text, icon});
    }
    QList<Box> boxes;
};

class ConsoleFixture {
public:
    ConsoleFixture() {
        services_.driver = &driver;
        services_.clock = &time;
        services_.timers = &time;
        services_.messages = &sink;
        services_.openSettings = [this] { return settings(); };
        // The monitor's time stamps follow the virtual time, from 10:00.
        services_.timeOfDay = [this] {
            return QTime(10, 0).addMSecs(static_cast<int>(time.elapsed()));
        };
    }

    std::unique_ptr<QSettings> settings() {
        return std::make_unique<QSettings>(dir_.filePath(QStringLiteral("console.conf")),
                                           QSettings::IniFormat);
    }

    // Before create: the window opens its ports as the owner "主窗口" of `registry`, beside
    // the owners a test adds.
    void holdPortsInRegistry() {
        services_.driver = &registry.AddOwner(QStringLiteral("主窗口"));
        services_.registry = &registry;
    }

    // Creates the window; showing it loads it.
    frmMain& create() {
        window = std::make_unique<frmMain>(services_);
        return *window;
    }
    // Creates and shows the window, which loads it.
    frmMain& start() {
        create().show();
        return *window;
    }

    // Starts the window with the given ports present and opens the first at 9600 baud.
    frmMain& startOpen(std::initializer_list<int> ports = {1}) {
        for (int port : ports) {
            driver.addPort(port);
        }
        start();
        list("Combt")->setCurrentIndex(5);
        click("cmdOpenPort");
        driver.clearCalls();
        return *window;
    }

    template <typename T>
    T* get(const QString& name) const {
        T* widget = window->findChild<T*>(name);
        Q_ASSERT_X(widget, "ConsoleFixture::get", qPrintable(name));
        return widget;
    }
    QComboBox* list(const QString& name) const { return get<QComboBox>(name); }
    QLineEdit* box(const QString& name) const { return get<QLineEdit>(name); }
    void click(const QString& name) const { get<QPushButton>(name)->click(); }

    QStringList monitor() const {
        return get<QPlainTextEdit>(QStringLiteral("txtMonitor"))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }
    // Monitor lines written since the first line of the box.
    QStringList logged() const { return monitor().mid(1, monitor().size() - 2); }

    // The module answers every frame written to port with reply.
    void answerWith(const Bytes& reply) {
        driver.setWriteHandler(
            [this, reply](int port, const Bytes&) { driver.deliver(port, reply); });
    }

    // The module answers each request frame it knows with its reply and leaves others unanswered.
    void answerBy(std::map<Bytes, Bytes> replies) {
        driver.setWriteHandler([this, replies](int port, const Bytes& frame) {
            if (const auto it = replies.find(frame); it != replies.end()) {
                driver.deliver(port, it->second);
            }
        });
    }

    FakeDriver driver;
    PortRegistry registry{driver};
    VirtualTime time;
    RecordingSink sink;
    std::unique_ptr<frmMain> window;

private:
    QTemporaryDir dir_;
    ConsoleServices services_;
};

inline Bytes Hex(const char* text) {
    return GetByteArrForHexString(text, " ").value();
}

}  // namespace kvt
