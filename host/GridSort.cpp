/*
 * Reads a sort order from text and brings a grid to it by raising the grid's own title-click
 * event. ParseGridSort checks only the form of the text; whether the field is there is found out
 * in SortGridByTitleClicks, which judges success by the column's sort marker after the clicks.
 */
#include "GridSort.h"

#include <QRegularExpression>

#include "grid/DBGridEh.h"

bool ParseGridSort(const QString& text, TGridSort& sort, QString& error) {
    static const QRegularExpression form(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        error = QStringLiteral("--sort: \"%1\" is not a field name with an optional ASC or DESC "
                               "(such as \"d_rq DESC\")")
                    .arg(text);
        return false;
    }
    sort.FieldName = match.captured(1);
    // A missing direction is captured as an empty text, so "d_rq" gives ascending and "d_rq desc"
    // descending.
    sort.Descending = match.captured(2).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
    return true;
}

bool SortGridByTitleClicks(TDBGridEh* grid, const TGridSort& sort, QString& error) {
    TColumnEh* column = nullptr;
    int index = -1;
    // A null grid skips the loop and ends in the no-column error below. index is the position in
    // Columns(), so hidden columns count too.
    for (int i = 0; grid && i < grid->Columns()->Count(); ++i) {
        TColumnEh* c = grid->Columns()->Items(i);
        if (c->Visible() && c->FieldName().compare(sort.FieldName, Qt::CaseInsensitive) == 0) {
            column = c;
            index = i;
            break;
        }
    }
    if (!column) {
        error = QStringLiteral("--sort: the grid shows no column of the field \"%1\"")
                    .arg(sort.FieldName);
        return false;
    }
    const TSortMarkerEh wanted = sort.Descending ? smDownEh : smUpEh;
    // Two clicks reach either direction from any marker.
    for (int click = 0; click < 2 && column->Title()->SortMarker() != wanted; ++click) {
        if (!column->Title()->TitleButton() || !grid->OnTitleBtnClick)
            break;
        grid->OnTitleBtnClick(grid, index, column);
    }
    if (column->Title()->SortMarker() != wanted) {
        error = QStringLiteral("--sort: the grid does not sort by \"%1\"").arg(sort.FieldName);
        return false;
    }
    return true;
}
