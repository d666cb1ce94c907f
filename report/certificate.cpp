// SPDX-License-Identifier: GPL-3.0-or-later
#include "certificate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "pagefont.h"
#include "savefile.h"

namespace kvt {

namespace {

// Lays a certificate out on one A4 page and saves it as a PDF. WriteCertificate opens a painter on
// an in-memory PDF, runs Draw without painting at shrinking scales until the height fits, runs it
// once more to paint, and hands the finished bytes to SaveWholeFile. Draw sends its text through a
// Page, whose vertical position moves down with each row and skip. Measuring and painting take the
// same path through Page, so the height measured is the height painted.
QString MarkText(CertificateMark mark) {
    switch (mark) {
        case CertificateMark::Pass:
            return QCoreApplication::translate("kvt::Certificate", "合格");
        case CertificateMark::Fail:
            break;
        case CertificateMark::Unused:
            return QCoreApplication::translate("kvt::Certificate", "未用");
    }
    // Fail leaves the switch and lands here, as would a value outside the three enumerators, so
    // the text never comes out empty for an unexpected mark.
    return QCoreApplication::translate("kvt::Certificate", "不合格");
}

QColor MarkColour(CertificateMark mark) {
    return mark == CertificateMark::Fail   ? QColor(Qt::red)
           : mark == CertificateMark::Pass ? QColor(Qt::darkGreen)
                                           : QColor(Qt::darkGray);
}

QString Title() {
    return QCoreApplication::translate("kvt::Certificate", "KVT7418 调试证书");
}

struct Cell {
    QString text;
    qreal width;  // device units
    QColor colour = Qt::black;
};

// Lays the page out from the top of area with fonts of `scale` times their size, drawing it
// when `draw`; returns the height it takes.
class Page {
public:
    Page(QPainter& p, const QRectF& area, qreal scale, bool draw)
        : p_(p), area_(area), scale_(scale), draw_(draw), y_(area.top()) {}

    // Device units in one point, scale included: at 300 dpi and scale 1 it is 300 / 72, about
    // 4.17. Gaps, padding and rules measured with it shrink along with the type.
    qreal pt() const { return p_.device()->logicalDpiY() / 72.0 * scale_; }
    qreal width() const { return area_.width(); }
    qreal height() const { return y_ - area_.top(); }
    void skip(qreal points) { y_ += points * pt(); }

    QFont font(qreal points, bool bold = false) const { return PageFont(points * scale_, bold); }

    // Cells side by side from the left, each wrapped to its width less `pad` on either side,
    // their first lines on one baseline (a Chinese face stands higher than a Latin one).
    // Returns the row's height.
    qreal row(const std::vector<Cell>& cells, const QFont& font, qreal pad = 0) {
        // Nothing can be drawn until every cell is laid out, since the common baseline depends on
        // the tallest first line. The layouts are held by pointer because a QTextLayout can be
        // neither copied nor moved.
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        qreal ascent = 0;
        for (const Cell& cell : cells) {
            // The device is passed so that the text is measured at the PDF's resolution, not the
            // screen's.
            auto layout = std::make_unique<QTextLayout>(cell.text, font, p_.device());
            QTextOption option;
            // A word wider than its column is broken inside rather than run into the next cell.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->beginLayout();
            qreal y = 0;
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                // The width must be set before the height is read and before the next createLine,
                // which goes on where this line's text ended.
                line.setLineWidth(cell.width - 2 * pad);
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout->endLayout();
            if (layout->lineCount() > 0) {
                ascent = std::max(ascent, layout->lineAt(0).ascent());
            }
            layouts.push_back(std::move(layout));
        }
        qreal left = area_.left();
        qreal height = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QTextLayout& layout = *layouts[i];
            // Lowers a cell whose first line has the smaller ascent: with ascents of 36 and 30 the
            // second cell moves down by 6.
            const qreal shift = layout.lineCount() > 0 ? ascent - layout.lineAt(0).ascent() : 0;
            // Only the painting depends on draw_; y_ moves on either way, which is what makes the
            // measuring pass valid.
            if (draw_) {
                p_.setPen(cells[i].colour);
                layout.draw(&p_, QPointF(left + pad, y_ + pad + shift));
            }
            // The shift counts as height, or a lowered cell would reach into the next row.
            height = std::max(height, shift + layout.boundingRect().height());
            left += cells[i].width;
        }
        y_ += height + 2 * pad;
        return height + 2 * pad;
    }

