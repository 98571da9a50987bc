/*
 * Lays a table out in the printer's device pixels and draws it page by page, on a printer or in a
 * preview. Geometry measures fonts, rows and column widths for one printer, and DrawPage places
 * everything from those numbers, fetching texts through CellText. RenderReport runs the pages and
 * turns exceptions into an error text. PreviewReport calls it anew for each paint request, so the
 * table must stay readable until the dialog closes. Columns are never carried over to another
 * page; they are narrowed to fit.
 */
#include "ReportPrinter.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <vector>

#include "ReportError.h"
#include "ReportProgress.h"
#include "vcl/Screen.h"

namespace lwreport {

namespace {

// Excel's pixels of a width in characters (7-pixel digits, 5 of padding) and
// the width of a column without its own.
constexpr double CharacterPixels = 7;
constexpr double CharacterPadding = 5;
constexpr double DefaultColumnPixels = 64;

// Font sizes in points.
constexpr double TitlePoints = 14;
constexpr double BodyPoints = 9;
constexpr double FooterPoints = 8;

// The column's width in pixels at the layout's screen resolution.
double ScreenPixels(const ReportColumn& column) {
    // A width of zero or less means the column has none of its own. A width of 10 characters gives
    // 10 * 7 + 5 = 75 pixels.
    if (column.Width <= 0)
        return DefaultColumnPixels;
    return column.Unit == WidthUnit::Pixels ? column.Width
                                            : column.Width * CharacterPixels + CharacterPadding;
}

QFont FontOf(double points, bool bold) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Where everything goes on a page, in the printer's device pixels, with the
// origin at the top left corner of the printable area.
struct PageGeometry {
    double Width = 0;
    double Height = 0;
    QFont TitleFont = FontOf(TitlePoints, true);
    QFont HeaderFont = FontOf(BodyPoints, true);
    QFont BodyFont = FontOf(BodyPoints, false);
    QFont FooterFont = FontOf(FooterPoints, false);
    double TitleHeight = 0; // 0 without a title
    double HeaderHeight = 0;
    double RowHeight = 0;
    double FooterHeight = 0;
    double Padding = 0;
    double LineWidth = 1;
    // At least 1, as it is a divisor in the page count.
    qint64 RowsPerPage = 1;
    int Pages = 1;
    std::vector<double> Widths;
};

PageGeometry Geometry(PrintTable& table, QPrinter& printer, const PrintLayout& layout) {
    PageGeometry g;
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    g.Width = area.width();
    g.Height = area.height();
    // The resolution turns points into device pixels. At 600 dots per inch the padding of 2 points
    // is about 16.7 pixels and the line of half a point about 4.2; the line is never thinner than
    // one pixel.
    const double dpi = printer.resolution() > 0 ? printer.resolution() : 72;
    g.Padding = dpi * 2 / 72;
    g.LineWidth = std::max(1.0, dpi / 144);
    // The metrics are taken for the printer, since heights measured for the screen would not match
    // the device pixels used here.
    const QFontMetricsF title(g.TitleFont, &printer);
    const QFontMetricsF header(g.HeaderFont, &printer);
    const QFontMetricsF body(g.BodyFont, &printer);
    const QFontMetricsF footer(g.FooterFont, &printer);
    g.TitleHeight = table.Title().isEmpty() ? 0 : title.height() * 2;
    g.HeaderHeight = header.height() + 2 * g.Padding;
    g.RowHeight = body.height() + 2 * g.Padding;
    g.FooterHeight = footer.height() * 2;
    const double rowsArea = g.Height - g.TitleHeight - g.HeaderHeight - g.FooterHeight;
    // A row that does not fit whole moves to the next page. On a page too low for any row the
    // result would be zero or negative, so one row is forced and the page count stays finite.
    g.RowsPerPage = std::max<qint64>(1, static_cast<qint64>(std::floor(rowsArea / g.RowHeight)));
    // Rounds up: 101 rows at 50 a page make 3 pages. An empty table still gets one page, with its
    // header.
    const qint64 pages = (table.RowCount() + g.RowsPerPage - 1) / g.RowsPerPage;
    g.Pages = static_cast<int>(std::clamp<qint64>(pages, 1, INT_MAX));

    // Turns screen pixels into printer pixels: from 96 to 600 dots per inch the factor is 6.25, so
    // a 64-pixel column becomes 400 wide.
    const double scale = dpi / (layout.ScreenDpi > 0 ? layout.ScreenDpi : 96);
    double total = 0;
    for (const ReportColumn& column : table.Columns()) {
        g.Widths.push_back(ScreenPixels(column) * scale);
        total += g.Widths.back();
    }
    // A table too wide is always narrowed; a narrow one is widened only with FitToPageWidth. The
    // proportions are kept: two columns of 3,000 on a page of 4,500 are multiplied by 0.75 and
    // become 2,250 each. The test for a positive total guards the division.
    if (total > 0 && (layout.FitToPageWidth || total > g.Width))
        for (double& w : g.Widths)
            w *= g.Width / total;
    return g;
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
    // Without an alignment of its own, a number column goes to the right and every other kind to
    // the left.
    return column.Kind == ColumnKind::Number ? Qt::AlignRight : Qt::AlignLeft;
}

// One line of text in a framed cell. Text that does not fit is drawn in a
// smaller font; numbers and dates are never cut (a cut amount would read as
// another amount), other texts are cut with "…" once the font has shrunk by a
// quarter.
void DrawCell(QPainter& painter, const QRectF& cell, const QString& text, Qt::Alignment alignment,
              double padding, bool keepWhole = false) {
    // The frame comes first, so an empty cell still has its border.
    painter.drawRect(cell);
    if (text.isEmpty())
        return;
    QString line = text;
    // The cell has one line only, so line breaks and tabs become spaces before the text is
    // measured.
    line.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    const QRectF inner = cell.adjusted(padding, 0, -padding, 0);
    const int flags = static_cast<int>(alignment | Qt::AlignVCenter | Qt::TextSingleLine);
    const double natural = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(line);
    // When the padding leaves no room, the text is drawn as it is, because the scaling below would
    // give a font size of zero or less.
    if (natural <= inner.width() || inner.width() <= 0) {
        painter.drawText(inner, flags, line);
        return;
    }
    constexpr double SmallestShare = 0.75;
    // For a text 500 wide in a space of 300 the share is 0.6. A 9-point number is then drawn at
    // 5.4 points, while another text stops at 0.75, that is 6.75 points, and is cut to the width.
    const double share = inner.width() / natural;
    const QFont original = painter.font();
    QFont smaller = original;
    smaller.setPointSizeF(original.pointSizeF() *
                          (keepWhole ? share : std::max(share, SmallestShare)));
    painter.setFont(smaller);
    const QString shown = keepWhole ? line
                                    : QFontMetricsF(smaller, painter.device())
                                          .elidedText(line, Qt::ElideRight, inner.width());
    painter.drawText(inner, flags, shown);
    // The caller sets the font once for a whole run of cells, so the smaller one must not reach
    // the next cell.
    painter.setFont(original);
}

void DrawPage(QPainter& painter, PrintTable& table, const PageGeometry& g,
              const PrintLayout& layout, int page) {
    // Pen, brush and fonts are set again for each page, so no page relies on what the one before
    // left in the painter.
    QPen pen(Qt::black);
    pen.setWidthF(g.LineWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    double y = 0;
    if (g.TitleHeight > 0) {
        painter.setFont(g.TitleFont);
        painter.drawText(QRectF(0, 0, g.Width, g.TitleHeight), Qt::AlignCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(table.Title(), Qt::ElideRight,
                                                          static_cast<int>(g.Width)));
        y += g.TitleHeight;
    }
    painter.setFont(g.HeaderFont);
    double x = 0;
    // The header is repeated on every page, which is why Geometry takes its height from the room
    // for rows.
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const double w = g.Widths[static_cast<size_t>(c)];
        DrawCell(painter, QRectF(x, y, w, g.HeaderHeight), table.Column(c).Title, Qt::AlignHCenter,
                 g.Padding);
        x += w;
    }
    y += g.HeaderHeight;

    painter.setFont(g.BodyFont);
    // Pages count from 0: page 2 with 50 rows a page starts at row 100 and ends before row 150, or
    // at the end of the table.
    const qint64 first = page * g.RowsPerPage;
    const qint64 last = std::min(table.RowCount(), first + g.RowsPerPage);
    // Cells are read row by row from column 0. A table that reports its progress on a row's first
    // cell, as GridReportTable does, depends on this order.
    for (qint64 r = first; r < last; ++r) {
        x = 0;
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const double w = g.Widths[static_cast<size_t>(c)];
            const ReportColumn& column = table.Column(c);
            DrawCell(painter, QRectF(x, y, w, g.RowHeight), table.CellText(r, c),
                     CellAlignment(column), g.Padding,
                     column.Kind == ColumnKind::Number || column.Kind == ColumnKind::Date);
            x += w;
        }
        y += g.RowHeight;
    }

