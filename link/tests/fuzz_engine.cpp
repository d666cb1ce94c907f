// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine's reply path, fed random requests, answers, bursts and timings: the input
// is a script of steps (a request is submitted, time passes, stray bytes arrive, a Cancel, a
// failing write, the adapter is pulled) run against the fake driver in virtual time, with a
// module that answers each request as the input says: a good answer, an exception, a bad CRC,
// another station, a wrong byte count or echo, noise or nothing, in one or two bursts, at once
// or later.
//
// What must hold: every request gets one result, in order, never from inside a call into the
// engine; the writes are the requests in that order; every verdict is what an independent
// judge makes of the bytes taken; an Ok carries exactly the registers asked for; every byte the
// line carried is in exactly one result or counted as discarded; the statistics add up; and an
// exchange that nothing disturbed ends as its answer says, at the moment it says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "engine.h"
#include "fakedriver.h"
#include "fuzzapp.h"
#include "fuzzinput.h"
#include "values.h"
#include "virtualtime.h"

namespace {

using namespace kvt;

constexpr int kPort = 5;
const int kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

enum class Plan { Answer, Exception, BadCrc, OtherStation, Spoilt, Noise, Silence, Count };

struct Sent {
    std::size_t submission;
    Bytes request;      // as it reached the port
    std::int64_t at;    // virtual ms of the write
    std::uint64_t seq;  // event order of the write
    Plan plan;
    Bytes answer;         // what the module sends
    std::int64_t lastAt;  // when its last byte comes; -1 without any
};

struct Piece {
    std::int64_t due;
    Bytes bytes;
    int origin;  // index into sent, -1 for stray bytes
};

// A read's or a write's answer as the module would make it, judged apart from the engine.
Bytes GoodAnswer(const Bytes& request, fuzz::Input& input) {
    const std::uint8_t station = request[0] == 0 ? 1 : request[0];
    if (request[1] == 0x06) {
        Bytes echo = request;
        echo[0] = station;
        echo.resize(6);
        return fuzz::WithCrc(echo);
    }
    const int count = request[4] << 8 | request[5];
    Bytes answer = {station, 0x03, static_cast<std::uint8_t>(2 * count)};
    for (int i = 0; i < 2 * count; ++i) {
        answer.push_back(input.byte());
    }
    return fuzz::WithCrc(answer);
}

std::vector<std::uint16_t> Words(const Bytes& answer) {
    std::vector<std::uint16_t> words;
    if (answer[1] == 0x06) {
        return {static_cast<std::uint16_t>(answer[2] << 8 | answer[3]),
                static_cast<std::uint16_t>(answer[4] << 8 | answer[5])};
    }
    for (std::size_t i = 3; i + 2 < answer.size(); i += 2) {
        words.push_back(static_cast<std::uint16_t>(answer[i] << 8 | answer[i + 1]));
    }
    return words;
}

bool Known(const Bytes& request) {
    if (request.size() != 8) {
        return false;
    }
    const int count = request[4] << 8 | request[5];
    return request[1] == 0x06 || (request[1] == 0x03 && count >= 1 && count <= 125);
}

// How long the engine waits for the answer to a request, as its header says.
int AnswerWait(const LineEngine& engine, const Bytes& request) {
    const std::size_t expected = ExpectedReplyLength(request);
    return engine.TimeoutMs(request.size(), expected ? expected : 256);
}

// Sees every write the engine tries, also one that fails.
class RecordingDriver : public FakeDriver {
public:
    std::function<void()> onWrite;
    int sio_write(int port, const char* buf, int len) override {
        onWrite();
        return FakeDriver::sio_write(port, buf, len);
    }
};

struct Rig {
    Rig(fuzz::Input& in, int baud, int margin) : input(in) {
        driver.addPort(kPort);
        driver.sio_open(kPort);
        engine = std::make_unique<LineEngine>(driver, kPort, baud, time, time);
        engine->SetMarginMs(margin);
        QObject::connect(engine.get(), &LineEngine::PortLost, [this] { ++lostSignals; });
        driver.onWrite = [this] { Attempt(); };
        driver.setWriteHandler([this](int, const Bytes& bytes) { Module(bytes); });
    }

