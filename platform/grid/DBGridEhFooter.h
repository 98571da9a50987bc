#pragma once
// The grid's footer rows: TColumnFooterEh (one column's value in one footer
// row), TColumnFootersEh (a column's footers, one per footer row) and
// TDBGridEhFooter (the strip under the rows that shows them, and the totals
// behind them).
//
// What it reproduces of the grid library's footer:
// - FooterRowCount rows under the data rows, in FooterColor and FooterFont,
//   each RowHeight high (so they scale with the screen as the rows do). They
//   stay put when the rows scroll, and sideways they move with their columns:
//   the frozen columns' footers stay in place like their titles. Frozen
//   columns that scroll with the others (too little room beside them) keep
//   their labels in view: once the first of them leaves the view, a cell as
//   wide as it stays at the left with the texts of those out of view. A text
//   that the grid's right edge cuts ends in "…" at the edge, and a tool tip
//   over it shows it whole.
// - A footer's value is static text (fvtStaticText), the number of rows
//   (fvtCount) or the sum of a field (fvtSum, the column's field unless
//   FieldName says otherwise), shown with DisplayFormat, else the summed
//   field's display format. fvtNon shows nothing.
//
// Choices of this implementation:
// - A sum may count each row with the sign that another field's integer
//   value gives it (SetSumSigns): rows whose value is not listed do not
//   count. So "sum of the amounts of kind 1", and "kind 1 minus kind 2",
//   are sums of one field.
// - Sums are exact (DBGridEhExactSum.h); the signed sums are combined from
//   the exact sums per sign value. Order does not change a total, so a view
//   holding every stored row is summed in stored order.
// - Totals are worked out in one pass over the rows when the grid's data
//   change (refresh, new rows, sort, filter, display formats) and when
//   Recalculate is called (the grid's RecalcFooters); painting only draws the
//   texts kept from then. While the data set's controls are disabled nothing
//   is read.
// - RowFilter, when set, narrows the rows counted to those it answers true
//   for (a list's selected rows); it is asked once per record number, with
//   that record active.
// - The grid's owner may keep the totals of RowFilter's rows itself (totals
//   that follow a selection row by row): OnGetTotals is asked first, with
//   the sums the footers show (Sums), and when it answers them the footer
//   shows them without walking the rows; otherwise it walks them.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "rtl/Method.h"
#include "vcl/Graphics.h"

class TDBGridEh;
class TDBGridEhPrivate;
class TColumnEh;
class TDataSet;

enum TFooterValueType { fvtNon, fvtSum, fvtCount, fvtStaticText };

// Whether the row of record number RecNo (its record active) counts.
using TFooterRowFilterEh = TMethod<bool(int RecNo)>;

// A sum that a footer shows: the field, the signs its rows count with and
// the mask it is shown with (empty: the general format).
struct TFooterSumEh {
    QString FieldName;
    QString SignField; // empty: every row counts once
    std::vector<std::pair<std::int64_t, int>> Signs;
    QString Format;
    friend bool operator==(const TFooterSumEh&, const TFooterSumEh&) = default;
};

// Totals of the rows that count, kept by the grid's owner: the number of
// rows and, for each sum of TDBGridEhFooter::Sums in its order, the total
// (rounded as it is shown).
struct TFooterTotalsEh {
    std::int64_t RowCount = 0;
    std::vector<double> Sums;
};

// Fills Totals for the rows RowFilter keeps now and answers true, or answers
// false (the footer then walks the rows).
using TFooterTotalsEventEh =
    TMethod<bool(const std::vector<TFooterSumEh>& Sums, TFooterTotalsEh& Totals)>;

// A footer's value: a number (counts and sums) or not, and its text.
struct TFooterValueEh {
    bool HasNumber = false;
    double Number = 0;
    QString Text;
    // The mask the number is shown with (empty: the general format).
    QString Format;
};

class TColumnFooterEh {
public:
    explicit TColumnFooterEh(TColumnEh* column) : FColumn(column) {}

