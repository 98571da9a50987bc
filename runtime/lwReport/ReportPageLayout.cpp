/*
 * Breaks a report table into pages and paints any one of them. The constructor measures the fonts
 * on the device and derives heights, rows per page, page count and column widths from them, asking
 * the table for its columns, title and row counts but for no cell text. DrawPage then stacks
 * header, column titles, rows and page footer from the top by advancing one y coordinate, using
 * those stored measures. The constructor and the drawing methods must therefore agree on each
 * height: a block that grows in one and not in the other pushes rows into the page footer.
 */
#include "ReportPageLayout.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace lwreport {

namespace {

// Excel's pixels of a width in characters (7-pixel digits, 5 of padding) and
// the width of a column without its own.
constexpr double CharacterPixels = 7;
constexpr double CharacterPadding = 5;
constexpr double DefaultColumnPixels = 64;

// Font sizes in points.
constexpr double TitlePoints = 14;
constexpr double InfoPoints = 9;
constexpr double BodyPoints = 9;
constexpr double FooterPoints = 8;

// A text may shrink to this share of its font before it is cut with "…".
constexpr double SmallestShare = 0.75;

QFont FontOf(double points, bool bold) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The horizontal resolution stands for both axes; a device that reports none counts as 72, which
// keeps later divisions and font scaling away from zero.
double DeviceDpi(const QPagedPaintDevice& device) {
    const int dpi = device.logicalDpiX();
    return dpi > 0 ? dpi : 72;
}

// The column's width in pixels at the layout's screen resolution.
double ScreenPixels(const ReportColumn& column) {
    // A width of zero or less means the column has none of its own. A width of 10 characters gives
    // 10 * 7 + 5 = 75 pixels.
    if (column.Width <= 0)
        return DefaultColumnPixels;
    return column.Unit == WidthUnit::Pixels ? column.Width
                                            : column.Width * CharacterPixels + CharacterPadding;
}

Qt::Alignment CellAlignment(const ReportColumn& column) {
    switch (column.Alignment) {
    case ColumnAlignment::Left:
        return Qt::AlignLeft;
    case ColumnAlignment::Center:
        return Qt::AlignHCenter;
    case ColumnAlignment::Right:
        return Qt::AlignRight;
    case ColumnAlignment::Default:
        break;
    }
    // Without an explicit alignment numbers go right, and dates and texts go left.
    return column.Kind == ColumnKind::Number ? Qt::AlignRight : Qt::AlignLeft;
}

// The characters of numbers and dates, whose width is bounded by the widest
// of them.
bool OnlyDigits(const QString& text) {
    // True for an empty text too. DrawCell relies on this set matching the characters measured
    // into FDigitWidth; a character added here must be added there.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < u'0' || u > u'9') && u != u',' && u != u'.' && u != u'-' && u != u' ')
            return false;
    }
    return true;
}

// A cell's text on one line.
QString OneLine(QString text) {
    // Each character is replaced by one blank, so a CR LF pair leaves two.
    return text.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
}

} // namespace

std::vector<double> ReportPageLayout::NaturalWidths(const PrintTable& table,
                                                    const PrintLayout& layout, double dpi) {
    // Screen pixels to device pixels: at 600 dpi and a 96 dpi screen the factor is 6.25, so a 64
    // pixel column becomes 400. A screen resolution of zero or less counts as 96.
    const double scale = dpi / (layout.ScreenDpi > 0 ? layout.ScreenDpi : 96);
    std::vector<double> widths;
    widths.reserve(table.Columns().size());
    for (const ReportColumn& column : table.Columns())
        widths.push_back(ScreenPixels(column) * scale);
    return widths;
}

