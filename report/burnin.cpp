// SPDX-License-Identifier: GPL-3.0-or-later
#include "burnin.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "csv.h"
#include "pagefont.h"
#include "savefile.h"
#include "stationlist.h"
#include "values.h"

namespace kvt {

namespace {

// A text marked with QT_TRANSLATE_NOOP.
QString Tr(const char* marked) {
    // The context must equal the one in the QT_TRANSLATE_NOOP marks, or the lookup misses and the
    // source text is shown.
    return QCoreApplication::translate("kvt::BurnInReport", marked);
}

// The columns of a row, in the order of the CSV; the PDF's station tables leave out the first
// two (their heading names the station).
enum Column {
    // The values index kColumnNames and, less kFirstTableColumn, the cells of TraceCells. A new
    // column needs its place in all three, and kColumns must stay last because it is the count.
    kStation,
    kHardwareId,
    kChannel,
    kInputType,
    kSamples,
    kFaults,
    kMin,
    kMax,
    kMean,
    kDeviation,
    kDrift,
    kAlarms,
    kAlarmTime,
    kColumns
};

enum class Unit { None, Celsius, Seconds };

struct ColumnName {
    const char* name;
    Unit unit;  // in the CSV's header; the PDF says it once under its heading
};

// The names are only marked here and translated at use, since a constant is set before a
// translator can be installed.
constexpr ColumnName kColumnNames[kColumns] = {
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "站地址"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "硬件 ID"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "通道"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "输入类型"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "样本数"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "故障数"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "最小"), Unit::Celsius},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "最大"), Unit::Celsius},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "平均"), Unit::Celsius},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "标准差"), Unit::Celsius},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "漂移"), Unit::Celsius},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "报警次数"), Unit::None},
    {QT_TRANSLATE_NOOP("kvt::BurnInReport", "报警时长"), Unit::Seconds},
};

QString ColumnHeader(int column, bool withUnit) {
    const ColumnName& c = kColumnNames[column];
    const QString name = Tr(c.name);
    if (!withUnit || c.unit == Unit::None) {
        return name;
    }
    return name + (c.unit == Unit::Celsius ? QStringLiteral(" (°C)") : QStringLiteral(" (s)"));
}

// The traces of the report, by their index among the monitor's traces.
std::vector<int> Traces(const BurnInRun& run) {
    // Both reports take their rows from this list, so the CSV and the PDF cover the same traces.
    std::vector<int> traces;
    for (int trace = 0; trace < monitor::kTraces; ++trace) {
        if (trace != monitor::kColdJunction || run.coldJunction) {
            traces.push_back(trace);
        }
    }
    return traces;
}

