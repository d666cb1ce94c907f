// SPDX-License-Identifier: GPL-3.0-or-later
// The files the command line writes. Each is checked before the port opens, so that a path that
// cannot be written costs no exchange with the module and says why, in the system's words.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "args.h"
#include "recorder.h"

namespace kvt::cli {

// save's profile. A regular file, or a new one, is written through a save file: an old profile
// stays as it was until the new one is complete on disk, and a full disk fails at the commit.
// Anything else that exists (/dev/stdout, a FIFO, a device) cannot be replaced; it is written in
// place, its write and flush checked. False and `why` when `path` cannot be written.
bool CanWriteProfile(const QString& path, QString& why);
bool WriteProfileFile(const QString& path, const QByteArray& text, QString& why);

// check --certificate and watch --report: the file replaces one only once it is complete on
// disk, through a save file; a path where a device or a pipe stands, which a save file cannot
// replace, is refused.
bool CanReplaceFile(const QString& path, QString& why);

// watch --csv: the recording of stations. In one file: a new file, a recording of the same
// columns continued after its last row, or with `force` any file made anew; its alarm log beside
// it (with `alarms`) by the same rules. An existing file of other contents is refused: nothing is
// cut short unasked. With `rotation`, dated files from `start` on, never written over. Null and
// `why` when it cannot or may not be written.
std::unique_ptr<monitor::RunRecorder> OpenRecording(const QString& path, bool force,
                                                    const std::optional<Rotation>& rotation,
                                                    bool alarms, const QDateTime& start,
                                                    QString& why);

// "kvt7418-cli: cannot write PATH: WHY" on `err`; false, to be returned.
bool CannotWrite(std::FILE* err, const std::string& path, const QString& why);

// watch --alarms, serve --config: a small file the command reads whole before the port opens
// (a regular file of at most `maxBytes`). False and `why` when it cannot be read.
bool ReadSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& why);

}  // namespace kvt::cli
