// SPDX-License-Identifier: GPL-3.0-or-later
// The application object that the Qt fuzz targets share: made at the first input and kept for
// the whole run, as libFuzzer calls the target again and again in one process.
#pragma once

#include <QCoreApplication>

namespace kvt::fuzz {

inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static_cast<void>(app);
}

}  // namespace kvt::fuzz
