#pragma once
// Writes a report table as an Excel workbook, the kind chosen by the file
// name's extension (case-insensitive): ".xls" for Excel 97-2003 (XlsWriter.h),
// ".xlsx" for Excel 2007 and later (XlsxWriter.h). Any other extension
// answers false with a text naming the two.
//
// `packing`, when given, runs the .xlsx writer's packing (PackingRunner.h).

#include <QString>

#include "PackingRunner.h"
#include "ReportTable.h"

namespace lwreport {

bool WriteWorkbook(ReportTable& table, const QString& fileName, QString& error,
                   PackingRunner* packing = nullptr);

} // namespace lwreport
