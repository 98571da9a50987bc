/*
 * Turns the visible columns of a grid into plain texts, or into an HTML table whose numbers and
 * dates paste as values. The constructor settles once which columns take part and how their cells
 * are written; titles, rows and footers then walk that same list, so their cells line up. A
 * document is built in a fixed order, start, records, footers, end, each step appending to the
 * caller's byte array. Cells and style rules are tied together by a column's index in that list.
 */
#include "DBGridEhShownTable.h"

#include <charconv>

#include "DBGridEh.h"
#include "DBGridEhFooter.h"
#include "data/DB.h"
#include "data/ExcelNumberFormat.h"

namespace {

void AppendEscaped(QByteArray& out, const QString& text) {
    out += text.toHtmlEscaped().toUtf8();
}

// A spreadsheet number format as a CSS string.
QString FormatStyle(const QString& format) {
    // Backslashes must be doubled before quotes are escaped: 0' becomes 0\'. In the other order
    // the backslash added for the quote would itself be doubled, and the quote would end the CSS
    // string early.
    QString css = format;
    css.replace(u'\\', QStringLiteral("\\\\"));
    css.replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("mso-number-format:'%1'").arg(css);
}

// to_chars writes the shortest digits that read back as the same double, with a point whatever the
// locale: 0.1 gives 0.1. The longest such text has 24 characters, so 32 bytes suffice and the
// error code is not looked at.
void AppendNumber(QByteArray& out, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// A cell holding a number; `attributes` names its format (a class or a style).
void AppendNumberCell(QByteArray& out, double value, const QByteArray& attributes,
                      const QString& text) {
    // The value and the text travel separately, so a cell that shows 2.35 can still carry 2.345
    // and sums stay exact to the stored value.
    out += "<td";
    out += attributes;
    out += " x:num=\"";
    AppendNumber(out, value);
    out += "\">";
    AppendEscaped(out, text);
    out += "</td>";
}

void AppendTextCell(QByteArray& out, const QString& text) {
    out += "<td>";
    AppendEscaped(out, text);
    out += "</td>";
}

// The number is the index in FColumns, not the grid's column index: with the grid's first column
// hidden, its second one is c0. AppendHtmlStart numbers its rules the same way.
QByteArray ClassOf(int column) {
    return " class=\"c" + QByteArray::number(column) + '"';
}

} // namespace

TDBGridEhShownTable::TDBGridEhShownTable(TDBGridEh& grid) : FGrid(grid) {
    TDataSet* data = grid.DataSet();
    // A closed data set is treated like none, so the later methods test only this pointer. It is
    // read once here, and the column pointers are kept too, so both must stay valid as long as
    // this object is used.
    FDataSet = data && data->Active() ? data : nullptr;
    TDBGridColumnsEh* all = grid.Columns();
    for (int i = 0; i < all->Count(); ++i) {
        TColumnEh* column = all->Items(i);
        TField* field = column->Field();
        // A check-box column of no field (a list's selection column) shows
        // no data.
        if (!column->Visible() || (column->Checkboxes() && !field && FDataSet))
            continue;
        ShownColumn shown;
        shown.Column = column;
        // A pick list, a check box or an OnGetText handler can make the shown text something other
        // than the field's value. Such columns stay Text, so that the pasted cell holds what the
        // grid shows and not a hidden code.
        if (field && column->KeyList()->Count() == 0 && !column->Checkboxes() &&
            !field->OnGetText) {
            if (auto* number = dynamic_cast<TNumericField*>(field)) {
                shown.Kind = ShownColumn::Number;
                shown.NumberFormat = ExcelNumberFormat(number->DisplayFormat());
            } else if (auto* date = dynamic_cast<TDateTimeField*>(field)) {
                shown.Kind = ShownColumn::Date;
                shown.NumberFormat = ExcelDateFormat(date->DisplayFormat());
            }
        }
        FColumns << shown;
    }
}

int TDBGridEhShownTable::RowCount() const {
    return FDataSet ? FDataSet->RecordCount() : 0;
}

QStringList TDBGridEhShownTable::Titles() const {
    QStringList titles;
    for (const ShownColumn& shown : FColumns)
        titles << shown.Column->Title()->Caption();
    return titles;
}

QStringList TDBGridEhShownTable::RowTexts(int recNo) const {
    QStringList cells;
    if (!FDataSet)
        return cells;
    // The record stays active until the scope object ends, so every DisplayText below reads from
    // recNo.
    TDataSet::ActiveRecordScope row(*FDataSet, recNo);
    for (const ShownColumn& shown : FColumns)
        cells << shown.Column->DisplayText();
    return cells;
}

QList<QStringList> TDBGridEhShownTable::FooterTexts() const {
    QList<QStringList> rows;
    for (int r = 0; r < FGrid.FooterRowCount(); ++r) {
        QStringList cells;
        for (const ShownColumn& shown : FColumns) {
            const TColumnFooterEh* footer = shown.Column->Footers()->Find(r);
            // A column without a footer in this row still gives an empty text, which keeps the
            // later footers under their own columns.
            cells << (footer ? footer->Text() : QString());
        }
        rows << cells;
    }
    return rows;
}

QString TDBGridEhShownTable::Line(const QStringList& cells) {
    QString out;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += u'\t';
        // Each character is replaced on its own, so the cells "a\tb" and "c" give "a b", a tab,
        // then "c", and a CR LF pair becomes two blanks.
        for (QChar c : cells[i])
            out += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
    return out;
}

void TDBGridEhShownTable::AppendHtmlStart(QByteArray& out) const {
    out += "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<style>";
    // A column without a format gets no rule; its number cells still name their class, which then
    // has no effect. The format is not HTML-escaped here because a style element's content is read
    // as raw text, unlike the style attribute in AppendHtmlFooter.
    for (int i = 0; i < FColumns.size(); ++i)
        if (!FColumns[i].NumberFormat.isEmpty())
            out += ".c" + QByteArray::number(i) + '{' +
                   FormatStyle(FColumns[i].NumberFormat).toUtf8() + '}';
    out += "</style></head><body><table border=\"1\">\n<tr>";
    for (const QString& title : Titles()) {
        out += "<th>";
        AppendEscaped(out, title);
        out += "</th>";
    }
    out += "</tr>\n";
}

void TDBGridEhShownTable::AppendHtmlEnd(QByteArray& out) {
    out += "</table></body></html>\n";
}

void TDBGridEhShownTable::AppendHtmlRow(QByteArray& out, int recNo) const {
    out += "<tr>";
    // Without an open data set the row is written with no cells.
    if (FDataSet) {
        TDataSet::ActiveRecordScope row(*FDataSet, recNo);
        for (int i = 0; i < FColumns.size(); ++i) {
            const ShownColumn& shown = FColumns[i];
            const QString text = shown.Column->DisplayText();
            TField* field = shown.Kind == ShownColumn::Text ? nullptr : shown.Column->Field();
            // A null number or date goes out as a text cell, since as a number it would paste as a
            // value and be taken into counts and averages.
            if (!field || field->IsNull())
                AppendTextCell(out, text);
            else
                AppendNumberCell(
                    out, shown.Kind == ShownColumn::Number ? field->AsFloat() : field->AsDateTime(),
                    ClassOf(i), text);
        }
    }
    out += "</tr>\n";
}

// Writes the numbers and texts kept from the footers' last calculation; nothing is summed here.
// Each number carries its own style attribute instead of the column's class, because a footer's
// mask may differ from the column's, as with a row count under an amount.
void TDBGridEhShownTable::AppendHtmlFooter(QByteArray& out) const {
    for (int r = 0; r < FGrid.FooterRowCount(); ++r) {
        out += "<tr>";
        for (const ShownColumn& shown : FColumns) {
            const TColumnFooterEh* footer = shown.Column->Footers()->Find(r);
            if (footer && footer->HasNumber()) {
                const QString format = ExcelNumberFormat(footer->ShownFormat());
                const QByteArray style =
                    format.isEmpty()
                        ? QByteArray()
                        : " style=\"" + FormatStyle(format).toHtmlEscaped().toUtf8() + '"';
                AppendNumberCell(out, footer->Number(), style, footer->Text());
            } else {
                AppendTextCell(out, footer ? footer->Text() : QString());
            }
        }
        out += "</tr>\n";
    }
}
