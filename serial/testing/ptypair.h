// SPDX-License-Identifier: GPL-3.0-or-later
// Pseudo-terminal pairs for tests on the real serial path (UNIX only).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include "framecodec.h"

namespace kvt {

// One pseudo-terminal pair; the test keeps the master end. The port under test opens the slave
// by path; the test's own slave descriptor only looks at the slave's input queue.
struct PtyPair {
    int master = -1;
    int slave = -1;
    QString slavePath;

    PtyPair() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            slavePath = QString::fromLocal8Bit(name);
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair() {
        closeMaster();
        if (slave >= 0) {
            ::close(slave);
        }
    }
    bool ok() const { return master >= 0; }
    // Bytes sent to the slave that nobody has read yet.
    int unread() const {
        int n = 0;
        return ioctl(slave, FIONREAD, &n) == 0 ? n : -1;
    }
    // Waits, without running the event loop, until the kernel has queued `count` bytes sent to
    // the slave; sending only hands them to a kernel worker.
    bool waitUnread(int count) const {
        QElapsedTimer elapsed;
        elapsed.start();
        while (unread() < count && elapsed.elapsed() < 5000) {
            pollfd fd{slave, POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        return unread() >= count;
    }
    void closeMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
    void send(const Bytes& bytes) const {
        QCOMPARE(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the port wrote, once `count` bytes have come (or the wait ran out).
    Bytes receive(size_t count, int timeoutMs = 5000) const {
        Bytes got;
        QElapsedTimer elapsed;
        elapsed.start();
        while (got.size() < count && elapsed.elapsed() < timeoutMs) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
                std::uint8_t buf[256];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    got.insert(got.end(), buf, buf + n);
                }
            }
        }
        return got;
    }
};

}  // namespace kvt