// "26:03:09": hours beyond a day keep counting.
QString Duration(std::int64_t ms) {
    // Rounds to the nearest second and takes a negative span as zero: 1499 ms gives 1 s, 1500 ms
    // gives 2 s.
    const std::int64_t seconds = (std::max<std::int64_t>(ms, 0) + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

enum class Form { Csv, Pdf };

QString HardwareIdText(const BurnInStation& s, Form form) {
    // A missing ID stays an empty cell in the CSV, so the column holds numbers or nothing; the PDF
    // says it in words.
    return s.hardwareId        ? QString::number(*s.hardwareId)
           : form == Form::Csv ? QString()
                               : QCoreApplication::translate("kvt::BurnInReport", "未知");
}

// The cells of one trace from the channel on. A figure without a meaning (no value, a single
// value's deviation, a drift before the run's second hour) is an empty cell in the CSV and a
// dash in the PDF.
QStringList TraceCells(const BurnInStation& s, int trace, const monitor::TraceFigures& f,
                       Form form) {
    const QString none = form == Form::Csv ? QString() : QStringLiteral("—");
    const auto number = [&none](bool meant, double value, int decimals) {
        // A drift of -0.001 is shown as no drift, not as "-0.00".
        const double unit = std::pow(10.0, -decimals);
        // Half a unit of the last decimal is the limit: with two decimals, -0.004 becomes 0.00
        // while -0.006 is still shown as -0.01.
        return meant ? QString::number(std::fabs(value) < unit / 2 ? 0.0 : value, 'f', decimals)
                     : none;
    };
    QString channel = QString::fromStdString(monitor::TraceName(trace));
    QString type;
    // inputTypes has entries for the channels only, so the cold junction has to be sorted out
    // before the trace is used as an index.
    if (trace == monitor::kColdJunction) {
        if (form == Form::Pdf) {
            channel = QCoreApplication::translate("kvt::BurnInReport", "冷端");
        }
    } else if (const std::optional<std::uint8_t> code =
                   s.inputTypes[static_cast<std::size_t>(trace)]) {
        type = QString::fromStdString(ValueText(ValueKind::InputType, *code));
    }
    // Covers both the cold junction, which has no input type, and a channel whose type is not
    // known.
    if (type.isEmpty()) {
        type = none;
    }
    // Eleven cells in the order of Column from kChannel on; the table headings and widths are
    // matched to them by position. The alarm time differs by form: 90500 ms is "90.5" in the CSV
    // and "0:01:31" in the PDF.
    return {channel,
            type,
            QString::number(f.values),
            QString::number(f.faults),
            number(f.values > 0, f.min, 1),
            number(f.values > 0, f.max, 1),
            number(f.values > 0, f.mean, 2),
            number(f.values > 1, f.deviation, 2),
            number(f.drift.has_value(), f.drift.value_or(0), 2),
            QString::number(f.alarmsRaised),
            form == Form::Csv ? QString::number(static_cast<double>(f.alarmMs) / 1000.0, 'f', 1)
                              : Duration(f.alarmMs)};
}

QByteArray CsvRow(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        quoted << monitor::CsvField(field);
    }
    // Every row ends in CR LF, the last one too. The UTF-8 here matches the byte order mark that
    // WriteBurnInCsv puts in front.
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

// The result is false in every case, so a caller can report and return in one statement. A null
// error is allowed and drops the message.
bool Fail(QString* error, const QString& path, const QString& why) {
    if (error) {
        *error =
            QCoreApplication::translate("kvt::BurnInReport", "无法写入报告 %1: %2").arg(path, why);
    }
    return false;
}

bool Save(QString* error, const QString& path, const QByteArray& bytes) {
    QString detail;
    const SaveProblem problem = SaveWholeFile(path, bytes, &detail);
    // On success Fail is not reached and *error keeps what it held; otherwise Fail fills it in and
    // its false is the result.
    return problem == SaveProblem::None || Fail(error, path, SaveProblemText(problem, detail));
}

// ---- The PDF ----

QFont Font(qreal points, bool bold = false) {
    return PageFont(points, bold);
}

// Pages from the top down, with a footer on each. Laid out twice: once without drawing to
// count the pages, then drawn with the count in every footer.
class Sheet {
public:
    // Writer, painter and run are held by reference and must outlive the sheet. Positions are in
    // device units; pt_ converts from points, so at 300 dpi one point is about 4.17 units.
    Sheet(QPdfWriter& writer, QPainter& painter, const BurnInRun& run, int pages, bool draw)
        : writer_(writer),
          p_(painter),
          run_(run),
          pages_(pages),
          draw_(draw),
          pt_(writer.resolution() / 72.0),
          area_(0, 0, writer.width(), writer.height()) {
        // The footer's strip is taken off the bottom, so room() ends above it and Keep breaks the
        // page in time.
        body_ = area_.adjusted(0, 0, 0, -FooterHeight());
        // Comes last because it places the first line by body_ and already writes the footer of
        // page 1.
        StartPage();
    }

    qreal pt() const { return pt_; }
    qreal width() const { return body_.width(); }
    qreal left() const { return body_.left(); }
    qreal y() const { return y_; }
    qreal room() const { return body_.bottom() - y_; }
    qreal bodyHeight() const { return body_.height(); }
    int page() const { return page_; }
    bool draw() const { return draw_; }
    QPainter& painter() { return p_; }
    const QPaintDevice* device() const { return &writer_; }

    void NewPage() {
        // The counting pass only raises page_ and leaves the PDF alone. Both passes must break at
        // the same places, or the total in the footers would be wrong.
        if (draw_) {
            writer_.newPage();
        }
        ++page_;
        StartPage();
    }
    // A new page unless `height` fits on this one (or this one is still empty).
    void Keep(qreal height) {
        if (height > room() && y_ > body_.top()) {
            NewPage();
        }
    }
    // Takes points, while Advance takes device units such as a LineHeight; mixing them up at 300
    // dpi is off by a factor of about four.
    void Skip(qreal points) { y_ += points * pt_; }
    void Advance(qreal deviceUnits) { y_ += deviceUnits; }

    qreal LineHeight(const QFont& font) const {
        // Measured for the writer, not the screen, so the height is in the page's own units. The
        // factor adds space between lines.
        return QFontMetricsF(font, device()).height() * 1.35;
    }
    qreal TextWidth(const QFont& font, const QString& text) const {
        return QFontMetricsF(font, device()).horizontalAdvance(text);
    }

    // One line of text in [x, x + w) at the current line, by `align` (left or right).
    void Text(const QString& text, const QFont& font, qreal x, qreal w,
              Qt::Alignment align = Qt::AlignLeft, const QColor& colour = Qt::black) {
        // Text leaves y_ alone in both passes: several calls can fill one line, and the caller
        // then moves on with Advance.
        if (!draw_) {
            return;
        }
        const QFontMetricsF m(font, device());
        // Centres the font in its taller line. A font 40 units high has a line of 54, so 7 units
        // stay free above it before the ascent is added.
        const qreal baseline = y_ + (LineHeight(font) - m.height()) / 2 + m.ascent();
        // Nothing is clipped to w: a text that is too wide runs out on the left when
        // right-aligned, on the right otherwise.
        const qreal at = align & Qt::AlignRight ? x + w - m.horizontalAdvance(text) : x;
        p_.setFont(font);
        p_.setPen(colour);
        p_.drawText(QPointF(at, baseline), text);
    }

    // Text wrapped to the body's width from `indent`; moves on by its height.
    void Paragraph(const QString& text, const QFont& font, qreal indent = 0) {
        const QRectF box(left() + indent, y_, width() - indent, room());
        // The painter measures with its current font, so this is set in the counting pass too;
        // otherwise the two passes could wrap differently.
        p_.setFont(font);
        const QRectF used = p_.boundingRect(box, Qt::TextWordWrap, text);
        // May start a new page and so change y_, which is why the drawing below builds its
        // rectangle anew instead of using the measured one. The width is the same, so the height
        // still holds.
        Keep(used.height());
        if (draw_) {
            p_.setPen(Qt::black);
            p_.drawText(QRectF(left() + indent, y_, width() - indent, used.height()),
                        Qt::TextWordWrap, text);
        }
        y_ += used.height();
    }

    // Draws at the current height without moving on, so a rule sits on the border between two
    // lines.
    void Rule(qreal weight = 0.5) {
        if (draw_) {
            p_.setPen(QPen(Qt::black, weight * pt_));
            p_.drawLine(QPointF(body_.left(), y_), QPointF(body_.right(), y_));
        }
    }

private:
    // The font size must match the footer's font in StartPage; the 6 points keep the body clear of
    // it.
    qreal FooterHeight() const { return LineHeight(Font(8)) + 6 * pt_; }

    void StartPage() {
        y_ = body_.top();
        const QFont font = Font(8);
        // Text writes at y_, so y_ is lent to the footer line and put back to the top of the body
        // afterwards.
        const qreal saved = y_;
        y_ = area_.bottom() - LineHeight(font);
        Text(QCoreApplication::translate("kvt::BurnInReport", "KVT7418 老化报告") +
                 QStringLiteral(" · ") + run_.port,
             font, area_.left(), area_.width() / 2, Qt::AlignLeft, Qt::darkGray);
        // In the counting pass pages_ is 0, which does not show because Text returns before it
        // draws.
        Text(QCoreApplication::translate("kvt::BurnInReport", "第 %1 页, 共 %2 页")
                 .arg(page_)
                 .arg(pages_),
             font, area_.left(), area_.width(), Qt::AlignRight, Qt::darkGray);
        y_ = saved;
    }

    QPdfWriter& writer_;
    QPainter& p_;
    const BurnInRun& run_;
    int pages_;
    bool draw_;
    qreal pt_;
    QRectF area_;
    QRectF body_;
    int page_ = 1;
    qreal y_ = 0;
};

QString LocalTime(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QStringLiteral("—");
}

void DrawHeading(Sheet& sheet, const BurnInRun& run) {
    const QFont title = Font(18, true);
    sheet.Text(QCoreApplication::translate("kvt::BurnInReport", "KVT7418 老化报告"), title,
               sheet.left(), sheet.width());
    sheet.Advance(sheet.LineHeight(title));
    sheet.Skip(6);

    std::vector<int> stations;
    for (const BurnInStation& s : run.stations) {
        stations.push_back(s.station);
    }
    // Sorts a copy for the list of addresses; the hardware IDs and the tables keep the order of
    // run.stations.
    std::sort(stations.begin(), stations.end());
    // Needs both times. An end before the start comes out as 0:00:00, since Duration takes
    // negative spans as zero.
    const QString duration = run.start.isValid() && run.end.isValid()
                                 ? Duration(run.start.msecsTo(run.end))
                                 : QStringLiteral("—");
    const std::pair<const char*, QString> fields[] = {
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "串口"), run.port},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "波特率"), QString::number(run.baud)},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "校验"), run.parity},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "停止位"), run.stop},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "站地址"),
         QString::fromStdString(monitor::StationListText(stations))},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "开始"), LocalTime(run.start)},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "结束"), LocalTime(run.end)},
        {QT_TRANSLATE_NOOP("kvt::BurnInReport", "时长"), duration},
    };
    const QFont font = Font(10);
    const qreal labelWidth = sheet.width() * 0.2;
    const qreal line = sheet.LineHeight(font);
    for (const auto& [label, value] : fields) {
        // Checked line by line, so a long heading can go on over a page break.
        sheet.Keep(line);
        sheet.Text(Tr(label), font, sheet.left(), labelWidth);
        sheet.Text(value, font, sheet.left() + labelWidth, sheet.width() - labelWidth);
        sheet.Advance(line);
    }
    // The hardware IDs, four stations to a line.
    constexpr int kPerLine = 4;
    // The label takes a fifth of the width, so each of the four cells gets a fifth as well.
    const qreal cell = (sheet.width() - labelWidth) / kPerLine;
    for (std::size_t i = 0; i < run.stations.size(); i += kPerLine) {
        sheet.Keep(line);
        if (i == 0) {
            sheet.Text(QCoreApplication::translate("kvt::BurnInReport", "硬件 ID"), font,
                       sheet.left(), labelWidth);
        }
        // The last line may be short: ten stations start lines at 0, 4 and 8, and the third holds
        // two.
        for (std::size_t j = i; j < std::min(run.stations.size(), i + kPerLine); ++j) {
            const BurnInStation& s = run.stations[j];
            sheet.Text(QCoreApplication::translate("kvt::BurnInReport", "站 %1: %2")
                           .arg(s.station)
                           .arg(HardwareIdText(s, Form::Pdf)),
                       font, sheet.left() + labelWidth + cell * static_cast<qreal>(j - i), cell);
        }
        sheet.Advance(line);
    }
    sheet.Skip(6);
    sheet.Paragraph(
        QCoreApplication::translate(
            "kvt::BurnInReport",
            "温度以 °C 计。样本数: 有值的读数; 故障数: 带故障标记的读数。漂移: 运行最后"
            "一小时的平均值减去第一小时的平均值, 运行不足两小时时无。报警时长 (时:分:秒): "
            "至少一个报警存在的时间。"),
        Font(8));
    sheet.Skip(8);
}

