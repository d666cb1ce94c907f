// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange engine over the Qt serial driver against the simulated module on a
// pseudo-terminal, once with each of the simulator's line faults. What the module sent comes
// from the simulator's own log.
//
// A loaded machine may hold up the test or the simulator for a good part of a second, so an
// answer that comes is waited for with a margin far beyond any such hold-up (the engine takes it
// the moment it is complete, so nothing waits longer for it); the time-out's own size is tested
// in virtual time (tst_engine.cpp). Where a case needs an answer to miss its time-out, it comes
// a second after it; an answer judged only at the time-out has well over a second to come.
#include <QSignalSpy>
#include <QTest>

#include "simline.h"
#include "values.h"

using namespace kvt;

Q_DECLARE_METATYPE(kvt::ExchangeStatus)
Q_DECLARE_METATYPE(kvt::ReplyCheck)

namespace {

constexpr int kPatientMarginMs = SimLine::kPatientMarginMs;
// For an answer judged only when the time-out ends (a bad CRC).
constexpr int kJudgedMarginMs = 1500;

// The default set points with --no-drift, in tenths, channel 9 broken.
const std::vector<std::uint16_t> kChannels = {235, 210, 252, 198, 304, 227, 183, 269, 0xF800};

// The simulated module without drift, channel 9 broken, under the faults given.
class Line : public SimLine {
public:
    bool start(const QStringList& faults) {
        return SimLine::start(QStringList{"--no-drift", "--faulty", "9", "--seed", "7", "--log"} +
                              faults);
    }

    // The answers the simulator logged so far ("AN <hex>"), as bytes.
    std::vector<Bytes> loggedAnswers() {
        std::vector<Bytes> answers;
        for (const QString& line : log().split('\n')) {
            const int at = line.indexOf(" AN ");
            if (at >= 0) {
                const QString hex = line.mid(at + 4).section("  (", 0, 0).trimmed();
                answers.push_back(GetByteArrForHexString(hex.toStdString(), " ").value());
            }
        }
        return answers;
    }
};

}  // namespace

class TestEngineE2E : public QObject {
    Q_OBJECT

private slots:
    void nineChannelsUnderEachFault_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<kvt::ExchangeStatus>("status");
        QTest::addColumn<kvt::ReplyCheck>("check");
        QTest::addColumn<int>("minTurnaroundMs");
        QTest::addColumn<int>("marginMs");

