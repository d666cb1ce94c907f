// SPDX-License-Identifier: GPL-3.0-or-later
// The recording of a run of stations (recordformat.h), in a set of files that rotate: a new
// file at the first row of each day (by the rows' labels) or when a file would grow beyond a
// size, each named with its date, "burnin-2026-12-31.csv", then "burnin-2026-12-31-2.csv" for
// the next file of the same day. A run never writes over a file: a name taken already (by an
// earlier run of the same name) gets the next number. Beside each file the alarms raised and
// cleared while it was written, "burnin-2026-12-31-alarms.csv", made at the first alarm. Every
// row is written through (csv.h); after a write error nothing more is written and Error() says
// why, in the UI's language.
//
// The files of one name are a set that opens as one run (ReadRecordingSet), in the order of
// their dates and numbers.
//
// A recording may also be one file at a path of the user's choosing, without rotation
// (CreateSingle): made anew or continued after its last row, its alarm log beside it,
// "bench-alarms.csv" for "bench.csv".
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "alarms.h"
#include "csv.h"
#include "reading.h"
#include "recordformat.h"

namespace kvt::monitor {

struct RotationPlan {
    bool daily = true;
    qint64 maxBytes = 0;  // 0: no size limit
};

// How a file of a single-file recording begins: made where there is none, written over, or
// continued after its last row (a line a killed writer left unfinished is ended first).
enum class FileStart { New, Replace, Continue };

class RunRecorder {
public:
    // `base` names the set, with or without ".csv": "/data/burnin" writes
    // "/data/burnin-2026-12-31.csv" for a run started on that day. Null and `error` set when the
    // first file cannot be made.
    static std::unique_ptr<RunRecorder> Create(const QString& base, const RotationPlan& plan,
                                               const QDateTime& start, QString& error);
    // The recording in the one file `path`, never rotated; its alarm log (AlarmLogOf) begins
    // as `alarms` says at the first alarm. A file made anew gets the header; one continued must
    // be a recording of stations (an alarm log) already, which the caller has made sure of.
    // Null and `error` set when the recording cannot be made or opened.
    static std::unique_ptr<RunRecorder> CreateSingle(const QString& path, FileStart recording,
                                                     FileStart alarms, QString& error);

    bool Write(const StationReading& reading);
    bool WriteNote(const QDateTime& time, const QString& note);
    bool WritePortBack(const QDateTime& time);
    bool WriteAlarm(const AlarmEvent& event, const QDateTime& time);

    QString Error() const { return error_; }
    // The file being written, and every file of the run so far (alarm logs not counted).
    QString Path() const;
    const QStringList& Files() const { return files_; }
    qint64 Rows() const { return rows_; }

private:
    RunRecorder(const QString& stem, const RotationPlan& plan);
    bool Open(const QDate& date);
    bool OpenAlarms();
    bool WriteRow(const QDate& date, const QString& row);
    bool Failed(const QString& error);

    QString stem_;
    RotationPlan plan_;
    std::unique_ptr<CsvFile> file_;
    std::unique_ptr<CsvFile> alarms_;
    QDate date_;
    std::optional<FileStart> singleAlarms_;  // set for a single-file recording
    qint64 fileRows_ = 0;
    QStringList files_;
    QString error_;
    qint64 rows_ = 0;
};

// The alarm log beside a recording file: "burnin-2026-12-31-alarms.csv" beside
// "burnin-2026-12-31.csv", "bench-alarms.csv" beside "bench.csv" or "bench".
QString AlarmLogOf(const QString& recording);

// The files of the set that `path` (one of its files, or its name as RunRecorder takes it)
// belongs to, oldest first; a file that is not named as a set's is a set of its own.
QStringList RecordingSet(const QString& path);

struct RunContents {
    RecordingContents contents;  // the rows of every file, in order; their skipped rows summed
    QStringList files;
    QString error;  // a file that could not be read, in the UI's language; nothing read then
};
RunContents ReadRecordingSet(const QString& path);

}  // namespace kvt::monitor