void DrawChart(Sheet& sheet, const BurnInChart& chart) {
    // A picture plays back at its own resolution: one of its units is 1/logicalDpi of an inch
    // on any device.
    const auto* picture = std::get_if<QPicture>(&chart);
    // For a picture recorded at 96 dpi and a writer at 300 dpi this is 3.125 device units per
    // picture unit.
    const qreal playback =
        picture ? sheet.device()->logicalDpiX() / static_cast<qreal>(picture->logicalDpiX()) : 1;
    QSizeF size;
    if (const auto* image = std::get_if<QImage>(&chart)) {
        size = image->size();
    } else if (picture) {
        size = picture->boundingRect().size();
    }
    // Also the way out when no chart was handed in, as a default QSizeF counts as empty. It has to
    // stand before the divisions by width and height.
    if (size.isEmpty()) {
        return;
    }
    // On the first page below the heading when it fits there at a good size; otherwise on a
    // page of its own.
    const qreal natural = sheet.width() * size.height() / size.width();
    // At most 45 percent of the body, to leave room for tables: with a body of 3000 units, a chart
    // of natural height 2000 is cut to 1350.
    qreal height = std::min(natural, sheet.bodyHeight() * 0.45);
    const bool ownPage = height > sheet.room();
    if (ownPage) {
        sheet.NewPage();
        // On a page of its own the chart may use the full height of the body.
        height = std::min(natural, sheet.bodyHeight());
    }
    // Worked back from the final height, so the proportions hold; a chart made lower also gets
    // narrower and is centred.
    const qreal width = height * size.width() / size.height();
    const QRectF target(sheet.left() + (sheet.width() - width) / 2, sheet.y(), width, height);
    if (sheet.draw()) {
        QPainter& p = sheet.painter();
        if (const auto* image = std::get_if<QImage>(&chart)) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, *image);
        } else {
            // The shift and scale must not reach the text drawn after the chart, so the painter's
            // state is restored below.
            p.save();
            p.translate(target.topLeft());
            // Dividing by playback cancels the scaling that drawPicture does itself. A picture 800
            // units wide for a target of 1600 at 3.125 gets the scale 0.64, and 800 * 3.125 * 0.64
            // is 1600.
            p.scale(width / size.width() / playback, height / size.height() / playback);
            // The picture's bounds need not start at the origin; the shift, in played-back units,
            // brings their corner onto the target's.
            p.drawPicture(-QPointF(picture->boundingRect().topLeft()) * playback, *picture);
            p.restore();
        }
    }
    sheet.Advance(height);
    if (ownPage) {
        // The tables start on a fresh page, not below a chart that has its own.
        sheet.NewPage();
    } else {
        sheet.Skip(12);
    }
}

