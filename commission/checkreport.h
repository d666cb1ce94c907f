// SPDX-License-Identifier: GPL-3.0-or-later
// What a cloned and checked module leaves behind: its row of the commissioning report and its
// certificate.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "certificate.h"
#include "clone.h"
#include "sensorcheckjob.h"

namespace kvt {

// The report's columns (CSV, UTF-8, one row a module):
//   time         ISO 8601 UTC,
//   station      where the module answers afterwards,
//   id           its hardware ID (empty when unknown),
//   result       StatusKey of the clone,
//   differences  the settings that differ from the template when read back (after a failed
//                restore, those not confirmed), separated by blanks,
//   written      the settings written and confirmed, separated by blanks,
// then the check's:
//   check     "pass" or "fail" (empty when no check ran),
//   failures  every fault as channel:key, "ch3:open-input ch5:wrong-type cj:out-of-span",
//   the module's serial settings as read, by their profile names: baud, stop, parity,
//   per channel its settings (ch1.type, ch1.offset, ch1.error), its readings ("23.5 23.6 fault",
//   one per round) and its verdict, ch1.readings and ch1.check ("pass", "fail", "skipped"),
//   and the cold junction's, cj.readings and cj.check.
QByteArray ReportHeader();
// check: nullptr when the module was not checked (a failed clone); its columns stay empty.
QByteArray ReportLine(const CloneRow& row, const SensorCheckJob::Result* check);

// The commissioning report file. An older report, of the first five columns only, is taken up:
// at its first new row it is written anew with every column, its rows keeping their cells and
// the new ones empty, through a save file. Any other file is no report and is never written.
class ReportFile {
public:
    enum class Problem {
        None,
        NotAFile,     // a directory, a device, a FIFO
        NotAReport,   // its first line is no report's header
        CannotOpen,   // detail: the system's reason
        CannotWrite,  // detail: the system's reason
    };
    // A module's last row as the report has it.
    struct Entry {
        QString time;
        int station = 0;
        QByteArray result;  // StatusKey
        QByteArray check;   // "pass", "fail" or empty
    };

    // Reads the report at path; a file that does not exist yet, or is empty, is a new report.
    static ReportFile Open(const QString& path);
    Problem problem() const { return problem_; }
    const QString& detail() const { return detail_; }
    const QString& path() const { return path_; }

    // The last row of the module with this hardware ID that was cloned (result "ok"), if any.
    std::optional<Entry> Commissioned(std::uint16_t id) const;
    // Appends a row (ReportLine), after the header in a new file; false, with problem() and
    // detail() saying why, when it cannot.
    bool Append(const QByteArray& line);

private:
    // Reads the rows of the text; false when it is no report.
    bool Take(const QByteArray& text);
    void TakeRow(const QByteArray& row);

    QString path_;
    Problem problem_ = Problem::None;
    QString detail_;
    int checkColumn_ = -1;
    std::vector<std::pair<std::uint16_t, Entry>> commissioned_;
};

// "station-5-id-4660-20261231.pdf" in folder, or with "-2", "-3", ... before ".pdf" where a file
// of that name is there already.
QString CertificatePath(const QString& folder, int station, std::uint16_t id, const QDate& date);

// What a clone left behind: its row in the report (when it has one and a report is given) and
// its certificate in `folder` (when the check ran and a folder is given).
struct CloneRecord {
    bool rowWritten = false;
    QString certificate;       // its path, when written
    QString certificateError;  // why it was not, when it should have been
};
CloneRecord RecordClone(const CloneJob::Result& clone, ReportFile* report, const QString& folder,
                        const QDateTime& at, const QString& consoleVersion);

// The certificate of a module the check job read and judged (status Ok).
Certificate CertificateOf(const SensorCheckJob::Result& check, const QDateTime& checkedAt,
                          const QString& consoleVersion);

}  // namespace kvt
