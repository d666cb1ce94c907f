// SPDX-License-Identifier: GPL-3.0-or-later
#include "sensorcheck.h"

#include <QCoreApplication>
#include <algorithm>

#include "decode.h"
#include "sensorspans.h"
#include "values.h"

namespace kvt {

namespace {

// Judges a module's raw temperature words channel by channel and turns the outcome into keys and
// UI text. CheckSensors() takes the input types from two profiles through TypeOf(), picks a span
// by the module's type, and lets JudgeReadings() add faults to a ChannelCheck; the verdict then
// follows from whether faults were added. The cold junction goes through the same JudgeReadings(),
// but without an input type or a spread limit. FaultText() relies on that missing type to tell it
// from a channel.
std::optional<std::uint8_t> TypeOf(const Profile& profile, int channel) {
    // Channels count from 0 here but from 1 in the setting keys, so channel 0 looks up "ch1.type".
    // The key has to exist in the setting table, as the result is dereferenced at once.
    const Setting& s = *FindSetting("ch" + std::to_string(channel + 1) + ".type");
    const std::optional<std::uint16_t> raw = profile.value(s);
    if (!raw) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*raw);
}

// The reading faults of one channel (or of the cold junction) against its span, if it has one.
void JudgeReadings(const std::vector<std::uint16_t>& words, const std::optional<SensorSpan>& span,
                   std::optional<int> maxSpreadTenths, ChannelCheck& check) {
    if (words.empty()) {
        check.faults.push_back(SensorFault::NotRead);
        return;
    }
    std::vector<std::int16_t> values;
    for (const std::uint16_t word : words) {
        const Temperature t = TemperatureOf(word);
        if (!t.fault) {
            values.push_back(t.tenths);
        }
    }
    // Marked words were dropped above, so a shorter list means at least one mark: five words with
    // one mark leave four values. Those four are still judged below.
    if (values.size() < words.size()) {
        check.faults.push_back(SensorFault::OpenInput);
    }
    // With every word marked there is no minimum to dereference; low and high keep their 0.
    if (values.empty()) {
        return;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    check.low = *low;
    check.high = *high;
    // The two extremes stand for all readings in between. Without a span this test is skipped, and
    // CheckSensors() has already noted WrongType.
    if (span && !(span->contains(check.low) && span->contains(check.high))) {
        check.faults.push_back(SensorFault::OutOfSpan);
    }
    // Reaching the limit still passes: with 10, readings from 250 to 260 are steady and 250 to 261
    // are not. The subtraction is done in int, so it can't overflow 16 bits.
    if (maxSpreadTenths && check.high - check.low > *maxSpreadTenths) {
        check.faults.push_back(SensorFault::Unstable);
    }
}

QString Degrees(int tenths) {
    return QString::fromStdString(TemperatureText(static_cast<std::int16_t>(tenths)));
}

QString TypeText(const std::optional<std::uint8_t>& code) {
    return code ? QString::fromStdString(ValueText(ValueKind::InputType, *code))
                : QStringLiteral("?");
}

}  // namespace

bool SensorCheck::pass() const {
    // A skipped channel doesn't count against the module, but the cold junction must have passed
    // outright. A default SensorCheck, whose verdicts are all Skipped, therefore does not pass.
    return coldJunction.verdict == Verdict::Pass &&
           std::none_of(channels.begin(), channels.end(),
                        [](const ChannelCheck& c) { return c.verdict == Verdict::Fail; });
}

SensorCheck CheckSensors(const Profile& templ, const ChannelMask& unused, const Profile& module,
                         const SensorReadings& readings, int maxSpreadTenths) {
    SensorCheck result;
    result.maxSpreadTenths = maxSpreadTenths;
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        const auto index = static_cast<std::size_t>(ch);
        ChannelCheck& c = result.channels[index];
        c.expectedType = TypeOf(templ, ch);
        c.actualType = TypeOf(module, ch);
        // The span follows the type the module really uses, since that is the type its readings
        // were converted with.
        const std::optional<SensorSpan> span =
            c.actualType ? SensorSpanOf(*c.actualType) : std::nullopt;
        // An empty span covers both a type that was not read and one without a span. A template
        // without a type for this channel accepts any type that has one.
        if (!span || (c.expectedType && c.expectedType != c.actualType)) {
            c.faults.push_back(SensorFault::WrongType);
        }
        JudgeReadings(readings.channels[index], span, maxSpreadTenths, c);
        // Judged first and cleared afterwards, so the types and the low and high readings remain,
        // while faults stay empty for anything but Fail.
        if (unused[index]) {
            c.faults.clear();
            c.verdict = Verdict::Skipped;
        } else {
            c.verdict = c.faults.empty() ? Verdict::Pass : Verdict::Fail;
        }
    }
    ChannelCheck& cj = result.coldJunction;
    JudgeReadings(readings.coldJunction, kColdJunctionSpan, std::nullopt, cj);
    cj.verdict = cj.faults.empty() ? Verdict::Pass : Verdict::Fail;
    return result;
}

