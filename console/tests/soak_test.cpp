// SPDX-License-Identifier: GPL-3.0-or-later
// The console over the real serial driver against the simulated module with faults drawn at
// random: every request button again and again, one request at a time. The next button is
// pressed as soon as the console has shown an answer or written its no-answer line, so that a
// late answer (a delay beyond the no-answer time) comes while the next request waits its turn.
// The simulator's log says what it sent for each request ("AN" lines); no field of the window
// may ever show a value that is not in that answer. The values an answer means are worked out
// here from the register words the simulator served, with the window's register layout and
// text forms written out below, not taken from the console's decoder. A spoilt answer (another
// station, a broken CRC, noise, a wrong byte count or echo) must be refused and named in the
// monitor box.
//
// KVT_SOAK_REQUESTS (default 150), KVT_SOAK_SEED (default 1) and KVT_SOAK_MIX (the simulator's
// --fault-mix list) set the run; scripts/soak runs it long.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "consolefixture.h"
#include "portmapping.h"
#include "qtserialdriver.h"
#include "requests.h"
#include "simprocess.h"

namespace kvt {

namespace {

const char kDefaultMix[] =
    "noise=0.05,split=0.05:600,delay=0.1:1500,bad-crc=0.05,wrong-station=0.05,bad-count=0.05,"
    "wrong-echo=0.05";
constexpr int kRestartMs = 300;

int EnvNumber(const char* name, int low, int fallback) {
    bool ok = false;
    const int n = qEnvironmentVariable(name).toInt(&ok);
    return ok && n >= low ? n : fallback;
}

// The simulator's log as it comes, line by line.
class SimLog {
public:
    explicit SimLog(SimProcess& sim) : sim_(sim) {}

    // Lines so far, taking in what the simulator has written meanwhile.
    const QStringList& lines() {
        rest_ += sim_.log();
        const qsizetype end = rest_.lastIndexOf(QLatin1Char('\n'));
        if (end >= 0) {
            lines_ += rest_.left(end).split(QLatin1Char('\n'));
            rest_.remove(0, end + 1);
        }
        return lines_;
    }

private:
    SimProcess& sim_;
    QString rest_;
    QStringList lines_;
};

// One line of the log: "10:41:07.615 AN 01 03 02 00 EB F8 0B  (delay 120 ms)".
struct LogLine {
    QString tag;  // RX, AN, TX or --
    QString text;
    QString note;
};

LogLine ParseLogLine(const QString& line) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\S+ (RX|AN|TX|--) (.*?)(?:  \((.*)\))?$)"));
    const QRegularExpressionMatch m = pattern.match(line);
    return m.hasMatch() ? LogLine{m.captured(1), m.captured(2), m.captured(3)} : LogLine{};
}

// Milliseconds of "split N ms" or "delay N ms", 0 otherwise.
int FaultMs(const QString& note, const char* kind) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\S+) (\d+) ms$)"));
    const QRegularExpressionMatch m = pattern.match(note);
    return m.hasMatch() && m.captured(1) == QLatin1String(kind) ? m.captured(2).toInt() : 0;
}

QString FaultKind(const QString& note) {
    return note.isEmpty() ? QStringLiteral("none") : note.section(QLatin1Char(' '), 0, 0);
}

// How a read's register words are shown.
enum class Shown { Temperature, Tenths, Word, LowByte, ListIndex, InputType };

struct Filled {
    QString field;
    Shown form;
};