// The station tables' columns: their widths (device units) and the size of their type, chosen
// so that the widest text of every column fits.
struct TableShape {
    std::vector<qreal> widths;
    qreal points = 8;
    qreal pad = 0;
};

// Subtracting this from a Column gives the index of a table cell. It works because the columns
// left out are the first ones.
constexpr int kFirstTableColumn = kChannel;

// Measures the tables of all stations together, so one type size and one set of widths serve them
// all and their columns line up.
TableShape Shape(const Sheet& sheet, const std::vector<std::vector<QStringList>>& tables) {
    TableShape shape;
    shape.pad = 3 * sheet.pt();
    // One step may not be enough, because the padding does not shrink with the type; each try
    // measures again at the new size, up to eight times.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QFont head = Font(shape.points, true);
        const QFont body = Font(shape.points);
        // Resets the widths, since the maximum below would otherwise keep those of the larger type
        // from the try before.
        shape.widths.assign(kColumns - kFirstTableColumn, 0);
        for (int c = kFirstTableColumn; c < kColumns; ++c) {
            shape.widths[c - kFirstTableColumn] = sheet.TextWidth(head, ColumnHeader(c, false));
        }
        for (const std::vector<QStringList>& rows : tables) {
            for (const QStringList& cells : rows) {
                for (int i = 0; i < cells.size(); ++i) {
                    shape.widths[static_cast<std::size_t>(i)] = std::max(
                        shape.widths[static_cast<std::size_t>(i)], sheet.TextWidth(body, cells[i]));
                }
            }
        }
        qreal total = 0;
        for (qreal& w : shape.widths) {
            w += 2 * shape.pad;
            total += w;
        }
        if (total <= sheet.width()) {
            // The room left over, shared out evenly.
            const qreal extra = (sheet.width() - total) / static_cast<qreal>(shape.widths.size());
            for (qreal& w : shape.widths) {
                w += extra;
            }
            return shape;
        }
        // Shrinks in proportion, with 2 percent to spare and by no more than half at once: a total
        // of 2200 on a width of 2000 takes 8 points to about 7.1.
        shape.points *= std::max(0.5, sheet.width() / total * 0.98);
    }
    return shape;
}