        // Ended by the answer's length: the patient margin costs nothing.
        QTest::newRow("clean") << QStringList{} << ExchangeStatus::Ok << ReplyCheck::Valid << 0
                               << kPatientMarginMs;
        QTest::newRow("paced") << QStringList{"--pace"} << ExchangeStatus::Ok << ReplyCheck::Valid
                               << 23  // 23 characters at 9600 baud, one after the other
                               << kPatientMarginMs;
        QTest::newRow("split") << QStringList{"--split", "60"} << ExchangeStatus::Ok
                               << ReplyCheck::Valid << 60 << kPatientMarginMs;
        QTest::newRow("delay") << QStringList{"--delay", "80"} << ExchangeStatus::Ok
                               << ReplyCheck::Valid << 80 << kPatientMarginMs;
        QTest::newRow("wrong station")
            << QStringList{"--wrong-station", "7"} << ExchangeStatus::Mismatch
            << ReplyCheck::WrongStation << -1 << kPatientMarginMs;
        // Nothing comes: the default time-out ends the wait.
        QTest::newRow("no reply") << QStringList{"--no-reply"} << ExchangeStatus::Timeout
                                  << ReplyCheck::Empty << -1 << LineEngine::kDefaultMarginMs;
        // Judged when the time-out ends, which must come well after the bytes.
        QTest::newRow("noise") << QStringList{"--noise"} << ExchangeStatus::CrcError
                               << ReplyCheck::BadCrc << -1 << kJudgedMarginMs;
        QTest::newRow("bad crc") << QStringList{"--bad-crc"} << ExchangeStatus::CrcError
                                 << ReplyCheck::BadCrc << -1 << kJudgedMarginMs;
    }

    void nineChannelsUnderEachFault() {
        QFETCH(QStringList, faults);
        QFETCH(kvt::ExchangeStatus, status);
        QFETCH(kvt::ReplyCheck, check);
        QFETCH(int, minTurnaroundMs);
        QFETCH(int, marginMs);
        Line line;
        QVERIFY(line.start(faults));
        line.engine().SetMarginMs(marginMs);
        const ExchangeResult r = line.exchange(ReadRequest(1, 0x0028, 9));
        QCOMPARE(r.status, status);
        QCOMPARE(r.check, check);
        if (status == ExchangeStatus::Timeout) {
            QVERIFY(r.reply.empty());
            QVERIFY(line.loggedAnswers().empty());
        } else {
            QVERIFY(line.waitForLog(" AN "));
            const std::vector<Bytes> answers = line.loggedAnswers();
            QCOMPARE(answers.size(), std::size_t(1));
            QCOMPARE(r.reply, answers[0]);
        }
        if (status == ExchangeStatus::Ok) {
            QCOMPARE(r.registers, kChannels);
            QVERIFY2(r.turnaroundMs >= minTurnaroundMs,
                     qPrintable(QString::number(r.turnaroundMs)));
        } else {
            QCOMPARE(r.turnaroundMs, -1);
        }
    }

    void exceptionAndWriteEcho() {
        Line line;
        QVERIFY(line.start({}));
        const ExchangeResult unmapped = line.exchange(ReadRequest(1, 0x0100, 1));
        QCOMPARE(unmapped.status, ExchangeStatus::Exception);
        QCOMPARE(unmapped.exceptionCode, std::uint8_t(2));
        const ExchangeResult written = line.exchange(WriteRequest(1, 0x02F8 + 2, 15));
        QCOMPARE(written.status, ExchangeStatus::Ok);
        QCOMPARE(written.registers, (std::vector<std::uint16_t>{0x02FA, 15}));
        const ExchangeResult cold = line.exchange(ReadRequest(1, 0x0020, 1));
        QCOMPARE(cold.status, ExchangeStatus::Ok);
        QCOMPARE(cold.registers, std::vector<std::uint16_t>{250});
        const LinkStats& s = line.engine().Stats();
        QCOMPARE(s.requests, std::int64_t(3));
        QCOMPARE(s.answers, std::int64_t(3));
        QCOMPARE(s.exceptions, std::int64_t(1));
    }

    void lateAnswerIsDiscardedAsStale() {
        Line line;
        QVERIFY(line.start({"--delay", "1000"}));
        line.engine().SetMarginMs(0);
        QCOMPARE(line.exchange(ReadRequest(1, 0x0028, 9)).status, ExchangeStatus::Timeout);
        // The late answer comes while nothing is in flight.
        QVERIFY(QTest::qWaitFor([&] { return line.engine().Stats().discardedBytes == 23; },
                                Line::kHangMs));
        line.engine().SetMarginMs(kPatientMarginMs);
        const ExchangeResult r = line.exchange(ReadRequest(1, 0x0028, 9));
        QCOMPARE(r.status, ExchangeStatus::Ok);
        QCOMPARE(r.registers, kChannels);
        QCOMPARE(line.engine().Stats().discardedBytes, std::int64_t(23));
        QCOMPARE(line.engine().Stats().timeouts, std::int64_t(1));
    }

    void moduleGoneMidExchange() {
        Line line;
        QVERIFY(line.start({"--no-reply"}));
        QSignalSpy lost(&line.engine(), &LineEngine::PortLost);
        ExchangeResult result;
        line.engine().Submit(ReadRequest(1, 0x0028, 9),
                             [&](const ExchangeResult& r) { result = r; });
        QVERIFY(line.waitForLog(" RX "));
        line.sim().stop(SIGKILL);
        QVERIFY(QTest::qWaitFor([&] { return lost.count() == 1; }, Line::kHangMs));
        QCOMPARE(result.status, ExchangeStatus::PortLost);
        QVERIFY(line.engine().LineLost());
    }
};

QTEST_GUILESS_MAIN(TestEngineE2E)
#include "tst_engine_e2e.moc"
