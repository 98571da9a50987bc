#pragma once
// The .xlsx writer: a report table as an Excel workbook (Office Open XML)
// through libxlsxwriter in its constant-memory mode, where each row goes
// straight to a temporary file once the next one starts, so memory stays the
// same whatever the number of rows (strings are written in the cells, not in
// a shared-string table).
//
// Per sheet (layout in WorkbookLayout.h): the title row, bold and merged
// across the columns; the column titles, bold, with an autofilter over them
// and the sheet's rows; numbers in their column's number format, dates as
// Excel dates, booleans as booleans, texts as strings, empty cells left out;
// the header rows and the frozen columns frozen; the columns' widths.
//
// The workbook is written to a temporary file beside fileName and moved over
// it when complete (rtl/TargetFile.h). False with the reason in error when it
// cannot be written, has more than 16,384 columns, or the table fails.

#include <QString>

#include "ReportTable.h"

namespace lwreport {

bool WriteXlsx(ReportTable& table, const QString& fileName, QString& error);

} // namespace lwreport
