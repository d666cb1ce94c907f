// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's zoom. The form places its controls at fixed pixels, so a zoom scales the
// form itself: every control's place and size and every font by the same factor, on top of Qt's
// own scaling of a high-density screen. (Qt's global scale factor cannot shrink: below 1 it
// paints the controls clipped.) The zoom is Config/Zoom when stored, otherwise the largest that
// fits the window into the screen's free area, at most 100 %.
#pragma once

#include <QRect>
#include <QSettings>
#include <QSize>

class QScreen;
class QWidget;

namespace kvt {

// Room the desktop's frame takes around a window (title bar, borders); the zoom does not scale it.
inline constexpr QSize kFrameAllowance{8, 36};

// 100, or when a window of this size and its frame do not fit into the area, the largest whole
// percent at which they do (kMinZoom at least).
int FittingZoom(QSize window, QSize available);

// The stored zoom, or the one that fits a window of this size into the screen's free area.
int StartZoom(QSettings& settings, const QScreen* screen, QSize window);

// rect at the zoom, its edges rounded so that controls that touched still touch.
QRect Zoomed(const QRect& rect, int percent);

// Scales the form's controls (those it places itself, not the parts a control lays out inside
// itself), their fonts and a fixed size of the form.
void ZoomForm(QWidget& form, int percent);

}  // namespace kvt
