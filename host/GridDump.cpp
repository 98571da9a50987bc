/*
 * Finds a grid in a component tree and turns it into lines of text, whose cells come from a
 * TDBGridEhShownTable built for the one call.
 */
#include "GridDump.h"

#include "grid/DBGridEh.h"
#include "grid/DBGridEhShownTable.h"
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

} // namespace

TDBGridEh* FindFirstGrid(TComponent* root) {
    if (!root)
        return nullptr;
    QList<TDBGridEh*> grids;
    CollectGrids(root, grids);
    // With a root that is no widget, a grid is judged by isVisible alone; isVisibleTo also accepts
    // a grid whose window is not shown yet.
    QWidget* window = dynamic_cast<QWidget*>(root);
    for (TDBGridEh* grid : grids)
        if (window ? grid->isVisibleTo(window) : grid->isVisible())
            return grid;
    return grids.isEmpty() ? nullptr : grids.first();
}

QStringList GridDumpLines(TDBGridEh* grid) {
    const TDBGridEhShownTable table(*grid);
    QStringList lines{TDBGridEhShownTable::Line(table.Titles())};
    if (!table.DataSet())
        return lines;
    // Record numbers run from 1 to count, so an empty set adds no row lines.
    const int count = table.RowCount();
    for (int recNo = 1; recNo <= count; ++recNo)
        lines << TDBGridEhShownTable::Line(table.RowTexts(recNo));
    for (const QStringList& footer : table.FooterTexts())
        lines << TDBGridEhShownTable::Line(footer);
    return lines;
}
