// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF as its reader sees it, for tests: the text of its pages by pdftotext and their count by
// pdfinfo (poppler-utils).
#pragma once

#include <QString>
#include <QStringList>

namespace kvt {

// The text line by line as laid out, in compatibility form as a search in it sees it (the PDF
// may map a glyph to its ligature, ﬁ, or to a Kangxi radical, ⼊ for 入). Empty when pdftotext
// fails.
QStringList PdfLines(const QString& pdf);
// -1 when pdfinfo fails.
int PdfPages(const QString& pdf);
// The first line that holds the words in this order; empty when none does.
QString LineWith(const QStringList& lines, const QStringList& words);

}  // namespace kvt
