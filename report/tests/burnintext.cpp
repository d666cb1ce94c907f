// SPDX-License-Identifier: GPL-3.0-or-later
#include "burnintext.h"

#include <QFile>
#include <QRegularExpression>

#include "pdftext.h"

namespace kvt {

namespace {

// Cuts a report's PDF text into pages and table rows that tests can compare. ReportLines mends the
// characters, ReportPages splits the result into pages, PageOfStation finds a station's page by
// its heading, and StationRows reads the rows below that heading. The headings are matched against
// lines with their whitespace simplified.
QRegularExpression Heading(int station) {
    return QRegularExpression(QStringLiteral("^站 %1 · 硬件 ID").arg(station));
}

}  // namespace

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ReportLines(const QString& pdf) {
    // The PDF maps some glyphs to a radical of the CJK Radicals Supplement, which no normal
    // form takes back: ⻓ for 长, ⻚ for 页.
    QStringList lines = PdfLines(pdf);
    for (QString& line : lines) {
        line.replace(QChar(0x2ED3), QChar(0x957F)).replace(QChar(0x2EDA), QChar(0x9875));
    }
    return lines;
}

QStringList ReportPages(const QString& pdf) {
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, which is dropped below.
    QStringList pages = ReportLines(pdf).join('\n').split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

int PageOfStation(const QStringList& pages, int station) {
    const QRegularExpression heading = Heading(station);
    int found = -1;
    for (int i = 0; i < pages.size(); ++i) {
        for (const QString& line : pages[i].split('\n')) {
            if (heading.match(line.simplified()).hasMatch()) {
                // A second heading gives -2 even when both stand on the same page.
                if (found >= 0) {
                    return -2;
                }
                found = i;
            }
        }
    }
    return found;
}

std::map<QString, QStringList> StationRows(const QStringList& pages, int station) {
    std::map<QString, QStringList> rows;
    const int page = PageOfStation(pages, station);
    if (page < 0) {
        return rows;
    }
    const QStringList lines = pages[page].split('\n');
    const QRegularExpression heading = Heading(station);
    const QRegularExpression anyHeading(QStringLiteral("^站 \\d+ · 硬件 ID"));
    const QRegularExpression trace(QStringLiteral("^(CH\\d|冷端)$"));
    int at = 0;
    // Needs no bound: PageOfStation has just matched the same pattern on this page.
    while (!heading.match(lines[at].simplified()).hasMatch()) {
        ++at;
    }
    // Stops at the next heading of any station, whose rows would otherwise overwrite this one's
    // under the same names.
    for (int i = at + 1; i < lines.size() && !anyHeading.match(lines[i].simplified()).hasMatch();
         ++i) {
        const QStringList cells = lines[i].simplified().split(' ');
        if (trace.match(cells[0]).hasMatch()) {
            rows[cells[0]] = cells;
        }
    }
    return rows;
}

}  // namespace kvt