// The fields a read of `count` registers from `first` fills, as the window lays them out.
QList<Filled> FieldsOfRead(int first, int count) {
    auto channel = [](int n) { return QStringLiteral("PT_T%1").arg(n); };
    if (first == 0x28 && count == 9) {
        QList<Filled> all;
        for (int n = 1; n <= 9; ++n) {
            all.append({channel(n), Shown::Temperature});
        }
        return all;
    }
    if (first >= 0x28 && first <= 0x30) {
        return {{channel(first - 0x27), Shown::Temperature}};
    }
    if (first >= 0xDB && first <= 0xE4) {
        return {{"IN_Type", Shown::InputType}};
    }
    if (first >= 0x2F7 && first <= 0x300) {
        return {{"TM_User_revise", Shown::Tenths}};
    }
    if (first >= 0x5DB && first <= 0x5E4) {
        return {{"ERRoutdata", Shown::Tenths}};
    }
    switch (first) {
        case 0x1E:
            return {{"fhGPRSaddr", Shown::LowByte}};
        case 0x1F:
            return {{"bt", Shown::ListIndex}};
        case 0x20:
            return {{"device_Temp", Shown::Temperature}};
        case 0x21:
            return {{"random_ID", Shown::Word}};
        case 0x22:
            return {{"usart_stop", Shown::ListIndex}};
        case 0x23:
            return {{"usart_PS", Shown::ListIndex}};
        default:
            return {};
    }
}

// "23.5", "-0.5"; with whole false a tenth of 0 is left off ("1", "-12.8", "0").
QString TenthsOf(int value, bool whole) {
    const int magnitude = std::abs(value);
    QString text = QStringLiteral("%1%2").arg(value < 0 ? "-" : "").arg(magnitude / 10);
    if (whole || magnitude % 10 != 0) {
        text += QStringLiteral(".%1").arg(magnitude % 10);
    }
    return text;
}

// What a field shows for a register word; empty when the field is left as it is.
QString ShownValue(const QString& field, Shown form, std::uint16_t word, int entries) {
    const auto value = static_cast<std::int16_t>(word);
    const int low = word & 0xFF;
    switch (form) {
        case Shown::Temperature:
            return value == -2048 ? QStringLiteral("错误") : TenthsOf(value, true);
        case Shown::Tenths:
            return TenthsOf(value, false);
        case Shown::Word:
            return QString::number(word);
        case Shown::LowByte:
            return QString::number(low);
        case Shown::ListIndex: {
            // The baud list does not keep 43000 and 56000: it goes to 9600.
            const int index = field == "bt" && (low == 8 || low == 9) ? 5 : low;
            return index < entries ? QString::number(index) : QString();
        }
        case Shown::InputType: {
            const QList<int> codes = {0x00, 0x01, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
            const int index = codes.indexOf(low);
            return index >= 0 ? QString::number(index) : QString();
        }
    }
    return {};
}

struct Counts {
    int requests = 0;
    int accepted = 0;
    int dropped = 0;
    int wrong = 0;
};

}  // namespace

class ConsoleSoakTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyRequestUnderMixedFaults();
    void cleanupTestCase();

private:
    // Sends one request and waits until it is settled; false when the console hung.
    bool RunOne(const RequestButton& button, QString& why);
    QString Value(const QString& field) const;
    QStringList Monitor() const;
    void PrintCounts(qint64 elapsedMs) const;

    std::unique_ptr<PortMapping> mapping_;
    SimProcess sim_;
    std::unique_ptr<SimLog> log_;
    std::unique_ptr<QtSerialDriver> driver_;
    RecordingSink sink_;
    std::unique_ptr<frmMain> window_;
    std::mt19937 rng_;
    QStringList fields_;  // every control a reply can fill
    // Values the fields took during the current request, in order.
    QList<QPair<QString, QString>> shown_;
    std::map<QString, Counts> counts_;  // by fault kind
    QStringList wrongs_;
};

