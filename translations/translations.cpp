// SPDX-License-Identifier: GPL-3.0-or-later
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvt {

namespace {

bool Install(const QString& file, const QString& directory) {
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
    return name.trimmed() == language::English ? language::English : language::Chinese;
}

bool InstallTranslations(const QString& name) {
    const QString lang = KnownLanguage(name);
    if (lang == language::English) {
        // Qt's own texts are English already.
        return Install(QStringLiteral("kvt7418_en"), QStringLiteral(":/i18n"));
    }
    // The program's texts are Chinese in the source; Qt's come from Debian's
    // qt6-translations-l10n.
    return Install(QStringLiteral("qtbase_zh_CN"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace kvt
