/*
 * Presents a live grid as a report table, reading each cell from the data set when it is asked
 * for. The constructor attaches the watch, takes the row count and the footer values once, and
 * builds FSources, whose entries match the report's columns index by index. Cell and CellText then
 * follow the same path: report progress, check that grid and column are unchanged, and answer from
 * the stored footers or from the record made active for that call. Cell gives typed values,
 * CellText the text.
 */
#include "GridReportTable.h"

#include <QWidget>

#include "ReportProgress.h"
#include "data/DB.h"
#include "data/ExcelNumberFormat.h"
#include "grid/DBGridEh.h"
#include "vcl/Screen.h"

namespace lwreport {

namespace {

// Compared as a whole with a Boolean field's display values, so the match is exact, including
// case.
const QString DefaultBooleanTexts = QStringLiteral("True;False");
const QString CheckedText = QStringLiteral("√");

ColumnAlignment AlignmentOf(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return ColumnAlignment::Right;
    case taCenter:
        return ColumnAlignment::Center;
    case taLeftJustify:
        break;
    }
    return ColumnAlignment::Left;
}

} // namespace

TDBGridEh* FindReportGrid(QWidget* view) {
    if (!view)
        return nullptr;
    if (auto* grid = qobject_cast<TDBGridEh*>(view))
        return grid;
    // Depth first in child order: the frame's own grid comes before a grid
    // nested deeper in a later child.
    return view->findChild<TDBGridEh*>(QString(), Qt::FindChildrenRecursively);
}

// Hears every change of the data behind the grid except a move of its cursor.
class GridReportTable::Watch : public TDataLink {
public:
    explicit Watch(TDataSource* source) {
        SetDataSource(source);
        // Armed only after attaching, so that notices raised by the attachment itself do not count
        // as changes.
        FArmed = true;
    }
    // The flag is never cleared: once the data has changed, the table stays unusable and a new one
    // has to be made.
    bool Changed() const { return FChanged; }

protected:
    void ActiveChanged() override { Note(); }
    void DataSetChanged() override { Note(); }
    void DataSetScrolled(int) override {}
    void LayoutChanged() override { Note(); }
    void RecordChanged(TField*) override {}

private:
    void Note() {
        if (FArmed)
            FChanged = true;
    }
    bool FArmed = false;
    bool FChanged = false;
};

GridReportTable::GridReportTable(TDBGridEh& grid) : FGrid(&grid), FDataSet(grid.DataSet()) {
    if (!FDataSet || !FDataSet->Active())
        throw EReportError(QStringLiteral("数据表格没有打开的数据，无法输出报表。"));
    // The watch is in place before the rows are counted, so a later change cannot leave the stored
    // count unnoticed.
    FWatch = std::make_unique<Watch>(grid.DataSource());
    FDataRows = FDataSet->RecordCount();
    if (grid.FooterRowCount() > 0)
        FFooters = grid.FooterPanel()->ValuesOverAllRows();
    // Footer rows follow the data rows in one numbering: with 10 records and 2 footers, rows 0 to
    // 9 are records and rows 10 and 11 are footers.
    FRowCount = FDataRows + static_cast<qint64>(FFooters.size());
    SetFooterRows(static_cast<int>(FFooters.size()));
    AddColumns();
}

GridReportTable::~GridReportTable() = default;

std::unique_ptr<GridReportTable> GridReportTable::FromView(QWidget* view, QString& error) {
    if (!view) {
        error = QStringLiteral("没有指定报表视图，无法输出报表。");
        return nullptr;
    }
    TDBGridEh* grid = FindReportGrid(view);
    if (!grid) {
        error = QStringLiteral("报表视图中没有数据表格，无法输出报表。");
        return nullptr;
    }
    // The constructor reports a closed data set by throwing; here that becomes a null result with
    // the message in error.
    try {
        return std::make_unique<GridReportTable>(*grid);
    } catch (const Exception& e) {
        error = e.Message();
    }
    return nullptr;
}

