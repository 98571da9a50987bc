#pragma once
// The grid as shown, as text, for --dump: the first line holds the titles of
// the visible columns, each further line one row of the grid's data set in
// the grid's order, each cell the text the grid shows for it (the column's
// DisplayText), tab-separated, and after the rows one line per footer row
// with the footer texts the grid shows. A tab or line break inside a cell
// becomes a blank, so every row stays one line (DBGridEhShownTable.h).
//
// The lines are made one at a time and handed on as each is made; nothing
// holds all of them, so a dump of any number of rows needs the memory of
// one line (and WriteGridDump's buffer) beside the rows.
//
// The grid is found generically in the window's component tree (owners and
// what they own, depth first, in creation order): the first TDBGridEh that
// is visible in the window, else the first one at all.

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

class TComponent;
class TDBGridEh;

TDBGridEh* FindFirstGrid(TComponent* root);

// Calls `line` with each line in turn (titles, rows, footer rows), without
// its end; rows are read without moving the data set's current record. The
// text passed is reused for the next line.
void WalkGridDump(TDBGridEh* grid, const std::function<void(const QString& line)>& line);

// Writes the lines to `out`, each ended by '\n', in the system's 8-bit
// encoding (UTF-8 on Unix, as QString::toLocal8Bit), through a buffer of
// about 64 KiB; flushes `out` at the end. False when writing failed.
bool WriteGridDump(TDBGridEh* grid, std::FILE* out);

// Every line, for a grid small enough to hold them all (tests).
QStringList GridDumpLines(TDBGridEh* grid);
