// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm file: the alarm settings of a run as JSON, one format for the live view and
// `kvt7418-cli watch` (README, "Alarm files"). The reader takes only what it fully understands
// and says where the first fault is; the writer writes what the reader reads back the same.
#pragma once

#include <QByteArray>
#include <optional>

#include "alarms.h"
#include "jsonfile.h"

namespace kvt::monitor {

inline constexpr char kAlarmFileFormat[] = "kvt7418-alarms";
constexpr int kAlarmFileVersion = 1;
// An alarm file is a few lines of JSON: a larger file is not one.
constexpr qint64 kMaxAlarmFileBytes = 256 * 1024;
// The largest delay (a week, s) and no-answer count a file may give.
constexpr double kMaxAlarmDelaySeconds = 7 * 24 * 3600;
constexpr int kMaxNoAnswerCycles = 1000000;

struct AlarmFileRead {
    std::optional<AlarmSettings> settings;
    FileProblem problem;
};

AlarmFileRead ReadAlarmFile(const QByteArray& bytes);
QByteArray WriteAlarmFile(const AlarmSettings& settings);

}  // namespace kvt::monitor
