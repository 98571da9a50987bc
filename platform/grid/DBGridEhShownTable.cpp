/*
 * Turns the visible columns of a grid into tab-separated text and into an HTML table whose number
 * and date cells carry their values. The constructor picks the columns and decides for each
 * whether it is exported as text, number or date; the other methods walk that list, so titles,
 * records and footers line up. Since the list keeps pointers to columns and fields and the data
 * set is looked up once, an object must not outlive a change to either. Record texts are read
 * inside an ActiveRecordScope. For a whole HTML document the caller appends the start, the rows,
 * the footer and the end in that order. AppendRow writes one record to both forms in a single
 * pass.
 */
#include "DBGridEhShownTable.h"

#include <QStringEncoder>
#include <QVarLengthArray>
#include <charconv>
#include <cstring>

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

// Whether `text` holds a character that HTML escaping or a line changes.
bool HasSpecial(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The seven characters all lie at or below '>', so a letter is dismissed by the first
        // comparison alone.
        if (u <= u'>' && (u == u'<' || u == u'>' || u == u'&' || u == u'"' || u == u'\t' ||
                          u == u'\n' || u == u'\r'))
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

// Writes into a byte buffer through a pointer, the room made once: `room`
// bytes at least (the most the caller can write); the buffer is cut to what
// was written when the writer goes.
class TRawWriter {
public:
    // Put, Number and Encode do not check the room left, so `room` must be a true upper bound. The
    // buffer must not be touched elsewhere while the writer lives: a reallocation would leave FAt
    // pointing into freed memory.
    TRawWriter(QByteArray& out, qsizetype room) : FOut(out) {
        const qsizetype at = out.size();
        out.resize(at + room);
        FAt = out.data() + at;
    }
    ~TRawWriter() { FOut.resize(FAt - FOut.constData()); }
    TRawWriter(const TRawWriter&) = delete;
    TRawWriter& operator=(const TRawWriter&) = delete;

    char* At() const { return FAt; }
    void Put(char c) { *FAt++ = c; }
    template <std::size_t N> void Put(const char (&literal)[N]) {
        // N counts the literal's closing zero byte, which must not get into the output.
        std::memcpy(FAt, literal, N - 1);
        FAt += N - 1;
    }
    void Put(const char* bytes, qsizetype size) {
        std::memcpy(FAt, bytes, static_cast<std::size_t>(size));
        FAt += size;
    }
    void Put(const QByteArray& bytes) {
        std::memcpy(FAt, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        FAt += bytes.size();
    }
    // to_chars gives the shortest digits that read back as the same double, with a point whatever
    // the locale. That takes at most 24 characters, so 32 are enough.
    void Number(double value) { FAt = std::to_chars(FAt, FAt + 32, value).ptr; }
    void Encode(QStringEncoder& encoder, QStringView text) {
        FAt = encoder.appendToBuffer(FAt, text);
    }

private:
    QByteArray& FOut;
    char* FAt;
};

// One cell of a line: a tab or line break inside it becomes a blank.
void AppendLineCell(QString& line, const QString& text) {
    const qsizetype at = line.size();
    line += text;
    // Starts at the text just added, so the tabs already put between earlier cells stay.
    for (QChar *c = line.data() + at, *end = line.data() + line.size(); c != end; ++c)
        if (*c == u'\t' || *c == u'\n' || *c == u'\r')
            *c = u' ';
}

// A spreadsheet number format as a CSS string.
QString FormatStyle(const QString& format) {
    QString css = format;
    // Backslashes must be doubled before quotes are escaped. The other way round, the backslash
    // put before a quote would itself be doubled, and the quote would end the CSS string.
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
        // A column counts as a number or date when its text comes straight from the field. A pick
        // list, a check box or an OnGetText handler can show something other than the value, so
        // such columns stay text.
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
            shown.Field = field;
        // The size before the append is the index the column is about to get, and AppendHtmlStart
        // numbers its style rules by the same index. If the first grid column is hidden, the
        // second one gets c0.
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
            // A column without a footer in this row still gives an empty cell, which keeps the
            // later cells under their titles.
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
    // A column with no number format gets no rule, though its cells may still name the class; the
    // index must not be renumbered to close the gap.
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
    // A null field has no value to give, so its cell is written as text and not as the number 0.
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

void TDBGridEhShownTable::AppendRow(int recNo, QByteArray& text, QByteArray& html) const {
    if (!FDataSet) {
        // Without data the row is still written, empty, in both buffers, so that they keep the
        // same number of rows.
        text += '\n';
        html += "<tr></tr>\n";
        return;
    }
    TDataSet::ActiveRecordScope row(*FDataSet, recNo);
    // The row's texts first, so that each buffer is grown once, to at most
    // what the row can take: 3 bytes a UTF-16 unit in the line, 6 escaped.
    QVarLengthArray<QString, 16> cells(FColumns.size());
    // The 1 is for the line end, and each cell adds a byte for its tab. Cells "ab" and "c" reserve
    // 1 + 7 + 4 = 12 bytes; "ab", tab, "c" and the line end use 5, and the writer cuts off the
    // rest.
    qsizetype textRoom = 1;
    // The row's own tags take 10 of the 16 bytes. A number cell's fixed markup is 18 bytes and its
    // value at most 32, which stays within the 64; the class attribute is counted apart. The
    // factor 6 is the quote, which becomes &quot;. Any markup added below must fit these sums.
    qsizetype htmlRoom = 16;
    for (int i = 0; i < FColumns.size(); ++i) {
        cells[i] = FColumns[i].Column->DisplayText();
        textRoom += 3 * cells[i].size() + 1;
        htmlRoom += 6 * cells[i].size() + 64 + FColumns[i].ClassAttribute.size();
    }
    // One encoder serves both buffers, so it must be stateless: half a surrogate pair at the end
    // of one cell must not carry over into the next text.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    TRawWriter line(text, textRoom);
    TRawWriter cellsOut(html, htmlRoom);
    cellsOut.Put("<tr>");
    for (int i = 0; i < FColumns.size(); ++i) {
        const QString& cell = cells[i];
        if (i > 0)
            line.Put('\t');
        // Marks where the cell's bytes begin in the line. The pointer stays valid because the
        // writer made its room beforehand and does not grow the buffer.
        char* from = line.At();
        line.Encode(encoder, cell);
        const bool plain = !HasSpecial(cell);
        if (!plain) {
            // UTF-8 makes no tab or line-break byte inside a character, so
            // the blanks can be put in after the encoding.
            for (char* c = from; c != line.At(); ++c)
                if (*c == '\t' || *c == '\n' || *c == '\r')
                    *c = ' ';
        }

        const ShownColumn& shown = FColumns[i];
        TField* field = shown.Field;
        if (!field || field->IsNull()) {
            cellsOut.Put("<td>");
        } else {
            cellsOut.Put("<td");
            cellsOut.Put(shown.ClassAttribute);
            cellsOut.Put(" x:num=\"");
            cellsOut.Number(shown.Kind == ShownColumn::Number ? field->AsFloat()
                                                              : field->AsDateTime());
            cellsOut.Put("\">");
        }
        // A plain cell's bytes are the line's.
        if (plain)
            cellsOut.Put(from, line.At() - from);
        else if (NeedsEscape(cell))
            cellsOut.Encode(encoder, cell.toHtmlEscaped());
        else
            cellsOut.Encode(encoder, cell);
        cellsOut.Put("</td>");
    }
    cellsOut.Put("</tr>\n");
    line.Put('\n');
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
        // The tab is written even where no footer exists: with three columns and a footer under
        // the last alone, the line is two tabs and then its text.
        if (const TColumnFooterEh* footer = FColumns[i].Column->Footers()->Find(footerRow))
            AppendLineCell(line, footer->Text());
    }
}

void TDBGridEhShownTable::AppendUtf8(QByteArray& out, QStringView text) {
    if (text.isEmpty())
        return;
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Kept as an offset, not a pointer, since the resize may move the buffer. requiredSpace is an
    // upper bound, so the last resize cuts the buffer back to the bytes written.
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
                // A footer has its own format, which need not be its column's, so it is given as
                // an inline style and not through the column's class.
                const QString format = ExcelNumberFormat(footer->ShownFormat());
                // The style stands inside a double-quoted attribute, so it is HTML-escaped as
                // well: a format such as 0.00" kg" would otherwise end the attribute at its first
                // quote.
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
