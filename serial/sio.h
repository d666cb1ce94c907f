// SPDX-License-Identifier: GPL-3.0-or-later
// The serial driver seam: ports addressed by number (1 = COM1), every call returns at once
// except sio_write, which waits at most the write time-out, and on a port of a serial device
// server the first call after sio_open, which connects and waits at most the connect time-out
// (unless the port was opened to connect in the background: sio_background).
#pragma once

#include <cstdint>
#include <functional>

namespace kvt {

// Results of the driver calls. 0 is success; negative values say why a call failed.
enum SioResult : int {
    SIO_OK = 0,
    SIO_NODEVICE = -1,      // no device behind this port number
    SIO_BUSY = -2,          // held by another program (or already open through this driver)
    SIO_DENIED = -3,        // no permission to open the device
    SIO_UNSUPPORTED = -4,   // the device refused a setting, or a code is not one of the driver's
    SIO_NOTOPEN = -5,       // the port is not open
    SIO_LOST = -6,          // the device went away while open; reported once, then SIO_NOTOPEN
    SIO_FAILED = -7,        // any other failure
    SIO_TIMEOUT = -8,       // a write did not finish within its time-out
    SIO_REFUSED = -9,       // a serial device server refused the connection
    SIO_UNREACHABLE = -10,  // a serial device server's host is unknown, unreachable or silent
    SIO_BADADDRESS = -11,   // the port's server address is malformed
    SIO_CONNECTING = -12,   // a serial device server's port is still connecting (sio_background)
    SIO_HELD = -13,         // held by a window or job of this program (portregistry.h)
};

// Line mode bits of sio_ioctl and handshake bits of sio_flowctrl.
namespace sio {
constexpr int BIT_5 = 0;
constexpr int BIT_6 = 1;
constexpr int BIT_7 = 2;
constexpr int BIT_8 = 3;
constexpr int DATA_BITS_MASK = 3;
constexpr int STOP_1 = 0;
constexpr int STOP_2 = 4;
constexpr int STOP_MASK = 4;
constexpr int P_NONE = 0;
constexpr int P_ODD = 8;
constexpr int P_EVEN = 24;
constexpr int P_MARK = 32;
constexpr int P_SPACE = 56;
constexpr int PARITY_MASK = 56;
constexpr int FLOW_NONE = 0;
constexpr int FLOW_HW = 3;   // CTS and RTS handshake
constexpr int FLOW_SW = 12;  // XON/XOFF in both directions
}  // namespace sio

// Every call takes the port number first. Calls on a port that is not open return SIO_NOTOPEN.
class SerialDriver {
public:
    virtual ~SerialDriver() = default;

    // SIO_OK when the port was opened; the port then runs at 9600 baud, 8 data bits, no parity,
    // one stop bit, no handshake. A port on a serial device server opens at once and connects at
    // the next call, which returns SIO_REFUSED, SIO_UNREACHABLE or SIO_BADADDRESS when it cannot
    // (the port is then closed), or connects in the background (sio_background).
    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baud: a driver baud code of the baud table; mode: parity | data bits | stop bits.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    // mode: 0 none, sio::FLOW_HW, sio::FLOW_SW.
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    // Bits per second of the open port; a negative SioResult when it is not open.
    virtual int sio_getbaud(int port) = 0;
    virtual int sio_SetWriteTimeouts(int port, int totalMs) = 0;
    virtual int sio_GetWriteTimeouts(int port, int& totalMs) = 0;
    // Returns at once with at most len received bytes, each delivered once: the count, or 0 /
    // a negative SioResult for none. When the device went away, the port is closed; the bytes
    // received before are still read, then SIO_LOST comes once.
    virtual int sio_read(int port, char* buf, int len) = 0;
    // The count written within the write time-out (short when it ran out), or a negative
    // SioResult.
    virtual int sio_write(int port, const char* buf, int len) = 0;
    // From now on `notify` runs whenever bytes arrive at the open port or the port goes away, so
    // that a reader can take them with sio_read at once instead of polling. It runs on the
    // driver's thread, outside the driver's own calls, except where a driver documents otherwise.
    // An empty function, a close or another call for the port ends the previous one.
    virtual void sio_notify(int port, std::function<void()> notify) = 0;
    // Connecting in the background, for a window that must stay responsive while a port on a
    // serial device server connects. From this call with a function until the same call with an
    // empty one, sio_open of `port` starts the connection and returns at once (SIO_BADADDRESS
    // for a malformed address); until the connection is made the setting calls take their
    // values, sio_read returns 0 and sio_write SIO_CONNECTING. `connected` then runs once, on the
    // driver's thread outside the driver's calls: with SIO_OK, or with why the connection failed
    // (SIO_REFUSED, SIO_UNREACHABLE), after which every call but sio_close returns that reason.
    // sio_close cancels an attempt: `connected` does not run, and a connection the server
    // accepts late opens nothing. Ports that need no connection (and drivers without such ports)
    // ignore it.
    virtual void sio_background(int /*port*/, std::function<void(int result)> /*connected*/) {}
};

}  // namespace kvt
