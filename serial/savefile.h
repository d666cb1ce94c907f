// SPDX-License-Identifier: GPL-3.0-or-later
// A file saved whole: written aside and put in place only once all of it is written, so that the
// file that was there stays as it was when the new one cannot be written. Unbuffered, so that a
// short write (a full disk) shows in the write's count: a buffered save file would lose it when
// it flushes on commit, and put a cut file in place. A path that is there but is no regular file
// (a directory, a device such as /dev/full) is left alone.
#pragma once

#include <QByteArray>
#include <QString>

namespace kvt {

enum class SaveProblem {
    None,
    NotAFile,
    CannotOpen,   // detail: the system's reason
    CannotWrite,  // detail: the system's reason (a full disk)
};

SaveProblem SaveWholeFile(const QString& path, const QByteArray& bytes, QString* detail = nullptr);

// Why, in the UI's language: the system's reason, or that the path is no regular file.
QString SaveProblemText(SaveProblem problem, const QString& detail);

}  // namespace kvt