    TFooterValueType ValueType() const { return FValueType; }
    void SetValueType(TFooterValueType type);
    // The text of fvtStaticText.
    QString Value() const { return FValue; }
    void SetValue(const QString& value);
    // The field summed; empty: the column's field.
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // A FormatFloat mask; empty: the summed field's display format (counts:
    // plain digits).
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& mask);
    // Each row counts with the sign its value of signField has in signs;
    // other rows do not count. An empty field: every row counts once.
    void SetSumSigns(const QString& signField, std::vector<std::pair<std::int64_t, int>> signs);
    QString SignField() const { return FSignField; }
    const std::vector<std::pair<std::int64_t, int>>& Signs() const { return FSigns; }

    // The result of the last calculation: whether there is a number, the
    // number, and the text shown.
    const TFooterValueEh& Shown() const { return FShown; }
    bool HasNumber() const { return FShown.HasNumber; }
    double Number() const { return FShown.Number; }
    QString Text() const { return FShown.Text; }
    // The mask the number was shown with (empty: the general format).
    QString ShownFormat() const { return FShown.Format; }

private:
    friend class TDBGridEhFooter;
    void Changed();

    TColumnEh* FColumn;
    TFooterValueType FValueType = fvtNon;
    QString FValue;
    QString FFieldName;
    QString FDisplayFormat;
    QString FSignField;
    std::vector<std::pair<std::int64_t, int>> FSigns;

    TFooterValueEh FShown;
};

// A column's footers; Items(i) is its value in footer row i, made on demand.
class TColumnFootersEh {
public:
    explicit TColumnFootersEh(TColumnEh* column) : FColumn(column) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TColumnFooterEh* Items(int index);
    // nullptr when the column has no footer for that row.
    const TColumnFooterEh* Find(int index) const;

private:
    TColumnEh* FColumn;
    std::vector<std::unique_ptr<TColumnFooterEh>> FItems;
};

// The footer strip of a grid (a child widget laid under its rows) and the
// totals it shows.
class TDBGridEhFooter : public QWidget {
public:
    explicit TDBGridEhFooter(TDBGridEhPrivate& d);

    int RowCount() const { return FRowCount; }
    void SetRowCount(int count);
    // The strip's height: RowCount rows of the grid's row height.
    int StripHeight() const;

    TFooterRowFilterEh RowFilter;
    // Asked, while RowFilter is set, for totals its owner keeps (see the
    // header).
    TFooterTotalsEventEh OnGetTotals;
    // The sums the footers show now, each once, in the order of the columns
    // and footer rows: what OnGetTotals answers by. Only sums of number
    // fields (with an integer sign field where one is named) are listed.
    std::vector<TFooterSumEh> Sums();

    // Works the totals out again from the grid's rows now.
    void Recalculate();
    // The footers' values over every row of the data set, RowFilter or not
    // (what a report of all rows ends with): [footer row][grid column].
    std::vector<std::vector<TFooterValueEh>> ValuesOverAllRows();
    // Places the strip under the grid's rows.
    void Place();

protected:
    void paintEvent(QPaintEvent* event) override;
    // A tool tip over a text the grid's right edge cuts shows it whole.
    bool event(QEvent* event) override;
    // The wheel over the strip scrolls the grid, as over its rows.
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Item;
    // The footers of every column and footer row, with their values worked
    // out over the rows that count (unless `calculate` is false).
    std::vector<Item> Compute(bool filtered, bool calculate = true);
    void Calculate(std::vector<Item>& items, TDataSet& data, bool filtered);
    // The sums of the counted items, each once; `of` gives each item's.
    static std::vector<TFooterSumEh> SumsOf(const std::vector<Item>& items,
                                            std::vector<int>* of = nullptr);
    // Takes the owner's totals for the items; false when it keeps none.
    bool TakeTotals(std::vector<Item>& items);
    // Formats the items' numbers.
    static void Format(std::vector<Item>& items);
    void PaintRow(QPainter& painter, int row, int top);

    TDBGridEhPrivate& FD;
    TDBGridEh* FGrid;
    int FRowCount = 0;
    // The texts the last painting cut at the grid's right edge, and where.
    std::vector<std::pair<QRect, QString>> FCutTexts;
};
