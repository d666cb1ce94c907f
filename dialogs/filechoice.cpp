// SPDX-License-Identifier: GPL-3.0-or-later
#include "filechoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace kvt {

namespace {

// Builds dated file names and runs the file dialogs, with one settings entry per kind of file for
// the folder to start in. ChooseFile takes the start path and the filter from the kind, shows the
// dialog for the mode, and writes the chosen file's folder back to the same entry. Info's table
// supplies both the settings key and the filter, so reading and writing a folder can't drift
// apart.
struct KindInfo {
    const char* key;     // under "Folders/"
    const char* filter;  // translated in the context kvt::FileChoice
};

// The filters are only marked for translation here; ChooseFile looks them up when a dialog opens.
// The keys are stored in the settings, so changing one forgets that kind's folder.
KindInfo Info(FileKind kind) {
    switch (kind) {
        case FileKind::Profile:
            return {"Profile",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "配置文件 (*.json);;所有文件 (*)")};
        case FileKind::Report:
            return {"Report",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "CSV 文件 (*.csv);;所有文件 (*)")};
        case FileKind::Certificate:
            return {"Certificate",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "PDF 文件 (*.pdf);;所有文件 (*)")};
        case FileKind::ScanList:
            return {"Scan", QT_TRANSLATE_NOOP("kvt::FileChoice", "CSV 文件 (*.csv);;所有文件 (*)")};
        case FileKind::Recording:
            return {"Recording",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "CSV 文件 (*.csv);;所有文件 (*)")};
        case FileKind::Chart:
            return {"Chart",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "PNG 图片 (*.png);;PDF 文件 (*.pdf)")};
        case FileKind::BurnInReport:
            return {"BurnInReport",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "PDF 文件 (*.pdf);;CSV 文件 (*.csv)")};
        case FileKind::AlarmFile:
            return {"Alarms",
                    QT_TRANSLATE_NOOP("kvt::FileChoice", "报警设置 (*.json);;所有文件 (*)")};
    }
    // Reached only by a value that is no enumerator, as each of those returns above.
    return {"Other", ""};
}

QString Key(FileKind kind) {
    return QStringLiteral("Folders/") + QLatin1String(Info(kind).key);
}

// Year first and zero-padded, so names with the same stem sort by date.
QString Day(const QDate& day) {
    return day.toString(QStringLiteral("yyyyMMdd"));
}

}  // namespace

QString ModuleFileName(int station, std::optional<std::uint16_t> hardwareId, const QDate& day,
                       const QString& suffix) {
    QString name = QStringLiteral("station-%1-").arg(station);
    // Tests for presence, not value: an ID of 0 still gives "id-0-".
    if (hardwareId) {
        name += QStringLiteral("id-%1-").arg(*hardwareId);
    }
    return name + Day(day) + suffix;
}

QString DayFileName(const QString& stem, const QDate& day, const QString& suffix) {
    return stem + QLatin1Char('-') + Day(day) + suffix;
}

QString StartPath(QSettings& settings, const FileRequest& request) {
    QString folder = settings.value(Key(request.kind)).toString();
    // A remembered folder may have been deleted or unmounted since.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return request.name.isEmpty() ? folder : QDir(folder).filePath(request.name);
}

void RememberFolder(QSettings& settings, FileKind kind, const QString& path) {
    // For "/data/a.csv" this stores "/data".
    settings.setValue(Key(kind), QFileInfo(path).absolutePath());
}

QString ChooseFile(QWidget* parent, const FileRequest& request, QSettings& settings) {
    const QString start = StartPath(settings, request);
    const QString filter =
        QCoreApplication::translate("kvt::FileChoice", Info(request.kind).filter);
    QString path;
    switch (request.mode) {
        case FileMode::Open:
            path = QFileDialog::getOpenFileName(parent, request.title, start, filter);
            break;
        case FileMode::Save:
            path = QFileDialog::getSaveFileName(parent, request.title, start, filter);
            break;
        case FileMode::Grow:
            path = QFileDialog::getSaveFileName(parent, request.title, start, filter, nullptr,
                                                QFileDialog::DontConfirmOverwrite);
            break;
    }
    // A cancelled dialog leaves the remembered folder as it was.
    if (!path.isEmpty()) {
        RememberFolder(settings, request.kind, path);
    }
    return path;
}

}  // namespace kvt