    painter.setFont(g.FooterFont);
    // The footer is placed from the bottom edge, so it stays there when the last page is only
    // partly filled.
    const QRectF footer(0, g.Height - g.FooterHeight, g.Width, g.FooterHeight);
    if (!layout.FooterText.isEmpty())
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         layout.FooterText);
    painter.drawText(footer, Qt::AlignCenter | Qt::TextSingleLine,
                     QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(g.Pages));
}

QString PrinterError(const QPrinter& printer) {
    // The output file is named first for a PDF, then the printer; with neither name, the text says
    // that there is no usable printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return QStringLiteral("无法写入打印文件“%1”。")
            .arg(QDir::toNativeSeparators(printer.outputFileName()));
    if (!printer.printerName().isEmpty())
        return QStringLiteral("无法在打印机“%1”上打印。").arg(printer.printerName());
    return QStringLiteral("没有可以使用的打印机。");
}

} // namespace

int ReportPageCount(PrintTable& table, QPrinter& printer) {
    // A default layout is enough here, since the layout affects only the column widths and not the
    // number of rows on a page.
    return Geometry(table, printer, PrintLayout()).Pages;
}

std::vector<double> ReportColumnWidths(PrintTable& table, QPrinter& printer,
                                       const PrintLayout& layout, double* pageWidth) {
    // Not const, so that the widths can be moved out at the end instead of copied.
    PageGeometry g = Geometry(table, printer, layout);
    if (pageWidth)
        *pageWidth = g.Width;
    return std::move(g.Widths);
}

