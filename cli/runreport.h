// SPDX-License-Identifier: GPL-3.0-or-later
// watch --report: the burn-in report of a run as CSV, one row per station and trace (CH1..CH9,
// the cold junction when the run read it): the readings with a value, the fault marks,
// minimum, maximum, mean, standard deviation, drift, alarms raised and time in alarm, in the
// columns of the burn-in report (report/). Written through a save file: a file that was there
// stays as it was when the new one cannot be written.
//
// The burn-in report's own writer (report/burnin.h, WriteBurnInCsv, with BurnInRun in the place
// of ReportRun, whose fields it shares) replaces WriteReportCsv once both are on the main line;
// the run's figures come from monitor::RunStats either way.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runstats.h"

namespace kvt::cli {

struct ReportStation {
    int station = 0;
    std::optional<std::uint16_t> hardwareId;  // empty when the run did not learn it
    std::array<std::optional<std::uint8_t>, monitor::kChannels> inputTypes{};
};

// The run as the report heads it.
struct ReportRun {
    QString port;  // as given: "COM3", "/dev/ttyUSB0", "tcp://host:4001"
    int baud = 0;
    QString parity;                       // "NONE"
    QString stop;                         // "1.0"
    std::vector<ReportStation> stations;  // in the order of the report
    bool coldJunction = false;
    QDateTime start;
    QDateTime end;
    // The end on the monotonic clock of the run's readings: alarms standing then count up to it.
    std::int64_t endMs = 0;
};

// False, and `why` in the system's words, when the file cannot be written.
bool WriteReportCsv(const ReportRun& run, const monitor::RunStats& stats, const QString& path,
                    QString& why);

}  // namespace kvt::cli
