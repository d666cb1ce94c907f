// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine on the scripted driver in virtual time: completion by length, every
// verdict, stale input, the line's silence between frames and its hold after an exchange
// without its answer, the loss of the port, queue order, cancel and what callbacks may do.
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

#include "engine.h"
#include "fakedriver.h"
#include "registers.h"
#include "virtualtime.h"

using namespace kvt;

namespace {

Bytes Hex(const char* text) {
    return GetByteArrForHexString(text, " ").value();
}

// Frames with their CRCs computed apart from the code under test.
const char kReadNine[] = "01 03 00 28 00 09 05 C4";
const char kNineAnswer[] = "01 03 12 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D F8 00 DD 42";
const char kNineFromStation2[] =
    "02 03 12 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D F8 00 EE 71";
const char kReadCh1[] = "01 03 00 28 00 01 04 02";
const char kCh1Answer[] = "01 03 02 00 EB F8 0B";
const char kReadColdJunction[] = "01 03 00 20 00 01 85 C0";
const char kColdJunctionAnswer[] = "01 03 02 00 FA 38 07";
const char kWriteInputType[] = "01 06 00 DC 00 10 49 FC";
const char kException02[] = "01 83 02 C0 F1";

constexpr int kPort = 3;
// At 9600 baud: 8 + 23 characters and the 3.5-character gap at 12 bits per character take
// 43.125 ms, rounded up, plus the default margin of 100 ms.
constexpr int kNineTimeoutMs = 44 + 100;
constexpr int kCh1TimeoutMs = 24 + 100;  // 8 + 7 + 3.5 characters: 22.2 ms
// The silence before every request: 3.5 characters of 12 bits at 9600 baud, 4.375 ms.
constexpr int kGapMs = 5;
// After an exchange without its answer: the gap and the late-answer window, the margin again.
constexpr int kHoldMs = kGapMs + 100;

Bytes WithoutCrc(const char* frame) {
    Bytes bytes = Hex(frame);
    bytes.resize(bytes.size() - 2);
    return bytes;
}

struct Rig {
    FakeDriver driver;
    VirtualTime time;
    std::unique_ptr<LineEngine> engine;
    std::vector<ExchangeResult> results;
    std::vector<std::int64_t> resultTimes;  // virtual ms at each callback

    explicit Rig(int baud = 9600) {
        driver.addPort(kPort);
        driver.sio_open(kPort);
        driver.sio_SetWriteTimeouts(kPort, 100);
        engine = std::make_unique<LineEngine>(driver, kPort, baud, time, time);
    }
    LineEngine::Done record() {
        return [this](const ExchangeResult& r) {
            results.push_back(r);
            resultTimes.push_back(time.elapsed());
        };
    }
    void submit(const char* frame) { engine->Submit(WithoutCrc(frame), record()); }
    // The module answers every request at once with `answer`.
    void answerWith(const char* answer) {
        const Bytes bytes = Hex(answer);
        driver.setWriteHandler(
            [this, bytes](int port, const Bytes&) { driver.deliver(port, bytes); });
    }
    void deliver(const char* bytes) { driver.deliver(kPort, Hex(bytes)); }
    void deliver(const Bytes& bytes) { driver.deliver(kPort, bytes); }
    // Advances the virtual time to `ms` since the start.
    void to(std::int64_t ms) { time.advance(static_cast<int>(ms - time.elapsed())); }
    std::size_t sent() { return driver.writes(kPort).size(); }
};

}  // namespace

