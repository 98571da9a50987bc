#pragma once
// How a report table is laid out on worksheets, the same for .xls and .xlsx:
//   - each sheet starts with the header rows: the title (when the table has
//     one, merged across the columns) and the column titles; the rows below
//     them stay frozen, and so do the table's frozen columns;
//   - the rows go on the first sheet up to the format's row limit (65,536 for
//     .xls, 1,048,576 for .xlsx), then on the next, each sheet with its own
//     header rows; a table without rows still gets one sheet;
//   - a break never falls inside the footer (totals) rows: when it would, the
//     last sheet starts at the last data row instead, so it holds that row
//     and the whole footer (a footer as long as a sheet is split as rows);
//   - sheets are named after the title ("台账", "台账 (2)", ...), cut to
//     Excel's 31 characters and cleared of the characters a sheet name cannot
//     hold, or "Sheet1", "Sheet2", ... without a title;
//   - column widths convert to Excel's character units as Excel and
//     libxlsxwriter count them (7-pixel digits, 5 pixels of padding);
//   - dates become Excel serial numbers; texts are cut to Excel's 32,767
//     characters per cell.

#include <QString>
#include <QtGlobal>

#include "ReportTable.h"

namespace lwreport {

class WorkbookLayout {
public:
    WorkbookLayout(const ReportTable& table, qint64 maxRowsPerSheet);

    int HeaderRows() const { return FHeaderRows; }
    bool HasTitle() const { return FHasTitle; }
    int SheetCount() const { return FSheetCount; }
    // The table rows on a sheet: [FirstRow, FirstRow + RowsOn).
    qint64 FirstRow(int sheet) const {
        return sheet + 1 < FSheetCount ? sheet * FRowsPerSheet : FLastFirstRow;
    }
    qint64 RowsOn(int sheet) const;
    QString SheetName(int sheet) const;
    // The frozen columns, at most all of them.
    int FrozenColumns() const { return FFrozenColumns; }

private:
    QString FBaseName;
    qint64 FRowCount = 0;
    qint64 FRowsPerSheet = 1;
    qint64 FLastFirstRow = 0;
    int FHeaderRows = 1;
    int FSheetCount = 1;
    int FFrozenColumns = 0;
    bool FHasTitle = false;
};

// The width Excel stores for a column, in characters including the padding
// (what a .xlsx <col width> holds; times 256 for a .xls COLINFO). 0 for a
// column without a width of its own.
double ExcelColumnWidth(const ReportColumn& column);

// Excel's serial number of a date: the TDateTime itself from 1900-03-01 on,
// one less before (Excel counts the non-existent 1900-02-29). False for dates
// before 1900-01-01, which Excel cannot show as dates.
bool ExcelDateSerial(TDateTime value, double& serial);

// The longest text an Excel cell holds.
constexpr qsizetype MaxCellText = 32767;
// text cut to MaxCellText characters (not inside a surrogate pair).
QString CellText(const QString& text);

// The text of a date that Excel cannot hold as a date, and of a number that is
// not finite.
QString DateFallbackText(TDateTime value);
QString NumberFallbackText(double value);

} // namespace lwreport
