#pragma once
// GridReportTable: the report table of a data grid (TDBGridEh), what the
// report library exports and prints. It reads the grid's rows on demand,
// one cell at a time, so its memory does not grow with the number of rows.
//
// What it takes from the grid:
//   - the columns: the grid's visible columns in grid order, except those
//     without a field in the data set (the check-box column of a
//     multiple-selection list shows no data); titles as the grid shows them;
//     widths in screen pixels, scaled back to 96 dots per inch; alignment as
//     the grid aligns the cells;
//   - the rows: the data set's records in its current order and filter,
//     record numbers 1 to RecordCount, each read through
//     TDataSet::ActiveRecordScope, so the data set's cursor (RecNo) never
//     moves and no data set event is raised;
//   - the cells as the grid shows them:
//       * a column with a key list (KeyList/PickList): the pick-list text;
//       * a check-box column: a Boolean (checked true, unchecked false,
//         undecided empty);
//       * a numeric field: the number, with the field's DisplayFormat as the
//         Excel number format (ExcelNumberFormat);
//       * a date-time field: the date, with its DisplayFormat in Excel's codes
//         (ExcelDateFormat); without one a date field shows "yyyy-mm-dd", a
//         time field "hh:mm:ss", and a date-time field "yyyy-mm-dd" (the
//         value keeps its time of day);
//       * a Boolean field with the default display values ("True;False"): a
//         Boolean; with its own display values their text;
//       * a field with an OnGetText handler, and every other field: the text
//         the grid shows (DisplayText);
//       * a column whose OnGetCellParams handler changes the cell's text: that
//         text;
//       * a null value or an empty text: an empty cell;
//   - the frozen columns: the visible columns among the grid's first
//     FrozenCols;
//   - after the rows, the grid's footer rows (DBGridEhFooter.h) with their
//     values over all rows of the table (a selection that narrows the
//     footer on screen does not narrow the report): a total shown with its
//     column's display format as that number (so the column's number format
//     shows it as the grid does), any other footer as its text.
//
// The table watches the data set through a data link: when the data set is
// closed, reopened, re-sorted, re-filtered or freed while the table is read
// (or the grid or its columns change), the next cell raises EReportError
// rather than reading rows that are no longer the grid's.

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "ReportError.h"
#include "ReportPrinter.h"
#include "grid/DBGridEhFooter.h"

class QWidget;
class TColumnEh;
class TDataSet;
class TDBGridEh;
class TField;

namespace lwreport {

class ReportProgress;

// The grid a report view shows: the view itself when it is a TDBGridEh, else
// the first TDBGridEh among its descendants (depth first, in child order);
// nullptr when there is none.
TDBGridEh* FindReportGrid(QWidget* view);

class GridReportTable : public PrintTable {
public:
    // The table of grid's columns and rows. EReportError when the grid has no
    // open data set.
    explicit GridReportTable(TDBGridEh& grid);
    ~GridReportTable() override;

    // The table of the grid inside a report view; nullptr with the reason
    // ("…没有数据表格…", "…没有打开的数据…") when there is none to report.
    static std::unique_ptr<GridReportTable> FromView(QWidget* view, QString& error);

    // Each row's first cell tells `progress` the rows done before it (and
    // may end the reading with its EReportCancelled); nullptr: nothing.
    void SetProgress(ReportProgress* progress) { FProgress = progress; }

    qint64 RowCount() const override { return FRowCount; }
    void Cell(qint64 row, int column, CellValue& value) override;
    QString CellText(qint64 row, int column) override;

private:
    enum class Source { Text, Pick, Number, Date, Boolean, CheckBox };
    struct ColumnSource {
        TColumnEh* Column = nullptr;
        int GridIndex = -1; // in the grid's Columns
        TField* Field = nullptr;
        Source Kind = Source::Text;
        bool CellParams = false; // the column has an OnGetCellParams handler
    };
    class Watch;

    void AddColumns();
    // Checks that the grid and its data are still those the table was made
    // of; EReportError otherwise.
    void CheckValid() const;
    const ColumnSource& SourceOf(int column) const;
    // The text the grid shows for the active record; changed says whether a
    // cell-parameter handler replaced the field's text.
    QString ShownText(const ColumnSource& source, bool& changed) const;
    const TFooterValueEh& FooterValue(qint64 row, const ColumnSource& source) const;

    QPointer<TDBGridEh> FGrid;
    TDataSet* FDataSet = nullptr;
    std::unique_ptr<Watch> FWatch;
    std::vector<ColumnSource> FSources;
    int FGridColumnCount = 0;
    qint64 FRowCount = 0;
    qint64 FDataRows = 0;
    std::vector<std::vector<TFooterValueEh>> FFooters;
    ReportProgress* FProgress = nullptr;
};

} // namespace lwreport
