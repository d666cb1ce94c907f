// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a recording (README.md, "Recordings of several stations"). A recording of stations
// has one row per station per cycle: the time (csv.h), the station, CH1..CH9 and the cold junction
// in °C with one decimal (an empty cell for a fault mark or a reading not taken) and the status.
// Rows without a station mark what happened to the run: a note typed during it ("note heater on")
// and the port found again after it was lost ("port-back"; the loss itself is the row of the
// station being read then, with the status "port-lost"). A one-station recording, as the live
// view writes it, has no station column.
//
// The status column of a reading: the channels' key (readstatus.h) when they were not answered;
// otherwise "ok", or what went wrong in an answered reading: "fault" and the traces with the
// fault mark ("CH1".."CH9", "CJ"), "cj" and the cold junction's key, both joined by "; "
// ("fault CH6; cj timeout").
//
// The header is in the UI's language (the command line's is English); the reader takes it in
// Chinese or English. The keys of the status column are part of the file format, so they are
// never translated.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "alarms.h"
#include "reading.h"

namespace kvt::monitor {

enum class RecordingFormat {
    Unknown,     // no row read yet
    OneStation,  // time, CH1..CH9, CJ, status
    Stations,    // time, station, CH1..CH9, CJ, status
};

// The header row in the UI's language, without its line end.
QString RecordingHeader(RecordingFormat format);
// Every header a recording of the format may begin with: the UI's first, then the others.
QStringList RecordingHeaders(RecordingFormat format);

QString RecordedStatus(const StationReading& reading);
// The reading's outcomes and fault marks from its status column, for a reading whose traces
// hold the cells' values; false for text RecordedStatus would not write for it (unknown words,
// a fault mark on a trace that holds a value, a failed cold-junction read with a value).
bool ApplyRecordedStatus(const QString& text, StationReading& reading);

// One row, without its line end: a reading (in the one-station format without its station), a
// note (line ends in it become blanks, as a row is one line) and the port found again.
QString ReadingRow(const StationReading& reading, RecordingFormat format);
QString NoteRow(const QDateTime& time, const QString& note);
QString PortBackRow(const QDateTime& time);

enum class RowKind { Reading, Note, PortBack };

struct RecordedRow {
    RowKind kind = RowKind::Reading;
    // Its time; for a Reading the rest too (station 0 in the one-station format).
    StationReading reading;
    QString note;  // a Note's text
};

struct RecordingContents {
    RecordingFormat format = RecordingFormat::Unknown;
    std::vector<RecordedRow> rows;
    // Rows that were not a row of the file's format (bad time, bad cell or station, too few or
    // too many cells, a quote left open, a status not as RecordedStatus writes it).
    int skippedRows = 0;
    bool headerFound = false;
};

// Reads a recording of either format, and anything else without harm: a row (one line) that is
// not one is counted and skipped alone. The format is the header's; without a header, that of
// the first row. Fault marks and a failed cold-junction read come back from the status column.
RecordingContents ReadRecording(const QByteArray& bytes);
// The same, handing each row to `row` as it is read instead of keeping it; the contents come
// back without rows.
RecordingContents ReadRecording(const QByteArray& bytes,
                                const std::function<void(RecordedRow&&)>& row);

// The alarm log beside a recording: one row per alarm raised or cleared: the time, the station,
// the channel ("CH1".."CH9", "CJ"; empty for the station's no-answer alarm), the alarm
// ("high", "low", "fault", "no-answer"), "raised" or "cleared", and the value in °C of a limit
// alarm (else empty).
QString AlarmHeader();
QStringList AlarmHeaders();
QString AlarmRow(const AlarmEvent& event, const QDateTime& time);

}  // namespace kvt::monitor
