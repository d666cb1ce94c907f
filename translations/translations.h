// SPDX-License-Identifier: GPL-3.0-or-later
// The UI's language: the program's English translation (its Chinese texts are the source) and
// Qt's own translations of the texts it draws itself (message-box buttons, file dialogs, context
// menus), installed on the application at start.
#pragma once

#include <QString>

namespace kvt {

namespace language {
inline const QString Chinese = QStringLiteral("zh_CN");
inline const QString English = QStringLiteral("en");
}  // namespace language

// language::English, or language::Chinese for anything else (the default).
QString KnownLanguage(const QString& name);

// Installs the translators of a language (see KnownLanguage) on the running application; they
// live as long as it. False when one of them could not be loaded: the texts concerned stay in
// their source language.
bool InstallTranslations(const QString& language);

// A marked text (QT_TRANSLATE_NOOP) in a language other than the running one: a word to the
// technician about the language just chosen, in that language.
QString TranslatedIn(const QString& language, const char* context, const char* source);

}  // namespace kvt
