// The serial driver seam: ports addressed by number (1 = COM1), every call returns at once
// except sio_write, which waits at most the write time-out.
#pragma once

#include <cstdint>

namespace kvt {

// Results of the driver calls. 0 is success; negative values say why a call failed.
enum SioResult : int {
    SIO_OK = 0,
    SIO_NODEVICE = -1,     // no device behind this port number
    SIO_BUSY = -2,         // held by another program
    SIO_DENIED = -3,       // no permission to open the device
    SIO_UNSUPPORTED = -4,  // the device refused a setting
    SIO_NOTOPEN = -5,      // the port is not open
    SIO_LOST = -6,         // the device went away while open; reported once, then SIO_NOTOPEN
    SIO_FAILED = -7,       // any other failure
    SIO_TIMEOUT = -8,      // a write did not finish within its time-out
};

// Line mode bits of sio_ioctl.
namespace sio {
constexpr int BIT_8 = 3;
constexpr int STOP_1 = 0;
constexpr int STOP_2 = 4;
constexpr int P_NONE = 0;
constexpr int P_ODD = 8;
constexpr int P_EVEN = 24;
constexpr int FLOW_NONE = 0;
constexpr int FLOW_HW = 3;
constexpr int FLOW_SW = 12;
}  // namespace sio

class SerialDriver {
public:
    virtual ~SerialDriver() = default;

    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baud: a driver baud code of the baud table; mode: parity | data bits | stop bits.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    // Bits per second of the open port; a negative SioResult when it is not open.
    virtual int sio_getbaud(int port) = 0;
    virtual int sio_SetWriteTimeouts(int port, int totalMs) = 0;
    virtual int sio_GetWriteTimeouts(int port, int& totalMs) = 0;
    // Copies at most len received bytes; the count, or 0 / a negative SioResult for none.
    virtual int sio_read(int port, char* buf, int len) = 0;
    // The count written, or a negative SioResult.
    virtual int sio_write(int port, const char* buf, int len) = 0;
};

}  // namespace kvt
