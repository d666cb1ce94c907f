// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded cycles as CSV in the one-station format of the recordings (monitor/recordformat.h):
// UTF-8 with a byte-order mark, one header row, then one row per cycle with the time in ISO 8601
// (local time, milliseconds, UTC offset), CH1..CH9 and the cold junction in °C with one decimal
// (an empty cell for a faulty or missing reading) and the status column (RecordedStatus). Rows
// end in CR LF.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <vector>

#include "csv.h"
#include "cycle.h"

namespace kvt::live {

// The header row, without its line end. Part of the file format, so not translated.
QString CsvHeader();
// One row, without its line end.
QString CsvRow(const Cycle& cycle);
// "2026-12-31T19:20:00.123+08:00"
using monitor::IsoTime;

struct RecordingContents {
    std::vector<Cycle> cycles;
    // Rows that were not a cycle (bad time, bad cell, too few cells, a quote left open, a status
    // not as RecordedStatus writes it, a row of a recording of stations)
    int skippedRows = 0;
    bool headerFound = false;
};

// Reads what CsvHeader/CsvRow wrote, and anything else without harm: a row (one line) that is
// not a cycle is counted and skipped alone. Faulty readings and a failed cold-junction read come
// back from the status column.
RecordingContents ReadRecording(const QByteArray& bytes);

// Whether `file` begins as CsvRecorder's files do: the mark and the header row with its line end.
// Reads that much of it.
bool BeginsAsRecording(QIODevice& file);

// Writes rows through to the file: each row is one write to the system, so a killed process
// loses at most the row being written. After a write error (disk full, the file removed or
// moved away) it writes nothing more and Error() says what happened.
class CsvRecorder {
public:
    // Creates or truncates `path` and writes the mark and the header; null and `error` set
    // when it cannot.
    static std::unique_ptr<CsvRecorder> Create(const QString& path, QString& error);
    // Opens a recording (see BeginsAsRecording) to add rows after its last; a row that a killed
    // recorder left unfinished is ended first. Null and `error` set when it cannot.
    static std::unique_ptr<CsvRecorder> Append(const QString& path, QString& error);

    bool Write(const Cycle& cycle);
    QString Error() const { return file_->Error(); }
    QString Path() const { return file_->Path(); }
    qint64 Rows() const { return rows_; }

private:
    explicit CsvRecorder(std::unique_ptr<monitor::CsvFile> file) : file_(std::move(file)) {}

    std::unique_ptr<monitor::CsvFile> file_;
    qint64 rows_ = 0;
};

}  // namespace kvt::live
