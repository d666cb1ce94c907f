// SPDX-License-Identifier: GPL-3.0-or-later
// What a checked module leaves behind: its row of the commissioning report and its certificate.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "certificate.h"
#include "clone.h"
#include "sensorcheckjob.h"

namespace kvt {

// The report's columns: the five of a clone's row (clone.h), then the check's:
//   check     "pass" or "fail" (empty when no check ran),
//   failures  every fault as channel:key, "ch3:open-input ch5:wrong-type cj:out-of-span",
//   the module's serial settings as read, by their profile names: baud, stop, parity,
//   per channel its settings (ch1.type, ch1.offset, ch1.error), its readings ("23.5 23.6 fault",
//   one per round) and its verdict, ch1.readings and ch1.check ("pass", "fail", "skipped"),
//   and the cold junction's, cj.readings and cj.check.
QByteArray CheckedReportHeader();
// check: nullptr when the module was not checked (a failed clone); its columns stay empty.
QByteArray CheckedReportLine(const CloneRow& row, const SensorCheckJob::Result* check);

// The certificate of a module the check job read and judged (status Ok).
Certificate CertificateOf(const SensorCheckJob::Result& check, const QDateTime& checkedAt,
                          const QString& consoleVersion);

}  // namespace kvt
