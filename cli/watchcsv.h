// SPDX-License-Identifier: GPL-3.0-or-later
// The rows `watch --csv` writes: the live view's recording format (RFC 4180, UTF-8 with a BOM,
// CR LF): the time in ISO 8601 local time with milliseconds and UTC offset, CH1..CH9 and the
// cold junction in degrees with one decimal (empty for a faulty or missing reading), and a
// status: "ok", "fault CH2 CJ" for faulty readings, or what became of the exchange.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace kvt::cli {

// Ten register words (CH1..CH9, cold junction); empty where none was read.
using Readings = std::array<std::optional<std::uint16_t>, 10>;

QByteArray WatchCsvHeader();  // with the BOM and line end
QByteArray WatchCsvRow(const QDateTime& time, const Readings& readings, const QString& status);

}  // namespace kvt::cli