    fuzz::Input& input;
    RecordingDriver driver;
    VirtualTime time;
    std::unique_ptr<LineEngine> engine;

    std::uint64_t seq = 0;
    bool inCall = false;  // inside a call into the engine or the driver's delivery
    bool lost = false;
    int lostSignals = 0;
    std::vector<Bytes> submitted;  // with CRC
    // Submissions not yet tried nor ended, as the engine's documented queue holds them.
    std::deque<std::size_t> queued;
    std::vector<bool> attempted;
    std::size_t writing = 0;  // the submission being written
    std::vector<Sent> sent;
    std::deque<Piece> pieces;  // by due time
    struct Delivery {
        std::uint64_t seq;
        int origin;
    };
    std::vector<Delivery> deliveries;
    std::vector<std::uint64_t> disturbances;  // Cancel, loss, failed writes
    std::int64_t deliveredBytes = 0;
    std::vector<ExchangeResult> results;
    std::vector<std::int64_t> resultAt;
    std::vector<std::uint64_t> resultSeq;

    void Submit(const Bytes& withoutCrc) {
        submitted.push_back(fuzz::WithCrc(withoutCrc));
        attempted.push_back(false);
        if (!lost) {
            queued.push_back(submitted.size() - 1);
        }
        inCall = true;
        engine->Submit(withoutCrc, [this](const ExchangeResult& r) {
            FUZZ_REQUIRE(!inCall);
            results.push_back(r);
            resultAt.push_back(time.elapsed());
            resultSeq.push_back(++seq);
        });
        inCall = false;
    }

    void Cancel() {
        disturbances.push_back(++seq);
        queued.clear();
        inCall = true;
        engine->Cancel();
        inCall = false;
    }

    void Lose() {
        disturbances.push_back(++seq);
        lost = true;
        queued.clear();
        inCall = true;
        driver.losePort(kPort);
        inCall = false;
    }

    void Deliver(const Bytes& bytes, int origin) {
        if (lost || bytes.empty()) {
            return;  // a closed port receives nothing
        }
        deliveries.push_back({++seq, origin});
        deliveredBytes += static_cast<std::int64_t>(bytes.size());
        const bool outer = !inCall;
        inCall = true;
        driver.deliver(kPort, bytes);
        inCall = !outer;
    }

    // One exchange at a time, first in first out.
    void Attempt() {
        FUZZ_REQUIRE(!queued.empty());
        writing = queued.front();
        queued.pop_front();
        attempted[writing] = true;
    }

