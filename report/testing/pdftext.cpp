// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdftext.h"

#include <QDebug>
#include <QProcess>

namespace kvt {

namespace {

// Reads PDFs through command-line tools and searches the text they give. PdfLines and PdfPages
// both go through Run, which logs a warning and returns an empty string when the program fails to
// start, takes over 60 seconds, crashes or exits with an error.
QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << args << process.errorString() << process.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

QStringList PdfLines(const QString& pdf) {
    // The last argument, a dash, sends the text to standard output, where Run reads it.
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .normalized(QString::NormalizationForm_KC)
        .split('\n');
}

int PdfPages(const QString& pdf) {
    for (const QString& line : Run(QStringLiteral("pdfinfo"), {pdf}).split('\n')) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

QString LineWith(const QStringList& lines, const QStringList& words) {
    for (const QString& line : lines) {
        qsizetype at = 0;
        for (const QString& word : words) {
            // Each search starts after the previous word, so a word listed twice must occur twice.
            at = line.indexOf(word, at);
            if (at < 0) {
                break;
            }
            at += word.size();
        }
        if (at >= 0) {
            return line;
        }
    }
    return {};
}

}  // namespace kvt
