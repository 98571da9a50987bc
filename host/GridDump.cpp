#include "GridDump.h"

#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "vcl/Component.h"

namespace {

void CollectGrids(TComponent* owner, QList<TDBGridEh*>& grids) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        if (auto* grid = dynamic_cast<TDBGridEh*>(component))
            grids << grid;
        CollectGrids(component, grids);
    }
}

QString Cell(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

TDBGridEh* FindFirstGrid(TComponent* root) {
    if (!root)
        return nullptr;
    QList<TDBGridEh*> grids;
    CollectGrids(root, grids);
    QWidget* window = dynamic_cast<QWidget*>(root);
    for (TDBGridEh* grid : grids)
        if (window ? grid->isVisibleTo(window) : grid->isVisible())
            return grid;
    return grids.isEmpty() ? nullptr : grids.first();
}

QStringList GridDumpLines(TDBGridEh* grid) {
    QList<TColumnEh*> columns;
    QStringList titles;
    TDBGridColumnsEh* all = grid->Columns();
    for (int i = 0; i < all->Count(); ++i) {
        TColumnEh* column = all->Items(i);
        if (!column->Visible())
            continue;
        columns << column;
        titles << Cell(column->Title()->Caption());
    }
    QStringList lines{titles.join(QLatin1Char('\t'))};

    TDataSource* source = grid->DataSource();
    TDataSet* data = source ? source->DataSet() : nullptr;
    if (!data || !data->Active())
        return lines;
    const int count = data->RecordCount();
    for (int recNo = 1; recNo <= count; ++recNo) {
        TDataSet::ActiveRecordScope row(*data, recNo);
        QStringList cells;
        for (TColumnEh* column : columns)
            cells << Cell(column->DisplayText());
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}
