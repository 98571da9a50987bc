/*
 * Turns a report table into pages on a paged device, with one drawing loop, RenderReport, for
 * printers and PDF alike. The PDF path wraps that loop in a temporary file that is committed only
 * after rendering, flushing and closing have all succeeded. The preview path sets up a printer and
 * hands it to a modal dialog. Failures come back as a false result with a message in `error`, and
 * layout and drawing exceptions are turned into that form inside RenderReport.
 */
#include "ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <exception>

#include "ReportError.h"
#include "ReportPageLayout.h"
#include "ReportPreview.h"
#include "ReportProgress.h"
#include "rtl/TargetFile.h"

namespace lwreport {

namespace {

// The resolution of the PDF files written directly (QPdfWriter's own).
constexpr int PdfResolution = 1200;
constexpr double PdfMarginMillimetres = 10;

// Picks the message by what is known of the device: a PDF printer's output file first, then the
// printer's name, then no printer at all. A device that is not a QPrinter, such as a QPdfWriter,
// gets the general text.
QString DeviceError(QPagedPaintDevice& device) {
    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
            return QStringLiteral("无法写入打印文件“%1”。")
                .arg(QDir::toNativeSeparators(printer->outputFileName()));
        if (!printer->printerName().isEmpty())
            return QStringLiteral("无法在打印机“%1”上打印。").arg(printer->printerName());
        return QStringLiteral("没有可以使用的打印机。");
    }
    return QStringLiteral("无法生成打印页。");
}

} // namespace

int ReportPageCount(PrintTable& table, QPrinter& printer) {
    // The count is for default layout settings, so a run with another PrintLayout may differ.
    const PrintLayout layout;
    return ReportPageLayout(table, layout, printer).PageCount();
}

std::vector<double> ReportColumnWidths(PrintTable& table, QPrinter& printer,
                                       const PrintLayout& layout, double* pageWidth) {
    const ReportPageLayout pages(table, layout, printer);
    if (pageWidth)
        *pageWidth = pages.PageSize().width();
    return pages.ColumnWidths();
}

bool RenderReport(PrintTable& table, QPagedPaintDevice& device, const PrintLayout& layout,
                  QString& error, ReportProgress* progress, PageRange range) {
    try {
        const ReportPageLayout pages(table, layout, device);
        // Both ends are clamped to existing pages. With 5 pages, {2, -1} gives 2 to 4, {3, 1}
        // gives page 3 alone, and {7, 9} gives the last page, 4.
        const int first = std::clamp(range.First, 0, pages.PageCount() - 1);
        const int last = range.Last < 0 ? pages.PageCount() - 1
                                        : std::clamp(range.Last, first, pages.PageCount() - 1);
        QPainter painter;
        if (!painter.begin(&device)) {
            error = DeviceError(device);
            return false;
        }
        // Footer rows are left out of the total: 1,000 rows with 2 footer rows start a run of 998.
        if (progress)
            progress->Start(table.RowCount() - table.FooterRows());
        // The inner try stops the started progress and ends the painter on any exception, then
        // rethrows so that the outer handlers choose the message.
        try {
            for (int page = first; page <= last; ++page) {
                // begin() has already opened the first sheet, so the test is against `first`, not
                // 0; a range starting at page 3 gets no blank sheet in front.
                if (page > first && !device.newPage())
                    throw EReportError(DeviceError(device));
                pages.DrawPage(painter, page);
            }
        } catch (...) {
            // A printer's job is dropped.
            if (auto* printer = dynamic_cast<QPrinter*>(&device))
                printer->abort();
            painter.end();
            if (progress)
                progress->Stop();
            throw;
        }
        if (progress)
            progress->Stop();
        // Ending the painter finishes the output, so a failure here still fails the whole run.
        if (!painter.end()) {
            error = DeviceError(device);
            return false;
        }
        return true;
    } catch (const Exception& e) {
        error = e.Message();
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would otherwise catch bad_alloc as
        // its base class.
        error = QStringLiteral("内存不足，无法打印。");
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("打印时发生了未知的错误。");
    }
    return false;
}

bool PrintReportToPdf(PrintTable& table, const PrintLayout& layout, const QString& fileName,
                      const QPageLayout* page, QString& error, ReportProgress* progress,
                      PageRange range) {
    TargetFile target;
    // Commit is the last step, so every earlier return leaves the target file uncommitted.
    if (!target.Create(fileName, error))
        return false;
    // The writer's own buffered handle on the temporary file: the PDF engine
    // writes in small pieces.
    QFile out(target.TempPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = target.WriteError(out.errorString());
        return false;
    }
    {
        // The writer keeps a pointer to `out`, so this block destroys it before the file is
        // flushed and closed.
        QPdfWriter writer(&out);
        writer.setResolution(PdfResolution);
        writer.setCreator(QStringLiteral("lwReport"));
        writer.setTitle(table.Title());
        if (page) {
            writer.setPageLayout(*page);
        } else {
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(PdfMarginMillimetres, PdfMarginMillimetres,
                                                       PdfMarginMillimetres, PdfMarginMillimetres),
                                             QPageLayout::Millimeter));
            // Needs the A4 layout set just above, because the orientation is worked out from the
            // writer's current page.
            writer.setPageOrientation(ReportPageLayout::Orientation(table, layout, writer));
        }
        if (!RenderReport(table, writer, layout, error, progress, range)) {
            // A file error explains more than the device's general text; without one,
            // RenderReport's message stays, a cancel's included.
            if (out.error() != QFileDevice::NoError)
                error = target.WriteError(out.errorString());
            return false;
        }
    }
    // Buffered data may reach the disk only now, so a full disk can first show here.
    if (!out.flush() || out.error() != QFileDevice::NoError) {
        error = target.WriteError(out.errorString());
        return false;
    }
    out.close();
    return target.Commit(error);
}

bool PreviewReport(PrintTable& table, const PrintLayout& layout, QWidget* parent,
                   const QString& windowTitle, QString& error, ReportProgress* progress) {
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        error = DeviceError(printer);
        return false;
    }
    // A table wider than a portrait page starts in landscape (the preview
    // can turn it back).
    printer.setPageOrientation(ReportPageLayout::Orientation(table, layout, printer));

    // On the heap: should the parent window go while the preview is open, it
    // takes the dialog with it.
    QPointer<ReportPreview> dialog =
        new ReportPreview(table, layout, printer, progress, parent ? parent->window() : nullptr);
    dialog->setWindowTitle(windowTitle);
    dialog->exec();
    // The QPointer is null if the parent destroyed the dialog during exec(); that counts as an
    // ordinary close, and deleting null does nothing.
    const QString failure = dialog ? dialog->Error() : QString();
    delete dialog.data();
    if (!failure.isEmpty()) {
        error = failure;
        return false;
    }
    return true;
}

} // namespace lwreport