void DrawTableRow(Sheet& sheet, const TableShape& shape, const QStringList& cells,
                  const QFont& font) {
    qreal x = sheet.left();
    for (int i = 0; i < cells.size(); ++i) {
        const qreal w = shape.widths[static_cast<std::size_t>(i)];
        // The channel and its input type from the left, the figures from the right.
        const Qt::Alignment align =
            i < kSamples - kFirstTableColumn ? Qt::AlignLeft : Qt::AlignRight;
        // Uses the same padding on both sides that Shape added to the width, so a left-aligned
        // text does not touch a right-aligned neighbour.
        sheet.Text(cells[i], font, x + shape.pad, w - 2 * shape.pad, align);
        x += w;
    }
    sheet.Advance(sheet.LineHeight(font));
}

void DrawStation(Sheet& sheet, const TableShape& shape, const BurnInStation& s,
                 const monitor::StationFigures& figures, const std::vector<QStringList>& rows) {
    const QFont title = Font(11, true);
    const QFont summary = Font(8.5);
    const QFont head = Font(shape.points, true);
    const QFont body = Font(shape.points);
    // The full height of the block, so Keep moves it to the next page as a whole. The 14 points
    // are the skips of 2 and 12 below; a change there has to be made here too.
    const qreal height = sheet.LineHeight(title) + sheet.LineHeight(summary) +
                         sheet.LineHeight(head) +
                         sheet.LineHeight(body) * static_cast<qreal>(rows.size()) + 14 * sheet.pt();
    sheet.Keep(height);
    sheet.Text(QCoreApplication::translate("kvt::BurnInReport", "站 %1 · 硬件 ID %2")
                   .arg(s.station)
                   .arg(HardwareIdText(s, Form::Pdf)),
               title, sheet.left(), sheet.width());
    sheet.Advance(sheet.LineHeight(title));
    sheet.Text(QCoreApplication::translate(
                   "kvt::BurnInReport", "周期 %1 · 无应答 %2 · 无应答报警 %3 · 无应答报警时长 %4")
                   .arg(figures.cycles)
                   .arg(figures.unanswered)
                   .arg(figures.alarmsRaised)
                   .arg(Duration(figures.alarmMs)),
               summary, sheet.left(), sheet.width());
    sheet.Advance(sheet.LineHeight(summary));
    sheet.Skip(2);
    sheet.Rule();
    QStringList header;
    for (int c = kFirstTableColumn; c < kColumns; ++c) {
        header << ColumnHeader(c, false);
    }
    DrawTableRow(sheet, shape, header, head);
    sheet.Rule(0.3);
    for (const QStringList& cells : rows) {
        DrawTableRow(sheet, shape, cells, body);
    }
    sheet.Rule();
    sheet.Skip(12);
}

