#pragma once
// The table a report writes: an optional title, the columns with their
// presentation (title, kind, Excel number format, width, alignment), the
// number of leading columns to keep frozen, and the rows, which the writers
// pull one cell at a time through RowCount and Cell. Nothing but the current
// row is asked for at any time, so a writer's memory does not grow with the
// number of rows.
//
// Reading order: rows ascending from 0 to RowCount() - 1, and within a row
// each column once, from 0 up. A writer may stop early (on an error); it never
// goes back. Cell may throw (a data source failing mid-way): the writers catch
// it, answer false with its message and leave no file behind.
//
// Plain C++ (no Qt base class): the grid-backed source and test tables derive
// from ReportTable.

#include <QString>
#include <QtGlobal>
#include <vector>

#include "rtl/DateUtils.h"

namespace lwreport {

enum class CellKind { Empty, Text, Number, Date, Boolean };

// One cell's value. A date is a TDateTime (days since 1899-12-30), which is
// also Excel's serial day number from 1900-03-01 on.
struct CellValue {
    CellKind Kind = CellKind::Empty;
    QString Text;      // CellKind::Text
    double Number = 0; // CellKind::Number, and CellKind::Date as a TDateTime
    bool Bool = false; // CellKind::Boolean

    void SetEmpty() { Kind = CellKind::Empty; }
    void SetText(const QString& text) {
        Kind = CellKind::Text;
        Text = text;
    }
    void SetNumber(double value) {
        Kind = CellKind::Number;
        Number = value;
    }
    void SetDate(TDateTime value) {
        Kind = CellKind::Date;
        Number = value;
    }
    void SetBoolean(bool value) {
        Kind = CellKind::Boolean;
        Bool = value;
    }
};

// What a column holds; it chooses the default number format (General for
// numbers, "yyyy-mm-dd" for dates). Each cell is written as its own value
// kind, whatever its column's kind.
enum class ColumnKind { Text, Number, Date, Boolean };

enum class ColumnAlignment { Default, Left, Center, Right };

enum class WidthUnit { Characters, Pixels };

struct ReportColumn {
    QString Title;
    ColumnKind Kind = ColumnKind::Text;
    // An Excel number format ("#,##0.00##", "yyyy-mm-dd"); see
    // ExcelNumberFormat for the grid's display masks. Empty: the kind's default.
    QString NumberFormat;
    // 0: the sheet's default width. Characters are the width of the digit "0"
    // in the default font, as Excel counts column widths.
    double Width = 0;
    WidthUnit Unit = WidthUnit::Characters;
    ColumnAlignment Alignment = ColumnAlignment::Default;
};

class ReportTable {
public:
    ReportTable() = default;
    ReportTable(const ReportTable&) = delete;
    ReportTable& operator=(const ReportTable&) = delete;
    virtual ~ReportTable();

    // Empty: no title row.
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }

    const std::vector<ReportColumn>& Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    const ReportColumn& Column(int index) const { return FColumns.at(static_cast<size_t>(index)); }
    void AddColumn(const ReportColumn& column) { FColumns.push_back(column); }
    void ClearColumns() { FColumns.clear(); }

    // The leading columns kept in view when scrolling sideways.
    int FrozenColumns() const { return FFrozenColumns; }
    void SetFrozenColumns(int count) { FFrozenColumns = count < 0 ? 0 : count; }

    // The footer (totals) rows: the last FooterRows() of the RowCount() rows.
    // Writers keep them out of the sheet's autofilter.
    int FooterRows() const { return FFooterRows; }
    void SetFooterRows(int count) { FFooterRows = count < 0 ? 0 : count; }

    virtual qint64 RowCount() const = 0;
    // Fills value with the cell (row, column); value holds the previous cell's
    // contents on entry, so an implementation sets every field it means.
    virtual void Cell(qint64 row, int column, CellValue& value) = 0;

private:
    QString FTitle;
    std::vector<ReportColumn> FColumns;
    int FFrozenColumns = 0;
    int FFooterRows = 0;
};

} // namespace lwreport