    // The module hears a request while the engine writes it and plans its answer.
    void Module(const Bytes& request) {
        const int index = static_cast<int>(sent.size());
        Sent s{writing, request, time.elapsed(), ++seq, Plan::Silence, {}, -1};
        const std::uint8_t draw = input.byte();
        s.plan = static_cast<Plan>(draw % static_cast<int>(Plan::Count));
        if (!Known(request) && s.plan != Plan::Silence) {
            s.plan = Plan::Noise;
        }
        const std::uint8_t function = request.size() > 1 ? request[1] : 0;
        switch (s.plan) {
            case Plan::Answer:
                s.answer = GoodAnswer(request, input);
                break;
            case Plan::Exception:
                s.answer =
                    fuzz::WithCrc({request[0] == 0 ? std::uint8_t{1} : request[0],
                                   static_cast<std::uint8_t>(function | 0x80), input.byte()});
                break;
            case Plan::BadCrc:
                s.answer = GoodAnswer(request, input);
                s.answer.back() ^= static_cast<std::uint8_t>(1 + input.byte() % 255);
                break;
            case Plan::OtherStation:
                s.answer = GoodAnswer(request, input);
                if (request[0] == 0) {
                    s.plan = Plan::Answer;  // a broadcast takes any station
                } else {
                    s.answer[0] = static_cast<std::uint8_t>(request[0] + 1);
                    s.answer = fuzz::WithCrc(Bytes(s.answer.begin(), s.answer.end() - 2));
                }
                break;
            case Plan::Spoilt:
                // Of the answer's length and CRC-valid, but a read's byte count or a write's
                // echoed value is not the request's.
                s.answer = GoodAnswer(request, input);
                s.answer[function == 0x06 ? 5 : 2] ^=
                    static_cast<std::uint8_t>(1 + input.byte() % 255);
                s.answer = fuzz::WithCrc(Bytes(s.answer.begin(), s.answer.end() - 2));
                break;
            case Plan::Noise:
                s.answer = input.bytes(input.byte() % 40);
                break;
            case Plan::Silence:
            case Plan::Count:
                break;
        }
        // In one or two bursts, within the time-out: the first may come while the request is
        // still being written.
        const int timeout = AnswerWait(*engine, request);
        const std::uint8_t timing = input.byte();
        const std::int64_t first = timing % 4 == 0 ? 0 : input.byte() % std::max(timeout / 2, 1);
        std::size_t split = s.answer.size();
        std::int64_t second = first;
        if (timing & 4 && s.answer.size() > 1) {
            split = 1 + input.byte() % (s.answer.size() - 1);
            second = first + input.byte() % std::max(timeout / 2, 1);
        }
        sent.push_back(s);
        if (s.answer.empty()) {
            return;
        }
        const Bytes head(s.answer.begin(), s.answer.begin() + static_cast<std::ptrdiff_t>(split));
        const Bytes tail(s.answer.begin() + static_cast<std::ptrdiff_t>(split), s.answer.end());
        sent.back().lastAt = s.at + (tail.empty() ? first : second);
        if (first == 0) {
            Deliver(head, index);
        } else {
            Schedule({s.at + first, head, index});
        }
        if (!tail.empty()) {
            Schedule({s.at + second, tail, index});
        }
    }

    void Schedule(Piece piece) {
        const auto at =
            std::upper_bound(pieces.begin(), pieces.end(), piece.due,
                             [](std::int64_t due, const Piece& p) { return due < p.due; });
        pieces.insert(at, std::move(piece));
    }

    // Runs time forward by ms, a millisecond at a time, delivering every piece when it falls
    // due: also one that a timer scheduled for the millisecond it fired in.
    void Advance(std::int64_t ms) {
        for (std::int64_t step = 0;; ++step) {
            while (!pieces.empty() && pieces.front().due <= time.elapsed()) {
                Piece piece = std::move(pieces.front());
                pieces.pop_front();
                Deliver(piece.bytes, piece.origin);
            }
            if (step == ms) {
                return;
            }
            time.advance(1);
        }
    }

    // Nothing but the exchange's own bytes came between its write and its result.
    bool Undisturbed(const Sent& s, int index, std::uint64_t until) const {
        for (const Delivery& d : deliveries) {
            if (d.seq > s.seq && d.seq < until && d.origin != index) {
                return false;
            }
        }
        return std::none_of(disturbances.begin(), disturbances.end(),
                            [&](std::uint64_t at) { return at > s.seq && at < until; });
    }

