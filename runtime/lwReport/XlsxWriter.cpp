/*
 * Turns a report table into an .xlsx workbook, one worksheet per sheet of the layout. WriteXlsx
 * opens the target and the workbook, and SheetsWriter creates the shared formats and then fills
 * the sheets from top to bottom, pulling each cell from the table into one reused value. That
 * value is measured for the column width and then written by its kind. The first failed call or
 * exception ends the run with a reason. The workbook is then freed unpacked, while a complete one
 * is closed, which packs it, and the target is committed last.
 */
#include "XlsxWriter.h"

#include <xlsxwriter.h>

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "ColumnFit.h"
#include "WorkbookLayout.h"
#include "rtl/SysUtils.h"
#include "rtl/TargetFile.h"

namespace lwreport {

namespace {

// The row limit goes to WorkbookLayout, which spreads a longer table over several sheets. Columns
// are not split, so WriteXlsx refuses a table that is too wide.
constexpr qint64 XlsxMaxRows = 1048576;
constexpr int XlsxMaxColumns = 16384;

uint8_t Alignment(ColumnAlignment alignment) {
    switch (alignment) {
    case ColumnAlignment::Left:
        return LXW_ALIGN_LEFT;
    case ColumnAlignment::Center:
        return LXW_ALIGN_CENTER;
    case ColumnAlignment::Right:
        return LXW_ALIGN_RIGHT;
    case ColumnAlignment::Default:
        break;
    }
    return LXW_ALIGN_NONE;
}

// Data may be null, which means the default style. Date is not null after CreateFormats, because
// its number format is not empty.
struct ColumnFormats {
    lxw_format* Data = nullptr; // the column's own cells
    lxw_format* Date = nullptr; // date cells
};

// The workbook owns the format and frees it with itself. The library copies the number format
// text, so the temporary UTF-8 bytes may go at the end of the statement.
lxw_format* NewFormat(lxw_workbook* workbook, const QString& numberFormat,
                      ColumnAlignment alignment) {
    lxw_format* format = workbook_add_format(workbook);
    if (!numberFormat.isEmpty())
        format_set_num_format(format, numberFormat.toUtf8().constData());
    if (alignment != ColumnAlignment::Default)
        format_set_align(format, Alignment(alignment));
    return format;
}

// Frees a workbook without packing it. lxw_workbook_free leaves the sheets'
// row files (constant-memory mode) open: they are closed first.
void DiscardWorkbook(lxw_workbook* workbook) {
    lxw_worksheet* ws = nullptr;
    LXW_FOREACH_WORKSHEET(ws, workbook) {
        if (ws->optimize_tmpfile) {
            std::fclose(ws->optimize_tmpfile);
            ws->optimize_tmpfile = nullptr;
        }
    }
    lxw_workbook_free(workbook);
}

// Writes the workbook's sheets; false with the reason on the first failure.
class SheetsWriter {
public:
    // Keeps references to the table and the layout and a plain pointer to the workbook, so all
    // three must outlive the writer. It does not free the workbook.
    SheetsWriter(ReportTable& table, lxw_workbook* workbook, const WorkbookLayout& layout)
        : FTable(table), FWorkbook(workbook), FLayout(layout), FFit(table) {}

