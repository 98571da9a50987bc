#pragma once
// The grid's layout as the ledger window remembers it between runs, as
// settings texts: the column widths ("FIELD=width,...", widths in pixels at
// 96 dots per inch, so that they keep their size on another screen) and the
// sort ("FIELD ASC" or "FIELD DESC", from the title markers). Reading is
// forgiving: an unknown field, a width that is no number or out of bounds
// is skipped, and the rest applies.

#include <QString>

class TDBGridEh;

// Bounds of a remembered width, at 96 dpi.
inline constexpr int MinRememberedWidth = 8;
inline constexpr int MaxRememberedWidth = 2000;

// The widths of the grid's columns that show a field.
QString ColumnWidthsText(const TDBGridEh& grid);
// Gives the named columns their remembered widths.
void ApplyColumnWidthsText(TDBGridEh& grid, const QString& text);

// The field and direction of the marked column; empty without one.
QString GridSortText(const TDBGridEh& grid);
// The field of a shown column with a field and the direction that `text`
// names; false for anything else.
bool ParseGridSortText(const TDBGridEh& grid, const QString& text, QString& field, bool& ascending);