QPageLayout::Orientation ReportPageLayout::Orientation(const PrintTable& table,
                                                       const PrintLayout& layout,
                                                       QPagedPaintDevice& device) {
    // Fitted columns fill whatever width the page has, so there is nothing to gain from turning
    // it.
    if (layout.FitToPageWidth)
        return QPageLayout::Portrait;
    const double dpi = DeviceDpi(device);
    // A copy is turned to portrait for measuring; the device keeps its own page layout.
    QPageLayout portrait = device.pageLayout();
    portrait.setOrientation(QPageLayout::Portrait);
    const double pageWidth = portrait.paintRectPixels(static_cast<int>(dpi)).width();
    double natural = 0;
    for (double w : NaturalWidths(table, layout, dpi))
        natural += w;
    return natural > pageWidth ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The metrics members are built from the font members, so the fonts must stay declared before them
// in the class.
ReportPageLayout::ReportPageLayout(PrintTable& table, const PrintLayout& layout,
                                   QPagedPaintDevice& device)
    : FTable(table), FLayout(layout), FTitleFont(FontOf(TitlePoints, true)),
      FInfoFont(FontOf(InfoPoints, false)), FHeaderFont(FontOf(BodyPoints, true)),
      FBodyFont(FontOf(BodyPoints, false)), FFooterFont(FontOf(FooterPoints, false)),
      FInfoMetrics(FInfoFont, &device), FHeaderMetrics(FHeaderFont, &device),
      FBodyMetrics(FBodyFont, &device) {
    FResolution = DeviceDpi(device);
    const QRect area = device.pageLayout().paintRectPixels(static_cast<int>(FResolution));
    FWidth = area.width();
    FHeight = area.height();
    // Two points of padding and a frame line of half a point, both scaled to the device: at 600
    // dpi about 16.7 and 4.2 pixels. The line is at least one pixel wide.
    FPadding = FResolution * 2 / 72;
    FLineWidth = std::max(1.0, FResolution / 144);

    const QFontMetricsF title(FTitleFont, &device);
    const QFontMetricsF footer(FFooterFont, &device);
    FTitleHeight = table.Title().isEmpty() ? 0 : title.height() * 2;
    if (layout.PrintTime.isValid())
        FPrintTime = QStringLiteral("打印时间：%1")
                         .arg(layout.PrintTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    // A print time without header lines still needs a line to stand on.
    FInfoLines = static_cast<int>(layout.HeaderLines.size());
    if (FInfoLines == 0 && !FPrintTime.isEmpty())
        FInfoLines = 1;
    FInfoLine = FInfoMetrics.lineSpacing();
    FHeaderHeight = FHeaderMetrics.height() + 2 * FPadding;
    FRowHeight = FBodyMetrics.height() + 2 * FPadding;
    // The widest advance over both the body and the header font, since DrawCell uses this bound
    // for cells in either.
    for (const QChar c : QStringLiteral("0123456789,.- "))
        FDigitWidth = std::max(
            {FDigitWidth, FBodyMetrics.horizontalAdvance(c), FHeaderMetrics.horizontalAdvance(c)});
    FFooterHeight = footer.height() * 2;
    // The same sum DrawHeader adds to y: the lines, then one padding, or nothing without lines.
    const double info = FInfoLines > 0 ? FInfoLines * FInfoLine + FPadding : 0;
    const double rowsArea = FHeight - FTitleHeight - info - FHeaderHeight - FFooterHeight;
    // At least one row, even on a page too short for it; otherwise the page count below would
    // divide by zero.
    FRowsPerPage = std::max<qint64>(1, static_cast<qint64>(std::floor(rowsArea / FRowHeight)));
    // Rows from this index on are footer rows and are drawn by DrawFooterRow.
    FDataRows = table.RowCount() - table.FooterRows();
    // Rounded up: 101 rows at 50 a page give (101 + 49) / 50 = 3 pages. A table without rows still
    // gets one page, which shows its column titles.
    const qint64 pages = (table.RowCount() + FRowsPerPage - 1) / FRowsPerPage;
    FPages = static_cast<int>(std::clamp<qint64>(pages, 1, INT_MAX));

    FWidths = NaturalWidths(table, layout, FResolution);
    double total = 0;
    for (double w : FWidths)
        total += w;
    // One factor for all columns keeps their proportions: 300 and 100 on a page 200 wide become
    // 150 and 50. The check for a positive total guards the division.
    if (total > 0 && (layout.FitToPageWidth || total > FWidth))
        for (double& w : FWidths)
            w *= FWidth / total;
}

// Rows before the first map to page 0 and rows past the end to the last page, so a caller may pass
// a row without checking it.
int ReportPageLayout::PageOfRow(qint64 row) const {
    if (row <= 0)
        return 0;
    return static_cast<int>(std::min<qint64>(row / FRowsPerPage, FPages - 1));
}

// Limited to the row count, so a page past the end has FirstRow equal to EndRow and draws no rows;
// a negative page counts as page 0.
qint64 ReportPageLayout::FirstRow(int page) const {
    return std::min(FTable.RowCount(), static_cast<qint64>(std::max(page, 0)) * FRowsPerPage);
}

qint64 ReportPageLayout::EndRow(int page) const {
    return std::min(FTable.RowCount(), FirstRow(page) + FRowsPerPage);
}

// `metrics` must belong to the font the painter has set, because the fit is judged by the metrics
// and the text drawn with the painter's font. Empty cells get their frame only.
void ReportPageLayout::DrawCell(QPainter& painter, const QRectF& cell, const QString& text,
                                Qt::Alignment alignment, const QFontMetricsF& metrics,
                                bool keepWhole) const {
    painter.drawRect(cell);
    if (text.isEmpty())
        return;
    const QString line = OneLine(text);
    const QRectF inner = cell.adjusted(FPadding, 0, -FPadding, 0);
    const int flags = static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine);
    // A number short enough to fit however wide its digits are needs no
    // measuring.
    if (inner.width() <= 0 || (line.size() * FDigitWidth <= inner.width() && OnlyDigits(line))) {
        painter.drawText(inner, flags, line);
        return;
    }
    const double natural = metrics.horizontalAdvance(line);
    if (natural <= inner.width()) {
        painter.drawText(inner, flags, line);
        return;
    }
    // With 80 pixels for a text of 100 the share is 0.8 and 9 points become 7.2. With a text of
    // 160 it is 0.5: a kept text goes down to 4.5 points, another stops at 6.75 and is elided.
    const double share = inner.width() / natural;
    const QFont original = painter.font();
    QFont smaller = original;
    smaller.setPointSizeF(original.pointSizeF() *
                          (keepWhole ? share : std::max(share, SmallestShare)));
    painter.setFont(smaller);
    // Measured again in the smaller font, as `metrics` still describes the full size.
    const QString shown = keepWhole ? line
                                    : QFontMetricsF(smaller, painter.device())
                                          .elidedText(line, Qt::ElideRight, inner.width());
    painter.drawText(inner, flags, shown);
    // The caller sets the font once for a whole run of cells, so the next cell must find it at
    // full size again.
    painter.setFont(original);
}

// Moves y down by exactly the heights the constructor subtracted from the page; the title is
// placed at the top, so y has to come in as 0.
void ReportPageLayout::DrawHeader(QPainter& painter, double& y) const {
    if (FTitleHeight > 0) {
        painter.setFont(FTitleFont);
        const QFontMetricsF title(FTitleFont, painter.device());
        painter.drawText(QRectF(0, 0, FWidth, FTitleHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         title.elidedText(FTable.Title(), Qt::ElideRight, FWidth));
        y += FTitleHeight;
    }
    if (FInfoLines == 0)
        return;
    painter.setFont(FInfoFont);
    // The four paddings keep a gap between an elided header line and the print time beside it.
    const double timeWidth =
        FPrintTime.isEmpty() ? 0 : FInfoMetrics.horizontalAdvance(FPrintTime) + 4 * FPadding;
    for (int i = 0; i < FInfoLines; ++i) {
        const QRectF line(0, y, FWidth, FInfoLine);
        const bool last = i == FInfoLines - 1;
        // False when the single line exists for the print time alone and there is no header text
        // to index.
        if (i < FLayout.HeaderLines.size()) {
            const double room = last ? FWidth - timeWidth : FWidth;
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             FInfoMetrics.elidedText(OneLine(FLayout.HeaderLines[i]),
                                                     Qt::ElideRight, std::max(0.0, room)));
        }
        if (last && !FPrintTime.isEmpty())
            painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             FPrintTime);
        y += FInfoLine;
    }
    y += FPadding;
}