bool RenderReport(PrintTable& table, QPrinter& printer, const PrintLayout& layout, QString& error) {
    try {
        // Measured before the painter begins, so a failure here leaves no print job open.
        const PageGeometry g = Geometry(table, printer, layout);
        QPainter painter;
        if (!painter.begin(&printer)) {
            error = PrinterError(printer);
            return false;
        }
        try {
            for (int page = 0; page < g.Pages; ++page) {
                // The painter's begin already opens the first page, so a new one is asked for only
                // from the second on.
                if (page > 0 && !printer.newPage())
                    throw EReportError(PrinterError(printer));
                DrawPage(painter, table, g, layout, page);
            }
        } catch (...) {
            // A printer's job is dropped; the print preview's pages (drawn
            // as pictures) have no job, and aborting them breaks the preview.
            const QPaintEngine* engine = printer.paintEngine();
            // The abort has to come before the painter's end, which would otherwise finish the job
            // with the pages drawn so far.
            if (!engine || engine->type() != QPaintEngine::Picture)
                printer.abort();
            painter.end();
            // Passed on to the outer handlers, which choose the error text by the exception's
            // type.
            throw;
        }
        // Ending the painter can fail as well, so success is reported only after it.
        if (!painter.end()) {
            error = PrinterError(printer);
            return false;
        }
        return true;
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("打印时发生了未知的错误。");
    }
    return false;
}

bool PreviewReport(PrintTable& table, const PrintLayout& layout, QWidget* parent,
                   const QString& windowTitle, QString& error, ReportProgress* progress) {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        error = PrinterError(printer);
        return false;
    }
    // A table wider than a portrait page starts in landscape (the preview
    // can turn it back).
    if (!layout.FitToPageWidth) {
        // Both widths are in printer pixels. Ten columns of 100 screen pixels at 96 dots per inch
        // need 6,250 at 600, so a page 4,500 wide is turned. With FitToPageWidth the question does
        // not arise, as the table takes the page's width anyway.
        const double pageWidth = printer.pageRect(QPrinter::DevicePixel).width();
        double natural = 0;
        const double scale = printer.resolution() / (layout.ScreenDpi > 0 ? layout.ScreenDpi : 96);
        for (const ReportColumn& column : table.Columns())
            natural += ScreenPixels(column) * scale;
        if (natural > pageWidth)
            printer.setPageOrientation(QPageLayout::Landscape);
    }

    // Lives outside the handler because the handler may run many times, while the result is
    // reported only after the dialog has closed.
    QString renderError;
    // On the heap: should the parent window go while the preview is open, it
    // takes the dialog with it.
    QPointer<QPrintPreviewDialog> dialog =
        new QPrintPreviewDialog(&printer, parent ? parent->window() : nullptr);
    dialog->setWindowTitle(windowTitle);
    // The handler runs whenever the preview needs its pages, for instance after a change of
    // orientation. It holds references to locals and arguments of this function, which stay valid
    // because exec does not return before the dialog is done.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [&table, &layout, &renderError, progress, dialog](QPrinter* target) {
                         TScreenCursor busy(crHourGlass);
                         QString e;
                         // Footer rows are left out of the total, in line with GridReportTable,
                         // which reports progress for data rows only.
                         if (progress)
                             progress->Start(table.RowCount() - table.FooterRows());
                         const bool rendered = RenderReport(table, *target, layout, e);
                         // Reached after a failure too, since RenderReport returns false instead
                         // of throwing.
                         if (progress)
                             progress->Stop();
                         // Keeps the first error; a later repaint that succeeds does not clear it.
                         if (!rendered && renderError.isEmpty())
                             renderError = e;
                         // The rejection is queued so that the dialog closes after this paint
                         // request has returned, not in the middle of it.
                         if (progress && progress->Cancelled() && dialog)
                             QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                     });
    dialog->exec();
    // The pointer is null when the parent has already destroyed the dialog, and deleting null does
    // nothing.
    delete dialog.data();
    // A failed rendering makes the whole preview fail, even when the user closed the dialog in the
    // ordinary way.
    if (!renderError.isEmpty()) {
        error = renderError;
        return false;
    }
    return true;
}

} // namespace lwreport
