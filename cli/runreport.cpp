// SPDX-License-Identifier: GPL-3.0-or-later
#include "runreport.h"

#include <QSaveFile>
#include <QStringList>
#include <cmath>

#include "csv.h"
#include "values.h"

namespace kvt::cli {

namespace {

// The burn-in report's columns; part of its file format.
constexpr const char* kHeader[] = {
    "站地址",    "硬件 ID",   "通道",        "输入类型",  "样本数",   "故障数",       "最小 (°C)",
    "最大 (°C)", "平均 (°C)", "标准差 (°C)", "漂移 (°C)", "报警次数", "报警时长 (s)",
};

// A figure that has no meaning (no value, a single value's deviation, a drift before the run's
// second hour) is an empty cell; -0.001 is no drift, not "-0.00".
QString Figure(bool meant, double value, int decimals) {
    if (!meant) {
        return {};
    }
    // Half a unit of the last place decides: with 2 decimals the limit is 0.005, so -0.004 gives
    // "0.00" and -0.006 gives "-0.01".
    return QString::number(std::fabs(value) < std::pow(10.0, -decimals) / 2 ? 0.0 : value, 'f',
                           decimals);
}

}  // namespace

bool WriteReportCsv(const ReportRun& run, const monitor::RunStats& stats, const QString& path,
                    QString& why) {
    QStringList header;
    for (const char* name : kHeader) {
        header << QString::fromUtf8(name);
    }
    // The byte order mark comes before the first heading, so that a spreadsheet reads the Chinese
    // text as UTF-8.
    QByteArray bytes = QByteArray(monitor::kUtf8Bom) + header.join(',').toUtf8() + "\r\n";
    for (const ReportStation& s : run.stations) {
        for (int trace = 0; trace < monitor::kTraces; ++trace) {
            // Without this a run that did not read the cold junction would get a row for it with
            // no values.
            if (trace == monitor::kColdJunction && !run.coldJunction) {
                continue;
            }
            const monitor::TraceFigures f = stats.Trace(s.station, trace, run.endMs);
            QString type;
            // The range check must come first: inputTypes has kChannels entries, and a later trace
            // would index past its end.
            if (trace < monitor::kChannels && s.inputTypes[trace]) {
                type =
                    QString::fromStdString(ValueText(ValueKind::InputType, *s.inputTypes[trace]));
            }
            // The 13 cells follow the order of kHeader and are joined without quoting, so no text
            // here may hold a comma. A deviation needs two values, the other value figures one.
            const QStringList row{QString::number(s.station),
                                  s.hardwareId ? QString::number(*s.hardwareId) : QString(),
                                  QString::fromStdString(monitor::TraceName(trace)),
                                  type,
                                  QString::number(f.values),
                                  QString::number(f.faults),
                                  Figure(f.values > 0, f.min, 1),
                                  Figure(f.values > 0, f.max, 1),
                                  Figure(f.values > 0, f.mean, 2),
                                  Figure(f.values > 1, f.deviation, 2),
                                  Figure(f.drift.has_value(), f.drift.value_or(0), 2),
                                  QString::number(f.alarmsRaised),
                                  QString::number(static_cast<double>(f.alarmMs) / 1000.0, 'f', 1)};
            bytes += row.join(',').toUtf8() + "\r\n";
        }
    }
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure. A short write counts as one, and
    // commit, which puts the new file in place, is then not reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kvt::cli