// Each cell is asked for its text once, left to right. Numbers and dates shrink as far as needed,
// because a cut number would read as a different one.
void ReportPageLayout::DrawRow(QPainter& painter, qint64 row, double y) const {
    double x = 0;
    for (int c = 0; c < FTable.ColumnCount(); ++c) {
        const double w = FWidths[static_cast<size_t>(c)];
        const ReportColumn& column = FTable.Column(c);
        DrawCell(painter, QRectF(x, y, w, FRowHeight), FTable.CellText(row, c),
                 CellAlignment(column), FBodyMetrics,
                 column.Kind == ColumnKind::Number || column.Kind == ColumnKind::Date);
        x += w;
    }
}

// Works in two passes: first each text claims empty neighbours until it fits, then the frames are
// drawn. Claims must be complete before drawing, since a cell may be claimed by a text further
// right.
void ReportPageLayout::DrawFooterRow(QPainter& painter, qint64 row, double y) const {
    struct Cell {
        double Left = 0;
        double Width = 0;
        QString Text;
        Qt::Alignment Align = Qt::AlignLeft;
        int First = 0; // the cells [First, Last] the text is drawn over
        int Last = 0;
        bool Taken = false; // spanned by a neighbour's text
    };
    const int count = FTable.ColumnCount();
    std::vector<Cell> cells(static_cast<size_t>(count));
    double x = 0;
    for (int c = 0; c < count; ++c) {
        Cell& cell = cells[static_cast<size_t>(c)];
        cell.Left = x;
        cell.Width = FWidths[static_cast<size_t>(c)];
        cell.Text = OneLine(FTable.CellText(row, c));
        cell.Align = CellAlignment(FTable.Column(c));
        cell.First = cell.Last = c;
        x += cell.Width;
    }
    const auto span = [&](const Cell& cell) {
        const Cell& first = cells[static_cast<size_t>(cell.First)];
        const Cell& last = cells[static_cast<size_t>(cell.Last)];
        return QRectF(first.Left, y, last.Left + last.Width - first.Left, FRowHeight);
    };
    // Only an empty cell nobody has claimed can be taken, so no text is ever hidden and no two
    // spans overlap.
    const auto free = [&](int i) {
        if (i < 0 || i >= count)
            return false;
        const Cell& other = cells[static_cast<size_t>(i)];
        return other.Text.isEmpty() && !other.Taken;
    };
    for (Cell& cell : cells) {
        if (cell.Text.isEmpty())
            continue;
        // Includes the padding DrawCell takes off at both sides; without it a text judged to fit
        // would still be shrunk.
        const double need = FBodyMetrics.horizontalAdvance(cell.Text) + 2 * FPadding;
        const bool left = cell.Align != Qt::AlignLeft;
        const bool right = cell.Align != Qt::AlignRight;
        // Each turn claims one more cell or stops. A right-aligned text needing 150 in a cell of
        // 60, with two empty cells of 60 to its left, claims both and gets 180. A centred text
        // tries its left side first and goes right once that is blocked.
        while (span(cell).width() < need) {
            if (left && free(cell.First - 1))
                cells[static_cast<size_t>(--cell.First)].Taken = true;
            else if (right && free(cell.Last + 1))
                cells[static_cast<size_t>(++cell.Last)].Taken = true;
            else
                break;
        }
    }
    // Each text in one frame over the cells it spans; the other cells framed
    // on their own.
    for (const Cell& cell : cells)
        if (!cell.Taken)
            DrawCell(painter, span(cell), cell.Text, cell.Align, FBodyMetrics, true);
}

