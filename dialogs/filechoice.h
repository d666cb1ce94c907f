// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' file dialogs: each kind of file opens in the folder its last file was chosen in
// (kept in the console's settings store, "Folders/<kind>"), and a name is offered that says what
// the file holds, such as "station-5-id-4660-20261231.json".
#pragma once

#include <QDate>
#include <QSettings>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace kvt {

enum class FileKind {
    Profile,
    Report,
    Certificate,
    ScanList,
    Recording,     // the live view's recordings
    Chart,         // the chart exported as a picture
    BurnInReport,  // the live view's burn-in report, PDF or CSV
    AlarmFile,     // the alarm settings
};
enum class FileMode {
    Open,
    Save,  // an existing file is replaced once the dialog has asked
    Grow,  // written to or grown, without a question about replacing it
};

struct FileRequest {
    FileKind kind = FileKind::Profile;
    FileMode mode = FileMode::Save;
    QString title;
    QString name;  // the name offered; empty: none
};

// "station-5-id-4660-20261231.json"; without an ID "station-5-20261231.json". suffix with its
// dot.
QString ModuleFileName(int station, std::optional<std::uint16_t> hardwareId, const QDate& day,
                       const QString& suffix);
// "scan-20261231.csv": a file of the day about no one module.
QString DayFileName(const QString& stem, const QDate& day, const QString& suffix);

// Where the dialog opens: the kind's folder (the home folder before its first file) and the
// name offered.
QString StartPath(QSettings& settings, const FileRequest& request);
// Keeps the folder of a chosen file for its kind.
void RememberFolder(QSettings& settings, FileKind kind, const QString& path);

// The file dialog at StartPath; remembers the folder of the file chosen. Empty when cancelled.
QString ChooseFile(QWidget* parent, const FileRequest& request, QSettings& settings);

}  // namespace kvt
