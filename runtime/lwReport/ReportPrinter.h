#pragma once
// Printing a report table: pages laid out on a QPrinter (a real printer, a
// PDF file or the print preview's pages), and the print preview
// (QPrintPreviewDialog) that the report library's "ReportPrint" shows.
//
// Page layout, on the printer's page inside its margins:
//   - the table's title (when it has one), centred and bold, at the top of
//     every page;
//   - the column titles, bold and centred in framed cells, on every page;
//   - the rows, one line each in framed cells, as many as the page holds;
//     a text too long for its cell is cut with "…"; a line break shows as a
//     blank; alignment as the column's (numbers right unless set otherwise);
//   - the footer: an optional text on the left and "第 N 页 / 共 M 页" in the
//     middle.
// Every row has the same height, so the page count is known before the first
// page is drawn and every row is read exactly once per rendering, in order.
//
// Column widths: the columns' own widths (pixels at PrintLayout::ScreenDpi,
// or Excel characters), scaled to the printer's resolution. With
// FitToPageWidth they are stretched or shrunk to fill the page width exactly;
// without it they keep their width unless together they are wider than the
// page, then they are shrunk to fit (nothing is cut off at the right edge).

#include <QString>
#include <vector>

#include "ReportTable.h"

class QPrinter;
class QWidget;

namespace lwreport {

class ReportProgress;

// A report table that also gives the text each cell shows, for printing.
class PrintTable : public ReportTable {
public:
    // The text of cell (row, column) as it is shown on screen.
    virtual QString CellText(qint64 row, int column) = 0;
};

struct PrintLayout {
    // Fit the columns to the page width.
    bool FitToPageWidth = false;
    // Printed in every page's footer, on the left; empty: none.
    QString FooterText;
    // The resolution the columns' pixel widths are meant for.
    double ScreenDpi = 96;
};

// The number of pages the table takes on the printer's current page size.
int ReportPageCount(PrintTable& table, QPrinter& printer);
// The printed width of each column in the printer's device pixels, and the
// width of the printable area.
std::vector<double> ReportColumnWidths(PrintTable& table, QPrinter& printer,
                                       const PrintLayout& layout, double* pageWidth = nullptr);

// Renders every page of the table into printer (begins and ends its own
// painter). False with the reason when the printer cannot be painted on or a
// cell cannot be read; never throws.
bool RenderReport(PrintTable& table, QPrinter& printer, const PrintLayout& layout, QString& error);

// Shows the print preview of the table (modal, over parent's window); its
// print command prints to the printer the user chooses, PDF files included.
// True when the preview was shown and closed, printed or not; false with the
// reason when no printer can be used or rendering failed.
// With `progress`, every rendering is one of its runs; a cancelled one
// closes the preview.
bool PreviewReport(PrintTable& table, const PrintLayout& layout, QWidget* parent,
                   const QString& windowTitle, QString& error, ReportProgress* progress = nullptr);

} // namespace lwreport
