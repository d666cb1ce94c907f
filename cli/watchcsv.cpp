// SPDX-License-Identifier: GPL-3.0-or-later
#include "watchcsv.h"

#include <QStringList>
#include <cstdlib>

#include "registers.h"

namespace kvt::cli {

namespace {

QString TraceName(int trace) {
    return trace < reg::ChannelCount ? QStringLiteral("CH%1").arg(trace + 1) : QStringLiteral("CJ");
}

// The offset is added by hand. The sign is taken from the full offset and the digits from its
// absolute value, so an offset under one hour keeps its minus: -1800 s gives 30 minutes and
// "-00:30".
QString IsoTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The columns must stay in the order WatchCsvRow fills them.
QByteArray WatchCsvHeader() {
    QStringList names{QStringLiteral("时间")};
    for (int ch = 1; ch <= reg::ChannelCount; ++ch) {
        names << QStringLiteral("CH%1 (°C)").arg(ch);
    }
    names << QStringLiteral("冷端 (°C)") << QStringLiteral("状态");
    return "\xEF\xBB\xBF" + names.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// Missing and faulty readings both leave an empty field, so the columns never shift.
QByteArray WatchCsvRow(const QDateTime& time, const Readings& readings, const QString& status) {
    QStringList fields{IsoTime(time)};
    QStringList faulty;
    for (std::size_t t = 0; t < readings.size(); ++t) {
        const auto& r = readings[t];
        // The register word is read as signed: 0xFFF6 is -10, written as "-1.0".
        const bool fault = r && static_cast<std::int16_t>(*r) == kTempErrorValue;
        if (fault) {
            faulty << TraceName(static_cast<int>(t));
        }
        fields << (r && !fault ? QString::number(static_cast<std::int16_t>(*r) / 10.0, 'f', 1)
                               : QString());
    }
    // Faulty channels are named only in place of "ok"; any other status is kept as given.
    fields << (status == QLatin1String("ok") && !faulty.isEmpty()
                   ? QStringLiteral("fault ") + faulty.join(QLatin1Char(' '))
                   : status);
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

}  // namespace kvt::cli
