// SPDX-License-Identifier: GPL-3.0-or-later
#include "plantconfig.h"

#include <QCoreApplication>
#include <cmath>
#include <map>

#include "modulesettings.h"
#include "portcatalog.h"
#include "registers.h"
#include "stationlist.h"

namespace kvt::monitor {

namespace {

// Turns the bytes of a JSON plant configuration into a PlantConfig, or into the problem that
// prevented it. ReadPlantConfig checks the top-level keys and passes each entry of `lines` to
// ReadLine, which takes the serial settings through SerialSetting. All of them report into one
// FileProblem, and reading stops at the first line that yields nothing or clashes with an earlier
// one. The config is handed out only if the fields are still ok at the end, so values stored after
// a fault never reach the caller.
constexpr double kMaxIntervalSeconds = 24 * 3600;

// A serial setting (baud, stop, parity) as the module's table has it, written as a number or
// as its text (9600 or "9600", 1.5 or "1.5", "EVEN").
std::optional<std::uint16_t> SerialSetting(JsonFields& f, const char* key, const char* setting) {
    const std::optional<QString> text = f.NumberOrText(key);
    if (!text) {
        return std::nullopt;
    }
    // Dereferenced without a check, so `setting` must name an entry of the module's settings
    // table.
    const Setting& s = *FindSetting(setting);
    const SettingValue value = ParseSettingValue(s, text->toStdString());
    if (!value.ok()) {
        f.Bad(f.PathOf(key), QCoreApplication::translate("kvt::monitor", "应为 %1 之一")
                                 .arg(QString::fromStdString(RangeText(s))));
        return std::nullopt;
    }
    // The module's code for the choice, not the number written in the file.
    return value.raw;
}

// Starts from PlantLine's defaults, so an optional key that yields no value keeps them, such as
// 9600 baud and 1000 ms. A bad field does not end the reading: the remaining fields are still
// looked at, and f.ok() decides at the end whether the line is returned.
std::optional<PlantLine> ReadLine(const QJsonValue& value, const QString& path,
                                  FileProblem& problem) {
    if (!value.isObject()) {
        SetBadValue(problem, path,
                    QCoreApplication::translate("kvt::monitor", "每条线路应为对象 ({...})"));
        return std::nullopt;
    }
    JsonFields f(value.toObject(), path, problem);
    f.OnlyKnown({"port", "baud", "parity", "stop", "stations", "interval"});
    f.Required("port");
    f.Required("stations");
    PlantLine line;
    if (const std::optional<QString> port = f.Text("port")) {
        line.port = port->toStdString();
        const PortTarget target = ParsePortText(line.port);
        // Blank text is tested before the parser's status, so that it gets the list of accepted
        // forms as its message.
        if (port->trimmed().isEmpty()) {
            f.Bad(f.PathOf("port"),
                  QCoreApplication::translate("kvt::monitor",
                                              "应为 COMn、设备路径、tcp://主机:端口 "
                                              "或 modbus-tcp://主机:端口"));
        } else if (target.status != PortTextStatus::Ok) {
            f.Bad(f.PathOf("port"), PortTextProblem(target.status));
        }
    }
    // Baud is stored as a rate, converted from the module's code, while parity and stop below stay
    // codes.
    if (const auto code = SerialSetting(f, "baud", "baud")) {
        line.baud = ModuleBaudRate(*code);
    }
    line.parityCode = SerialSetting(f, "parity", "parity").value_or(line.parityCode);
    line.stopCode = SerialSetting(f, "stop", "stop").value_or(line.stopCode);
    if (const std::optional<QString> text = f.Text("stations")) {
        const StationListRead read = ParseStationList(text->toStdString());
        if (!read.ok()) {
            f.Bad(f.PathOf("stations"), StationListProblem(read));
        }
        line.stations = read.stations;
    }
    if (const std::optional<double> s = f.Number("interval")) {
        // Both ends are allowed: 0 and 86400 seconds pass.
        if (*s < 0 || *s > kMaxIntervalSeconds) {
            f.Bad(f.PathOf("interval"),
                  QCoreApplication::translate("kvt::monitor",
                                              "周期应为 0~%1 秒 (0: 线路允许的最快速度)")
                      .arg(kMaxIntervalSeconds));
        }
        // Rounded to whole milliseconds: 0.25 gives 250, while 0.0004 gives 0 and so means as fast
        // as the line allows.
        line.intervalMs = std::llround(*s * 1000);
    }
    return f.ok() ? std::optional<PlantLine>(line) : std::nullopt;
}

}  // namespace

PortTarget ParseListenAddress(std::string_view text) {
    return ParsePortText("tcp://" + std::string(text));
}

PlantConfigRead ReadPlantConfig(const QByteArray& bytes) {
    PlantConfigRead result;
    // An alias into the result, so every return below carries the problem without copying it.
    FileProblem& problem = result.problem;
    const std::optional<QJsonObject> top =
        OpenJsonFile(bytes, kPlantConfigFormat, kPlantConfigVersion,
                     QCoreApplication::translate("kvt::monitor", "采集配置文件"), problem);
    if (!top) {
        return result;
    }
    JsonFields f(*top, QString(), problem);
    f.OnlyKnown({"format", "version", "listen", "lines"});
    f.Required("lines");
    PlantConfig config;
    if (const std::optional<QString> listen = f.Text("listen")) {
        const PortTarget target = ParseListenAddress(listen->toStdString());
        if (target.status != PortTextStatus::Ok) {
            f.Bad(f.PathOf("listen"), PortTextProblem(target.status));
        }
        config.listenHost = target.host;
        config.listenPort = target.port;
    }
    // The same port twice would be two readers of one line.
    std::map<std::string, int> ports;
    if (const std::optional<QJsonArray> list = f.List("lines")) {
        if (list->isEmpty()) {
            f.Bad(f.PathOf("lines"),
                  QCoreApplication::translate("kvt::monitor", "至少需要一条线路"));
        }
        // f.ok() is part of the condition so that a duplicate port found in one pass ends the loop
        // before the next line is read.
        for (int i = 0; i < list->size() && f.ok(); ++i) {
            const QString path = JsonFields::ItemPath(QStringLiteral("lines"), i);
            std::optional<PlantLine> line = ReadLine(list->at(i), path, problem);
            if (!line) {
                break;
            }
            const PortTarget target = ParsePortText(line->port);
            // A server is compared by the URL rebuilt from its parsed target, so spellings that
            // parse alike count as one port; any other port is compared as written.
            const std::string key = target.tcp() ? PortUrl(target) : line->port;
            // try_emplace leaves an existing entry alone, so the map holds the index of the first
            // line with that port. If entries 0 and 2 share one, the fault is placed at entry 2
            // and its text points to entry 0.
            if (const auto [it, added] = ports.try_emplace(key, i); !added) {
                f.Bad(path + QStringLiteral(".port"),
                      QCoreApplication::translate("kvt::monitor", "与 %1 是同一个端口")
                          .arg(JsonFields::ItemPath(QStringLiteral("lines"), it->second)));
            }
            config.lines.push_back(std::move(*line));
        }
    }
    if (f.ok()) {
        result.config = std::move(config);
    }
    return result;
}

}  // namespace kvt::monitor