void GridReportTable::AddColumns() {
    const double dpi = Screen && Screen->PixelsPerInch() > 0 ? Screen->PixelsPerInch() : 96.0;
    TDBGridColumnsEh* columns = FGrid->Columns();
    FGridColumnCount = columns->Count();
    int frozen = 0;
    for (int i = 0; i < FGridColumnCount; ++i) {
        TColumnEh* column = columns->Items(i);
        TField* field = column->Field();
        // Skipped columns make the report's column numbers differ from the grid's, which is why
        // each source keeps its own GridIndex.
        if (!column->Visible() || !field)
            continue;
        ColumnSource source;
        source.Column = column;
        source.GridIndex = i;
        source.Field = field;
        source.CellParams = static_cast<bool>(column->OnGetCellParams);

        ReportColumn out;
        out.Title = column->Title()->Caption();
        // At 120 dots per inch a column 150 pixels wide becomes 150 * 96 / 120 = 120.
        out.Width = column->Width() * 96.0 / dpi;
        out.Unit = WidthUnit::Pixels;
        out.Alignment = AlignmentOf(column->Alignment());
        // The order of these tests decides the kind. A check box wins over a key list, a key list
        // over an OnGetText handler, and all three over the field's type, so a numeric field with
        // a pick list is reported as text.
        if (column->Checkboxes()) {
            source.Kind = Source::CheckBox;
            out.Kind = ColumnKind::Boolean;
            out.Alignment = ColumnAlignment::Center;
        } else if (column->KeyList()->Count() > 0) {
            source.Kind = Source::Pick;
        } else if (field->OnGetText) {
            source.Kind = Source::Text;
        } else if (auto* number = dynamic_cast<TNumericField*>(field)) {
            source.Kind = Source::Number;
            out.Kind = ColumnKind::Number;
            out.NumberFormat = ExcelNumberFormat(number->DisplayFormat());
        } else if (auto* date = dynamic_cast<TDateTimeField*>(field)) {
            source.Kind = Source::Date;
            out.Kind = ColumnKind::Date;
            if (!date->DisplayFormat().isEmpty())
                out.NumberFormat = ExcelDateFormat(date->DisplayFormat());
            else if (dynamic_cast<TTimeField*>(field))
                out.NumberFormat = QStringLiteral("hh:mm:ss");
            else
                out.NumberFormat = QStringLiteral("yyyy-mm-dd");
        } else if (auto* boolean = dynamic_cast<TBooleanField*>(field);
                   boolean && boolean->DisplayValues() == DefaultBooleanTexts) {
            // A Boolean field with other display values does not get here and keeps the default
            // kind, Text.
            source.Kind = Source::Boolean;
            out.Kind = ColumnKind::Boolean;
        }
        // Counts only columns that reach the report: with FrozenCols 3 and one of those three
        // hidden, the report freezes 2.
        if (i < FGrid->FrozenCols())
            ++frozen;
        // Both lists must grow together, since SourceOf uses the report's column number as an
        // index into FSources.
        FSources.push_back(source);
        AddColumn(out);
    }
    SetFrozenColumns(frozen);
}

void GridReportTable::CheckValid() const {
    // FGrid becomes null when the grid is destroyed, so it is tested before it is used. FDataSet
    // is only compared here, not followed.
    if (!FGrid || FWatch->Changed() || FGrid->DataSet() != FDataSet ||
        FGrid->Columns()->Count() != FGridColumnCount)
        throw EReportError(QStringLiteral("报表输出期间表格的数据发生了变化，输出已停止。"));
}

const GridReportTable::ColumnSource& GridReportTable::SourceOf(int column) const {
    CheckValid();
    const ColumnSource& source = FSources.at(static_cast<size_t>(column));
    // An equal column count does not rule out a moved or replaced column. The stored pointer is
    // compared before anyone follows it, as the old column may be gone.
    if (FGrid->Columns()->Items(source.GridIndex) != source.Column)
        throw EReportError(QStringLiteral("报表输出期间表格的列发生了变化，输出已停止。"));
    return source;
}

