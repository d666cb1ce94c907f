// SPDX-License-Identifier: GPL-3.0-or-later
#include "zoom.h"

#include <QFrame>
#include <QGroupBox>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "consolesettings.h"

namespace kvt {

namespace {

// Rounds to the nearest pixel, halves away from zero: 741 at 76 % is 563.16, so 563.
int Scaled(int value, int percent) {
    return static_cast<int>(std::lround(value * percent / 100.0));
}

// Plain containers hold controls the form places; every other control lays out its own parts.
bool IsContainer(const QWidget* widget) {
    // Compares the exact class, because inherits() would also accept controls derived from QFrame,
    // such as QLabel, and their inner parts would then be scaled as well.
    const QMetaObject* type = widget->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject ||
           type == &QGroupBox::staticMetaObject;
}

void CollectPlaced(QWidget& container, std::vector<QWidget*>& placed) {
    for (QObject* child : container.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Child windows, such as an open menu or a dialog, are not placed on the form.
        if (!widget || widget->isWindow()) {
            continue;
        }
        placed.push_back(widget);
        if (IsContainer(widget)) {
            CollectPlaced(*widget, placed);
        }
    }
}

}  // namespace

int FittingZoom(QSize window, QSize available) {
    const QSize room = available - kFrameAllowance;
    // An empty window size also ends here, which keeps the divisions below from dividing by zero.
    if (window.isEmpty() || (window.width() <= room.width() && window.height() <= room.height())) {
        return 100;
    }
    // Division rounds down so that the result still fits: 740 px of room for 741 gives 99. Too
    // little room, even negative, ends at kMinZoom, where the window may exceed the area.
    const int byWidth = room.width() * 100 / window.width();
    const int byHeight = room.height() * 100 / window.height();
    return std::clamp(std::min(byWidth, byHeight), kMinZoom, 100);
}

int StartZoom(QSettings& settings, const QScreen* screen, QSize window) {
    // A stored zoom is taken without looking at the screen, so it may make the window larger than
    // the free area.
    if (const std::optional<int> stored = StoredZoom(settings)) {
        return *stored;
    }
    return screen ? FittingZoom(window, screen->availableGeometry().size()) : 100;
}

QRect Zoomed(const QRect& rect, int percent) {
    // Width comes from the scaled edges: x 56, width 89 at 76 % gives edges 43 and 110, so 67,
    // where scaling 89 alone would give 68.
    const int left = Scaled(rect.x(), percent);
    const int top = Scaled(rect.y(), percent);
    return QRect(left, top, Scaled(rect.x() + rect.width(), percent) - left,
                 Scaled(rect.y() + rect.height(), percent) - top);
}

// Works from the current geometry and fonts, so a second call compounds with the first: 76 % twice
// leaves about 58 %.
void ZoomForm(QWidget& form, int percent) {
    if (percent == 100) {
        return;
    }
    std::vector<QWidget*> widgets{&form};
    CollectPlaced(form, widgets);
    // Each font as it is before any is changed: a control inherits its container's font.
    std::vector<std::pair<QWidget*, QFont>> fonts;
    for (QWidget* widget : widgets) {
        fonts.emplace_back(widget, widget->font());
    }
    for (auto& [widget, font] : fonts) {
        // pointSizeF is -1 for a font set in pixels; that one is scaled by pixel size, which must
        // stay above 0.
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * percent / 100.0);
        } else {
            font.setPixelSize(std::max(1, Scaled(font.pixelSize(), percent)));
        }
        widget->setFont(font);
    }
    for (QWidget* widget : widgets) {
        // Geometry is relative to the parent, so nested controls are scaled just once; the form's
        // own position on the desktop stays.
        if (widget != &form) {
            widget->setGeometry(Zoomed(widget->geometry(), percent));
        }
    }
    // Equal limits mean a fixed size, which would otherwise hold the form at its old extent; a
    // resizable form keeps its size.
    if (form.minimumSize() == form.maximumSize()) {
        form.setFixedSize(Zoomed(QRect(QPoint(), form.minimumSize()), percent).size());
    }
}

}  // namespace kvt
