// SPDX-License-Identifier: GPL-3.0-or-later
#include "checkreport.h"

#include <QStringList>
#include <functional>

#include "decode.h"
#include "protocoltext.h"
#include "values.h"

namespace kvt {

namespace {

// The columns after the clone's five, each with its text for a checked module.
struct Column {
    QByteArray name;
    std::function<QByteArray(const SensorCheckJob::Result&)> value;
};

QByteArray SettingText(const SensorCheckJob::Result& r, const Setting& s) {
    const std::optional<std::uint16_t> raw = r.module.value(s);
    return raw ? QByteArray::fromStdString(SettingValueText(s, *raw)) : QByteArray();
}

// "23.5 23.6 fault": the fault mark as the command line prints it.
QByteArray ReadingsText(const std::vector<std::uint16_t>& words) {
    QByteArrayList texts;
    for (const std::uint16_t word : words) {
        texts << (TemperatureOf(word).fault ? QByteArray("fault")
                                            : QByteArray::fromStdString(TemperatureText(
                                                  static_cast<std::int16_t>(word))));
    }
    return texts.join(' ');
}

QByteArray Failures(const SensorCheckJob::Result& r) {
    QByteArrayList tokens;
    const auto add = [&tokens](const QByteArray& where, const ChannelCheck& c) {
        for (const SensorFault f : c.faults) {
            tokens << where + ":" + FaultKey(f);
        }
    };
    for (std::size_t ch = 0; ch < r.check.channels.size(); ++ch) {
        add("ch" + QByteArray::number(static_cast<int>(ch) + 1), r.check.channels[ch]);
    }
    add("cj", r.check.coldJunction);
    return tokens.join(' ');
}

const std::vector<Column>& Columns() {
    static const std::vector<Column> columns = [] {
        using R = SensorCheckJob::Result;
        std::vector<Column> c = {
            {"check", [](const R& r) { return QByteArray(r.check.pass() ? "pass" : "fail"); }},
            {"failures", Failures},
        };
        for (const Setting& s : ModuleSettings()) {
            if (s.kind != SettingKind::Station) {
                c.push_back({QByteArray::fromStdString(s.name),
                             [&s](const R& r) { return SettingText(r, s); }});
            }
            // After a channel's last setting, its readings and verdict.
            if (s.channel >= 0 && s.kind == SettingKind::ErrorOutput) {
                const auto ch = static_cast<std::size_t>(s.channel);
                const QByteArray prefix = "ch" + QByteArray::number(s.channel + 1) + ".";
                c.push_back({prefix + "readings",
                             [ch](const R& r) { return ReadingsText(r.readings.channels[ch]); }});
                c.push_back({prefix + "check", [ch](const R& r) {
                                 return QByteArray(VerdictKey(r.check.channels[ch].verdict));
                             }});
            }
        }
        c.push_back(
            {"cj.readings", [](const R& r) { return ReadingsText(r.readings.coldJunction); }});
        c.push_back({"cj.check", [](const R& r) {
                         return QByteArray(VerdictKey(r.check.coldJunction.verdict));
                     }});
        return c;
    }();
    return columns;
}

CertificateMark MarkOf(Verdict v) {
    switch (v) {
        case Verdict::Pass:
            return CertificateMark::Pass;
        case Verdict::Fail:
            break;
        case Verdict::Skipped:
            return CertificateMark::Unused;
    }
    return CertificateMark::Fail;
}

CertificateRow RowOf(const ChannelCheck& c, const std::vector<std::uint16_t>& readings,
                     int maxSpreadTenths) {
    CertificateRow row;
    QStringList texts;
    for (const std::uint16_t word : readings) {
        texts << ProtocolText(TemperatureText(static_cast<std::int16_t>(word)));
    }
    row.readings = texts.join(' ');
    row.mark = MarkOf(c.verdict);
    QStringList reasons;
    for (const SensorFault f : c.faults) {
        reasons << FaultText(f, c, maxSpreadTenths);
    }
    row.reason = reasons.join(QStringLiteral("; "));
    return row;
}

}  // namespace

QByteArray CheckedReportHeader() {
    QByteArray header = ReportHeader().chopped(1);
    for (const Column& c : Columns()) {
        header += "," + c.name;
    }
    return header + "\n";
}

QByteArray CheckedReportLine(const CloneRow& row, const SensorCheckJob::Result* check) {
    QByteArray line = ReportLine(row).chopped(1);
    for (const Column& c : Columns()) {
        line += "," + (check ? c.value(*check) : QByteArray());
    }
    return line + "\n";
}

Certificate CertificateOf(const SensorCheckJob::Result& check, const QDateTime& checkedAt,
                          const QString& consoleVersion) {
    const auto text = [&check](const std::string& name) {
        return QString::fromLatin1(SettingText(check, *FindSetting(name)));
    };
    Certificate c;
    c.hardwareId = check.module.hardwareId.value_or(0);
    c.station = check.module.value(*FindSetting("station")).value_or(0);
    c.baud = text("baud");
    c.stop = text("stop");
    c.parity = text("parity");
    for (std::size_t ch = 0; ch < c.channels.size(); ++ch) {
        c.channels[ch] = RowOf(check.check.channels[ch], check.readings.channels[ch],
                               check.check.maxSpreadTenths);
        const std::string prefix = "ch" + std::to_string(ch + 1) + ".";
        c.channels[ch].inputType = text(prefix + "type");
        c.channels[ch].offset = text(prefix + "offset");
        c.channels[ch].errorOutput = text(prefix + "error");
    }
    c.coldJunction =
        RowOf(check.check.coldJunction, check.readings.coldJunction, check.check.maxSpreadTenths);
    c.pass = check.check.pass();
    c.checkedAt = checkedAt;
    c.consoleVersion = consoleVersion;
    return c;
}

}  // namespace kvt
