#pragma once
// The grid as shown, as text, for --dump: the first line holds the titles of
// the visible columns, each further line one row of the grid's data set in
// the grid's order, each cell the text the grid shows for it (the column's
// DisplayText), tab-separated, and after the rows one line per footer row
// with the footer texts the grid shows. A tab or line break inside a cell
// becomes a blank, so every row stays one line (DBGridEhShownTable.h).
//
// The grid is found generically in the window's component tree (owners and
// what they own, depth first, in creation order): the first TDBGridEh that
// is visible in the window, else the first one at all.

#include <QStringList>

class TComponent;
class TDBGridEh;

TDBGridEh* FindFirstGrid(TComponent* root);

// Titles, then one line per row, then one per footer row; rows are read
// without moving the data set's current record.
QStringList GridDumpLines(TDBGridEh* grid);
