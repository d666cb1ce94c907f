// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kvt::cli {

namespace {

// The device that writes a profile to `path`, open; null and `why` when it does not open.
std::unique_ptr<QFileDevice> OpenProfile(const QString& path, QString& why) {
    const QFileInfo info(path);
    std::unique_ptr<QFileDevice> device;
    if (info.exists() && !info.isFile() && !info.isDir()) {
        device = std::make_unique<QFile>(path);
    } else {
        device = std::make_unique<QSaveFile>(path);
    }
    if (!device->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = device->errorString();
        return nullptr;
    }
    return device;
}

}  // namespace

bool CanWriteProfile(const QString& path, QString& why) {
    // A save file left uncommitted takes its temporary file with it.
    return OpenProfile(path, why) != nullptr;
}

bool WriteProfileFile(const QString& path, const QByteArray& text, QString& why) {
    const std::unique_ptr<QFileDevice> device = OpenProfile(path, why);
    if (!device) {
        return false;
    }
    // Straight to the system, written on after a short write until all is out or the system
    // says why not (a full disk, a file-size limit).
    for (qint64 done = 0; done < text.size();) {
        const qint64 n = device->write(text.constData() + done, text.size() - done);
        if (n <= 0) {
            why = device->errorString();
            return false;  // an uncommitted save file takes its temporary file with it
        }
        done += n;
    }
    bool complete = false;
    if (auto* save = qobject_cast<QSaveFile*>(device.get())) {
        complete = save->commit();
    } else {
        device->close();
        complete = device->error() == QFileDevice::NoError;
    }
    if (!complete) {
        why = device->errorString();
    }
    return complete;
}

bool CanReplaceFile(const QString& path, QString& why) {
    QSaveFile probe(path);  // left uncommitted, it takes its temporary file with it
    if (!probe.open(QIODevice::WriteOnly)) {
        why = probe.errorString();
        return false;
    }
    return true;
}

namespace {

// How an existing file may begin a recording (or an alarm log) of one of the headers (in either
// language): continued when it is one, made anew when it is empty, not a regular file (a device,
// a pipe) or `force` says so; refused otherwise.
std::optional<monitor::FileStart> StartOf(const QString& path, const QStringList& headers,
                                          bool force, QString& why) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return monitor::FileStart::New;
    }
    if (force || !info.isFile() || info.size() == 0) {
        return monitor::FileStart::Replace;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    for (const QString& header : headers) {
        if (file.seek(0) && monitor::CsvFile::BeginsWith(file, header.toUtf8())) {
            return monitor::FileStart::Continue;
        }
    }
    why =
        QStringLiteral("it exists and holds no recording of these columns (--force overwrites it)");
    return std::nullopt;
}

}  // namespace

std::unique_ptr<monitor::RunRecorder> OpenRecording(const QString& path, bool force,
                                                    const std::optional<Rotation>& rotation,
                                                    bool alarms, const QDateTime& start,
                                                    QString& why) {
    if (rotation) {
        return monitor::RunRecorder::Create(path, {rotation->daily, rotation->maxBytes}, start,
                                            why);
    }
    const std::optional<monitor::FileStart> recording =
        StartOf(path, monitor::RecordingHeaders(monitor::RecordingFormat::Stations), force, why);
    if (!recording) {
        return nullptr;
    }
    const QString alarmLog = monitor::AlarmLogOf(path);
    const std::optional<monitor::FileStart> alarmStart =
        alarms ? StartOf(alarmLog, monitor::AlarmHeaders(), force, why) : monitor::FileStart::New;
    if (!alarmStart) {
        why = alarmLog + ": " + why;
        return nullptr;
    }
    // The system's words for a path that cannot be written, before anything is cut short. A
    // new file is there after it.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        why = probe.errorString();
        return nullptr;
    }
    probe.close();
    QString error;  // the recorder's words are the window's; the command line's follow
    std::unique_ptr<monitor::RunRecorder> recorder = monitor::RunRecorder::CreateSingle(
        path, *recording == monitor::FileStart::New ? monitor::FileStart::Replace : *recording,
        *alarmStart, error);
    if (!recorder) {
        why = QStringLiteral("it does not open");
    }
    return recorder;
}

bool CannotWrite(std::FILE* err, const std::string& path, const QString& why) {
    std::fprintf(err, "kvt7418-cli: cannot write %s: %s\n", path.c_str(),
                 why.toLocal8Bit().constData());
    return false;
}

bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& why) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        why = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        why = QStringLiteral("larger than %1 kB").arg(maxBytes / 1024);
        return false;
    }
    return true;
}

}  // namespace kvt::cli
