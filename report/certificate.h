// SPDX-License-Identifier: GPL-3.0-or-later
// The commissioning certificate: one A4 page for one module with its hardware ID, its station and
// serial settings, per channel its settings, readings and PASS or FAIL with the reason, the
// module's verdict, the date and the console's version. Drawn with Qt's PDF writer, whose fonts
// need a QGuiApplication (the offscreen platform will do).
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

#include "registers.h"

namespace kvt {

enum class CertificateMark { Pass, Fail, Unused };

// One line of the table; the texts as they are to stand.
struct CertificateRow {
    QString inputType;    // "PT100"
    QString offset;       // "0.5"
    QString errorOutput;  // "-12.8"
    QString readings;     // "23.5 23.5 23.6 23.5 23.5"
    CertificateMark mark = CertificateMark::Fail;
    QString reason;  // why it fails, in the UI's language
};

struct Certificate {
    std::uint16_t hardwareId = 0;
    int station = 0;
    QString baud;    // "9600"
    QString stop;    // "1.0"
    QString parity;  // "NONE"
    std::array<CertificateRow, reg::ChannelCount> channels;
    CertificateRow coldJunction;  // its readings, mark and reason
    bool pass = false;
    QDateTime checkedAt;  // shown in local time
    QString consoleVersion;
};

// Writes the page to path, replacing a file there only once the whole page is written. False,
// with the reason in *error, when it cannot be written.
bool WriteCertificate(const Certificate& certificate, const QString& path,
                      QString* error = nullptr);

}  // namespace kvt
