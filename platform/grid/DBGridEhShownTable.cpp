#include "DBGridEhShownTable.h"

#include <QStringEncoder>
#include <charconv>

#include "DBGridEh.h"
#include "DBGridEhFooter.h"
#include "data/DB.h"
#include "data/ExcelNumberFormat.h"

namespace {

// Whether HTML escaping (QString::toHtmlEscaped) changes `text`.
bool NeedsEscape(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == u'>' || u == u'&' || u == u'"')
            return true;
    }
    return false;
}

void AppendEscaped(QByteArray& out, const QString& text) {
    if (NeedsEscape(text))
        TDBGridEhShownTable::AppendUtf8(out, text.toHtmlEscaped());
    else
        TDBGridEhShownTable::AppendUtf8(out, text);
}

// One cell of a line: a tab or line break inside it becomes a blank.
void AppendLineCell(QString& line, const QString& text) {
    const qsizetype at = line.size();
    line += text;
    for (QChar *c = line.data() + at, *end = line.data() + line.size(); c != end; ++c)
        if (*c == u'\t' || *c == u'\n' || *c == u'\r')
            *c = u' ';
}

// A spreadsheet number format as a CSS string.
QString FormatStyle(const QString& format) {
    QString css = format;
    css.replace(u'\\', QStringLiteral("\\\\"));
    css.replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("mso-number-format:'%1'").arg(css);
}

void AppendNumber(QByteArray& out, double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// A cell holding a number; `attributes` names its format (a class or a style).
void AppendNumberCell(QByteArray& out, double value, const QByteArray& attributes,
                      const QString& text) {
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

} // namespace

TDBGridEhShownTable::TDBGridEhShownTable(TDBGridEh& grid) : FGrid(grid) {
    TDataSet* data = grid.DataSet();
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
        if (shown.Kind != ShownColumn::Text)
            shown.ClassAttribute = " class=\"c" + QByteArray::number(FColumns.size()) + '"';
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
        for (QChar c : cells[i])
            out += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
    return out;
}

void TDBGridEhShownTable::AppendHtmlStart(QByteArray& out) const {
    out += "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
           "<style>";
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

void TDBGridEhShownTable::AppendHtmlCell(QByteArray& out, int column, const QString& text) const {
    const ShownColumn& shown = FColumns[column];
    TField* field = shown.Kind == ShownColumn::Text ? nullptr : shown.Column->Field();
    if (!field || field->IsNull())
        AppendTextCell(out, text);
    else
        AppendNumberCell(out,
                         shown.Kind == ShownColumn::Number ? field->AsFloat() : field->AsDateTime(),
                         shown.ClassAttribute, text);
}

void TDBGridEhShownTable::AppendHtmlRow(QByteArray& out, int recNo) const {
    out += "<tr>";
    if (FDataSet) {
        TDataSet::ActiveRecordScope row(*FDataSet, recNo);
        for (int i = 0; i < FColumns.size(); ++i)
            AppendHtmlCell(out, i, FColumns[i].Column->DisplayText());
    }
    out += "</tr>\n";
}

void TDBGridEhShownTable::AppendRow(int recNo, QString& line, QByteArray& html) const {
    html += "<tr>";
    if (FDataSet) {
        TDataSet::ActiveRecordScope row(*FDataSet, recNo);
        for (int i = 0; i < FColumns.size(); ++i) {
            const QString text = FColumns[i].Column->DisplayText();
            if (i > 0)
                line += u'\t';
            AppendLineCell(line, text);
            AppendHtmlCell(html, i, text);
        }
    }
    html += "</tr>\n";
}

void TDBGridEhShownTable::AppendTitleLine(QString& line) const {
    for (int i = 0; i < FColumns.size(); ++i) {
        if (i > 0)
            line += u'\t';
        AppendLineCell(line, FColumns[i].Column->Title()->Caption());
    }
}

void TDBGridEhShownTable::AppendRowLine(QString& line, int recNo) const {
    if (!FDataSet)
        return;
    TDataSet::ActiveRecordScope row(*FDataSet, recNo);
    for (int i = 0; i < FColumns.size(); ++i) {
        if (i > 0)
            line += u'\t';
        AppendLineCell(line, FColumns[i].Column->DisplayText());
    }
}

int TDBGridEhShownTable::FooterRowCount() const {
    return FDataSet ? FGrid.FooterRowCount() : 0;
}

void TDBGridEhShownTable::AppendFooterLine(QString& line, int footerRow) const {
    for (int i = 0; i < FColumns.size(); ++i) {
        if (i > 0)
            line += u'\t';
        if (const TColumnFooterEh* footer = FColumns[i].Column->Footers()->Find(footerRow))
            AppendLineCell(line, footer->Text());
    }
}

void TDBGridEhShownTable::AppendUtf8(QByteArray& out, QStringView text) {
    if (text.isEmpty())
        return;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    out.resize(at + encoder.requiredSpace(text.size()));
    const char* end = encoder.appendToBuffer(out.data() + at, text);
    out.resize(end - out.constData());
}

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