    bool Write(QString& reason) {
        // Must come before the sheets: WriteSheet indexes FColumns by column and uses FTitle and
        // FHeader. The formats belong to the workbook, so all sheets share them.
        CreateFormats();
        for (int s = 0; s < FLayout.SheetCount(); ++s)
            if (!WriteSheet(s, reason))
                return false;
        return true;
    }

private:
    void CreateFormats() {
        FTitle = workbook_add_format(FWorkbook);
        format_set_bold(FTitle);
        format_set_align(FTitle, LXW_ALIGN_CENTER);
        format_set_align(FTitle, LXW_ALIGN_VERTICAL_CENTER);
        FHeader = workbook_add_format(FWorkbook);
        format_set_bold(FHeader);
        format_set_align(FHeader, LXW_ALIGN_CENTER);
        for (const ReportColumn& column : FTable.Columns()) {
            ColumnFormats f;
            // Only a date column's own number format is used for dates. A date cell in a column
            // formatted "0.00" gets yyyy-mm-dd, as it would otherwise show a serial such as
            // 45352.00 for 1 March 2024.
            const QString dateFormat =
                column.Kind == ColumnKind::Date && !column.NumberFormat.isEmpty()
                    ? column.NumberFormat
                    : QStringLiteral("yyyy-mm-dd");
            f.Date = Format(dateFormat, column.Alignment);
            f.Data = column.Kind == ColumnKind::Date
                         ? f.Date
                         : Format(column.NumberFormat, column.Alignment);
            FColumns.push_back(f);
        }
    }

    // One format for each number format and alignment: libxlsxwriter looks a
    // format equal to an earlier one (or to the default) up by its hash at
    // every cell, while a format of its own keeps its index. The default
    // style is no format at all.
    lxw_format* Format(const QString& numberFormat, ColumnAlignment alignment) {
        if (numberFormat.isEmpty() && alignment == ColumnAlignment::Default)
            return nullptr;
        // The lookup inserts a null entry for a new key, and the reference lets the assignment
        // below fill it in place. Three right-aligned "0.00" columns thus share one format.
        lxw_format*& format = FFormats[{numberFormat, static_cast<int>(alignment)}];
        if (!format)
            format = NewFormat(FWorkbook, numberFormat, alignment);
        return format;
    }

    static bool Check(lxw_error e, QString& reason) {
        if (e == LXW_NO_ERROR)
            return true;
        reason = QString::fromUtf8(lxw_strerror(e));
        return false;
    }

