/*
 * Gives text that asks for SimSun, by either of its names, a fallback where that font is not
 * installed; needs a QGuiApplication first.
 */
#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace kvt {

void InstallFontSubstitutes() {
    const QStringList families = QFontDatabase::families();
    if (families.contains(QStringLiteral("SimSun")) || families.contains(QStringLiteral("宋体"))) {
        return;
    }
    const QStringList substitutes = {QStringLiteral("Noto Serif CJK SC"),
                                     QStringLiteral("Noto Sans CJK SC")};
    // Substitutes are looked up by requested name, so each spelling needs its own entry.
    for (const QString& song : {QStringLiteral("宋体"), QStringLiteral("SimSun")}) {
        QFont::insertSubstitutions(song, substitutes);
    }
}

}  // namespace kvt
