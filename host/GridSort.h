#pragma once
// --sort: sorts the shown grid as a person does, by clicks on a column title.
// The column is the visible one whose field has the given name (letters
// compared without case); each click goes through the grid's title-button
// event, so the frame's own sorting runs (its Sort text, its markers, the
// current row kept). Clicks stop as soon as the column's marker shows the
// direction asked for: one click for ascending, two for descending from an
// unsorted grid.

#include <QString>

class TDBGridEh;

struct TGridSort {
    QString FieldName;
    bool Descending = false;
};

// Reads "FIELD [ASC|DESC]" (direction without case, ascending when absent);
// false with a one-line reason for anything else.
bool ParseGridSort(const QString& text, TGridSort& sort, QString& error);

// Clicks the column's title until the grid is sorted as asked; false with a
// one-line reason when the grid has no such column or does not sort by it.
bool SortGridByTitleClicks(TDBGridEh* grid, const TGridSort& sort, QString& error);