const char* FaultKey(SensorFault fault) {
    switch (fault) {
        case SensorFault::WrongType:
            return "wrong-type";
        case SensorFault::NotRead:
            return "not-read";
        case SensorFault::OpenInput:
            return "open-input";
        case SensorFault::OutOfSpan:
            return "out-of-span";
        case SensorFault::Unstable:
            return "unstable";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new fault has no key.
    return "?";
}

const char* VerdictKey(Verdict verdict) {
    switch (verdict) {
        case Verdict::Pass:
            return "pass";
        case Verdict::Fail:
            return "fail";
        case Verdict::Skipped:
            return "skipped";
    }
    return "?";
}

QString FaultText(SensorFault fault, const ChannelCheck& check, int maxSpreadTenths) {
    switch (fault) {
        case SensorFault::WrongType:
            // Without a template type, WrongType can only come from the missing span, so the text
            // speaks of the module's type alone.
            if (check.expectedType) {
                return QCoreApplication::translate("kvt::SensorCheck", "输入类型为 %1, 模板为 %2")
                    .arg(TypeText(check.actualType), TypeText(check.expectedType));
            }
            return QCoreApplication::translate("kvt::SensorCheck", "输入类型 %1 不是模块的类型")
                .arg(TypeText(check.actualType));
        case SensorFault::NotRead:
            return QCoreApplication::translate("kvt::SensorCheck", "无读数");
        case SensorFault::OpenInput:
            return QCoreApplication::translate("kvt::SensorCheck",
                                               "传感器损坏或输入开路 (读数为错误)");
        case SensorFault::OutOfSpan: {
            // A channel whose type was not read has no span and so never gets OutOfSpan; a missing
            // type here means the cold junction.
            const std::optional<SensorSpan> span =
                check.actualType ? SensorSpanOf(*check.actualType) : kColdJunctionSpan;
            if (!span) {
                break;
            }
            // Shows a reading that is really outside: for a span of -2000 to 8500 with low 250 and
            // high 9000, it is the high one. When both are outside, the low one is shown.
            const QString reading = Degrees(span->contains(check.low) ? check.high : check.low);
            const QString low = Degrees(span->lowTenths);
            const QString high = Degrees(span->highTenths);
            if (check.actualType) {
                return QCoreApplication::translate("kvt::SensorCheck",
                                                   "读数 %1 超出 %2 的合理范围 %3~%4")
                    .arg(reading, TypeText(check.actualType), low, high);
            }
            return QCoreApplication::translate("kvt::SensorCheck", "冷端读数 %1 超出合理范围 %2~%3")
                .arg(reading, low, high);
        }
        case SensorFault::Unstable:
            return QCoreApplication::translate("kvt::SensorCheck", "读数波动 %1 (%2~%3), 超过 %4")
                .arg(Degrees(check.high - check.low), Degrees(check.low), Degrees(check.high),
                     Degrees(maxSpreadTenths));
    }
    return QString::fromLatin1(FaultKey(fault));
}

}  // namespace kvt
