// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted serial driver for tests: records every call and plays the "hardware".
//
//   kvt::FakeDriver driver;
//   driver.addPort(3);                        // COM3 exists and opens
//   kvt::cComm comm(driver, time);
//   comm.OpenComm(3, 9600, 1, 2);
//   driver.calls();   // {"sio_open(3)", "sio_ioctl(3, 12, 31)", "sio_flowctrl(3, 0)", ...}
//   driver.deliver(3, {0x01, 0x03});          // the next sio_read(3, ...) returns these bytes
//   driver.setResult("sio_DTR", SIO_FAILED);  // every sio_DTR now fails
//   driver.losePort(3);                       // the adapter is pulled out
//
// Recorded call texts, numbers in decimal, bytes as upper-case hex:
//   sio_open(3)  sio_close(3)  sio_ioctl(3, 12, 31)  sio_flowctrl(3, 0)  sio_DTR(3, 1)
//   sio_RTS(3, 1)  sio_getbaud(3)  sio_SetWriteTimeouts(3, 100)  sio_GetWriteTimeouts(3)
//   sio_read(3, 1024)  sio_write(3, 01 03 00 28 00 01 04 02)
//
// Behaviour without scripted results, per port number:
// - sio_open: SIO_OK for a port added with addPort and not open; SIO_BUSY when open already;
//   SIO_NODEVICE otherwise. A port opens at 9600 baud, write time-out kDefaultWriteTimeoutMs.
// - every other call on a port that is not open: SIO_NOTOPEN (sio_close too).
// - sio_ioctl: SIO_UNSUPPORTED for a baud code outside the baud table, else it takes the code
//   and the line mode; sio_getbaud then reports that code's rate.
// - sio_read: pops the oldest delivered chunk (up to len bytes of it; the rest stays first in
//   line) and returns its size; 0 when nothing is queued. After losePort: the chunks queued
//   before the loss, then SIO_LOST once.
// - sio_write: records the bytes, passes them to the write handler and returns len.
// - sio_close discards the port's undelivered chunks and ends its notification.
// - sio_notify is not recorded; deliver() and losePort() run the notify function synchronously.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "framecodec.h"
#include "portnotify.h"
#include "sio.h"

namespace kvt {

class FakeDriver : public SerialDriver {
public:
    static constexpr int kAnyPort = -1;
    static constexpr int kDefaultWriteTimeoutMs = 1000;

    // --- the calls made -------------------------------------------------------------------
    // Every call in order, as texts (see above).
    const QStringList& calls() const { return calls_; }
    // The calls without the given operations, e.g. callsExcept({"sio_read"}) to hide the poll.
    QStringList callsExcept(const QStringList& operations) const;
    void clearCalls() { calls_.clear(); }

    // --- the machine's ports --------------------------------------------------------------
    void addPort(int port) { present_.insert(port); }
    void removePort(int port) { present_.erase(port); }
    bool isOpen(int port) const { return open_.count(port) != 0; }

    // --- scripted results -----------------------------------------------------------------
    // From now on, `operation` ("sio_open", "sio_DTR", "sio_write", ...) on `port` (or on any
    // port) returns `result`; the call is still recorded. A port-specific result wins over a
    // kAnyPort one. SIO_OK makes the call take effect whatever the state (sio_open then opens
    // even a port that is not there); any other result makes it do nothing. sio_getbaud reports
    // the result as the rate; sio_read returns it with nothing copied; for sio_write a count
    // below len is a short write (that many bytes reach the port) and a negative one a failed
    // write.
    void setResult(const QString& operation, int result, int port = kAnyPort);
    void clearResult(const QString& operation, int port = kAnyPort);
    void clearResults() { results_.clear(); }

    // --- what the hardware delivers -------------------------------------------------------
    // Queues a chunk of received bytes for `port`; one sio_read returns one chunk (an empty
    // chunk makes one read return 0). Then runs the port's notify function at once, also from
    // inside sio_write when a write handler delivers.
    void deliver(int port, const Bytes& bytes);
    int undelivered(int port) const;

    // --- what the "hardware" was sent -----------------------------------------------------
    // Every write that reached the port (all of it, or the written part of a short write).
    const std::vector<Bytes>& writes(int port) { return writes_[port]; }
    // Called with each write that reached the port, after it is recorded: a test's device can
    // answer with deliver(). May be empty.
    void setWriteHandler(std::function<void(int port, const Bytes&)> handler) {
        writeHandler_ = std::move(handler);
    }

    // --- port loss ------------------------------------------------------------------------
    // The device of an open port goes away: the port is closed, sio_read returns what was
    // delivered before, then SIO_LOST once (then SIO_NOTOPEN), writes fail with SIO_LOST until
    // then, and the device is gone until addPort.
    void losePort(int port);

    // --- state of an open port ------------------------------------------------------------
    int baudCode(int port) const { return open_.at(port).baudCode; }
    int lineMode(int port) const { return open_.at(port).lineMode; }
    int flowMode(int port) const { return open_.at(port).flowMode; }
    int dtr(int port) const { return open_.at(port).dtr; }
    int rts(int port) const { return open_.at(port).rts; }
    int writeTimeout(int port) const { return open_.at(port).writeTimeoutMs; }
    // The write time-out in force while each write ran, in order, for every port.
    const std::vector<int>& writeTimeoutsUsed() const { return timeoutsUsed_; }

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_SetWriteTimeouts(int port, int totalMs) override;
    int sio_GetWriteTimeouts(int port, int& totalMs) override;
    int sio_read(int port, char* buf, int len) override;
    int sio_write(int port, const char* buf, int len) override;
    void sio_notify(int port, std::function<void()> notify) override;

private:
    struct PortState {
        int baudCode = 12;
        int lineMode = 3;
        int flowMode = 0;
        int dtr = 0;
        int rts = 0;
        int writeTimeoutMs = kDefaultWriteTimeoutMs;
    };

    std::optional<int> Scripted(const QString& operation, int port) const;
    // flowctrl, DTR and RTS: record, honour a scripted result, keep the mode in `state`.
    int SetLineState(const QString& operation, int port, int mode, int PortState::*state);
    void Record(const QString& operation, int port, const QString& args = QString());

    QStringList calls_;
    std::set<int> present_;
    std::map<int, PortState> open_;
    std::set<int> lost_;
    std::map<std::pair<QString, int>, int> results_;
    std::map<int, std::deque<Bytes>> pending_;
    std::map<int, std::vector<Bytes>> writes_;
    std::vector<int> timeoutsUsed_;
    std::function<void(int, const Bytes&)> writeHandler_;
    PortNotifications notify_;
};

}  // namespace kvt
