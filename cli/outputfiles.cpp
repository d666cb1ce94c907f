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

bool CanWriteCertificate(const QString& path, QString& why) {
    QSaveFile probe(path);  // left uncommitted, it takes its temporary file with it
    if (!probe.open(QIODevice::WriteOnly)) {
        why = probe.errorString();
        return false;
    }
    return true;
}

std::unique_ptr<live::CsvRecorder> OpenRecording(const QString& path, bool force, QString& why) {
    const QFileInfo info(path);
    const bool continued = !force && info.isFile() && info.size() > 0;
    if (continued) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            why = file.errorString();
            return nullptr;
        }
        if (!live::BeginsAsRecording(file)) {
            why = QStringLiteral(
                "it exists and holds no recording of these columns (--force overwrites it)");
            return nullptr;
        }
    }
    // The system's words for a path that cannot be written, before anything is cut short.
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
        why = probe.errorString();
        return nullptr;
    }
    probe.close();
    QString error;  // the recorder's words are the window's; the command line's follow
    std::unique_ptr<live::CsvRecorder> recorder =
        continued ? live::CsvRecorder::Append(path, error) : live::CsvRecorder::Create(path, error);
    if (!recorder) {
        why = QStringLiteral("it does not open");
    }
    return recorder;
}

}  // namespace kvt::cli
