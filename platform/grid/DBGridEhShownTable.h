#pragma once
// TDBGridEhShownTable: a grid's cells as the grid shows them, for copying and
// dumping the table: the visible columns in grid order (hidden ones left
// out, and so is a check-box column of no field, a list's selection column,
// while the grid shows data), their titles, any record's texts (each column's DisplayText,
// pick-list texts included) and the footer rows' texts. Reading a record makes it the data set's
// active record for the moment (TDataSet::ActiveRecordScope); the cursor never moves and nothing is
// searched, so a walk over all rows is linear.
//
// For pasting into spreadsheets it also gives the table as HTML in which
// numbers and dates are values with the column's format: a numeric field's
// cell carries its value (x:num) and its column's class, which gives the
// display mask as a spreadsheet number format (mso-number-format,
// ExcelNumberFormat.h); a date field's its serial day number and its date
// format; so the pasted column can be summed. The cell's text stays the text
// the grid shows. The HTML is written as UTF-8 bytes, straight, since it is
// the largest thing a copy of many rows makes.
//
// The Append* functions write into buffers the caller keeps and reuses, so
// that a walk over every row makes no text per line or per cell beyond the
// cell's DisplayText: a line goes into a QString the caller clears and
// encodes, the HTML cells straight into the byte buffer (escaped only when a
// cell holds a character HTML gives a meaning, encoded without a copy).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class TColumnEh;
class TDBGridEh;
class TDataSet;
class TField;

class TDBGridEhShownTable {
public:
    explicit TDBGridEhShownTable(TDBGridEh& grid);

    // The grid's open data set, or nullptr.
    TDataSet* DataSet() const { return FDataSet; }
    int RowCount() const;

    QStringList Titles() const;
    // The texts of record number recNo (1-based, in the data set's order).
    QStringList RowTexts(int recNo) const;
    // One list per footer row.
    QList<QStringList> FooterTexts() const;

    // Cells joined by tabs; a tab or line break inside a cell becomes a
    // blank, so that every row stays one line.
    static QString Line(const QStringList& cells);

    // The lines Line makes of the titles, of record recNo and of footer row
    // `footerRow`, appended to `line` (without a line end).
    void AppendTitleLine(QString& line) const;
    void AppendRowLine(QString& line, int recNo) const;
    void AppendFooterLine(QString& line, int footerRow) const;
    // The footer rows of the table (none without data).
    int FooterRowCount() const;

    // Record recNo's line with its '\n' appended to `text` and its <tr> to
    // `html`, both UTF-8, each cell's text read once and each buffer grown
    // once for the row.
    void AppendRow(int recNo, QByteArray& text, QByteArray& html) const;
    // `text` appended to `out` as UTF-8, without a temporary copy.
    static void AppendUtf8(QByteArray& out, QStringView text);

    // The HTML document, in UTF-8: its start (up to the title row), one
    // <tr> per record, the footer rows, the end.
    void AppendHtmlStart(QByteArray& out) const;
    void AppendHtmlRow(QByteArray& out, int recNo) const;
    void AppendHtmlFooter(QByteArray& out) const;
    static void AppendHtmlEnd(QByteArray& out);

private:
    struct ShownColumn {
        TColumnEh* Column = nullptr;
        enum { Text, Number, Date } Kind = Text;
        QString NumberFormat;      // the spreadsheet's format code
        QByteArray ClassAttribute; // ' class="cN"' for a number or date column
        TField* Field = nullptr;   // of a number or date column
    };

    void AppendHtmlCell(QByteArray& out, int column, const QString& text) const;

    TDBGridEh& FGrid;
    TDataSet* FDataSet = nullptr;
    QList<ShownColumn> FColumns;
};
