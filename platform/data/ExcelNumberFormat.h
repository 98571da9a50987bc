#pragma once
// Excel number formats for the grid's display formats, so that a workbook
// (and a table copied for a spreadsheet) shows a cell as the grid does.
//
// ExcelNumberFormat turns a numeric display mask (the FormatFloat masks of
// platform/data/DisplayFormat.h) into an Excel number format:
//   - a "," anywhere in a section turns on thousands separators, which Excel
//     writes as "#,##0" in the integer part: ",##0.00##" gives "#,##0.00##"
//     (a "," is never passed on as it stands, since Excel would take a
//     trailing one as "divide by 1000");
//   - 0, #, the first "." and E+/E- with their digits carry over;
//   - literal text ('x', "x" and any other character) is quoted, so Excel
//     neither scales by "%" nor reads letters as codes: "0.00%" gives
//     0.00"%", showing 0.5 as "0.50%" as the grid does;
//   - up to three sections (positive;negative;zero); an empty negative section
//     becomes "-" and the positive one, an empty zero section the positive
//     one, as the grid formats them.
// An empty mask gives an empty format (Excel's General).
//
// ExcelDateFormat turns a date-time display format (yyyy, mm, dd, hh, nn for
// minutes, ss, zzz for milliseconds, am/pm, quoted literals) into Excel's
// codes: "yyyy-mm-dd hh:nn:ss" gives "yyyy-mm-dd hh:mm:ss". Empty gives
// "yyyy-mm-dd".

#include <QString>

QString ExcelNumberFormat(const QString& displayMask);
QString ExcelDateFormat(const QString& displayFormat);
