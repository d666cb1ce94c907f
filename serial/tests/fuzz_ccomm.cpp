// SPDX-License-Identifier: GPL-3.0-or-later
// The receive path of the serial object, fed random bursts and timings: the input is a script of
// steps (a chunk arrives, time passes, the bytes are taken, the port closes or reopens, a write
// goes out, the adapter is pulled) run against the fake driver in virtual time. A model of what
// the driver handed over says what the object must hold and return.
#include <QObject>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "ccomm.h"
#include "fakedriver.h"
#include "fuzzapp.h"
#include "fuzzinput.h"
#include "registers.h"
#include "virtualtime.h"

namespace {

using namespace kvt;

constexpr int kPort = 3;
constexpr std::int32_t kSilenceMs = 100;

// The bytes the object has been handed and not yet given out, as its documented behaviour
// says: in order of arrival, at most the data buffer's size, the excess dropped. What the port
// held when an open opened it is dropped at once.
struct Model {
    Bytes held;
    std::uint8_t first = 0;  // what a take without new bytes repeats
    std::int64_t dropped = 0;
    bool replyInProgress = false;
    std::int32_t lastArrival = 0;
    bool opening = false;
    Bytes leftovers;  // read during the last open

    void Arrived(const char* bytes, int n, std::int32_t now) {
        if (opening) {
            leftovers.insert(leftovers.end(), bytes, bytes + n);
            return;
        }
        const int room = cComm::kDataBufSize - static_cast<int>(held.size());
        const int kept = std::min(n, room);
        if (held.empty() && kept > 0) {
            first = static_cast<std::uint8_t>(bytes[0]);
        }
        held.insert(held.end(), bytes, bytes + kept);
        dropped += n - kept;
        replyInProgress = true;
        lastArrival = now;
    }
};

class RecordingDriver : public FakeDriver {
public:
    RecordingDriver(Model& model, TickClock& clock) : model_(model), clock_(clock) {}
    int sio_read(int port, char* buf, int len) override {
        const int n = FakeDriver::sio_read(port, buf, len);
        FUZZ_REQUIRE(n <= len);
        if (n > 0) {
            model_.Arrived(buf, n, clock_.now());
        }
        return n;
    }

private:
    Model& model_;
    TickClock& clock_;
};

struct Rig {
    explicit Rig(std::int32_t start) : time(start) {}

    Model model;
    VirtualTime time;
    RecordingDriver driver{model, time};
    ManualTimer poll{time};
    cComm comm{driver, time};
    std::int32_t pollRestart = 0;  // when the poll was last (re)started by an open

    void Open(int rate, int stopBit, int parity) {
        model.opening = true;
        model.leftovers.clear();
        const std::int32_t result = comm.OpenComm(kPort, rate, stopBit, parity);
        model.opening = false;
        if (result == 0) {
            pollRestart = time.now();
            const std::size_t kept =
                std::min<std::size_t>(model.leftovers.size(), cComm::kDataBufSize);
            FUZZ_REQUIRE(comm.OpenLeftovers() ==
                         Bytes(model.leftovers.begin(),
                               model.leftovers.begin() + static_cast<std::ptrdiff_t>(kept)));
        }
    }

    void Take() {
        const bool any = !model.held.empty();
        const Bytes taken = comm.GetData();
        FUZZ_REQUIRE(taken == (any ? model.held : Bytes{model.first}));
        model.held.clear();
    }

    void Check() {
        FUZZ_REQUIRE(comm.DataLen() == static_cast<std::int32_t>(model.held.size()));
        FUZZ_REQUIRE(comm.DroppedBytes() == model.dropped);
        FUZZ_REQUIRE(comm.RecvIdle() == !model.replyInProgress);
        // A running poll ends a reply at its first tick after the silence: by one interval after
        // the silence, or one interval after an open restarted the poll, whichever is later.
        if (model.replyInProgress && poll.isActive()) {
            const std::int32_t now = time.now();
            FUZZ_REQUIRE(ElapsedMs(model.lastArrival, now) < kSilenceMs + cComm::kPollIntervalMs ||
                         ElapsedMs(pollRestart, now) < cComm::kPollIntervalMs);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnsureCoreApplication();
    fuzz::Input input(data, size);
    Rig rig(input.i32());
    const std::uint8_t flags = input.byte();
    const bool takeAtOnce = flags & 1;  // a handler takes the bytes inside OnComm

    QObject::connect(&rig.comm, &cComm::OnComm, [&rig, takeAtOnce] {
        FUZZ_REQUIRE(rig.model.replyInProgress);
        FUZZ_REQUIRE(ElapsedMs(rig.model.lastArrival, rig.time.now()) > kSilenceMs);
        rig.model.replyInProgress = false;
        if (takeAtOnce) {
            rig.Take();
        }
    });
    QObject::connect(&rig.comm, &cComm::OnPortLost, [&rig](std::int32_t port) {
        FUZZ_REQUIRE(port == kPort && !rig.comm.PortOpen());
    });

    rig.comm.InitObject(&rig.poll);
    rig.driver.addPort(kPort);
    rig.Open(9600, 0, 0);

    while (!input.empty()) {
        switch (input.byte() % 11) {
            case 0:
                rig.driver.deliver(kPort, input.bytes(input.byte()));
                break;
            case 1:  // more than the data buffer holds, in few input bytes
                rig.driver.deliver(kPort, Bytes(input.u16() % 30000, input.byte()));
                break;
            case 2:
                rig.time.advance(input.byte());
                break;
            case 3:
                rig.time.advance(input.byte() * 20);
                break;
            case 4:
                rig.Take();
                break;
            case 5:
                rig.comm.CloseComm();
                break;
            case 6: {
                const int rate = kModuleBaudRates[input.byte() % kModuleBaudRates.size()];
                const std::uint8_t line = input.byte();
                rig.Open(rate, line & 3, line >> 2 & 3);
                break;
            }
            case 7:
                rig.comm.DiscardInput();
                rig.model.held.clear();
                rig.model.replyInProgress = false;
                break;
            case 8: {
                const auto written = static_cast<std::int8_t>(input.byte());
                if (written < 0 && written > -10) {
                    rig.driver.setResult("sio_write", written);
                } else if (written > 0) {
                    rig.driver.setResult("sio_write", written % 9);
                } else {
                    rig.driver.clearResult("sio_write");
                }
                const Bytes frame = input.bytes(1 + input.byte() % 8);
                const bool sent = rig.comm.SendData(frame);
                FUZZ_REQUIRE(sent == (rig.comm.LastSendError() == SIO_OK));
                break;
            }
            case 9:
                if (rig.driver.isOpen(kPort)) {
                    rig.driver.losePort(kPort);
                } else {
                    rig.driver.addPort(kPort);
                }
                break;
            default: {
                // The driver reports nothing or fails; bytes never come with a failure.
                const auto result = static_cast<std::int8_t>(input.byte());
                if (result <= 0 && result > -10) {
                    rig.driver.setResult("sio_read", result);
                } else {
                    rig.driver.clearResult("sio_read");
                }
                break;
            }
        }
        rig.Check();
    }
    // Once the line falls silent, a reply still in progress ends. An open (re)starts the poll
    // should it have stopped; the close then drops what the driver still queues.
    rig.driver.addPort(kPort);
    rig.driver.clearResult("sio_read");
    rig.Open(9600, 0, 0);
    rig.comm.CloseComm();
    rig.time.advance(kSilenceMs + 2 * cComm::kPollIntervalMs);
    rig.Check();
    FUZZ_REQUIRE(rig.poll.isActive() && !rig.model.replyInProgress);
    return 0;
}