void ConsoleSoakTest::initTestCase() {
    const int seed = EnvNumber("KVT_SOAK_SEED", 0, 1);
    rng_.seed(static_cast<std::uint32_t>(seed));
    const QString mix = qEnvironmentVariable("KVT_SOAK_MIX", QString::fromLatin1(kDefaultMix));
    mapping_ = std::make_unique<PortMapping>();
    QVERIFY(sim_.start({"--seed", QString::number(seed), "--fault-mix", mix, "--log",
                        "--restart-ms", QString::number(kRestartMs)}));
    log_ = std::make_unique<SimLog>(sim_);
    mapping_->map(1, sim_.device());

    driver_ = std::make_unique<QtSerialDriver>();
    window_ = std::make_unique<frmMain>(EventLoopServices(*driver_, sink_));
    window_->show();
    window_->findChild<QComboBox*>("Combt")->setCurrentIndex(5);
    window_->findChild<QPushButton*>("cmdOpenPort")->click();
    QVERIFY2(window_->Comm().PortOpen(), qPrintable(Monitor().join('|')));
    window_->findChild<QLineEdit*>("Slaveaddr")->setText("1");

    for (const RequestButton& b : RequestButtons()) {
        for (const Filled& filled :
             b.function == 0x03 ? FieldsOfRead(b.reg, b.count) : QList<Filled>{}) {
            const QString& name = filled.field;
            if (fields_.contains(name)) {
                continue;
            }
            fields_ << name;
            if (auto* box = window_->findChild<QLineEdit*>(name)) {
                connect(box, &QLineEdit::textChanged, this, [this, name](const QString& text) {
                    shown_.append({name, text});
                });
            } else {
                auto* list = window_->findChild<QComboBox*>(name);
                QVERIFY(list);
                connect(list, &QComboBox::currentIndexChanged, this, [this, name](int index) {
                    shown_.append({name, QString::number(index)});
                });
            }
        }
    }
    std::printf("soak: seed %d, fault mix %s\n", seed, qPrintable(mix));
}

void ConsoleSoakTest::cleanupTestCase() {
    window_.reset();
    driver_.reset();
    sim_.stop();
}

QString ConsoleSoakTest::Value(const QString& field) const {
    if (auto* box = window_->findChild<QLineEdit*>(field)) {
        return box->text();
    }
    return QString::number(window_->findChild<QComboBox*>(field)->currentIndex());
}

QStringList ConsoleSoakTest::Monitor() const {
    return window_->findChild<QPlainTextEdit*>("txtMonitor")->toPlainText().split('\n');
}

void ConsoleSoakTest::everyRequestUnderMixedFaults() {
    const int total = EnvNumber("KVT_SOAK_REQUESTS", 1, 150);
    std::vector<const RequestButton*> round;
    for (const RequestButton& b : RequestButtons()) {
        round.push_back(&b);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 0; i < total; ++i) {
        if (i % static_cast<int>(round.size()) == 0) {
            std::shuffle(round.begin(), round.end(), rng_);
        }
        QString why;
        if (!RunOne(*round[i % round.size()], why)) {
            PrintCounts(elapsed.elapsed());
            QFAIL(qPrintable(why));
        }
    }

    PrintCounts(elapsed.elapsed());
    QVERIFY2(wrongs_.isEmpty(), qPrintable(wrongs_.mid(0, 10).join('\n')));
    QVERIFY(sink_.boxes.isEmpty());
}

void ConsoleSoakTest::PrintCounts(qint64 elapsedMs) const {
    Counts sum;
    std::printf("%-14s %9s %9s %9s %9s\n", "fault", "requests", "accepted", "dropped", "wrong");
    for (const auto& [kind, c] : counts_) {
        std::printf("%-14s %9d %9d %9d %9d\n", qPrintable(kind), c.requests, c.accepted, c.dropped,
                    c.wrong);
        sum.requests += c.requests;
        sum.accepted += c.accepted;
        sum.dropped += c.dropped;
        sum.wrong += c.wrong;
    }
    std::printf("%-14s %9d %9d %9d %9d\n", "total", sum.requests, sum.accepted, sum.dropped,
                sum.wrong);
    std::printf("soak: %d requests in %.1f s\n", sum.requests, elapsedMs / 1000.0);
    std::fflush(stdout);
}

