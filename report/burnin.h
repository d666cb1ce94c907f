// SPDX-License-Identifier: GPL-3.0-or-later
// The burn-in report of a run: per station and trace (CH1..CH9, the cold junction when the run
// read it) the readings with a value, the fault marks, minimum, maximum, mean, standard
// deviation, drift, alarms raised and time in alarm, from the run's statistics. As CSV, one row
// per station and trace, for a spreadsheet; and as an A4 PDF headed with the line, the stations
// and their hardware IDs, the start and the end, with the chart when one is handed in and a
// table per station, every page numbered. Both are written through a save file, so a file that
// was there stays as it was when the new one cannot be written. The PDF's fonts need a
// QGuiApplication (the offscreen platform will do).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QPicture>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "runstats.h"

namespace kvt {

struct BurnInStation {
    int station = 0;
    std::optional<std::uint16_t> hardwareId;  // empty when the run did not learn it
    // By channel, the input-type code as read from the module; empty where not known.
    std::array<std::optional<std::uint8_t>, monitor::kChannels> inputTypes{};
};

// What the report says of the run besides its figures.
struct BurnInRun {
    QString port;    // as the technician chose it: "COM3", "/dev/ttyUSB0", "tcp://host:4001"
    int baud = 0;    // 9600
    QString parity;  // "NONE", as the port panel shows it
    QString stop;    // "1.0"
    std::vector<BurnInStation> stations;  // in the order of the report
    bool coldJunction = false;            // the run read the cold junctions
    QDateTime start;                      // wall clock, shown in local time
    QDateTime end;
    // The end on the monotonic clock of the run's readings: alarms standing then count up to it.
    std::int64_t endMs = 0;
};

// The chart as the live view drew it, if any: a picture (kept as lines and text in the PDF) or
// an image. It is scaled to the page's width, keeping its proportions.
using BurnInChart = std::variant<std::monostate, QImage, QPicture>;

// False, with the reason in the UI's language in *error, when the file cannot be written.
bool WriteBurnInCsv(const BurnInRun& run, const monitor::RunStats& stats, const QString& path,
                    QString* error = nullptr);
bool WriteBurnInPdf(const BurnInRun& run, const monitor::RunStats& stats, const BurnInChart& chart,
                    const QString& path, QString* error = nullptr);

}  // namespace kvt