    void CheckResult(const ExchangeResult& r, std::size_t i) {
        FUZZ_REQUIRE(r.request == submitted[i]);
        const bool judged =
            r.status == ExchangeStatus::Ok || r.status == ExchangeStatus::Exception ||
            r.status == ExchangeStatus::CrcError || r.status == ExchangeStatus::Mismatch ||
            r.status == ExchangeStatus::Timeout;
        if (judged) {
            FUZZ_REQUIRE(r.check == CheckReply(r.request, r.reply, true));
        }
        switch (r.status) {
            case ExchangeStatus::Ok:
                FUZZ_REQUIRE(r.reply.size() == ExpectedReplyLength(r.request));
                FUZZ_REQUIRE(r.registers == Words(r.reply));
                FUZZ_REQUIRE(
                    r.registers.size() ==
                    (r.request[1] == 0x06 ? 2u : std::size_t(r.request[4] << 8 | r.request[5])));
                break;
            case ExchangeStatus::Exception:
                FUZZ_REQUIRE(r.exceptionCode == r.reply[2]);
                break;
            case ExchangeStatus::CrcError:
                FUZZ_REQUIRE(r.check == ReplyCheck::BadCrc);
                break;
            case ExchangeStatus::Mismatch:
                FUZZ_REQUIRE(r.check == ReplyCheck::WrongStation ||
                             r.check == ReplyCheck::WrongFunction ||
                             r.check == ReplyCheck::WrongLength ||
                             r.check == ReplyCheck::WrongCount || r.check == ReplyCheck::WrongEcho);
                break;
            case ExchangeStatus::Timeout:
                FUZZ_REQUIRE(r.reply.empty());
                break;
            case ExchangeStatus::PortLost:
                FUZZ_REQUIRE(lost);
                break;
            case ExchangeStatus::SendFailed:
            case ExchangeStatus::Cancelled:
                break;
        }
        const bool answered =
            r.status == ExchangeStatus::Ok || r.status == ExchangeStatus::Exception;
        FUZZ_REQUIRE(answered == (r.turnaroundMs >= 0));
        if (!answered) {
            FUZZ_REQUIRE(r.registers.empty());
        }
    }

    // The results against the writes, once every request has its result.
    void CheckAll() {
        FUZZ_REQUIRE(results.size() == submitted.size());
        std::int64_t taken = 0;
        LinkStats model;
        std::vector<int> turnarounds;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const ExchangeResult& r = results[i];
            CheckResult(r, i);
            taken += static_cast<std::int64_t>(r.reply.size());
            if (r.status != ExchangeStatus::Cancelled && r.status != ExchangeStatus::PortLost) {
                FUZZ_REQUIRE(attempted[i]);
            }
            if (!attempted[i]) {
                FUZZ_REQUIRE(r.status == ExchangeStatus::Cancelled ||
                             r.status == ExchangeStatus::PortLost);
                FUZZ_REQUIRE(r.reply.empty());
            }
            model.answers +=
                r.status == ExchangeStatus::Ok || r.status == ExchangeStatus::Exception;
            model.exceptions += r.status == ExchangeStatus::Exception;
            model.timeouts += r.status == ExchangeStatus::Timeout;
            model.crcErrors += r.status == ExchangeStatus::CrcError;
            model.mismatches += r.status == ExchangeStatus::Mismatch;
            if (r.turnaroundMs >= 0) {
                turnarounds.push_back(r.turnaroundMs);
            }
        }
        for (std::size_t w = 0; w < sent.size(); ++w) {
            CheckUndisturbed(w);
        }
        const LinkStats& s = engine->Stats();
        FUZZ_REQUIRE(s.answers == model.answers && s.exceptions == model.exceptions &&
                     s.timeouts == model.timeouts && s.crcErrors == model.crcErrors &&
                     s.mismatches == model.mismatches);
        FUZZ_REQUIRE(s.requests == std::count(attempted.begin(), attempted.end(), true));
        // Every byte the line carried is in one result or was discarded.
        FUZZ_REQUIRE(deliveredBytes == taken + s.discardedBytes);
        std::sort(turnarounds.begin(), turnarounds.end());
        if (turnarounds.empty()) {
            FUZZ_REQUIRE(s.turnaroundMin == -1 && s.turnaroundMedian == -1);
        } else {
            const auto rank = [&](std::size_t percent) {
                const std::size_t n = turnarounds.size();
                return turnarounds[std::max<std::size_t>((n * percent + 99) / 100, 1) - 1];
            };
            FUZZ_REQUIRE(s.turnaroundMin == turnarounds.front());
            FUZZ_REQUIRE(s.turnaroundMedian == rank(50));
            FUZZ_REQUIRE(s.turnaroundP99 == rank(99));
        }
        FUZZ_REQUIRE(lostSignals == (lost ? 1 : 0));
    }

