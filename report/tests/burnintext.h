// SPDX-License-Identifier: GPL-3.0-or-later
// The burn-in report's files as their readers see them, for the tests: the PDF's pages by
// pdftotext and a station's table on them, the CSV's lines.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace kvt {

QByteArray ReadAll(const QString& path);

// The PDF's text line by line (see PdfLines).
QStringList ReportLines(const QString& pdf);
// The text of each page, in order.
QStringList ReportPages(const QString& pdf);
// The page whose text holds the station's heading; -1 on none, -2 when more than one does.
int PageOfStation(const QStringList& pages, int station);
// The rows of the station's table on its page, by their first cell ("CH1".."CH9", "冷端"), each
// as its cells. A row that went to another page is not among them.
std::map<QString, QStringList> StationRows(const QStringList& pages, int station);

}  // namespace kvt
