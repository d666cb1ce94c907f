// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvt {

namespace {

// Loads one translation file per language: the program's own for English, Qt's for Chinese.
// Language names pass through KnownLanguage first. InstallTranslations affects the whole
// application, while TranslatedIn asks a local translator and installs nothing.
const QString kProgramFile = QStringLiteral("kvt7418_en");
const QString kProgramDirectory = QStringLiteral(":/i18n");

bool Install(const QString& file, const QString& directory) {
    // The application must already exist: as parent it deletes the translator, which
    // installTranslator does not take over.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file, directory)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace

QString KnownLanguage(const QString& name) {
    // Surrounding spaces are dropped but case counts: " en " gives English, "EN" Chinese.
    return name.trimmed() == language::English ? language::English : language::Chinese;
}

bool InstallTranslations(const QString& name) {
    const QString lang = KnownLanguage(name);
    if (lang == language::English) {
        // Qt's own texts are English already.
        return Install(kProgramFile, kProgramDirectory);
    }
    // The program's texts are Chinese in the source; Qt's come from Debian's
    // qt6-translations-l10n.
    return Install(QStringLiteral("qtbase_zh_CN"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QString TranslatedIn(const QString& name, const char* context, const char* source) {
    QTranslator english;
    if (KnownLanguage(name) == language::English && english.load(kProgramFile, kProgramDirectory)) {
        const QString text = english.translate(context, source);
        // QTranslator returns an empty string for a text it lacks; the source is returned then.
        if (!text.isEmpty()) {
            return text;
        }
    }
    return QString::fromUtf8(source);
}

}  // namespace kvt
