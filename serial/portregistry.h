// SPDX-License-Identifier: GPL-3.0-or-later
// The ports the program holds, and who holds each. Every window or job that opens a port of its
// own reaches the driver through an owner of the registry: a SerialDriver that
// - opens a port only when no owner holds it; a port held (also by itself) gives SIO_HELD at
//   once, without a driver call;
// - closes only a port it holds, or one nobody holds (a driver close there touches no one);
// - passes every other call on a port another owner holds nowhere: SIO_NOTOPEN, and its
//   notification stays the holder's.
// So nothing closes a port it did not open, and one owner reads a port at a time. A window that
// borrows another's open line speaks through the lender's owner. A port whose device went away
// (SIO_LOST) is free again.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "sio.h"

namespace kvt {

class PortRegistry {
public:
    // The driver must outlive the registry.
    explicit PortRegistry(SerialDriver& driver);
    ~PortRegistry();
    PortRegistry(const PortRegistry&) = delete;
    PortRegistry& operator=(const PortRegistry&) = delete;

    // A driver for one owner, named as a message about its ports names it (e.g. "实时监视");
    // it lives as long as the registry.
    SerialDriver& AddOwner(const QString& name);

    // The name of the owner that holds port; empty when none does.
    QString Holder(int port) const;
    // "COM1 正由实时监视使用" for a held port; empty when none holds it.
    QString HeldMessage(int port) const;

private:
    class Owner;

    SerialDriver& driver_;
    std::vector<std::unique_ptr<Owner>> owners_;
    std::map<int, const Owner*> held_;
};

}  // namespace kvt
