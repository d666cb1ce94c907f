// SPDX-License-Identifier: GPL-3.0-or-later
#include "portregistry.h"

#include <QCoreApplication>
#include <utility>

namespace kvt {

// Stands between one window or job and the shared driver. Every override first looks in the
// registry's held_ map and reaches the real driver only if no other owner has the port, so all
// owners must share one registry for the rule to work.
class PortRegistry::Owner : public SerialDriver {
public:
    Owner(PortRegistry& registry, QString name) : registry_(registry), name_(std::move(name)) {}

    const QString& Name() const { return name_; }

    int sio_open(int port) override {
        if (registry_.held_.count(port) != 0) {
            return SIO_HELD;
        }
        const int result = Driver().sio_open(port);
        if (result == SIO_OK) {
            // Entered only after the driver succeeded, so a failed open leaves the port free for
            // anyone to try again.
            registry_.held_[port] = this;
        }
        return result;
    }
    int sio_close(int port) override {
        if (HeldByOther(port)) {
            return SIO_NOTOPEN;
        }
        // The claim goes whatever the driver answers; when nobody held the port the erase does
        // nothing.
        registry_.held_.erase(port);
        return Driver().sio_close(port);
    }
    int sio_ioctl(int port, int baud, int mode) override {
        return Pass(port, [&] { return Driver().sio_ioctl(port, baud, mode); });
    }
    int sio_flowctrl(int port, int mode) override {
        return Pass(port, [&] { return Driver().sio_flowctrl(port, mode); });
    }
    int sio_DTR(int port, int mode) override {
        return Pass(port, [&] { return Driver().sio_DTR(port, mode); });
    }
    int sio_RTS(int port, int mode) override {
        return Pass(port, [&] { return Driver().sio_RTS(port, mode); });
    }
    int sio_getbaud(int port) override {
        return Pass(port, [&] { return Driver().sio_getbaud(port); });
    }
    int sio_SetWriteTimeouts(int port, int totalMs) override {
        return Pass(port, [&] { return Driver().sio_SetWriteTimeouts(port, totalMs); });
    }
    int sio_GetWriteTimeouts(int port, int& totalMs) override {
        return Pass(port, [&] { return Driver().sio_GetWriteTimeouts(port, totalMs); });
    }
    int sio_read(int port, char* buf, int len) override {
        return Pass(port, [&] { return Driver().sio_read(port, buf, len); });
    }
    int sio_write(int port, const char* buf, int len) override {
        return Pass(port, [&] { return Driver().sio_write(port, buf, len); });
    }
    void sio_notify(int port, std::function<void()> notify) override {
        // Another owner's notification would end the holder's.
        if (!HeldByOther(port)) {
            Driver().sio_notify(port, std::move(notify));
        }
    }

private:
    SerialDriver& Driver() const { return registry_.driver_; }

    // A port without an entry counts as not held by another, so calls on it go through and the
    // driver itself gives the answer.
    bool HeldByOther(int port) const {
        const auto it = registry_.held_.find(port);
        return it != registry_.held_.end() && it->second != this;
    }

    // Runs the call at once or not at all. On a refusal the lambda is skipped, so buf and totalMs
    // stay as the caller left them.
    template <typename Call>
    int Pass(int port, Call call) {
        if (HeldByOther(port)) {
            return SIO_NOTOPEN;
        }
        const int result = call();
        // The driver has closed a port whose device went away: nobody holds it any more.
        if (result == SIO_LOST) {
            // The check above leaves only this owner's entry or none, so another's claim is not
            // dropped here.
            registry_.held_.erase(port);
        }
        return result;
    }

    PortRegistry& registry_;
    QString name_;
};

PortRegistry::PortRegistry(SerialDriver& driver) : driver_(driver) {}

// Defined here because destroying owners_ needs the complete Owner type, which the header only
// declares.
PortRegistry::~PortRegistry() = default;

SerialDriver& PortRegistry::AddOwner(const QString& name) {
    owners_.push_back(std::make_unique<Owner>(*this, name));
    // The reference survives later additions: the vector may move its pointers, not the owners
    // behind them.
    return *owners_.back();
}

QString PortRegistry::Holder(int port) const {
    const auto it = held_.find(port);
    return it == held_.end() ? QString() : it->second->Name();
}

QString PortRegistry::HeldMessage(int port) const {
    const QString holder = Holder(port);
    if (holder.isEmpty()) {
        return QString();
    }
    // The holder goes in last, so a "%1" within its name is not taken for a place to fill.
    return QCoreApplication::translate("kvt::PortRegistry", "COM%1 正由%2使用")
        .arg(port)
        .arg(holder);
}

}  // namespace kvt
