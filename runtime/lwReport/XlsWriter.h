#pragma once
// The .xls writer: a report table as an Excel 97-2003 workbook, BIFF8 records
// (Biff8.h) in the "Workbook" stream of a compound document
// (CompoundFile.h). No packaged C/C++ library writes this format, so this is
// our own small writer of the parts a report needs:
//   - globals: BOF, CODEPAGE (UTF-16), WINDOW1, DATEMODE (1900), the fonts
//     (four regular, the bold one at index 5), a FORMAT per custom number
//     format (ids from 164), the 15 style XFs, the default cell XF and one XF
//     per distinct font/format/alignment, the Normal STYLE, a BOUNDSHEET per
//     sheet, the shared strings (SST/CONTINUE/EXTSST), EOF;
//   - per sheet (layout in WorkbookLayout.h, at most 65,536 rows a sheet):
//     BOF, COLINFO widths, DIMENSIONS, the cells (LABELSST for texts, NUMBER
//     for numbers and dates, BOOLERR for booleans), WINDOW2 and PANE (frozen
//     header rows and columns), SELECTION, MERGEDCELLS for the title, EOF.
// No autofilter: in .xls that takes a hidden built-in name with a 3-D
// reference and the drop-down drawing objects, which this writer leaves out.
//
// The sheets are written first to a temporary file (the shared strings they
// refer to come before them in the stream, and grow as they are written),
// then the globals and the sheets go into the compound document. Memory
// grows with the number of distinct texts only.
//
// The workbook is written to a temporary file beside fileName and moved over
// it when complete (rtl/TargetFile.h). False with the reason in error when it
// cannot be written, has more than 256 columns, or the table fails.

#include <QString>

#include "ReportTable.h"

namespace lwreport {

bool WriteXls(ReportTable& table, const QString& fileName, QString& error);

} // namespace lwreport