    // An exchange that nothing disturbed ends as the module's answer says, when it says.
    void CheckUndisturbed(std::size_t w) {
        const Sent& s = sent[w];
        const std::size_t i = s.submission;
        const ExchangeResult& r = results[i];
        if (s.request != r.request || !Undisturbed(s, static_cast<int>(w), resultSeq[i])) {
            return;
        }
        const std::int64_t timeout = AnswerWait(*engine, s.request);
        // The result is handed out by the next dispatch: in the same millisecond when one was
        // due then already, else a millisecond on.
        const auto by = [&](std::int64_t end) {
            return resultAt[i] == end || resultAt[i] == end + 1;
        };
        const std::int64_t atOnce = s.lastAt;
        const std::int64_t atTimeout = s.at + timeout;
        switch (s.plan) {
            case Plan::Answer:
                FUZZ_REQUIRE(r.status == ExchangeStatus::Ok && r.reply == s.answer);
                FUZZ_REQUIRE(by(atOnce) && r.turnaroundMs == s.lastAt - s.at);
                break;
            case Plan::Exception:
                FUZZ_REQUIRE(r.status == ExchangeStatus::Exception && r.reply == s.answer);
                FUZZ_REQUIRE(by(atOnce));
                break;
            case Plan::OtherStation:
                FUZZ_REQUIRE(r.status == ExchangeStatus::Mismatch &&
                             r.check == ReplyCheck::WrongStation && r.reply == s.answer);
                FUZZ_REQUIRE(by(atOnce));
                break;
            case Plan::BadCrc:
                FUZZ_REQUIRE(r.status == ExchangeStatus::CrcError && r.reply == s.answer);
                FUZZ_REQUIRE(by(atTimeout));
                break;
            case Plan::Spoilt:
                FUZZ_REQUIRE(r.status == ExchangeStatus::Mismatch && r.reply == s.answer);
                FUZZ_REQUIRE(r.check == (s.request[1] == 0x06 ? ReplyCheck::WrongEcho
                                                              : ReplyCheck::WrongCount));
                FUZZ_REQUIRE(by(atOnce));
                break;
            case Plan::Silence:
                FUZZ_REQUIRE(r.status == ExchangeStatus::Timeout && by(atTimeout));
                break;
            case Plan::Noise:
            case Plan::Count:
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnsureCoreApplication();
    fuzz::Input input(data, size);
    const int baud = kRates[input.byte() % std::size(kRates)];
    const int margin = input.byte();
    Rig rig(input, baud, margin);

    while (!input.empty()) {
        switch (input.byte() % 9) {
            case 0: {
                const std::uint8_t stations[] = {1, 2, 0};
                const std::uint8_t station = stations[input.byte() % 3];
                rig.Submit(ReadRequest(station, input.u16(), 1 + input.byte() % 12));
                break;
            }
            case 1:
                rig.Submit(WriteRequest(1 + input.byte() % 2, input.u16(), input.u16()));
                break;
            case 2:
                rig.Submit(input.bytes(input.byte() % 10));
                break;
            case 3:
                rig.Advance(input.byte());
                break;
            case 4:
                rig.Advance(input.byte() * 8);
                break;
            case 5:
                rig.Deliver(input.bytes(1 + input.byte() % 30), -1);
                break;
            case 6:
                rig.Cancel();
                break;
            case 7: {
                // A failed or short write disturbs its exchange.
                const auto written = static_cast<std::int8_t>(input.byte());
                if (written < 0 && written > -10 && written != SIO_LOST) {
                    rig.driver.setResult("sio_write", written);
                } else if (written > 0 && written < 8) {
                    rig.driver.setResult("sio_write", written);
                } else {
                    rig.driver.clearResult("sio_write");
                }
                rig.disturbances.push_back(++rig.seq);
                break;
            }
            default:
                if (!rig.lost && input.byte() % 4 == 0) {
                    rig.Lose();
                }
                break;
        }
    }
    // Every request comes to its end: each takes at most its time-out and a quiet time.
    for (int round = 0; rig.results.size() < rig.submitted.size() && round < 10000; ++round) {
        rig.Advance(1000);
    }
    rig.Advance(1000);
    rig.CheckAll();
    return 0;
}
