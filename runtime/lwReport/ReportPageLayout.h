#pragma once
// ReportPageLayout: the pages of a report table on a paged device (a
// printer, a PDF writer), counted and broken without drawing them, and any
// one page drawn on demand. Every row has the same height, so the page count
// and each page's rows follow from the page size alone: making the layout
// reads no row, and drawing a page reads only that page's rows, each once,
// in order.
//
// A page, inside the device's printable area (device pixels, the origin at
// its top left corner):
//   - the table's title (when it has one), centred and bold;
//   - the header lines (PrintLayout::HeaderLines: what the rows were chosen
//     by), one each, left, elided at the right when too long; the print time
//     "打印时间：yyyy-MM-dd hh:mm" at the right of the last of them;
//   - the column titles, bold and centred in framed cells;
//   - the rows, one line each in framed cells, as many as the page holds;
//     alignment as the column's (numbers right unless set otherwise); a line
//     break shows as a blank. A text too long for its cell is drawn smaller;
//     numbers and dates keep every digit, other texts are cut with "…" once
//     shrunk by a quarter;
//   - the footer (totals) rows, the table's last FooterRows(), at the rows'
//     size: a footer text wider than its cell spreads over the empty footer
//     cells beside it, on the side it grows to (left of a right-aligned text,
//     right of a left-aligned one, both of a centred one), as the grid shows
//     its footer; only what still does not fit is drawn smaller, never cut;
//   - the page footer: an optional text on the left and "第 N 页 / 共 M 页" in
//     the middle.
//
// Column widths: the columns' own widths (pixels at PrintLayout::ScreenDpi,
// or Excel characters), scaled to the device's resolution. With
// FitToPageWidth they are stretched or shrunk to fill the page width exactly;
// without it they keep their width unless together they are wider than the
// page, then they are shrunk to fit (nothing is cut off at the right edge).

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <vector>

#include "PrintTable.h"

class QPagedPaintDevice;
class QPainter;

namespace lwreport {

class ReportPageLayout {
public:
    // The pages of `table` on `device`'s current page layout; the fonts are
    // measured on `device`. The table and the layout settings must outlive
    // this object.
    ReportPageLayout(PrintTable& table, const PrintLayout& layout, QPagedPaintDevice& device);

    int PageCount() const { return FPages; }
    qint64 RowsPerPage() const { return FRowsPerPage; }
    // The page that shows `row`.
    int PageOfRow(qint64 row) const;
    // The first row of `page` and the row after its last.
    qint64 FirstRow(int page) const;
    qint64 EndRow(int page) const;

    // The device's resolution (dots per inch) and the printable area's size
    // in its pixels.
    double Resolution() const { return FResolution; }
    QSizeF PageSize() const { return {FWidth, FHeight}; }
    // The printed width of each column in device pixels.
    const std::vector<double>& ColumnWidths() const { return FWidths; }

    // Draws `page` with `painter`, whose coordinates are the device's pixels
    // with the origin at the printable area's top left corner; its device
    // must have the layout's resolution (fonts are given in points). Throws
    // what the table throws for a cell it cannot read.
    void DrawPage(QPainter& painter, int page) const;

    // The orientation `table` wants on `device`: landscape when its columns
    // are wider than a portrait page and are not fitted to the page width.
    static QPageLayout::Orientation Orientation(const PrintTable& table, const PrintLayout& layout,
                                                QPagedPaintDevice& device);

private:
    // The columns' natural widths in pixels at `dpi`.
    static std::vector<double> NaturalWidths(const PrintTable& table, const PrintLayout& layout,
                                             double dpi);
    void DrawHeader(QPainter& painter, double& y) const;
    void DrawRow(QPainter& painter, qint64 row, double y) const;
    void DrawFooterRow(QPainter& painter, qint64 row, double y) const;
    // One framed cell with its text; `keepWhole`: shrink rather than cut.
    void DrawCell(QPainter& painter, const QRectF& cell, const QString& text,
                  Qt::Alignment alignment, const QFontMetricsF& metrics, bool keepWhole) const;

    PrintTable& FTable;
    const PrintLayout& FLayout;
    QFont FTitleFont;
    QFont FInfoFont;
    QFont FHeaderFont;
    QFont FBodyFont;
    QFont FFooterFont;
    QFontMetricsF FInfoMetrics;
    QFontMetricsF FHeaderMetrics;
    QFontMetricsF FBodyMetrics;
    double FResolution = 72;
    double FWidth = 0;
    double FHeight = 0;
    double FTitleHeight = 0; // 0 without a title
    double FInfoLine = 0;    // the height of one header line
    int FInfoLines = 0;
    double FHeaderHeight = 0;
    double FRowHeight = 0;
    double FDigitWidth = 0; // the widest digit or number sign of the cells' fonts
    double FFooterHeight = 0;
    double FPadding = 0;
    double FLineWidth = 1;
    qint64 FRowsPerPage = 1;
    qint64 FDataRows = 0;
    int FPages = 1;
    std::vector<double> FWidths;
    QString FPrintTime;
};

} // namespace lwreport
