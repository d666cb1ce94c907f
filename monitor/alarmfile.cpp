// SPDX-License-Identifier: GPL-3.0-or-later
#include "alarmfile.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

#include "registers.h"
#include "stationlist.h"

namespace kvt::monitor {

namespace {

// The limit fields of the default or of an override.
LimitsChange ReadLimits(JsonFields& f) {
    // Each field of a change stays unset unless its key yields a value, so an override touches
    // only what it names. A fault is noted through f and reading goes on; the callers test ok()
    // before they use the result, so a value refused here goes no further.
    LimitsChange change;
    for (const auto& [key, limit] :
         {std::pair{"high", &change.high}, std::pair{"low", &change.low}}) {
        // Three cases have to stay apart. A missing key leaves the outer optional empty (limit
        // untouched), null sets the outer one around an empty inner one (limit switched off), and
        // a number fills both. Assigning std::nullopt here would empty the outer optional and turn
        // "off" into "untouched".
        if (f.IsNull(key)) {
            *limit = std::optional<double>();
        } else if (const std::optional<double> n = f.Number(key)) {
            *limit = n;
        }
    }
    if (const std::optional<double> h = f.Number("hysteresis")) {
        if (*h < 0) {
            f.Bad(f.PathOf("hysteresis"),
                  QCoreApplication::translate("kvt::monitor", "回差应为 0 或正数 (°C)"));
        }
        change.hysteresis = h;
    }
    if (const std::optional<double> d = f.Number("delay")) {
        if (*d < 0 || *d > kMaxAlarmDelaySeconds) {
            f.Bad(f.PathOf("delay"), QCoreApplication::translate("kvt::monitor", "延时应为 0~%1 秒")
                                         .arg(kMaxAlarmDelaySeconds));
        }
        change.delay = d;
    }
    change.fault = f.Flag("fault");
    // For each limit the first test asks whether the key was given, the second whether it holds a
    // number rather than null. Equal limits are refused too. This sees one object only: a default
    // high of 80 with an override low of 90 passes here and is caught by CheckCombined.
    if (change.high && *change.high && change.low && *change.low && **change.low >= **change.high) {
        f.Bad(f.PathOf("low"), QCoreApplication::translate("kvt::monitor", "低限 %1 应低于高限 %2")
                                   .arg(**change.low)
                                   .arg(**change.high));
    }
    return change;
}

std::optional<AlarmOverride> ReadOverride(const QJsonValue& value, const QString& path,
                                          FileProblem& problem) {
    if (!value.isObject()) {
        SetBadValue(problem, path,
                    QCoreApplication::translate("kvt::monitor", "每个覆盖设置应为对象 ({...})"));
        return std::nullopt;
    }
    JsonFields f(value.toObject(), path, problem);
    f.OnlyKnown(
        {"stations", "channels", "high", "low", "hysteresis", "delay", "fault", "noAnswerCycles"});
    AlarmOverride o;
    // Without this key the list stays empty, which Contains in alarms.cpp takes as every station;
    // the same goes for channels and traces.
    if (const std::optional<QString> text = f.Text("stations")) {
        const StationListRead read = ParseStationList(text->toStdString());
        if (!read.ok()) {
            f.Bad(f.PathOf("stations"), StationListProblem(read));
        }
        o.stations = read.stations;
    }
    if (const std::optional<QString> text = f.Text("channels")) {
        std::string bad;
        if (const auto traces = ParseTraceList(text->toStdString(), bad)) {
            o.traces = *traces;
        } else {
            f.Bad(f.PathOf("channels"), TraceListProblem(bad));
        }
    }
    o.limits = ReadLimits(f);
    // NoAnswerCyclesOf matches an override by its stations alone, so channels beside this count
    // would have no effect on it. The pair is refused rather than half obeyed.
    if (const auto n = f.Whole("noAnswerCycles", 0, kMaxNoAnswerCycles)) {
        if (f.Has("channels")) {
            f.Bad(f.PathOf("noAnswerCycles"),
                  QCoreApplication::translate(
                      "kvt::monitor", "无应答是整个站的报警, 应写在不带 channels 的覆盖设置中"));
        }
        o.noAnswerCycles = static_cast<int>(*n);
    }
    // The override is handed over whole or not at all, since fields filled after a fault may hold
    // refused values.
    return f.ok() ? std::optional<AlarmOverride>(o) : std::nullopt;
}

// A low limit at or above the high one, as the default and the overrides combine.
bool CheckCombined(const AlarmSettings& s, FileProblem& problem) {
    // Every station and trace is tried because overrides can overlap, and only the end result
    // counts. With a default of 10 to 80, one override setting low 90 and a later one setting high
    // 100 for the same trace combine to 90 to 100, which is accepted.
    for (int station = kStationMin; station <= kStationMax; ++station) {
        for (int trace = 0; trace < kTraces; ++trace) {
            const Limits l = s.LimitsOf(station, trace);
            if (l.high && l.low && *l.low >= *l.high) {
                SetBadValue(
                    problem, QStringLiteral("overrides"),
                    QCoreApplication::translate("kvt::monitor", "站 %1 %2: 低限 %3 应低于高限 %4")
                        .arg(station)
                        .arg(QString::fromStdString(TraceName(trace)))
                        .arg(*l.low)
                        .arg(*l.high));
                return false;
            }
        }
    }
    return true;
}

// A limit that is off is written as null, which ReadLimits turns back into "off"; leaving the key
// out would read as "untouched".
QJsonValue Limit(const std::optional<double>& limit) {
    return limit ? QJsonValue(*limit) : QJsonValue(QJsonValue::Null);
}

using Fields = std::vector<std::pair<const char*, QJsonValue>>;

// One object on one line, its fields in the order given.
QByteArray ObjectLine(const Fields& fields) {
    // A length above 1 means that a field already follows the opening brace, so a comma is due.
    // Keys go in unescaped and must therefore be plain literals; values pass through JsonText.
    QByteArray line = "{";
    for (const auto& [key, value] : fields) {
        line += (line.size() > 1 ? ", \"" : "\"") + QByteArray(key) + "\": " + JsonText(value);
    }
    return line + "}";
}

}  // namespace

// Settings are filled only if the whole file passes; otherwise they stay empty and the problem is
// returned. All the nested readers are given the same FileProblem.
AlarmFileRead ReadAlarmFile(const QByteArray& bytes) {
    AlarmFileRead result;
    FileProblem& problem = result.problem;
    const std::optional<QJsonObject> top =
        OpenJsonFile(bytes, kAlarmFileFormat, kAlarmFileVersion,
                     QCoreApplication::translate("kvt::monitor", "报警设置文件"), problem);
    if (!top) {
        return result;
    }
    JsonFields f(*top, QString(), problem);
    f.OnlyKnown({"format", "version", "noAnswerCycles", "default", "overrides"});
    AlarmSettings settings;
    if (const auto n = f.Whole("noAnswerCycles", 0, kMaxNoAnswerCycles)) {
        settings.noAnswerCycles = static_cast<int>(*n);
    }
    if (const std::optional<QJsonObject> d = f.Object("default")) {
        JsonFields defaults(*d, QStringLiteral("default"), problem);
        defaults.OnlyKnown({"high", "low", "hysteresis", "delay", "fault"});
        // The default object is applied like an override, so keys it leaves out keep the values
        // that AlarmSettings starts with.
        ReadLimits(defaults).ApplyTo(settings.defaults);
    }
    if (const std::optional<QJsonArray> list = f.List("overrides")) {
        // The order of the list is kept because later overrides win over earlier ones. The loop
        // ends at the first fault.
        for (int i = 0; i < list->size() && f.ok(); ++i) {
            if (auto o = ReadOverride(list->at(i), JsonFields::ItemPath("overrides", i), problem)) {
                settings.overrides.push_back(std::move(*o));
            }
        }
    }
    // The combined check runs last, on settings that read without fault, as it needs the default
    // and all overrides together.
    if (f.ok() && CheckCombined(settings, problem)) {
        result.settings = std::move(settings);
    }
    return result;
}

// The text is put together by hand, which keeps the keys in a chosen order and each override on a
// line of its own; a QJsonObject would sort its keys.
QByteArray WriteAlarmFile(const AlarmSettings& s) {
    const Limits& d = s.defaults;
    QByteArray out = "{\n";
    out += "  \"format\": \"" + QByteArray(kAlarmFileFormat) + "\",\n";
    out += "  \"version\": " + QByteArray::number(kAlarmFileVersion) + ",\n";
    out += "  \"noAnswerCycles\": " + QByteArray::number(s.noAnswerCycles) + ",\n";
    out += "  \"default\": " + ObjectLine({{"high", Limit(d.high)},
                                           {"low", Limit(d.low)},
                                           {"hysteresis", d.hysteresis},
                                           {"delay", d.delay},
                                           {"fault", d.fault}});
    out += ",\n  \"overrides\": [";
    for (std::size_t i = 0; i < s.overrides.size(); ++i) {
        const AlarmOverride& o = s.overrides[i];
        const LimitsChange& c = o.limits;
        Fields fields;
        // An empty list means all stations, so the key is left out; the same holds for the
        // channels below.
        if (!o.stations.empty()) {
            fields.emplace_back("stations", QString::fromStdString(StationListText(o.stations)));
        }
        if (!o.traces.empty()) {
            fields.emplace_back("channels", QString::fromStdString(TraceListText(o.traces)));
        }
        // The outer optional decides whether the key is written, the inner one whether it is a
        // number or null.
        if (c.high) {
            fields.emplace_back("high", Limit(*c.high));
        }
        if (c.low) {
            fields.emplace_back("low", Limit(*c.low));
        }
        if (c.hysteresis) {
            fields.emplace_back("hysteresis", *c.hysteresis);
        }
        if (c.delay) {
            fields.emplace_back("delay", *c.delay);
        }
        if (c.fault) {
            fields.emplace_back("fault", *c.fault);
        }
        if (o.noAnswerCycles) {
            fields.emplace_back("noAnswerCycles", *o.noAnswerCycles);
        }
        out += (i > 0 ? ",\n    " : "\n    ") + ObjectLine(fields);
    }
    // With no overrides the bracket closes on the line that opened it, giving [].
    out += s.overrides.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace kvt::monitor