QString GridReportTable::ShownText(const ColumnSource& source, bool& changed) const {
    // Reads whatever record is active, so the caller must hold an ActiveRecordScope for the wanted
    // row.
    const QString text = source.Column->DisplayText();
    changed = false;
    if (!source.CellParams)
        return text;
    // The column's cell handler may show another text, as it does on screen.
    TColCellParamsEh params;
    params.Background = source.Column->Color();
    params.Font = source.Column->Font();
    params.Text = text;
    params.Alignment = source.Column->Alignment();
    params.CheckboxState =
        source.Column->Checkboxes() ? source.Column->CheckboxState() : cbUnchecked;
    params.ReadOnly = true;
    // The column number given to the handler counts the indicator column when the grid shows one:
    // grid index 2 becomes 3.
    params.Col = source.GridIndex + ((FGrid->Options() & dgIndicator) ? 1 : 0);
    source.Column->GetColCellParams(false, &params);
    // The handler may also alter colours, font or alignment, but only a different text counts as a
    // change.
    changed = params.Text != text;
    return params.Text;
}

const TFooterValueEh& GridReportTable::FooterValue(qint64 row, const ColumnSource& source) const {
    // A footer row has a value for each grid column, hidden ones included, so it is indexed by
    // GridIndex and not by the report's column.
    return FFooters.at(static_cast<std::size_t>(row - FDataRows))
        .at(static_cast<std::size_t>(source.GridIndex));
}

void GridReportTable::Cell(qint64 row, int column, CellValue& value) {
    // Progress counts the data rows; the footer rows end the table.
    if (column == 0 && FProgress && row < FDataRows)
        FProgress->Step(row);
    // Checks the grid before either branch, so footer cells are refused too after a change,
    // although their values were stored beforehand.
    const ColumnSource& source = SourceOf(column);
    if (row >= FDataRows) {
        const TFooterValueEh& footer = FooterValue(row, source);
        // A footer goes out as a number only when the column's format would show it the same way.
        // In a column with format "0.00", a total with format "0" is written as text.
        auto* number = dynamic_cast<TNumericField*>(source.Field);
        if (footer.Text.isEmpty())
            value.SetEmpty();
        else if (footer.HasNumber && source.Kind == Source::Number && number &&
                 footer.Format == number->DisplayFormat())
            value.SetNumber(footer.Number);
        else
            value.SetText(footer.Text);
        return;
    }
    // Records are numbered from 1, so row 0 is record 1. The scope must last until the value has
    // been read, because the field and column calls below work on the active record.
    TDataSet::ActiveRecordScope scope(*FDataSet, static_cast<int>(row + 1));
    TField* field = source.Field;
    bool changed = false;
    switch (source.Kind) {
    case Source::CheckBox:
        switch (source.Column->CheckboxState()) {
        case cbChecked:
            value.SetBoolean(true);
            break;
        case cbUnchecked:
            value.SetBoolean(false);
            break;
        case cbGrayed:
            value.SetEmpty();
            break;
        }
        return;
    case Source::Number:
    case Source::Date:
    case Source::Boolean:
        // The text is built only for a column with a handler. If the handler leaves it alone, the
        // typed value below is used, so the cell stays a number, date or Boolean.
        if (source.CellParams) {
            const QString text = ShownText(source, changed);
            if (changed) {
                text.isEmpty() ? value.SetEmpty() : value.SetText(text);
                return;
            }
        }
        if (field->IsNull())
            value.SetEmpty();
        else if (source.Kind == Source::Number)
            value.SetNumber(field->AsFloat());
        else if (source.Kind == Source::Date)
            value.SetDate(field->AsDateTime());
        else
            value.SetBoolean(field->AsBoolean());
        return;
    case Source::Text:
    case Source::Pick: {
        const QString text = ShownText(source, changed);
        text.isEmpty() ? value.SetEmpty() : value.SetText(text);
        return;
    }
    }
}

QString GridReportTable::CellText(qint64 row, int column) {
    if (column == 0 && FProgress && row < FDataRows)
        FProgress->Step(row);
    const ColumnSource& source = SourceOf(column);
    // Footer rows have no record behind them, so they are answered before a record is made active.
    if (row >= FDataRows)
        return FooterValue(row, source).Text;
    TDataSet::ActiveRecordScope scope(*FDataSet, static_cast<int>(row + 1));
    // Unchecked and undecided both give an empty text here, whereas Cell tells them apart as false
    // and empty. A cell handler's text is not asked for.
    if (source.Kind == Source::CheckBox)
        return source.Column->CheckboxState() == cbChecked ? CheckedText : QString();
    bool changed = false;
    return ShownText(source, changed);
}

} // namespace lwreport