// Runs once to count and once to draw, with the same layout steps both times; only the calls that
// put something on the page depend on draw. The result is the number of the last page.
int DrawReport(QPdfWriter& writer, QPainter& painter, const BurnInRun& run,
               const monitor::RunStats& stats, const BurnInChart& chart, int pages, bool draw) {
    Sheet sheet(writer, painter, run, pages, draw);
    DrawHeading(sheet, run);
    DrawChart(sheet, chart);
    const std::vector<int> traces = Traces(run);
    std::vector<std::vector<QStringList>> tables;
    for (const BurnInStation& s : run.stations) {
        // The reference is used only within this turn of the loop, because the next emplace_back
        // may move the vectors.
        std::vector<QStringList>& rows = tables.emplace_back();
        for (int trace : traces) {
            rows.push_back(
                TraceCells(s, trace, stats.Trace(s.station, trace, run.endMs), Form::Pdf));
        }
    }
    // Needs the cells of every station, so all tables are filled before the first one is drawn.
    const TableShape shape = Shape(sheet, tables);
    for (std::size_t i = 0; i < run.stations.size(); ++i) {
        const BurnInStation& s = run.stations[i];
        // tables[i] belongs to run.stations[i], as both were gone through in the same order.
        DrawStation(sheet, shape, s, stats.Station(s.station, run.endMs), tables[i]);
    }
    return sheet.page();
}

}  // namespace

