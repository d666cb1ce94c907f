// SPDX-License-Identifier: GPL-3.0-or-later
// The face of the printed pages.
#pragma once

#include <QFont>

namespace kvt {

// Latin text in the default face; Han characters in a Simplified Chinese one, where fontconfig's
// own choice may be a face with Japanese glyph forms.
inline QFont PageFont(qreal points, bool bold = false) {
    QFont f;
    f.setFamilies(
        {f.defaultFamily(), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace kvt
