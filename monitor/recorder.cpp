// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

namespace kvt::monitor {

namespace {

// Writes the rows of a run into CSV files and reads a set of such files back as one run. Readings,
// notes and port-back rows pass through WriteRow, which moves to the next file through Open when
// the day or the size calls for it; alarms go to a log made beside the current file when first
// needed. The first error is kept in error_ and stops all later writing. On the way back
// RecordingSet finds the files by the name pattern that FileName follows, and ReadRecordingSet
// joins their rows.
const QString kSuffix = QStringLiteral(".csv");
const QString kAlarmSuffix = QStringLiteral("-alarms.csv");
// NAME-YYYY-MM-DD.csv, NAME-YYYY-MM-DD-N.csv
const QString kDatePart = QStringLiteral("-(\\d{4}-\\d{2}-\\d{2})(?:-([1-9]\\d{0,8}))?\\.csv$");

QString StemOf(const QString& base) {
    return base.endsWith(kSuffix, Qt::CaseInsensitive) ? base.chopped(kSuffix.size()) : base;
}

// Number 1 is left out of the name and 3 gives "-3". kDatePart has to match whatever is built
// here, or RecordingSet no longer finds the files.
QString FileName(const QString& stem, const QDate& date, int number) {
    return stem + QLatin1Char('-') + date.toString(Qt::ISODate) +
           (number > 1 ? QStringLiteral("-%1").arg(number) : QString()) + kSuffix;
}

}  // namespace

// The log's name does not match kDatePart, which wants ".csv" right after the date or number, so
// RecordingSet does not take a log for a recording.
QString AlarmLogOf(const QString& recording) {
    return StemOf(recording) + kAlarmSuffix;
}

RunRecorder::RunRecorder(const QString& stem, const RotationPlan& plan)
    : stem_(stem), plan_(plan) {}

std::unique_ptr<RunRecorder> RunRecorder::Create(const QString& base, const RotationPlan& plan,
                                                 const QDateTime& start, QString& error) {
    std::unique_ptr<RunRecorder> recorder(new RunRecorder(StemOf(base), plan));
    // The first file is made at once, so a path that cannot be written is reported at the start
    // and not at the first row.
    if (!recorder->Open(start.date())) {
        error = recorder->error_;
        return nullptr;
    }
    return recorder;
}

std::unique_ptr<RunRecorder> RunRecorder::CreateSingle(const QString& path, FileStart recording,
                                                       FileStart alarms, QString& error) {
    // With this plan both rotation tests in WriteRow stay false, so Open is not called and the
    // path is used as given.
    std::unique_ptr<RunRecorder> recorder(new RunRecorder(path, {false, 0}));
    recorder->singleAlarms_ = alarms;
    if (recording == FileStart::Continue) {
        recorder->file_ = CsvFile::Append(path, error);
    } else {
        recorder->file_ =
            CsvFile::Create(path, RecordingHeader(RecordingFormat::Stations).toUtf8(),
                            recording == FileStart::Replace ? CsvFile::Existing::Replace
                                                            : CsvFile::Existing::Refuse,
                            error);
    }
    if (!recorder->file_) {
        return nullptr;
    }
    recorder->files_ << path;
    return recorder;
}

// files_ is kept after a write error, so this still names the last file then.
QString RunRecorder::Path() const {
    return files_.isEmpty() ? QString() : files_.last();
}

bool RunRecorder::Open(const QDate& date) {
    // Dropping the alarm log too makes the next alarm open a new one beside the new file.
    file_.reset();
    alarms_.reset();
    // The first number whose file and alarm log are both free: a run never writes over one.
    int number = 1;
    // After a rotation by size the file just closed still exists, so the search passes it and the
    // next number follows.
    while (QFileInfo::exists(FileName(stem_, date, number)) ||
           QFileInfo::exists(AlarmLogOf(FileName(stem_, date, number)))) {
        ++number;
    }
    QString error;
    file_ = CsvFile::Create(FileName(stem_, date, number),
                            RecordingHeader(RecordingFormat::Stations).toUtf8(),
                            CsvFile::Existing::Refuse, error);
    if (!file_) {
        return Failed(error);
    }
    files_ << file_->Path();
    date_ = date;
    fileRows_ = 0;
    return true;
}

bool RunRecorder::Failed(const QString& error) {
    // Copied before the resets, as the text may belong to the file being closed. It must not be
    // empty: the writers test error_ before they use file_.
    error_ = error;
    file_.reset();
    alarms_.reset();
    return false;
}

bool RunRecorder::WriteRow(const QDate& date, const QString& row) {
    if (!error_.isEmpty()) {
        return false;
    }
    const QByteArray line = row.toUtf8();
    // Any other valid date counts, an earlier one too, as when the clock is set back. An invalid
    // date stays in the current file.
    const bool newDay = plan_.daily && date.isValid() && date != date_;
    // With a limit of 1000 and 900 bytes in the file, a line of 98 bytes still fits (900 + 98 + 2)
    // and one of 99 rotates. A file without rows is not full, so a row longer than the limit is
    // written and leaves no file with just a header behind.
    const bool full =
        plan_.maxBytes > 0 && fileRows_ > 0 && file_->Size() + line.size() + 2 > plan_.maxBytes;
    if ((newDay || full) && !Open(newDay ? date : date_)) {
        return false;
    }
    if (!file_->WriteLine(line)) {
        return Failed(file_->Error());
    }
    ++fileRows_;
    ++rows_;
    return true;
}

bool RunRecorder::Write(const StationReading& reading) {
    return WriteRow(reading.time.date(), ReadingRow(reading, RecordingFormat::Stations));
}

bool RunRecorder::WriteNote(const QDateTime& time, const QString& note) {
    return WriteRow(time.date(), NoteRow(time, note));
}

bool RunRecorder::WritePortBack(const QDateTime& time) {
    return WriteRow(time.date(), PortBackRow(time));
}

// Alarm rows neither rotate the files nor count in rows_; they go beside whichever recording file
// is open.
bool RunRecorder::WriteAlarm(const AlarmEvent& event, const QDateTime& time) {
    if (!error_.isEmpty()) {
        return false;
    }
    if (!alarms_ && !OpenAlarms()) {
        return false;
    }
    if (!alarms_->WriteLine(AlarmRow(event, time).toUtf8())) {
        return Failed(alarms_->Error());
    }
    return true;
}

bool RunRecorder::OpenAlarms() {
    QString error;
    const QString path = AlarmLogOf(file_->Path());
    // In a rotating run singleAlarms_ is empty and equals neither value, so the log is created
    // with Refuse.
    if (singleAlarms_ == FileStart::Continue) {
        alarms_ = CsvFile::Append(path, error);
    } else {
        alarms_ = CsvFile::Create(path, AlarmHeader().toUtf8(),
                                  singleAlarms_ == FileStart::Replace ? CsvFile::Existing::Replace
                                                                      : CsvFile::Existing::Refuse,
                                  error);
    }
    return alarms_ ? true : Failed(error);
}

QStringList RecordingSet(const QString& path) {
    const QFileInfo info(path);
    // The first group is greedy, so the last date counts: "a-2026-01-01-2026-01-02.csv" has the
    // stem "a-2026-01-01".
    static const QRegularExpression named(QStringLiteral("^(.+)") + kDatePart);
    const QRegularExpressionMatch match = named.match(info.fileName());
    QString stem;
    if (match.hasMatch()) {
        stem = match.captured(1);
    } else if (info.isFile()) {
        // An existing file without a date in its name wins over a set of the same stem.
        return {path};
    } else {
        stem = StemOf(info.fileName());
    }
    // Escaped, so that a dot or plus in the stem stands for itself. The date must follow directly:
    // "burn" does not collect the files of "burnin".
    const QRegularExpression member(QStringLiteral("^") + QRegularExpression::escape(stem) +
                                    kDatePart);
    struct Member {
        QString date;
        int number;
        QString path;
    };
    std::vector<Member> members;
    const QDir dir = info.dir();
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = member.match(name);
        if (m.hasMatch()) {
            // The pattern allows nine digits at most, which fit an int.
            members.push_back({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(),
                               dir.filePath(name)});
        }
    }
    // ISO dates sort correctly as text; the numbers are compared as integers, so 10 comes after 2.
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
        return std::tie(a.date, a.number) < std::tie(b.date, b.number);
    });
    QStringList files;
    for (const Member& m : members) {
        files << m.path;
    }
    return files;
}