// Sets its own pen, brush and fonts, so it does not depend on what an earlier page left in the
// painter.
void ReportPageLayout::DrawPage(QPainter& painter, int page) const {
    QPen pen(Qt::black);
    pen.setWidthF(FLineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    double y = 0;
    DrawHeader(painter, y);

    painter.setFont(FHeaderFont);
    double x = 0;
    for (int c = 0; c < FTable.ColumnCount(); ++c) {
        const double w = FWidths[static_cast<size_t>(c)];
        DrawCell(painter, QRectF(x, y, w, FHeaderHeight), FTable.Column(c).Title, Qt::AlignHCenter,
                 FHeaderMetrics, false);
        x += w;
    }
    y += FHeaderHeight;

    // Set once here for data and footer rows alike; both are measured with FBodyMetrics.
    painter.setFont(FBodyFont);
    const qint64 end = EndRow(page);
    for (qint64 r = FirstRow(page); r < end; ++r) {
        if (r < FDataRows)
            DrawRow(painter, r, y);
        else
            DrawFooterRow(painter, r, y);
        y += FRowHeight;
    }

    painter.setFont(FFooterFont);
    // Placed from the bottom edge, so it stays put on a last page with few rows.
    const QRectF footer(0, FHeight - FFooterHeight, FWidth, FFooterHeight);
    if (!FLayout.FooterText.isEmpty())
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         FLayout.FooterText);
    // Pages count from 0 in the code and from 1 on paper.
    painter.drawText(footer, Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(FPages));
}

} // namespace lwreport
