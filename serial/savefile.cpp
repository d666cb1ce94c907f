// SPDX-License-Identifier: GPL-3.0-or-later
#include "savefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace kvt {

// A path that does not exist yet passes the file check and is created by the commit. Write and
// commit share one condition: a short count skips commit(), and the unfinished QSaveFile is
// discarded when it goes out of scope.
SaveProblem SaveWholeFile(const QString& path, const QByteArray& bytes, QString* detail) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return SaveProblem::NotAFile;
    }
    QSaveFile file(path);
    SaveProblem problem = SaveProblem::None;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        problem = SaveProblem::CannotOpen;
    } else if (file.write(bytes) != bytes.size() || !file.commit()) {
        // Not committed, the save file goes and the old file stays.
        problem = SaveProblem::CannotWrite;
    }
    // NotAFile has already returned above, so in that case detail keeps whatever the caller had in
    // it.
    if (problem != SaveProblem::None && detail) {
        *detail = file.errorString();
    }
    return problem;
}

QString SaveProblemText(SaveProblem problem, const QString& detail) {
    return problem == SaveProblem::NotAFile
               ? QCoreApplication::translate("kvt::SaveFile", "不是普通文件")
               : detail;
}

}  // namespace kvt