bool WriteBurnInCsv(const BurnInRun& run, const monitor::RunStats& stats, const QString& path,
                    QString* error) {
    // The byte order mark must be the very first bytes; spreadsheets use it to recognise UTF-8,
    // which the Chinese headings need.
    QByteArray bytes(monitor::kUtf8Bom);
    QStringList header;
    for (int c = 0; c < kColumns; ++c) {
        header << ColumnHeader(c, true);
    }
    bytes += CsvRow(header);
    const std::vector<int> traces = Traces(run);
    for (const BurnInStation& s : run.stations) {
        for (int trace : traces) {
            bytes +=
                CsvRow(QStringList{QString::number(s.station), HardwareIdText(s, Form::Csv)} +
                       TraceCells(s, trace, stats.Trace(s.station, trace, run.endMs), Form::Csv));
        }
    }
    return Save(error, path, bytes);
}

bool WriteBurnInPdf(const BurnInRun& run, const monitor::RunStats& stats, const BurnInChart& chart,
                    const QString& path, QString* error) {
    // Drawn in memory first: the file is saved whole, or not at all.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // Declared after the buffer and before the painter, so the painter goes first and the
        // writer next, while the buffer they write to still exists.
        QPdfWriter writer(&pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // Page size, margins and resolution are set before the painter begins, as Sheet takes its
        // measures from them.
        writer.setResolution(300);
        writer.setTitle(QCoreApplication::translate("kvt::BurnInReport", "KVT7418 老化报告"));
        writer.setCreator(QStringLiteral("KVT7418"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            return Fail(error, path,
                        QCoreApplication::translate("kvt::BurnInReport", "无法生成 PDF"));
        }
        // The painter must already be active here, because Paragraph measures with it. The page
        // count is not known yet and goes in as 0.
        const int pages = DrawReport(writer, painter, run, stats, chart, 0, false);
        DrawReport(writer, painter, run, stats, chart, pages, true);
        // Ending the painter completes the PDF in the buffer. If that fails, the function returns
        // before Save and the file at path is not touched.
        if (!painter.end()) {
            return Fail(error, path,
                        QCoreApplication::translate("kvt::BurnInReport", "无法生成 PDF"));
        }
    }
    return Save(error, path, pdf.data());
}

}  // namespace kvt
