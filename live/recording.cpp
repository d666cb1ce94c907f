// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording.h"

#include "recordformat.h"

namespace kvt::live {

// Converts cycles to CSV rows and back through the monitor library's one-station format, and
// records them to a file. The same header text serves creating a file and recognising one, so the
// two agree. CsvRecorder's factories open the file first and construct a recorder only when that
// worked.
QString CsvHeader() {
    return monitor::RecordingHeader(monitor::RecordingFormat::OneStation);
}

QString CsvRow(const Cycle& cycle) {
    return monitor::ReadingRow(ReadingOf(cycle), monitor::RecordingFormat::OneStation);
}

RecordingContents ReadRecording(const QByteArray& bytes) {
    RecordingContents contents;
    const monitor::RecordingContents read = monitor::ReadRecording(bytes);
    contents.headerFound = read.headerFound;
    contents.skippedRows = read.skippedRows;
    for (const monitor::RecordedRow& row : read.rows) {
        // The format belongs to the whole recording, so rows of another format yield no cycles;
        // they add to the skipped count taken over above.
        if (read.format != monitor::RecordingFormat::OneStation) {
            ++contents.skippedRows;
            continue;
        }
        contents.cycles.push_back(CycleOf(row.reading));
    }
    return contents;
}

std::unique_ptr<CsvRecorder> CsvRecorder::Create(const QString& path, QString& error) {
    std::unique_ptr<monitor::CsvFile> file = monitor::CsvFile::Create(
        path, CsvHeader().toUtf8(), monitor::CsvFile::Existing::Replace, error);
    if (!file) {
        return nullptr;
    }
    return std::unique_ptr<CsvRecorder>(new CsvRecorder(std::move(file)));
}

std::unique_ptr<CsvRecorder> CsvRecorder::Append(const QString& path, QString& error) {
    std::unique_ptr<monitor::CsvFile> file = monitor::CsvFile::Append(path, error);
    if (!file) {
        return nullptr;
    }
    return std::unique_ptr<CsvRecorder>(new CsvRecorder(std::move(file)));
}

bool BeginsAsRecording(QIODevice& file) {
    return monitor::CsvFile::BeginsWith(file, CsvHeader().toUtf8());
}

bool CsvRecorder::Write(const Cycle& cycle) {
    if (!file_->WriteLine(CsvRow(cycle).toUtf8())) {
        return false;
    }
    // Counts successful writes of this recorder; after Append it starts at 0, whatever the file
    // already holds.
    ++rows_;
    return true;
}

}  // namespace kvt::live