    // Takes no height: the line is centred on y_, the border between two rows.
    void rule() {
        if (draw_) {
            p_.setPen(QPen(Qt::black, 0.5 * pt()));
            p_.drawLine(QPointF(area_.left(), y_), QPointF(area_.right(), y_));
        }
    }

private:
    QPainter& p_;
    QRectF area_;
    qreal scale_;
    bool draw_;
    qreal y_;
};

qreal Draw(QPainter& p, const QRectF& area, const Certificate& c, qreal scale, bool draw) {
    Page page(p, area, scale, draw);
    const qreal w = page.width();
    page.row({{Title(), w}}, page.font(18, true));
    page.skip(6);
    const CertificateMark verdict = c.pass ? CertificateMark::Pass : CertificateMark::Fail;
    page.row({{QCoreApplication::translate("kvt::Certificate", "结果: %1").arg(MarkText(verdict)),
               w, MarkColour(verdict)}},
             page.font(14, true));
    page.skip(10);

    const std::pair<QString, QString> fields[] = {
        {QCoreApplication::translate("kvt::Certificate", "硬件 ID"), QString::number(c.hardwareId)},
        {QCoreApplication::translate("kvt::Certificate", "站地址"), QString::number(c.station)},
        {QCoreApplication::translate("kvt::Certificate", "波特率"), c.baud},
        {QCoreApplication::translate("kvt::Certificate", "停止位"), c.stop},
        {QCoreApplication::translate("kvt::Certificate", "校验"), c.parity},
        {QCoreApplication::translate("kvt::Certificate", "日期"),
         c.checkedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QCoreApplication::translate("kvt::Certificate", "控制台版本"), c.consoleVersion},
    };
    for (const auto& [label, value] : fields) {
        page.row({{label, w * 0.22}, {value, w * 0.78}}, page.font(10), 1 * page.pt());
    }
    page.skip(10);

    // The table: its columns' shares of the width, the header, then CH1..CH9 and the cold
    // junction.
    const qreal shares[] = {0.13, 0.10, 0.08, 0.11, 0.27, 0.08, 0.23};
    // Taking the texts as a reference to an array of seven makes the compiler reject a row with
    // another number of columns.
    const auto line = [&](const QString(&texts)[7], const QFont& font, const QColor& mark) {
        std::vector<Cell> cells;
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            // Column 5 holds the result and is the one that takes the mark's colour.
            cells.push_back({texts[i], w * shares[i], i == 5 ? mark : QColor(Qt::black)});
        }
        page.row(cells, font, 3 * page.pt());
        page.rule();
    };
    page.rule();
    const QString header[7] = {
        QCoreApplication::translate("kvt::Certificate", "通道"),
        QCoreApplication::translate("kvt::Certificate", "输入类型"),
        QCoreApplication::translate("kvt::Certificate", "偏移"),
        QCoreApplication::translate("kvt::Certificate", "错误输出值"),
        QCoreApplication::translate("kvt::Certificate", "读数 (°C)"),
        QCoreApplication::translate("kvt::Certificate", "结果"),
        QCoreApplication::translate("kvt::Certificate", "说明"),
    };
    line(header, page.font(8.5, true), Qt::black);
    const auto channel = [&](const QString& name, const CertificateRow& r) {
        const QString texts[7] = {name,       r.inputType,      r.offset, r.errorOutput,
                                  r.readings, MarkText(r.mark), r.reason};
        line(texts, page.font(8.5), MarkColour(r.mark));
    };
    for (std::size_t ch = 0; ch < c.channels.size(); ++ch) {
        channel(QStringLiteral("CH%1").arg(ch + 1), c.channels[ch]);
    }
    channel(QCoreApplication::translate("kvt::Certificate", "冷端"), c.coldJunction);
    return page.height();
}

}  // namespace

bool WriteCertificate(const Certificate& certificate, const QString& path, QString* error) {
    // Returns false so that a caller can return its result directly; the reason is dropped when no
    // error pointer was given.
    const auto fail = [&error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // Drawn in memory first: the file is saved whole, or not at all.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this block only, the painter declared second so that it
        // is destroyed before the device it paints on.
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Page size, margins and resolution come before the area is computed from them: 180 by 267
        // mm at 300 dpi is about 2126 by 3154 units, with the origin inside the margins.
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("KVT7418 ") + certificate.consoleVersion);
        QPainter painter;
        if (!painter.begin(&writer)) {
            return fail(QCoreApplication::translate("kvt::Certificate", "无法生成 PDF"));
        }
        const QRectF area(0, 0, writer.width(), writer.height());
        // Smaller type until the page holds it all (long reasons wrap to several lines).
        qreal scale = 1;
        // The scales measured are 1, 0.9, 0.81 and so on to 0.531; the bound ends the search
        // there, and the next one, 0.478, is used without measuring.
        while (scale > 0.5 && Draw(painter, area, certificate, scale, false) > area.height()) {
            scale *= 0.9;
        }
        Draw(painter, area, certificate, scale, true);
        // Ending the painter completes the PDF in the buffer, so it must come before pdf.data() is
        // read.
        if (!painter.end()) {
            return fail(QCoreApplication::translate("kvt::Certificate", "无法生成 PDF"));
        }
    }
    QString detail;
    const SaveProblem problem = SaveWholeFile(path, pdf.data(), &detail);
    // The right side runs only on a problem; it stores the text and yields false.
    return problem == SaveProblem::None || fail(SaveProblemText(problem, detail));
}

}  // namespace kvt
