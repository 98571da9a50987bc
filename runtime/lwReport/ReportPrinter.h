#pragma once
// Printing a report table: its pages (ReportPageLayout.h) rendered on a
// printer or a PDF writer page by page, each drawn once; a PDF file written
// whole or not at all; and the print preview (ReportPreview.h) that the
// report library's "ReportPrint" shows.

#include <QString>
#include <vector>

#include "PrintTable.h"

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace lwreport {

class ReportProgress;

// The number of pages the table takes on the printer's current page size.
int ReportPageCount(PrintTable& table, QPrinter& printer);
// The printed width of each column in the printer's device pixels, and the
// width of the printable area.
std::vector<double> ReportColumnWidths(PrintTable& table, QPrinter& printer,
                                       const PrintLayout& layout, double* pageWidth = nullptr);

// Pages to print, counted from 0; Last -1: to the end.
struct PageRange {
    int First = 0;
    int Last = -1;
};

// Renders the pages of the table into device, each drawn once, in order
// (begins and ends its own painter); only those of `range` that exist.
// False with the reason when the device cannot be painted on or a cell
// cannot be read; never throws. With `progress`, the rendering is one of its
// runs (rows done of the table's rows), and its 取消 ends it with the
// progress's text ("打印已取消。").
bool RenderReport(PrintTable& table, QPagedPaintDevice& device, const PrintLayout& layout,
                  QString& error, ReportProgress* progress = nullptr, PageRange range = {});

// Prints the table into the PDF file `fileName`, written whole or not at all
// (TargetFile): on any failure, a cancel included, an existing file stays as
// it was. `page`: the page size, orientation and margins; nullptr: A4 with
// margins of 10 mm, landscape when the table is wider than a portrait page.
bool PrintReportToPdf(PrintTable& table, const PrintLayout& layout, const QString& fileName,
                      const QPageLayout* page, QString& error, ReportProgress* progress = nullptr,
                      PageRange range = {});

// Shows the print preview of the table (ReportPreview, modal over parent's
// window); its print command prints to the printer the user chooses, PDF
// files included, and closes the preview. True when the preview was shown
// and closed, printed or not; false with the reason when no printer can be
// used, a page could not be drawn or the print failed or was cancelled.
bool PreviewReport(PrintTable& table, const PrintLayout& layout, QWidget* parent,
                   const QString& windowTitle, QString& error, ReportProgress* progress = nullptr);

} // namespace lwreport