    // Rows must be written in ascending order, because constant-memory mode cannot go back to a
    // row already flushed. Hence the title in row 0, then the column titles in row header - 1,
    // then the data from row header on.
    bool WriteSheet(int sheet, QString& reason) {
        const QByteArray name = FLayout.SheetName(sheet).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(FWorkbook, name.constData());
        if (!ws) {
            reason = QStringLiteral("无法创建工作表“%1”").arg(FLayout.SheetName(sheet));
            return false;
        }
        const int columns = FTable.ColumnCount();
        FFit.Reset();
        const int header = FLayout.HeaderRows();
        const qint64 rows = FLayout.RowsOn(sheet);
        // The footer rows on this sheet stay out of the autofilter.
        const qint64 dataEnd = FTable.RowCount() - FTable.FooterRows();
        // With 10 table rows, 2 of them footer rows, dataEnd is 8. A sheet of 6 rows from row 0
        // filters all 6, one of 4 rows from row 6 filters 2, and one starting at row 9 gets -1,
        // clamped to 0.
        const qint64 filtered = std::clamp<qint64>(dataEnd - FLayout.FirstRow(sheet), 0, rows);
        // Printed landscape on A4, one page wide, the header rows on every page.
        worksheet_set_landscape(ws);
        worksheet_set_paper(ws, 9);
        // The height of 0 leaves the number of pages downwards open.
        worksheet_fit_to_pages(ws, 1, 0);
        // The layout must give at least one header row: lxw_row_t is unsigned, so header - 1 would
        // wrap round at 0.
        if (!Check(worksheet_repeat_rows(ws, 0, static_cast<lxw_row_t>(header - 1)), reason))
            return false;
        worksheet_freeze_panes(ws, static_cast<lxw_row_t>(header),
                               static_cast<lxw_col_t>(FLayout.FrozenColumns()));
        // Row numbers are zero-based and inclusive: with 2 header rows and 98 filtered rows the
        // range is rows 1 to 99. Without columns, columns - 1 would wrap in the unsigned column
        // type, so the filter is left out.
        if (columns > 0 &&
            !Check(worksheet_autofilter(ws, static_cast<lxw_row_t>(header - 1), 0,
                                        static_cast<lxw_row_t>(header - 1 + filtered),
                                        static_cast<lxw_col_t>(columns - 1)),
                   reason))
            return false;

        // The library rejects a merge of a single cell, so a table of one column gets its title as
        // a plain string.
        if (FLayout.HasTitle()) {
            const QByteArray title = CellText(FTable.Title()).toUtf8();
            const lxw_error e =
                columns > 1
                    ? worksheet_merge_range(ws, 0, 0, 0, static_cast<lxw_col_t>(columns - 1),
                                            title.constData(), FTitle)
                    : worksheet_write_string(ws, 0, 0, title.constData(), FTitle);
            if (!Check(e, reason))
                return false;
        }
        const auto titleRow = static_cast<lxw_row_t>(header - 1);
        for (int c = 0; c < columns; ++c) {
            FFit.AddTitle(c, FTable.Column(c).Title);
            const QByteArray text = CellText(FTable.Column(c).Title).toUtf8();
            if (!Check(worksheet_write_string(ws, titleRow, static_cast<lxw_col_t>(c),
                                              text.constData(), FHeader),
                       reason))
                return false;
        }

        const qint64 first = FLayout.FirstRow(sheet);
        // Here r counts within the sheet. With FirstRow 1000 and 2 header rows, r = 5 reads table
        // row 1005 and writes worksheet row 7.
        for (qint64 r = 0; r < rows; ++r) {
            const auto row = static_cast<lxw_row_t>(header + r);
            for (int c = 0; c < columns; ++c) {
                // Fills FValue, which both FFit.Add and WriteCell then read, so no other cell may
                // be fetched in between. An exception from the table passes through to WriteXlsx.
                FTable.Cell(first + r, c, FValue);
                FFit.Add(c, FValue);
                if (!Check(WriteCell(ws, row, static_cast<lxw_col_t>(c),
                                     FColumns[static_cast<size_t>(c)]),
                           reason))
                    return false;
            }
        }
        // The widths, once the rows are measured (libxlsxwriter writes the
        // columns' widths when it packs the sheet).
        for (int c = 0; c < columns; ++c)
            SetWidth(ws, c, FFit.Fitted(c));
        // Rows go to a temporary file as they are written: a failed write there
        // (a full disk) would otherwise surface only as a shortened sheet.
        if (ws->optimize_tmpfile &&
            (std::fflush(ws->optimize_tmpfile) != 0 || std::ferror(ws->optimize_tmpfile))) {
            reason = qt_error_string(errno);
            return false;
        }
        return true;
    }

    static void SetWidth(lxw_worksheet* ws, int c, const ReportColumn& column) {
        // Written as a negated comparison so that NaN is caught too. Zero, negative and infinite
        // widths also leave the library's default width.
        if (!(column.Width > 0) || !std::isfinite(column.Width))
            return;
        // The cap comes before the rounding, so the cast stays in range: 120.6 becomes 121 pixels
        // and 5000 becomes 2000. Other widths are in characters, of which Excel allows at most 255
        // in a column.
        if (column.Unit == WidthUnit::Pixels)
            worksheet_set_column_pixels(
                ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                static_cast<uint32_t>(std::lround(std::min(column.Width, 2000.0))), nullptr);
        else
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 std::min(column.Width, 255.0), nullptr);
    }

    lxw_error WriteString(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QString& text,
                          lxw_format* format) {
        // Held in a member so that the pointer stays valid during the call.
        FUtf8 = CellText(text).toUtf8();
        return worksheet_write_string(ws, row, col, FUtf8.constData(), format);
    }