bool ConsoleSoakTest::RunOne(const RequestButton& button, QString& why) {
    auto list = [this](const char* name) { return window_->findChild<QComboBox*>(name); };
    auto box = [this](const char* name) { return window_->findChild<QLineEdit*>(name); };
    auto draw = [this](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng_);
    };
    // The technician's inputs: the module keeps its station and rate, the rest may change.
    list("CHx")->setCurrentIndex(draw(0, 8));
    box("fhGPRSaddr")->setText("1");
    list("bt")->setCurrentIndex(5);
    list("usart_stop")->setCurrentIndex(draw(0, 2));
    list("usart_PS")->setCurrentIndex(draw(0, 2));
    list("IN_Type")->setCurrentIndex(draw(0, 9));
    box("TM_User_revise")->setText(TenthsOf(draw(-128, 127), false));
    box("ERRoutdata")->setText(TenthsOf(draw(-128, 127), false));
    if (Monitor().size() > 2000) {
        window_->findChild<QPushButton*>("Command23")->click();  // CLR
    }

    std::map<QString, QString> before;
    for (const QString& f : fields_) {
        before[f] = Value(f);
    }
    const int monitorFrom = Monitor().size() - 1;
    const int logFrom = log_->lines().size();
    shown_.clear();
    window_->findChild<QPushButton*>(button.button)->click();

    auto newLines = [&] {
        QStringList lines = Monitor().mid(monitorFrom);
        lines.removeLast();  // after the last CR LF
        return lines;
    };
    // The frame goes out at once, or once the line is quiet after the request before; a late
    // answer to that one is logged before it. After CLR the first line starts with the blank it
    // left.
    int sentAt = -1;
    auto sent = [&] {
        const QStringList lines = newLines();
        for (int k = 0; k + 1 < lines.size(); ++k) {
            if (lines[k].endsWith(QStringLiteral("发送: "))) {
                sentAt = k;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(sent, 10000)) {
        why = QStringLiteral("%1: not sent: %2").arg(button.button, newLines().join('|'));
        return false;
    }
    const QString frame = newLines()[sentAt + 1];

    // The simulator's answer to this frame as it scheduled it.
    LogLine answer;
    auto findAnswer = [&] {
        const QStringList& lines = log_->lines();
        bool heard = false;
        for (int k = logFrom; k < lines.size(); ++k) {
            const LogLine l = ParseLogLine(lines[k]);
            heard = heard || (l.tag == "RX" && l.text == frame);
            if (heard && l.tag == "AN") {
                answer = l;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(findAnswer, 5000)) {
        why = QStringLiteral("%1: the simulator did not answer %2").arg(button.button, frame);
        return false;
    }
    const int lateMs = FaultMs(answer.note, "delay") + FaultMs(answer.note, "split");
    auto acceptedLines = [&] {
        QStringList hex;
        const QStringList lines = newLines();
        for (int k = sentAt + 2; k + 1 < lines.size(); ++k) {
            // A reply refused for its station, function, length, byte count or echo is named
            // on the next line.
            const QString next = k + 2 < lines.size() ? lines[k + 2] : QString();
            const bool refused = next.startsWith(QStringLiteral("站地址不符")) ||
                                 next.startsWith(QStringLiteral("功能码不符")) ||
                                 next.startsWith(QStringLiteral("长度不符")) ||
                                 next.startsWith(QStringLiteral("字节数不符")) ||
                                 next.startsWith(QStringLiteral("回显不符"));
            if (lines[k] == QStringLiteral("接收: ") && !refused) {
                hex << lines[k + 1];
            }
        }
        return hex;
    };
    // Settled: the console has its verdict, an accepted answer or its no-answer line. A late
    // answer may still be on its way: the next request must not take it.
    auto settled = [&] {
        return !acceptedLines().isEmpty() || !newLines().filter(QStringLiteral("无应答")).isEmpty();
    };
    if (!QTest::qWaitFor(settled, lateMs + 10000)) {
        why = QStringLiteral("%1: not settled: %2").arg(button.button, newLines().join('|'));
        return false;
    }
    auto restarted = [&] {
        return !log_->lines().mid(logFrom).filter(QStringLiteral("-- restarted")).isEmpty();
    };
    // Silent while it restarts: the next request would go unheard.
    if (button.reg == reg::Restart && !QTest::qWaitFor(restarted, kRestartMs + 5000)) {
        why = QStringLiteral("%1: the module did not come back").arg(button.button);
        return false;
    }

    // What the simulator served for this request: the only values the fields may show. A
    // read blanks its fields before it goes out.
    const Bytes request = GetByteArrForHexString(frame.toStdString(), " ").value_or(Bytes{});
    const Bytes bytes = GetByteArrForHexString(answer.text.toStdString(), " ").value_or(Bytes{});
    const QString kind = FaultKind(answer.note);
    // Any module may answer a request to the broadcast station 0 (the offset write goes there),
    // so an answer naming another station is spoilt only for a request to one station.
    const bool broadcast = !request.empty() && request[0] == 0;
    const bool spoilt = kind == "noise" || kind == "bad-crc" || kind == "bad-count" ||
                        kind == "wrong-echo" || (kind == "wrong-station" && !broadcast);
    const bool read = request.size() == 8 && request[1] == 0x03;
    const int first = read ? request[2] << 8 | request[3] : 0;
    const int count = read ? request[4] << 8 | request[5] : 0;
    const QList<Filled> filled = read ? FieldsOfRead(first, count) : QList<Filled>{};
    std::map<QString, QString> expected;
    std::map<QString, QString> blank;
    const bool served = !spoilt && bytes.size() == std::size_t(5 + 2 * count) && bytes[1] == 0x03 &&
                        bytes[2] == 2 * count;
    for (int k = 0; k < filled.size(); ++k) {
        const QString& name = filled[k].field;
        auto* list = window_->findChild<QComboBox*>(name);
        blank[name] = list                       ? QStringLiteral("-1")
                      : name == "TM_User_revise" ? QString()
                                                 : QStringLiteral(" ");
        if (served) {
            const auto word = static_cast<std::uint16_t>(bytes[3 + 2 * k] << 8 | bytes[4 + 2 * k]);
            const QString value = ShownValue(name, filled[k].form, word, list ? list->count() : 0);
            if (!value.isEmpty()) {
                expected[name] = value;
            }
        }
    }

    const QStringList taken = acceptedLines();
    const bool accepted = !taken.isEmpty();
    QStringList faults;
    for (const QString& hex : taken) {
        if (hex != answer.text) {
            faults << QStringLiteral("accepted %1").arg(hex);
        }
    }
    // A spoilt answer is refused, and the box says why.
    const QString named = !spoilt                   ? QString()
                          : kind == "wrong-station" ? QStringLiteral("站地址不符")
                          : kind == "bad-count"     ? QStringLiteral("字节数不符")
                          : kind == "wrong-echo"    ? QStringLiteral("回显不符")
                                                 : QStringLiteral("接收失败 (CRC 校验错误)");
    if (spoilt && accepted) {
        faults << QStringLiteral("took a %1 answer").arg(kind);
    }
    if (!named.isEmpty() && newLines().filter(named).isEmpty()) {
        faults << QStringLiteral("did not say '%1'").arg(named);
    }
    for (const auto& [field, value] : shown_) {
        const bool isBlank = blank.count(field) && blank[field] == value;
        const bool isAnswer = accepted && expected.count(field) && expected[field] == value;
        if (!isBlank && !isAnswer) {
            faults << QStringLiteral("%1 showed '%2'").arg(field, value);
        }
    }
    for (const QString& f : fields_) {
        const QString want = accepted && expected.count(f) ? expected[f]
                             : blank.count(f)              ? blank[f]
                                                           : before[f];
        if (Value(f) != want) {
            faults << QStringLiteral("%1 is '%2', not '%3'").arg(f, Value(f), want);
        }
    }

    Counts& c = counts_[kind];
    ++c.requests;
    if (!faults.isEmpty()) {
        ++c.wrong;
        wrongs_ << QStringLiteral("%1 %2, answer %3 (%4): %5")
                       .arg(button.button, frame, answer.text, answer.note, faults.join("; "));
    } else if (accepted) {
        ++c.accepted;
    } else {
        ++c.dropped;
    }
    return true;
}

}  // namespace kvt

QTEST_MAIN(kvt::ConsoleSoakTest)
#include "soak_test.moc"
