/*
 * Turns a grid's column widths and sort marker into short texts and reads them back. Widths are
 * written as if at 96 pixels per inch and scaled to the screen's density when applied, so the text
 * does not depend on the screen. Both readers look columns up by field name, ignoring case;
 * ParseGridSortText only reports the sort and leaves the grid unchanged.
 */
#include "GridLayoutSettings.h"

#include <QStringList>

#include "grid/DBGridEh.h"
#include "vcl/Screen.h"

namespace {

int PixelsPerInch() {
    return Screen ? Screen->PixelsPerInch() : 96;
}

TColumnEh* ColumnOfField(const TDBGridEh& grid, const QString& field) {
    TDBGridColumnsEh* columns = grid.Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* column = columns->Items(i);
        if (!column->FieldName().isEmpty() &&
            column->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return column;
    }
    return nullptr;
}

} // namespace

QString ColumnWidthsText(const TDBGridEh& grid) {
    const int ppi = PixelsPerInch();
    QStringList items;
    TDBGridColumnsEh* columns = grid.Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TColumnEh* column = columns->Items(i);
        if (column->FieldName().isEmpty())
            continue;
        // Adding half the divisor rounds to the nearest: at 144 pixels per inch a width of 100 is
        // written as 67.
        const qint64 width = (static_cast<qint64>(column->Width()) * 96 + ppi / 2) / ppi;
        items << QStringLiteral("%1=%2").arg(column->FieldName()).arg(width);
    }
    return items.join(u',');
}

void ApplyColumnWidthsText(TDBGridEh& grid, const QString& text) {
    const int ppi = PixelsPerInch();
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0)
            continue;
        bool ok = false;
        const int width = item.mid(eq + 1).trimmed().toInt(&ok);
        // The limits apply to the 96-per-inch width, before scaling. A bad entry is skipped and
        // the others still take effect.
        if (!ok || width < MinRememberedWidth || width > MaxRememberedWidth)
            continue;
        if (TColumnEh* column = ColumnOfField(grid, item.left(eq).trimmed()))
            column->SetWidth(static_cast<int>(static_cast<qint64>(width) * ppi / 96));
    }
}

QString GridSortText(const TDBGridEh& grid) {
    TDBGridColumnsEh* columns = grid.Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TColumnEh* column = columns->Items(i);
        const TSortMarkerEh marker = column->Title()->SortMarker();
        // The first marked column with a field wins; later markers are not written.
        if (marker != smNoneEh && !column->FieldName().isEmpty())
            return column->FieldName() +
                   (marker == smUpEh ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    return QString();
}

bool ParseGridSortText(const TDBGridEh& grid, const QString& text, QString& field,
                       bool& ascending) {
    // Runs of blanks collapse, so exactly a name and a direction must remain. Both outputs keep
    // their old values whenever false is returned.
    const QStringList parts = text.simplified().split(u' ');
    if (parts.size() != 2)
        return false;
    const TColumnEh* column = ColumnOfField(grid, parts[0]);
    if (!column || !column->Visible() || !column->Field())
        return false;
    if (parts[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
        ascending = true;
    else if (parts[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
        ascending = false;
    else
        return false;
    // Returns the column's own spelling of the name, not the text's.
    field = column->FieldName();
    return true;
}