RunContents ReadRecordingSet(const QString& path) {
    RunContents run;
    run.files = RecordingSet(path);
    if (run.files.isEmpty()) {
        run.error = QCoreApplication::translate("kvt::monitor", "没有记录文件 %1").arg(path);
        return run;
    }
    for (const QString& name : run.files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            run.error = QCoreApplication::translate("kvt::monitor", "无法读取记录文件 %1: %2")
                            .arg(name, file.errorString());
            // Rows of the files read before are dropped, so part of a run is not taken for the
            // whole.
            run.contents = {};
            return run;
        }
        const QByteArray bytes = file.readAll();
        // The rows at most: one a line.
        run.contents.rows.reserve(run.contents.rows.size() +
                                  static_cast<std::size_t>(bytes.count('\n')) + 1);
        const RecordingContents part = ReadRecording(
            bytes, [&run](RecordedRow&& row) { run.contents.rows.push_back(std::move(row)); });
        // The first file whose format is known names the format of the run, though each file is
        // parsed by its own.
        if (run.contents.format == RecordingFormat::Unknown) {
            run.contents.format = part.format;
        }
        run.contents.skippedRows += part.skippedRows;
        run.contents.headerFound = run.contents.headerFound || part.headerFound;
    }
    return run;
}

}  // namespace kvt::monitor
