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
// it when complete (rtl/TargetFile.h); libxlsxwriter's own scratch files go to
// the same folder (not to /tmp, which may be full while the target's folder
// has room). False with the reason in error when it cannot be written, has
// more than 16,384 columns, or the table fails.
//
// A failed or cancelled table is dropped unpacked (lxw_workbook_free), so a
// 取消 while the rows are written ends the export at once. The packing of a
// complete workbook runs through `packing` when given (PackingRunner.h); a
// 取消 during it discards the packed file. libxlsxwriter reports its own
// failures on stderr as "[ERROR] ..." lines; the error text, reported after
// them, names the system's reason.

#include <QString>

#include "PackingRunner.h"
#include "ReportTable.h"

namespace lwreport {

bool WriteXlsx(ReportTable& table, const QString& fileName, QString& error,
               PackingRunner* packing = nullptr);

} // namespace lwreport