    // Writes the cell last read into FValue. Empty cells and empty texts write nothing and count
    // as success.
    lxw_error WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const ColumnFormats& f) {
        switch (FValue.Kind) {
        case CellKind::Empty:
            return LXW_NO_ERROR;
        case CellKind::Text:
            if (FValue.Text.isEmpty())
                return LXW_NO_ERROR;
            return WriteString(ws, row, col, FValue.Text, f.Data);
        case CellKind::Number:
            // A number cell in the file format cannot hold NaN or infinity, so these are written
            // as text.
            if (!std::isfinite(FValue.Number))
                return WriteString(ws, row, col, NumberFallbackText(FValue.Number), f.Data);
            return worksheet_write_number(ws, row, col, FValue.Number, f.Data);
        case CellKind::Date: {
            double serial = 0;
            // A date that ExcelDateSerial refuses is written as text, in the column's own format
            // instead of the date format.
            if (!ExcelDateSerial(FValue.Number, serial))
                return WriteString(ws, row, col, DateFallbackText(FValue.Number), f.Data);
            return worksheet_write_number(ws, row, col, serial, f.Date);
        }
        case CellKind::Boolean:
            return worksheet_write_boolean(ws, row, col, FValue.Bool ? 1 : 0, f.Data);
        }
        return LXW_NO_ERROR;
    }

    ReportTable& FTable;
    lxw_workbook* FWorkbook;
    const WorkbookLayout& FLayout;
    ColumnFit FFit;
    lxw_format* FTitle = nullptr;
    lxw_format* FHeader = nullptr;
    std::vector<ColumnFormats> FColumns;
    // Keyed by number format and alignment. The pointers are borrowed from the workbook.
    std::map<std::pair<QString, int>, lxw_format*> FFormats;
    CellValue FValue;
    QByteArray FUtf8;
};

} // namespace

bool WriteXlsx(ReportTable& table, const QString& fileName, QString& error,
               PackingRunner* packing) {
    // Checked before the target is created, so a refused table leaves the disk untouched.
    if (table.ColumnCount() > XlsxMaxColumns) {
        error = QStringLiteral("Excel 工作簿（.xlsx）最多只能有%1列，表格有%2列。")
                    .arg(XlsxMaxColumns)
                    .arg(table.ColumnCount());
        return false;
    }
    TargetFile target;
    if (!target.Create(fileName, error))
        return false;
    // libxlsxwriter opens the file by name (TempPath reaches an unnamed one
    // while it stays open).

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // A named variable because tmpdir is a plain char pointer into its bytes, which must still
    // exist when the workbook is opened.
    QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    options.tmpdir = folder.data();
    const QByteArray path = QFile::encodeName(target.TempPath());
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        error = target.WriteError(qt_error_string(errno));
        return false;
    }

    QString reason;
    bool ok = false;
    // The workbook is a raw pointer, so an exception leaving here would skip its release. Each
    // handler only records the reason, and ok stays false.
    try {
        const WorkbookLayout layout(table, XlsxMaxRows);
        SheetsWriter sheets(table, workbook, layout);
        ok = sheets.Write(reason);
    } catch (const Exception& e) {
        reason = e.Message();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = QStringLiteral("未知错误");
    }
    if (!ok) {
        // Freed unpacked: nothing of it is written.
        DiscardWorkbook(workbook);
        error = target.WriteError(reason);
        return false;
    }
    // Closing packs the file and frees the workbook.
    lxw_error closed = LXW_NO_ERROR;
    int closeErrno = 0;
    // errno belongs to the thread and the runner may pack on another one, so it is saved inside
    // the lambda. It is cleared first because successful calls do not reset it. The lambda writes
    // to locals of this function, so RunPacking must not return while it still runs.
    const auto pack = [&] {
        errno = 0;
        closed = workbook_close(workbook);
        closeErrno = errno;
    };
    // True means cancelled, and the result of the closing is then ignored. On false the runner
    // must have run pack, since closed starts as success and the file would be committed.
    if (packing && packing->RunPacking(pack)) {
        target.Discard();
        error = QStringLiteral("导出已取消。");
        return false;
    }
    if (!packing)
        pack();
    if (closed != LXW_NO_ERROR) {
        // The system's reason, such as a full disk, says more than the library's general message,
        // which serves when errno stayed 0.
        error = target.WriteError(closeErrno != 0 ? qt_error_string(closeErrno)
                                                  : QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    return target.Commit(error);
}

} // namespace lwreport