Q_DECLARE_METATYPE(kvt::ExchangeStatus)
Q_DECLARE_METATYPE(kvt::ReplyCheck)

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void answerCompleteByLengthAcrossBursts() {
        Rig rig;
        rig.submit(kReadNine);
        QCOMPARE(rig.driver.writes(kPort), std::vector<Bytes>{Hex(kReadNine)});
        const Bytes answer = Hex(kNineAnswer);
        rig.time.advance(10);
        rig.deliver(Bytes(answer.begin(), answer.begin() + 1));
        rig.time.advance(5);
        rig.deliver(Bytes(answer.begin() + 1, answer.begin() + 12));
        rig.time.advance(7);
        QVERIFY(rig.engine->Busy());
        rig.deliver(Bytes(answer.begin() + 12, answer.end()));
        // Complete at once; the callback follows from the engine's dispatch, a millisecond on.
        QVERIFY(!rig.engine->Busy());
        QVERIFY(rig.results.empty());
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(1));
        const ExchangeResult& r = rig.results[0];
        QCOMPARE(r.status, ExchangeStatus::Ok);
        QCOMPARE(r.check, ReplyCheck::Valid);
        QCOMPARE(r.request, Hex(kReadNine));
        QCOMPARE(r.reply, answer);
        QCOMPARE(r.turnaroundMs, 22);
        const std::vector<std::uint16_t> channels = {0x00EB, 0x00D2, 0x00FC, 0x00C6, 0x0130,
                                                     0x00E3, 0x00B7, 0x010D, 0xF800};
        QCOMPARE(r.registers, channels);
        QCOMPARE(rig.resultTimes[0], std::int64_t(23));
        const LinkStats& s = rig.engine->Stats();
        QCOMPARE(s.requests, std::int64_t(1));
        QCOMPARE(s.answers, std::int64_t(1));
        QCOMPARE(s.turnaroundMin, 22);
        // Nothing more happens at the time-out.
        rig.time.advance(kNineTimeoutMs);
        QCOMPARE(rig.results.size(), std::size_t(1));
        QCOMPARE(rig.engine->Stats().timeouts, std::int64_t(0));
    }

    void verdicts_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("atMs");  // when the result is known after the write
        QTest::addColumn<kvt::ExchangeStatus>("status");
        QTest::addColumn<kvt::ReplyCheck>("check");

        QTest::newRow("exception")
            << kReadNine << kException02 << 0 << ExchangeStatus::Exception << ReplyCheck::Exception;
        QTest::newRow("nothing") << kReadNine << "" << kNineTimeoutMs << ExchangeStatus::Timeout
                                 << ReplyCheck::Empty;
        QTest::newRow("bad crc") << kReadCh1 << "01 03 02 00 EB F8 0C" << kCh1TimeoutMs
                                 << ExchangeStatus::CrcError << ReplyCheck::BadCrc;
        QTest::newRow("half an answer") << kReadCh1 << "01 03 02" << kCh1TimeoutMs
                                        << ExchangeStatus::CrcError << ReplyCheck::BadCrc;
        QTest::newRow("other station") << kReadNine << kNineFromStation2 << 0
                                       << ExchangeStatus::Mismatch << ReplyCheck::WrongStation;
        QTest::newRow("other function") << kReadCh1 << "01 04 02 00 EB F9 7F" << 0
                                        << ExchangeStatus::Mismatch << ReplyCheck::WrongFunction;
        QTest::newRow("two registers for one")
            << kReadCh1 << "01 03 04 00 EB 00 EC 8B 8A" << kCh1TimeoutMs << ExchangeStatus::Mismatch
            << ReplyCheck::WrongLength;
        QTest::newRow("one register for nine")
            << kReadNine << kCh1Answer << kNineTimeoutMs << ExchangeStatus::Mismatch
            << ReplyCheck::WrongLength;
        QTest::newRow("write echo")
            << kWriteInputType << kWriteInputType << 0 << ExchangeStatus::Ok << ReplyCheck::Valid;
        // Of the length asked for and CRC-valid, but not what the request implies.
        QTest::newRow("byte count 0") << kReadCh1 << "01 03 00 00 EB 59 CB" << 0
                                      << ExchangeStatus::Mismatch << ReplyCheck::WrongCount;
        QTest::newRow("nine registers counted as 0")
            << kReadNine << "01 03 00 00 EB 00 D2 00 FC 00 C6 01 30 00 E3 00 B7 01 0D F8 00 60 39"
            << 0 << ExchangeStatus::Mismatch << ReplyCheck::WrongCount;
        QTest::newRow("echo of another value") << kWriteInputType << "01 06 00 DC 00 11 88 3C" << 0
                                               << ExchangeStatus::Mismatch << ReplyCheck::WrongEcho;
    }

    void verdicts() {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(int, atMs);
        QFETCH(kvt::ExchangeStatus, status);
        QFETCH(kvt::ReplyCheck, check);
        Rig rig;
        rig.submit(qPrintable(request));
        if (!reply.isEmpty()) {
            rig.deliver(qPrintable(reply));
        }
        if (atMs > 0) {
            rig.time.advance(atMs - 1);
            QVERIFY(rig.results.empty());
        }
        // Known at atMs, handed out from the next dispatch.
        rig.time.advance(2);
        QCOMPARE(rig.results.size(), std::size_t(1));
        const ExchangeResult& r = rig.results[0];
        QCOMPARE(r.status, status);
        QCOMPARE(r.check, check);
        QCOMPARE(r.reply, reply.isEmpty() ? Bytes{} : Hex(qPrintable(reply)));
        const LinkStats& s = rig.engine->Stats();
        const bool answered = status == ExchangeStatus::Ok || status == ExchangeStatus::Exception;
        // An answer frees the line; anything else holds it for a late answer.
        QCOMPARE(rig.engine->Busy(), !answered);
        if (status == ExchangeStatus::Ok) {
            QCOMPARE(r.registers.size(), request == kWriteInputType
                                             ? std::size_t(2)
                                             : std::size_t(Hex(qPrintable(request))[5]));
        } else {
            QVERIFY(r.registers.empty());
        }
        QCOMPARE(s.answers, std::int64_t(answered));
        QCOMPARE(r.turnaroundMs, answered ? 0 : -1);
        QCOMPARE(s.exceptions, std::int64_t(status == ExchangeStatus::Exception));
        QCOMPARE(s.timeouts, std::int64_t(status == ExchangeStatus::Timeout));
        QCOMPARE(s.crcErrors, std::int64_t(status == ExchangeStatus::CrcError));
        QCOMPARE(s.mismatches, std::int64_t(status == ExchangeStatus::Mismatch));
        if (status == ExchangeStatus::Exception) {
            QCOMPARE(r.exceptionCode, std::uint8_t(2));
        }
        if (request == kWriteInputType && status == ExchangeStatus::Ok) {
            QCOMPARE(r.registers, (std::vector<std::uint16_t>{0x00DC, 0x0010}));
        }
    }

    void timeoutSizedFromTheLine() {
        Rig slow(9600);
        QCOMPARE(slow.engine->TimeoutMs(8, 23), kNineTimeoutMs);
        slow.engine->SetMarginMs(16);
        QCOMPARE(slow.engine->TimeoutMs(8, 23), 44 + 16);
        slow.engine->SetMarginMs(-5);
        QCOMPARE(slow.engine->MarginMs(), 0);
        Rig fast(115200);
        QCOMPARE(fast.engine->TimeoutMs(8, 23), 4 + 100);  // 3.6 ms of frames
        Rig unknown(0);
        QCOMPARE(unknown.engine->TimeoutMs(8, 23), 100);
    }

    void staleInputIsDiscardedBeforeTheRequest() {
        Rig rig;
        // A late answer to someone's earlier request sits in the driver, unannounced...
        rig.driver.setResult("sio_read", 0);
        rig.deliver(kCh1Answer);
        rig.driver.clearResult("sio_read");
        // ... and is gone before the request goes out, so it is not taken for its answer; the
        // request keeps the line's silence after those bytes.
        rig.submit(kReadCh1);
        QCOMPARE(rig.driver.undelivered(kPort), 0);
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(7));
        rig.time.advance(kGapMs - 1);
        QCOMPARE(rig.sent(), std::size_t(0));
        rig.time.advance(1);
        QCOMPARE(rig.sent(), std::size_t(1));
        // Input while nothing is in flight is dropped as it comes; bytes after a complete
        // answer too.
        rig.deliver("01 03 02 00 EB F8 0B 55 AA");
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(9));
        rig.deliver("11 22 33");
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(12));
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(1));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Ok);
        QCOMPARE(rig.results[0].reply, Hex(kCh1Answer));
    }

    void leftoversAtTakeOverAreDiscarded() {
        FakeDriver driver;
        VirtualTime time;
        driver.addPort(kPort);
        driver.sio_open(kPort);
        // An answer to a request of an earlier owner of the port, still unread.
        driver.deliver(kPort, Hex(kCh1Answer));
        LineEngine engine(driver, kPort, 9600, time, time);
        QCOMPARE(driver.undelivered(kPort), 0);
        QCOMPARE(engine.Stats().discardedBytes, std::int64_t(7));
        std::vector<ExchangeResult> results;
        engine.Submit(WithoutCrc(kReadColdJunction),
                      [&results](const ExchangeResult& r) { results.push_back(r); });
        time.advance(kGapMs);
        driver.deliver(kPort, Hex(kColdJunctionAnswer));
        time.advance(1);
        QCOMPARE(results.size(), std::size_t(1));
        QCOMPARE(results[0].registers, std::vector<std::uint16_t>{0x00FA});
    }

    // The next request waits while the line is held after a time-out: CH1's answer, coming
    // 30 ms too late, is discarded instead of being taken for the cold junction's. Once it has
    // come whole, no other is due and only the silence after it remains; bytes that are not its
    // answer leave a late one possible, and the window runs from their last byte.
    void lateAnswerAfterATimeoutIsNotTheNextAnswer_data() {
        QTest::addColumn<QString>("late");
        // From the late bytes to the next request. The hold's timer, armed as they come, ends it
        // exactly; a timer armed before ends first and the wait is counted again from the
        // reading they came at, which may be up to 1 ms older than it says.
        QTest::addColumn<int>("outMs");
        QTest::newRow("its answer, whole") << QString(kCh1Answer) << kGapMs;
        QTest::newRow("its answer, bad CRC") << QString("01 03 02 00 EB F8 0C") << kHoldMs + 1;
        QTest::newRow("another station's answer") << QString("02 03 02 00 EB F8 4F") << kHoldMs + 1;
        QTest::newRow("an exception to it") << QString(kException02) << kGapMs;
    }
    void lateAnswerAfterATimeoutIsNotTheNextAnswer() {
        QFETCH(QString, late);
        QFETCH(int, outMs);
        Rig rig;
        rig.submit(kReadCh1);
        rig.submit(kReadColdJunction);
        rig.to(kCh1TimeoutMs);
        rig.to(kCh1TimeoutMs + 30);
        QCOMPARE(rig.sent(), std::size_t(1));
        const Bytes bytes = Hex(late.toLatin1().constData());
        rig.deliver(bytes);
        const int out = kCh1TimeoutMs + 30 + outMs;
        rig.to(out - 1);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(out);
        QCOMPARE(rig.sent(), std::size_t(2));
        rig.deliver(kColdJunctionAnswer);
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Timeout);
        QCOMPARE(rig.results[1].status, ExchangeStatus::Ok);
        QCOMPARE(rig.results[1].registers, std::vector<std::uint16_t>{0x00FA});
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(bytes.size()));
    }

    // A cancelled exchange's answer that comes whole ends the hold too: the next request to
    // the same station follows after the silence, and a line with nothing queued is given back.
    void aCancelledExchangesAnswerEndsTheHold() {
        Rig rig;
        QSignalSpy quiet(rig.engine.get(), &LineEngine::Quiet);
        rig.submit(kReadCh1);
        rig.to(5);
        rig.engine->Cancel();
        rig.submit(kReadCh1);
        rig.to(20);
        rig.deliver(kCh1Answer);
        rig.to(20 + kGapMs - 1);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(20 + kGapMs);
        QCOMPARE(rig.sent(), std::size_t(2));
        rig.deliver(kCh1Answer);
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[1].status, ExchangeStatus::Ok);

        rig.submit(kReadCh1);
        rig.to(40);
        QCOMPARE(rig.sent(), std::size_t(3));
        rig.engine->Cancel();
        rig.to(50);
        rig.deliver(kCh1Answer);
        rig.to(50 + kGapMs - 1);
        QCOMPARE(quiet.count(), 0);
        rig.to(50 + kGapMs);
        QCOMPARE(quiet.count(), 1);
        QVERIFY(!rig.engine->Busy());
    }

    // A write to station 0 reaches every module on the line: after one echo that came late,
    // another module's may still come, so the hold lasts its whole window.
    void aLateEchoOfStationZeroKeepsTheHold() {
        Rig rig;
        rig.engine->Submit(Hex("00 06 00 DC 00 10"), rig.record());
        rig.submit(kReadCh1);
        rig.to(kCh1TimeoutMs + 10);
        QCOMPARE(rig.results.size(), std::size_t(1));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Timeout);
        const int late = static_cast<int>(rig.time.elapsed());
        rig.deliver("01 06 00 DC 00 10 49 FC");
        rig.to(late + kGapMs + 1);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(late + kHoldMs + 1);
        QCOMPARE(rig.sent(), std::size_t(2));
    }

    // After a time-out with nothing at all come, a request to another station needs only the
    // gap: a late answer of the station that was silent names that station, so it fails the
    // next request's check instead of being taken for its answer, and then holds the line. A
    // request to the same station waits for the window.
    void aSilentStationHoldsOnlyItsOwnNextRequest() {
        Rig rig;
        rig.submit(kReadCh1);
        rig.engine->Submit(Hex("02 03 00 28 00 01"), rig.record());
        rig.to(kCh1TimeoutMs + kGapMs + 1);
        QCOMPARE(rig.sent(), std::size_t(2));
        // Station 1's answer, late, in station 2's wait.
        rig.deliver(kCh1Answer);
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Timeout);
        QCOMPARE(rig.results[1].status, ExchangeStatus::Mismatch);
        QCOMPARE(rig.results[1].check, ReplyCheck::WrongStation);

        Rig same;
        same.submit(kReadCh1);
        same.submit(kReadCh1);
        same.to(kCh1TimeoutMs + kHoldMs - 1);
        QCOMPARE(same.sent(), std::size_t(1));
        same.to(kCh1TimeoutMs + kHoldMs);
        QCOMPARE(same.sent(), std::size_t(2));

        // A cancelled exchange's answer is still due until its time-out would have ended: a
        // request to another station waits for that.
        Rig cancelled;
        cancelled.submit(kReadCh1);
        cancelled.to(10);
        cancelled.engine->Cancel();
        cancelled.engine->Submit(Hex("02 03 00 28 00 01"), cancelled.record());
        cancelled.to(kCh1TimeoutMs - 1);
        QCOMPARE(cancelled.sent(), std::size_t(1));
        cancelled.to(kCh1TimeoutMs + 1);
        QCOMPARE(cancelled.sent(), std::size_t(2));
    }

    // After an answer the next request keeps the 3.5-character silence, also when it is asked
    // for from the answer's own callback (the cold junction after the channels).
    void silenceBetweenFrames() {
        Rig rig;
        std::vector<std::int64_t> writtenAt;
        rig.driver.setWriteHandler(
            [&](int, const Bytes&) { writtenAt.push_back(rig.time.elapsed()); });
        rig.engine->Submit(WithoutCrc(kReadNine), [&](const ExchangeResult& r) {
            QCOMPARE(r.status, ExchangeStatus::Ok);
            rig.submit(kReadColdJunction);
        });
        rig.to(30);
        rig.deliver(kNineAnswer);
        rig.to(100);
        // The answer's last byte at 30, handed out at 31: 5 ms counted from 31.
        QCOMPARE(writtenAt, (std::vector<std::int64_t>{0, 31 + kGapMs}));
        // Bytes on an idle line push the next request back too.
        rig.deliver(kColdJunctionAnswer);
        rig.to(200);
        rig.deliver("55");
        rig.submit(kReadCh1);
        rig.to(200 + kGapMs - 1);
        QCOMPARE(writtenAt.size(), std::size_t(2));
        rig.to(200 + kGapMs);
        QCOMPARE(writtenAt.size(), std::size_t(3));
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(1));
    }

    // The shape of a station scan (ScanJob) with modules that answer about 100 ms after each
    // request: the station register of each station, asked again after a mismatch, then the ID
    // of each that answered. Whatever the margin, no Ok may carry another request's value.
    void modulesAnsweringLateNeverGiveAnotherRequestsValue_data() {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("oks");
        QTest::newRow("margin below the delay") << 60 << 0;  // time-out 84 ms
        QTest::newRow("margin above the delay") << 150 << 4;
    }
    void modulesAnsweringLateNeverGiveAnotherRequestsValue() {
        QFETCH(int, margin);
        QFETCH(int, oks);
        Rig rig;
        rig.engine->SetMarginMs(margin);
        // Station s holds s in its station register and 4242 + s as its ID; the last byte of
        // station 1's answers comes 107 ms after the request, station 2's 105 ms.
        const std::map<Bytes, const char*> answers = {
            {Hex("01 03 00 1E 00 01 E4 0C"), "01 03 02 00 01 79 84"},
            {Hex("01 03 00 21 00 01 D4 00"), "01 03 02 10 93 F5 E9"},
            {Hex("02 03 00 1E 00 01 E4 3F"), "02 03 02 00 02 7D 85"},
            {Hex("02 03 00 21 00 01 D4 33"), "02 03 02 10 94 F0 2B"},
        };
        std::multimap<std::int64_t, Bytes> due;
        rig.driver.setWriteHandler([&](int, const Bytes& frame) {
            due.emplace(rig.time.elapsed() + (frame[0] == 1 ? 107 : 105), Hex(answers.at(frame)));
        });
        std::vector<ExchangeResult> results;
        int tries = 0;
        std::function<void(std::uint8_t)> ask;
        auto readId = [&](std::uint8_t station) {
            rig.engine->ReadRegisters(station, reg::HardwareId, 1,
                                      [&, station](const ExchangeResult& id) {
                                          results.push_back(id);
                                          ask(station + 1);
                                      });
        };
        ask = [&](std::uint8_t station) {
            if (station > 2) {
                return;
            }
            rig.engine->ReadRegisters(station, reg::StationAddress, 1,
                                      [&, station](const ExchangeResult& r) {
                                          results.push_back(r);
                                          const bool bad = r.status == ExchangeStatus::Mismatch ||
                                                           r.status == ExchangeStatus::CrcError;
                                          if (bad && tries++ < 2) {
                                              ask(station);
                                              return;
                                          }
                                          tries = 0;
                                          r.ok() ? readId(station) : ask(station + 1);
                                      });
        };
        ask(1);
        for (int t = 0; t < 3000; ++t) {
            while (!due.empty() && due.begin()->first <= rig.time.elapsed()) {
                rig.deliver(due.begin()->second);
                due.erase(due.begin());
            }
            rig.time.advance(1);
        }
        int ok = 0;
        for (const ExchangeResult& r : results) {
            if (r.ok()) {
                ++ok;
                const std::uint16_t expected =
                    r.request[3] == 0x1E ? r.request[0] : 4242 + r.request[0];
                QCOMPARE(r.registers, std::vector<std::uint16_t>{expected});
            }
        }
        QCOMPARE(ok, oks);
    }

    void portLostMidExchange() {
        Rig rig;
        QSignalSpy lost(rig.engine.get(), &LineEngine::PortLost);
        rig.submit(kReadNine);
        rig.submit(kReadCh1);
        rig.deliver("01 03 12 00");
        rig.time.advance(5);
        rig.driver.losePort(kPort);
        QVERIFY(!rig.engine->Busy());
        QVERIFY(rig.engine->LineLost());
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[0].status, ExchangeStatus::PortLost);
        QCOMPARE(rig.results[0].check, ReplyCheck::Incomplete);
        QCOMPARE(rig.results[0].reply, Hex("01 03 12 00"));
        QCOMPARE(rig.results[1].status, ExchangeStatus::PortLost);
        QCOMPARE(rig.results[1].request, Hex(kReadCh1));
        QCOMPARE(lost.count(), 1);
        // Later requests end the same way, without going out and without a second report.
        rig.submit(kReadCh1);
        rig.time.advance(kCh1TimeoutMs);
        QCOMPARE(rig.results.size(), std::size_t(3));
        QCOMPARE(rig.results[2].status, ExchangeStatus::PortLost);
        QCOMPARE(rig.driver.writes(kPort).size(), std::size_t(1));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(rig.engine->Stats().timeouts, std::int64_t(0));
    }

    void portLostFoundByTheWriteOrBeforeIt() {
        {
            Rig rig;
            rig.driver.setResult("sio_write", SIO_LOST);
            rig.submit(kReadCh1);
            rig.time.advance(1);
            QCOMPARE(rig.results.size(), std::size_t(1));
            QCOMPARE(rig.results[0].status, ExchangeStatus::PortLost);
            QVERIFY(rig.engine->LineLost());
        }
        {
            // The loss is still unread in the driver when the next request is due.
            Rig rig;
            rig.driver.sio_notify(kPort, {});
            rig.driver.losePort(kPort);
            rig.submit(kReadCh1);
            rig.time.advance(1);
            QCOMPARE(rig.results.size(), std::size_t(1));
            QCOMPARE(rig.results[0].status, ExchangeStatus::PortLost);
            QVERIFY(rig.driver.writes(kPort).empty());
        }
    }

    void sendFailures() {
        Rig rig;
        rig.driver.setResult("sio_write", 3);  // short write
        rig.submit(kReadCh1);
        rig.driver.setResult("sio_write", SIO_TIMEOUT);
        rig.submit(kReadCh1);
        // What went out of the first frame is followed by the silence too.
        rig.time.advance(kGapMs + 1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[0].status, ExchangeStatus::SendFailed);
        QCOMPARE(rig.results[1].status, ExchangeStatus::SendFailed);
        QCOMPARE(rig.engine->Stats().sendFailures, std::int64_t(2));
        QVERIFY(!rig.engine->LineLost());
    }

    void oneExchangeAtATimeInOrder() {
        Rig rig;
        rig.submit(kReadNine);
        rig.submit(kReadCh1);
        rig.submit(kWriteInputType);
        QCOMPARE(rig.engine->Queued(), 2);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(30);
        rig.deliver(kNineAnswer);
        // The next request goes out once the answer has been handed out (at 31) and the
        // line's silence has passed.
        rig.to(31 + kGapMs - 1);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(31 + kGapMs);
        QCOMPARE(rig.sent(), std::size_t(2));
        // CH1 gets no answer: the line is held after its time-out before the write goes out.
        const int ch1End = 31 + kGapMs + kCh1TimeoutMs;
        rig.to(ch1End + kHoldMs - 1);
        QCOMPARE(rig.sent(), std::size_t(2));
        rig.to(ch1End + kHoldMs);
        QCOMPARE(rig.sent(), std::size_t(3));
        rig.deliver(kWriteInputType);
        rig.time.advance(1);
        const std::vector<Bytes> sent = {Hex(kReadNine), Hex(kReadCh1), Hex(kWriteInputType)};
        QCOMPARE(rig.driver.writes(kPort), sent);
        QCOMPARE(rig.results.size(), std::size_t(3));
        QCOMPARE(rig.results[0].request, Hex(kReadNine));
        QCOMPARE(rig.results[1].status, ExchangeStatus::Timeout);
        QCOMPARE(rig.results[2].status, ExchangeStatus::Ok);
        QCOMPARE(rig.results[2].request, Hex(kWriteInputType));
        QCOMPARE(rig.engine->Queued(), 0);
    }

    void cancelEndsAllAndKeepsTheLineQuiet() {
        Rig rig;
        QSignalSpy finished(rig.engine.get(), &LineEngine::Finished);
        QSignalSpy quiet(rig.engine.get(), &LineEngine::Quiet);
        rig.submit(kReadNine);
        rig.submit(kReadCh1);
        rig.to(40);
        rig.deliver("01 03 12");
        rig.engine->Cancel();
        QVERIFY(rig.engine->Busy());
        QVERIFY(rig.results.empty());  // not from inside Cancel
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(2));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Cancelled);
        QCOMPARE(rig.results[0].reply, Hex("01 03 12"));
        QCOMPARE(rig.results[1].status, ExchangeStatus::Cancelled);
        QCOMPARE(finished.count(), 2);
        // The cancelled request's answer may still come until its time-out would have ended
        // (144 ms after the write), and late in the window after it: it is not taken for the
        // next request's answer.
        rig.submit(kReadNine);
        QVERIFY(rig.engine->Busy());
        rig.to(91);
        rig.deliver(Hex(kNineAnswer));
        // From the time-out's end, reading 144: the gap, the window and the reading's grain.
        const int free = kNineTimeoutMs + kHoldMs + 1;
        rig.to(free - 1);
        QCOMPARE(rig.sent(), std::size_t(1));
        rig.to(free);
        QCOMPARE(rig.sent(), std::size_t(2));
        rig.deliver(kNineAnswer);
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(3));
        QCOMPARE(rig.results[2].status, ExchangeStatus::Ok);
        QCOMPARE(rig.engine->Stats().discardedBytes, std::int64_t(23));
        QCOMPARE(rig.engine->Stats().answers, std::int64_t(1));
        QCOMPARE(quiet.count(), 0);  // the next request went out instead
        // Nothing queued: the end of the hold says the line may be given back.
        rig.submit(kReadNine);
        rig.to(free + 1 + kGapMs);  // out after the answer's silence
        QCOMPARE(rig.sent(), std::size_t(3));
        const int written = free + 1 + kGapMs;
        rig.to(written + 10);
        rig.engine->Cancel();
        // Its timer ends the hold exactly: nothing came meanwhile.
        const int end = written + kNineTimeoutMs + kHoldMs;
        rig.to(end - 1);
        QVERIFY(rig.engine->Busy());
        QCOMPARE(quiet.count(), 0);
        rig.to(end);
        QVERIFY(!rig.engine->Busy());
        QCOMPARE(quiet.count(), 1);
    }

    // A time-out with nothing queued holds the line as well; its end is announced.
    void aTimeoutHoldsTheLineUntilALateAnswerCannotCome() {
        Rig rig;
        QSignalSpy quiet(rig.engine.get(), &LineEngine::Quiet);
        rig.submit(kReadCh1);
        rig.to(kCh1TimeoutMs + 1);
        QCOMPARE(rig.results.size(), std::size_t(1));
        QVERIFY(rig.engine->Busy());
        rig.to(kCh1TimeoutMs + kHoldMs - 1);
        QVERIFY(rig.engine->Busy());
        rig.to(kCh1TimeoutMs + kHoldMs);
        QVERIFY(!rig.engine->Busy());
        QCOMPARE(quiet.count(), 1);
    }

    void callbacksNeverRunInsideSubmit() {
        Rig rig;
        rig.answerWith(kCh1Answer);  // the answer comes while the request is written
        rig.submit(kReadCh1);
        QVERIFY(rig.results.empty());
        QVERIFY(!rig.engine->Busy());
        rig.time.advance(1);
        QCOMPARE(rig.results.size(), std::size_t(1));
        QCOMPARE(rig.results[0].status, ExchangeStatus::Ok);
        QCOMPARE(rig.results[0].turnaroundMs, 0);
    }

    void aCallbackMaySubmitAgain() {
        // A module that answers at once and a caller that asks again from each callback: one
        // exchange per dispatch, never a recursion through the driver.
        Rig rig;
        rig.answerWith(kCh1Answer);
        int answers = 0;
        std::function<void(const ExchangeResult&)> again = [&](const ExchangeResult& r) {
            QCOMPARE(r.status, ExchangeStatus::Ok);
            if (++answers < 1000) {
                rig.engine->Submit(WithoutCrc(kReadCh1), again);
            }
        };
        rig.engine->Submit(WithoutCrc(kReadCh1), again);
        // Each answer at its write, handed out a millisecond on; the next request then keeps
        // the silence after it: an exchange every 1 + 5 ms.
        rig.time.advance(13);
        QCOMPARE(answers, 3);
        rig.time.advance(6 * 1000);
        QCOMPARE(answers, 1000);
        QCOMPARE(rig.engine->Stats().requests, std::int64_t(1000));
        QCOMPARE(rig.engine->Stats().answers, std::int64_t(1000));
    }

    void aCallbackMayCancelOrDeleteTheEngine() {
        {
            Rig rig;
            rig.engine->Submit(WithoutCrc(kReadCh1),
                               [&](const ExchangeResult&) { rig.engine->Cancel(); });
            rig.submit(kReadCh1);
            rig.submit(kReadCh1);
            rig.deliver(kCh1Answer);
            rig.time.advance(5);
            QCOMPARE(rig.results.size(), std::size_t(2));
            QCOMPARE(rig.results[0].status, ExchangeStatus::Cancelled);
            QCOMPARE(rig.results[1].status, ExchangeStatus::Cancelled);
            QCOMPARE(rig.driver.writes(kPort).size(), std::size_t(1));
        }
        {
            Rig rig;
            rig.answerWith(kCh1Answer);
            int calls = 0;
            auto end = [&](const ExchangeResult&) {
                ++calls;
                rig.engine.reset();
            };
            // An answer and a cancelled request: two results wait for the same round.
            rig.engine->Submit(WithoutCrc(kReadCh1), end);
            rig.engine->Submit(WithoutCrc(kReadCh1), end);
            rig.engine->Cancel();
            rig.time.advance(5);
            QCOMPARE(calls, 1);
            QVERIFY(!rig.engine);
            rig.deliver(kCh1Answer);  // the notification has ended with the engine
        }
    }

    void turnaroundStatistics() {
        Rig rig;
        // Answers after 1, 2, ..., 100 ms.
        for (int delay = 1; delay <= 100; ++delay) {
            rig.time.advance(kGapMs);  // the silence after the answer before
            rig.submit(kReadCh1);
            rig.time.advance(delay);
            rig.deliver(kCh1Answer);
            rig.time.advance(1);
        }
        const LinkStats& s = rig.engine->Stats();
        QCOMPARE(s.answers, std::int64_t(100));
        QCOMPARE(s.turnaroundMin, 1);
        QCOMPARE(s.turnaroundMedian, 50);
        QCOMPARE(s.turnaroundP99, 99);
    }

    void histogramStaysExactWhereItMatters() {
        TurnaroundHistogram h;
        QCOMPARE(h.Percentile(50), -1);
        QCOMPARE(h.Min(), -1);
        h.Add(-3);
        h.Add(7);
        h.Add(4095);
        h.Add(4096 + 64 * 3 + 5);
        h.Add(1'000'000);
        QCOMPARE(h.Count(), std::int64_t(5));
        QCOMPARE(h.Min(), 0);
        QCOMPARE(h.Percentile(20), 0);
        QCOMPARE(h.Percentile(40), 7);
        QCOMPARE(h.Percentile(50), 4095);
        QCOMPARE(h.Percentile(80), 4096 + 64 * 3);
        QCOMPARE(h.Percentile(100), 4096 + 64 * 1023);
    }

    void writeTimeoutOfTheLineAndBack() {
        Rig rig;
        rig.submit(kReadCh1);
        QCOMPARE(rig.driver.writeTimeoutsUsed(), std::vector<int>{512});
        rig.engine.reset();
        QCOMPARE(rig.driver.writeTimeout(kPort), 100);
        rig.deliver(kCh1Answer);  // no one is notified any more
        QCOMPARE(rig.driver.undelivered(kPort), 1);
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
