#include "ccomm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "global.h"

namespace kvt {

namespace {

constexpr int kMinWriteTimeoutMs = 100;

// Time-outs round to the nearest whole millisecond, halves to the even neighbour: the default
// floating-point rounding mode, which std::nearbyint follows.
double RoundHalfEven(double x) {
    return std::nearbyint(x);
}

// Milliseconds per bit at the rate the driver reports. A rate of 0 or below (the driver could
// not tell) counts like a very fast line, so the minimum time-outs apply instead of a division
// by zero.
double MsPerBit(int baud) {
    return baud > 0 ? 1000.0 / baud : 0.0;
}

// An open that failed because someone holds the port: another owner of this program (through
// the port registry), or one that opened it through the same driver. A close after it would
// close their port.
bool HeldElsewhere(int openResult) {
    return openResult == SIO_HELD || openResult == SIO_BUSY;
}

}  // namespace

int SendTimeoutMs(int baud) {
    return static_cast<int>(RoundHalfEven(std::max(MsPerBit(baud), 1.0) * 256 * 2));
}

cComm::cComm(SerialDriver& driver, TickClock& clock, QObject* parent)
    : QObject(parent), driver_(driver), clock_(clock) {
    InitCommTables();
    ReadBuf.assign(kReadBufSize, 0);
    DataBuf.assign(kDataBufSize, 0);
}

cComm::~cComm() {
    if (oTimer) {
        oTimer->stop();
    }
    CloseComm();
}

void cComm::InitObject(Timer* oFrmTimer) {
    disconnect(pollConnection_);
    oTimer = oFrmTimer;
    if (!oTimer) {
        return;
    }
    oTimer->stop();
    oTimer->setInterval(kPollIntervalMs);
    pollConnection_ = connect(oTimer, &Timer::timeout, this, &cComm::Poll);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    outComPortList.assign(kPortListSize, 0);
    std::int32_t count = 0;
    for (int n = 1; n <= kPortListSize; ++n) {
        const int opened = driver_.sio_open(n);
        // A port the program holds is there; it is listed and left alone.
        if (opened == SIO_OK || opened == SIO_HELD) {
            outComPortList[count++] = n;
        }
        if (!HeldElsewhere(opened)) {
            driver_.sio_close(n);
        }
    }
    return count;
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                             std::int32_t Parity) {
    if (portOpen_) {
        return 2;
    }
    portNo_ = ComPort;
    baudCode_ = static_cast<std::int16_t>(GetBaudCode(Baudrate));
    if (StopBit == 0) {
        stopBitsCode_ = sio::STOP_1;
    } else if (StopBit == 1) {
        stopBitsCode_ = sio::STOP_2;
    }
    if (Parity == 0) {
        parityCode_ = sio::P_NONE;
    } else if (Parity == 1) {
        parityCode_ = sio::P_ODD;
    } else if (Parity == 2) {
        parityCode_ = sio::P_EVEN;
    }
    lastOpenError_ = SIO_OK;
    if (baudCode_ == -1) {
        return 3;
    }
    if (oTimer) {
        oTimer->stop();
    }
    const int opened = driver_.sio_open(portNo_);
    if (opened != SIO_OK) {
        lastOpenError_ = opened;
        // The driver may hold a port half opened; not so a port someone else holds.
        if (!HeldElsewhere(opened)) {
            driver_.sio_close(portNo_);
        }
        return 1;
    }
    if (!SetPortParams()) {
        driver_.sio_close(portNo_);
        return 1;
    }
    openLeftovers_.clear();
    int n = 0;
    while ((n = driver_.sio_read(portNo_, reinterpret_cast<char*>(ReadBuf.data()), kReadBufSize)) >
           0) {
        const int kept = std::min(n, kDataBufSize - static_cast<int>(openLeftovers_.size()));
        openLeftovers_.insert(openLeftovers_.end(), ReadBuf.begin(), ReadBuf.begin() + kept);
    }
    if (n == SIO_LOST) {
        // Gone again at once: as if it had not opened.
        lastOpenError_ = SIO_NODEVICE;
        driver_.sio_close(portNo_);
        return 1;
    }
    portOpen_ = true;
    WatchArrivals();
    if (oTimer) {
        oTimer->start();
    }
    return 0;
}

void cComm::WatchArrivals() {
    noticed_ = false;
    driver_.sio_notify(portNo_, [this] { Noticed(); });
}

void cComm::Noticed() {
    const std::int32_t now = clock_.now();
    if (!noticed_) {
        noticed_ = true;
        noticedAt_ = now;
    }
    lastArrival_ = now;
}

bool cComm::SetPortParams() {
    const int flowMode = (HwFlow == 1 ? sio::FLOW_HW : 0) | (SwFlow == 1 ? sio::FLOW_SW : 0);
    int result = driver_.sio_ioctl(portNo_, baudCode_, parityCode_ | DataBitsCode | stopBitsCode_);
    if (result == SIO_OK) {
        result = driver_.sio_flowctrl(portNo_, flowMode);
    }
    if (result == SIO_OK) {
        result = driver_.sio_DTR(portNo_, DtrMode);
    }
    if (result == SIO_OK && HwFlow == 0) {
        result = driver_.sio_RTS(portNo_, RtsMode);
    }
    if (result != SIO_OK) {
        lastOpenError_ = result;
        return false;
    }
    // The resting write time-out; every rate of the baud table gets the 100 ms floor.
    double timeout = RoundHalfEven(MsPerBit(driver_.sio_getbaud(portNo_)));
    timeout = std::max(timeout, 1.0) * 3;
    timeout = std::max(timeout, double(kMinWriteTimeoutMs));
    driver_.sio_SetWriteTimeouts(portNo_, static_cast<int>(timeout));
    return true;
}

void cComm::CloseComm() {
    driver_.sio_close(portNo_);
    portOpen_ = false;
    held_ = false;
}

bool cComm::SendData(const Bytes& arrData) {
    int saved = 0;
    driver_.sio_GetWriteTimeouts(portNo_, saved);
    driver_.sio_SetWriteTimeouts(portNo_, SendTimeoutMs(driver_.sio_getbaud(portNo_)));
    const int size = static_cast<int>(arrData.size());
    const int written =
        driver_.sio_write(portNo_, reinterpret_cast<const char*>(arrData.data()), size);
    driver_.sio_SetWriteTimeouts(portNo_, saved);
    if (written != size) {
        lastSendError_ = written < 0 ? written : SIO_TIMEOUT;
        return false;
    }
    lastSendError_ = SIO_OK;
    emit OnSend(arrData);
    return true;
}

void cComm::HoldLine(bool held) {
    if (held == held_) {
        return;
    }
    held_ = held;
    if (held) {
        DiscardInput();
        // Nothing to poll for while another reader owns the input: no wake-ups either.
        if (oTimer) {
            oTimer->stop();
        }
        return;
    }
    int n = 0;
    do {
        n = driver_.sio_read(portNo_, reinterpret_cast<char*>(ReadBuf.data()), kReadBufSize);
    } while (n > 0);
    DiscardInput();
    if (n == SIO_LOST && portOpen_) {
        CloseComm();
        emit OnPortLost(portNo_);
        return;
    }
    // A borrower may have followed a module to other serial settings (a restore): the line
    // comes back as this object opened it.
    if (portOpen_) {
        driver_.sio_ioctl(portNo_, baudCode_, parityCode_ | DataBitsCode | stopBitsCode_);
        WatchArrivals();
        if (oTimer) {
            oTimer->start();
        }
    }
}

void cComm::Poll() {
    if (held_) {
        return;
    }
    const int n = driver_.sio_read(portNo_, reinterpret_cast<char*>(ReadBuf.data()), kReadBufSize);
    if (n > 0) {
        // A full buffer drops what does not fit, so that a chattering line cannot write past
        // it; the reply in progress still ends after its silence.
        const int kept = std::min(n, kDataBufSize - dataLen_);
        const std::int32_t now = clock_.now();
        if (dataLen_ == 0) {
            firstArrival_ = noticed_ ? noticedAt_ : now;
        }
        if (!noticed_) {
            lastArrival_ = now;
        }
        noticed_ = false;
        std::memcpy(DataBuf.data() + dataLen_, ReadBuf.data(), kept);
        dataLen_ += kept;
        dropped_ += n - kept;
        recvIdle_ = false;
        LastRecvTick = now;
    }
    const bool lost = n == SIO_LOST && portOpen_;
    const std::int32_t lostPort = portNo_;
    if (lost) {
        CloseComm();
    }
    if (!recvIdle_ && ElapsedMs(LastRecvTick, clock_.now()) > SilenceMs) {
        recvIdle_ = true;
        emit OnComm();
    }
    // Last, so that handlers which reopen or release the object find the poll finished.
    if (lost) {
        emit OnPortLost(lostPort);
    }
}

void cComm::DiscardInput() {
    dataLen_ = 0;
    recvIdle_ = true;
}

Bytes cComm::GetData() {
    Bytes result =
        dataLen_ == 0 ? Bytes{DataBuf[0]} : Bytes(DataBuf.begin(), DataBuf.begin() + dataLen_);
    dataLen_ = 0;
    return result;
}

}  // namespace kvt
