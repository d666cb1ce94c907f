// SPDX-License-Identifier: GPL-3.0-or-later
// The port and baud-rate search fed whatever comes back: the input sets which ports exist and
// then scripts the line (chunks of any bytes, some closed with a valid CRC, modules that answer
// every probe on their port, ports that appear, vanish or are held elsewhere) and the time
// between, against the fake driver in virtual time. The search must report every attempt once,
// take as an answer only bytes that pass the CRC test, and always come to an end.
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "autocomm.h"
#include "ccomm.h"
#include "detecthost.h"
#include "detectreport.h"
#include "fakedriver.h"
#include "framecodec.h"
#include "fuzzapp.h"
#include "fuzzinput.h"
#include "virtualtime.h"

namespace {

using namespace kvt;

constexpr int kPorts = 16;

bool PassesCrc(const Bytes& bytes) {
    return bytes.size() <= 0x7FFF && CheckCRC(bytes, static_cast<std::int16_t>(bytes.size()));
}

// The window, as far as the search sees it.
class Host : public DetectHost {
public:
    void ShowMonitor(const QString&) override {}
    bool SelectComPort(int) override { return listsEveryPort; }
    void SelectBaudRate(int) override {}
    void SetStation(const QString&) override {}
    void ModuleFound(int, int) override {}
    void DetectionFinished() override { detector.reset(); }

    bool listsEveryPort = true;
    AutoCommPtr detector;
};

// What the detector's events must look like: attempts in order of port and rate, each started
// once; an answer only inside an attempt, and the attempt then ends as answered; and after the
// end of the search, nothing. An answer whose end comes between two attempts (late for the
// attempt just reported as timed out) is taken under that attempt's port and reports it once
// more: the search then goes on, or ends on a valid answer.
class Observer {
public:
    Observer(cAutoComm& detector, bool goOn) : baudList_(detector.BaudList()), goOn_(goOn) {
        QObject::connect(&detector, &cAutoComm::StartDetect, [this](int port, int rate) {
            FUZZ_REQUIRE(!over && !inAttempt_);
            FUZZ_REQUIRE(port >= 1 && port <= kPorts && port >= port_);
            const int index = IndexOf(rate);
            FUZZ_REQUIRE(index >= 0 && (port > port_ || index > rateIndex_));
            port_ = port;
            rateIndex_ = index;
            inAttempt_ = true;
        });
        QObject::connect(&detector, &cAutoComm::EndDetect, [this](int port, int rate, bool isOK) {
            FUZZ_REQUIRE(inAttempt_ ? IndexOf(rate) == rateIndex_ : port_ > 0);
            FUZZ_REQUIRE(port == port_ && IndexOf(rate) >= 0 && isOK == answered_);
            inAttempt_ = false;
            answered_ = false;
        });
        QObject::connect(&detector, &cAutoComm::RecvData,
                         [this](const Bytes& data, bool& isContinue) {
                             FUZZ_REQUIRE(!over && !answered_ && PassesCrc(data));
                             NoteAnswer();
                             answered_ = true;
                             isContinue = goOn_;
                         });
        QObject::connect(&detector, &cAutoComm::RecvInvalid, [this](const Bytes& data) {
            FUZZ_REQUIRE(!over && !answered_ && !data.empty() && !PassesCrc(data));
            NoteAnswer();
        });
        QObject::connect(&detector, &cAutoComm::AllOK, [this] {
            FUZZ_REQUIRE(!over && !inAttempt_);
            over = true;
        });
    }

    bool over = false;

private:
    // An answer outside an attempt belongs to the one reported last; before the first there is
    // none, and such bytes answer nothing.
    void NoteAnswer() const { FUZZ_REQUIRE(inAttempt_ || port_ > 0); }

    int IndexOf(int rate) const {
        for (std::size_t i = 0; i < baudList_.size(); ++i) {
            if (baudList_[i] == rate) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    const std::vector<std::int32_t> baudList_;
    const bool goOn_;
    int port_ = 0;
    int rateIndex_ = -1;
    bool inAttempt_ = false;
    bool answered_ = false;
};

struct Rig {
    explicit Rig(std::int32_t start) : time(start) {
        comm.InitObject(&poll);
        // The window's own handlers, attached before the detector's: while it searches, the
        // window's reply handling only stops the timer.
        QObject::connect(&timer1, &Timer::timeout, [this] { timer1.stop(); });
        driver.setWriteHandler([this](int port, const Bytes&) {
            const auto module = modules.find(port);
            if (module != modules.end()) {
                driver.deliver(port, module->second);
            }
        });
    }

    void TogglePresence(int port) {
        if (present.erase(port) != 0) {
            driver.isOpen(port) ? driver.losePort(port) : driver.removePort(port);
        } else {
            present.insert(port);
            driver.addPort(port);
        }
    }

    void ToggleBusy(int port) {
        if (busy.erase(port) != 0) {
            driver.clearResult("sio_open", port);
        } else {
            busy.insert(port);
            driver.setResult("sio_open", SIO_BUSY, port);
        }
    }

    VirtualTime time;
    FakeDriver driver;
    ManualTimer poll{time};
    ManualTimer timer1{time};
    cComm comm{driver, time};
    std::set<int> present, busy;
    std::map<int, Bytes> modules;  // what a module on the port answers to each write
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnsureCoreApplication();
    fuzz::Input input(data, size);
    Rig rig(input.i32());
    const std::uint16_t ports = input.u16();
    for (int port = 1; port <= kPorts; ++port) {
        if (ports >> (port - 1) & 1) {
            rig.TogglePresence(port);
        }
    }
    const std::uint8_t flags = input.byte();
    Host host;
    host.listsEveryPort = flags & 2;
    host.detector = StartAutoSearch(host, rig.comm, rig.timer1);
    const QPointer<cAutoComm> detector = host.detector.get();
    Observer observer(*detector, flags & 1);

    while (!input.empty()) {
        switch (input.byte() % 7) {
            case 0:
                rig.driver.deliver(rig.comm.PortNo(), input.bytes(input.byte()));
                break;
            case 1:
                rig.driver.deliver(rig.comm.PortNo(), fuzz::WithCrc(input.bytes(input.byte())));
                break;
            case 2:
                rig.time.advance(input.byte());
                break;
            case 3:
                rig.time.advance(input.byte() * 20);
                break;
            case 4:
                rig.TogglePresence(input.byte() % kPorts + 1);
                break;
            case 5:
                rig.ToggleBusy(input.byte() % kPorts + 1);
                break;
            default: {
                const int port = input.byte() % kPorts + 1;
                const std::uint8_t kind = input.byte();
                const Bytes answer = input.bytes(kind >> 1);
                rig.modules[port] = kind & 1 ? fuzz::WithCrc(answer) : answer;
                break;
            }
        }
    }

    // Whatever came before, once the line stays quiet the search ends: no attempt lasts longer
    // than its longest answer wait and the settling after an answer.
    rig.modules.clear();
    const int attemptMs = cAutoComm::AnswerWaitMs(8, 300) + 2 * cAutoComm::kSettleMs + 100;
    const int bound = kPorts * static_cast<int>(detector ? detector->BaudList().size() : 0);
    for (int attempt = 0; attempt <= bound && !observer.over; ++attempt) {
        rig.time.advance(attemptMs);
    }
    FUZZ_REQUIRE(observer.over);
    FUZZ_REQUIRE(!detector && !rig.comm.PortOpen());
    return 0;
}
