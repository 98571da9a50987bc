/*
 * Turns the footers set on the grid's columns into numbers and texts, and draws them in a strip
 * under the rows. A change to a footer's settings asks the grid to recalculate; Recalculate then
 * has Compute list the footers as items, Calculate fill in their numbers and Format their texts,
 * and keeps the results in each footer's FShown. Painting reads only FShown, so a changed setting
 * or changed data shows after a recalculation, not after a mere repaint. ValuesOverAllRows runs
 * the same steps without the row filter and leaves FShown alone. Painting also records the texts
 * it had to cut, which the tool tip handler looks up later.
 */
#include "DBGridEhFooter.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "DBGridEh.h"
#include "DBGridEhExactSum.h"
#include "DBGridEhViews.h"
#include "DBGridEh_p.h"
#include "data/DB.h"
#include "data/DisplayFormat.h"

// ------------------------------------------------------------ one footer

void TColumnFooterEh::SetValueType(TFooterValueType type) {
    FValueType = type;
    Changed();
}

void TColumnFooterEh::SetValue(const QString& value) {
    FValue = value;
    Changed();
}

void TColumnFooterEh::SetFieldName(const QString& name) {
    FFieldName = name;
    Changed();
}

void TColumnFooterEh::SetDisplayFormat(const QString& mask) {
    FDisplayFormat = mask;
    Changed();
}

void TColumnFooterEh::SetSumSigns(const QString& signField,
                                  std::vector<std::pair<std::int64_t, int>> signs) {
    FSignField = signField;
    // Taken by value and moved, so the footer owns its list and the caller's copy may go away.
    FSigns = std::move(signs);
    Changed();
}

// Each setter ends here, so setting four properties in turn asks for four recalculations. A column
// that belongs to no grid yet just keeps the setting.
void TColumnFooterEh::Changed() {
    if (TDBGridEh* grid = FColumn->Grid())
        grid->RecalcFooters();
}

// Fills every gap up to the index: Items(2) on an empty list makes footers 0, 1 and 2, the first
// two with type fvtNon. The footers are held by pointer, so one handed out earlier stays valid
// while the list grows.
TColumnFooterEh* TColumnFootersEh::Items(int index) {
    if (index < 0)
        return nullptr;
    while (Count() <= index)
        FItems.push_back(std::make_unique<TColumnFooterEh>(FColumn));
    return FItems[static_cast<std::size_t>(index)].get();
}

// Unlike Items this never makes a footer, so painting can ask for any row without growing the
// list.
const TColumnFooterEh* TColumnFootersEh::Find(int index) const {
    return index >= 0 && index < Count() ? FItems[static_cast<std::size_t>(index)].get() : nullptr;
}

// ------------------------------------------------------------ the strip

// A footer and its value; for counts and sums, where its values are stored.
struct TDBGridEhFooter::Item {
    // Not owned: it points into the column's footers, so items must not outlive them. Recalculate
    // writes the result back through it.
    TColumnFooterEh* Footer = nullptr;
    int Row = 0;
    int Column = 0;
    bool Counted = false; // a count or a sum to work out
    // Column numbers of the data set's store, not of the grid as Column is; -1 stands for none. A
    // counted sum always has a ValueColumn, while SignColumn stays -1 when each row counts once.
    int ValueColumn = -1;
    int SignColumn = -1;
    QString Field; // the field a sum sums
    TFooterValueEh Value;
};

TDBGridEhFooter::TDBGridEhFooter(TDBGridEhPrivate& d) : QWidget(&d.Grid), FD(d), FGrid(&d.Grid) {
    // Qt does not clear the background of such a widget, so paintEvent has to fill the whole strip
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void TDBGridEhFooter::SetRowCount(int count) {
    count = std::max(0, count);
    if (count == FRowCount)
        return;
    FRowCount = count;
    setVisible(count > 0);
    // Compute goes no further than FRowCount, so footers in rows that have just been added have no
    // result until this runs.
    Recalculate();
}

int TDBGridEhFooter::StripHeight() const {
    return FRowCount * FGrid->RowHeight();
}

void TDBGridEhFooter::Place() {
    // Under the rows' area, from the grid's left edge (under the indicator)
    // to the area's right edge.
    const QRect rows = FGrid->viewport()->geometry();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. With a frame of 1
    // and a last column of pixels at 400, the strip is 400 wide and covers x 1 to 400.
    const int frame = FGrid->frameWidth();
    setGeometry(frame, rows.bottom() + 1, std::max(0, rows.right() + 1 - frame), StripHeight());
    update();
}

// Items come back even when the data cannot be read, with no number in them, so old totals are
// cleared then while static texts stay.
void TDBGridEhFooter::Recalculate() {
    for (Item& item : Compute(true))
        item.Footer->FShown = item.Value;
    update();
}

// Cells whose column has no footer in that row keep the default value: no number and no text.
std::vector<std::vector<TFooterValueEh>> TDBGridEhFooter::ValuesOverAllRows() {
    std::vector<std::vector<TFooterValueEh>> values(
        static_cast<std::size_t>(FRowCount),
        std::vector<TFooterValueEh>(static_cast<std::size_t>(FGrid->Columns()->Count())));
    for (Item& item : Compute(false))
        values[static_cast<std::size_t>(item.Row)][static_cast<std::size_t>(item.Column)] =
            item.Value;
    return values;
}

// Makes one item per existing footer within FRowCount, column by column and from the top row down.
// This order is also the order of the sums that Sums lists. With calculate false the items still
// carry their fields, signs and masks, which is all SumsOf needs.
std::vector<TDBGridEhFooter::Item> TDBGridEhFooter::Compute(bool filtered, bool calculate) {
    std::vector<Item> items;
    // Null while the data may not be read; no footer is counted then, and the store is not
    // touched.
    TDataSet* data = FD.DataReadable() ? FGrid->DataSet() : nullptr;
    TDBGridColumnsEh* columns = FGrid->Columns();
    for (int c = 0; c < columns->Count(); ++c) {
        TColumnEh* column = columns->Items(c);
        TColumnFootersEh* footers = column->Footers();
        for (int r = 0; r < std::min(FRowCount, footers->Count()); ++r) {
            TColumnFooterEh* footer = footers->Items(r);
            Item item;
            item.Footer = footer;
            item.Row = r;
            item.Column = c;
            if (footer->FValueType == fvtStaticText)
                item.Value.Text = footer->FValue;
            if (data && (footer->FValueType == fvtSum || footer->FValueType == fvtCount)) {
                item.Counted = true;
                item.Value.Format = footer->FDisplayFormat;
            }
            if (item.Counted && footer->FValueType == fvtSum) {
                const QString name =
                    footer->FFieldName.isEmpty() ? column->FieldName() : footer->FFieldName;
                TField* field = name.isEmpty() ? nullptr : data->FindField(name);
                // Text stands in for a field that was not found, so the storage test below turns
                // it down like any other field that cannot be summed.
                const TColumnStorage storage =
                    field ? data->Store()->Column(field->Column()).Storage() : TColumnStorage::Text;
                TField* sign =
                    footer->FSignField.isEmpty() ? nullptr : data->FindField(footer->FSignField);
                // The value has to be stored as a float or an integer. A sign field that is named
                // has to exist and be stored as an integer, because Calculate reads its keys
                // straight from the integer array; a missing one does not fall back to counting
                // every row.
                if (!field ||
                    (storage != TColumnStorage::Float && storage != TColumnStorage::Integer) ||
                    (!footer->FSignField.isEmpty() &&
                     (!sign || data->Store()->Column(sign->Column()).Storage() !=
                                   TColumnStorage::Integer))) {
                    item.Counted = false; // nothing to sum: no value
                } else {
                    item.ValueColumn = field->Column();
                    // The field's own name rather than the one asked for, so a footer that names
                    // the field and one that takes it from its column compare equal in SumsOf.
                    item.Field = field->FieldName();
                    item.SignColumn = sign ? sign->Column() : -1;
                    // The footer's own mask wins; the field's mask is used only when that is
                    // empty. Counts do not come through here and so have no such fallback.
                    if (auto* numeric = dynamic_cast<TNumericField*>(field);
                        numeric && item.Value.Format.isEmpty())
                        item.Value.Format = numeric->DisplayFormat();
                }
            }
            items.push_back(item);
        }
    }
    if (data && calculate)
        Calculate(items, *data, filtered);
    return items;
}

std::vector<TFooterSumEh> TDBGridEhFooter::Sums() {
    return SumsOf(Compute(false, false));
}

// Two sums are the same only if field, sign field, list of signs (in order) and mask all match.
// The list given in of gets one entry per item, -1 for an item that is no sum, so that it can be
// indexed like items.
std::vector<TFooterSumEh> TDBGridEhFooter::SumsOf(const std::vector<Item>& items,
                                                  std::vector<int>* of) {
    std::vector<TFooterSumEh> sums;
    for (const Item& item : items) {
        int at = -1;
        if (item.Counted && item.Footer->FValueType == fvtSum) {
            TFooterSumEh sum{item.Field, item.Footer->FSignField, item.Footer->FSigns,
                             item.Value.Format};
            // For a sum not seen yet, find gives the end, whose distance is the index the sum is
            // about to get: with two sums known, a new one gets 2.
            at = static_cast<int>(std::find(sums.begin(), sums.end(), sum) - sums.begin());
            if (at == static_cast<int>(sums.size()))
                sums.push_back(std::move(sum));
        }
        if (of)
            of->push_back(at);
    }
    return sums;
}

// Leaves the items as they were when it answers false, so Calculate can go on and walk the rows.
bool TDBGridEhFooter::TakeTotals(std::vector<Item>& items) {
    std::vector<int> of;
    const std::vector<TFooterSumEh> sums = SumsOf(items, &of);
    TFooterTotalsEh totals;
    // Totals are matched to sums by position alone, so an answer of another length cannot be used.
    if (!OnGetTotals(sums, totals) || totals.Sums.size() != sums.size())
        return false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (!item.Counted)
            continue;
        item.Value.HasNumber = true;
        // A counted item that is not a count is a sum, so its entry in of is a valid index, never
        // -1.
        item.Value.Number = item.Footer->FValueType == fvtCount
                                ? static_cast<double>(totals.RowCount)
                                : totals.Sums[static_cast<std::size_t>(of[i])];
    }
    return true;
}

// Finds the rows that count, then sums them with as few passes as the footers allow: items sharing
// a value column and a sign column are served together.
void TDBGridEhFooter::Calculate(std::vector<Item>& items, TDataSet& data, bool filtered) {
    // Static texts alone need no walk over the rows and no call of the filter.
    if (std::none_of(items.begin(), items.end(), [](const Item& i) { return i.Counted; }))
        return;
    // Only the filtered totals may come from the owner; those over all rows are always summed
    // here. The owner gives bare numbers, so they still have to be formatted.
    if (filtered && RowFilter && OnGetTotals && TakeTotals(items)) {
        Format(items);
        return;
    }
    const RowStore& store = *data.Store();
    const TRowView view = data.RowView();

    // The rows that count: every row of the view, or those RowFilter keeps.
    std::vector<std::uint32_t> kept;
    // Without a permutation this is null, which the summing functions take as the first count
    // stored rows.
    const std::uint32_t* rows = view.Perm;
    std::size_t count = view.Count;
    if (filtered && RowFilter) {
        kept.reserve(view.Count);
        for (std::size_t i = 0; i < view.Count; ++i) {
            // Record numbers start at 1, positions in the view at 0. The filter is asked by record
            // number, but what is kept is the stored row, since the value arrays are indexed by
            // that.
            const int recNo = static_cast<int>(i + 1);
            TDataSet::ActiveRecordScope scope(data, recNo);
            if (RowFilter(recNo))
                kept.push_back(view.Row(i));
        }
        // When the filter keeps nothing, count is 0 and the footers show a total of 0 rather than
        // no value.
        rows = kept.data();
        count = kept.size();
    } else if (rows && count == store.RowCount()) {
        // Every stored row in another order: the sums do not depend on it.
        rows = nullptr;
    }

    // Integer columns are summed as doubles; a currency column holds its
    // amounts scaled by 10000.
    std::vector<std::vector<double>> converted;
    // Gives an array indexed by stored row. Float columns are read in place; others are converted
    // in full, whichever rows count, so that the same row numbers fit. The pointer stays good
    // while converted grows, because moving a vector keeps its buffer.
    const auto valuesOf = [&](int column) -> const double* {
        const TColumnData& values = store.Column(column);
        if (values.Storage() == TColumnStorage::Float)
            return values.Reals().data();
        std::vector<double>& out = converted.emplace_back(values.Count());
        for (std::size_t r = 0; r < out.size(); ++r)
            out[r] = values.Number(r);
        return out.data();
    };

    // One pass per (value column, sign column); each sums per wanted key.
    std::vector<bool> done(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (done[i] || !item.Counted)
            continue;
        if (item.Footer->FValueType == fvtCount) {
            done[i] = true;
            item.Value.HasNumber = true;
            item.Value.Number = static_cast<double>(count);
            continue;
        }
        std::vector<std::size_t> group;
        std::vector<std::int64_t> keys;
        // Starts at i itself, which passes the test, so the group is never empty. Items before i
        // are either done or not counted.
        for (std::size_t j = i; j < items.size(); ++j) {
            const Item& other = items[j];
            if (done[j] || !other.Counted || other.Footer->FValueType != fvtSum ||
                other.ValueColumn != item.ValueColumn || other.SignColumn != item.SignColumn)
                continue;
            group.push_back(j);
            // Gathers the keys of the whole group, each once. One footer with keys 1 and 2 and
            // another with key 1 lead to two sums, and both footers read the sum for key 1.
            for (const auto& [key, sign] : other.Footer->FSigns)
                if (item.SignColumn >= 0 && std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
        }
        const double* values = valuesOf(item.ValueColumn);
        // At least one entry, because an unsigned sum uses sums[0] and has no keys. With a sign
        // column but no signs listed, no pass runs and the total is 0.
        std::vector<TExactSumEh> sums(std::max<std::size_t>(1, keys.size()));
        if (item.SignColumn < 0) {
            ExactSumAll(values, rows, count, sums[0]);
        } else {
            const std::int64_t* signs = store.Column(item.SignColumn).Ints().data();
            // Six keys take two passes: k = 0 with four keys, then k = 4 with two. Each pass
            // writes to its own stretch of sums, which therefore lines up with keys.
            for (std::size_t k = 0; k < keys.size(); k += ExactSumMaxKeys) {
                const std::size_t m = std::min<std::size_t>(ExactSumMaxKeys, keys.size() - k);
                const std::int64_t* wanted = keys.data() + k;
                TExactSumEh* out = sums.data() + k;
                ExactSumByKey(static_cast<int>(m), values, signs, wanted, rows, count, out);
            }
        }
        for (std::size_t j : group) {
            done[j] = true;
            TExactSumEh total;
            if (item.SignColumn < 0) {
                total = sums[0];
            } else {
                // Combines the sums per key. With signs 1: +1 and 2: -1, and sums of 500 and 120,
                // the total is 500 - 120 = 380. S and C are added separately because adding them
                // up first would round away the error that C keeps. A key listed twice is added
                // twice.
                for (const auto& [key, sign] : items[j].Footer->FSigns) {
                    const auto at = std::find(keys.begin(), keys.end(), key) - keys.begin();
                    const TExactSumEh& part = sums[static_cast<std::size_t>(at)];
                    total.Add(sign * part.S);
                    total.Add(sign * part.C);
                }
            }
            items[j].Value.HasNumber = true;
            items[j].Value.Number = total.Value();
        }
    }
    Format(items);
}

// Items without a number are left alone, so static texts survive. A count without a mask is turned
// back into an integer and shows no decimals.
void TDBGridEhFooter::Format(std::vector<Item>& items) {
    for (Item& item : items) {
        TFooterValueEh& value = item.Value;
        if (!value.HasNumber)
            continue;
        if (!value.Format.isEmpty())
            value.Text = TFloatFormat(value.Format).Format(value.Number);
        else if (item.Footer->FValueType == fvtCount)
            value.Text = QString::number(static_cast<qint64>(value.Number));
        else
            value.Text = FloatToDisplayText(value.Number);
    }
}

void TDBGridEhFooter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each painting lists the cut texts of every row afresh; without clearing, tips would remain
    // for texts that have moved or now fit.
    FCutTexts.clear();
    painter.fillRect(rect(), ColorToQColor(FGrid->FooterColor()));
    const int height = FGrid->RowHeight();
    // The parting line is drawn after the rows because row 0 starts at the same y and its
    // indicator cell would cover it.
    for (int r = 0; r < FRowCount; ++r)
        PaintRow(painter, r, r * height);
    // The line that parts the footer from the rows.
    painter.fillRect(QRect(0, 0, width(), 1), ColorToQColor(clGray));
}

bool TDBGridEhFooter::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The rectangles were recorded in the strip's own coordinates, which are also those of the
    // event's position.
    for (const auto& [rect, text] : FCutTexts)
        if (rect.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), text, this, rect);
            return true;
        }
    QToolTip::hideText();
    // Nothing was cut here: the old tip goes, and returning true keeps QWidget from handling the
    // event as well.
    event->ignore();
    return true;
}

void TDBGridEhFooter::wheelEvent(QWheelEvent* event) {
    FD.GridWheel(event);
}

// Works in three steps: the label cell is settled first, as it moves the left limit of the
// scrolling cells; then the cells are gathered and their texts spread; then lines, texts and
// finally the label cell are drawn.
void TDBGridEhFooter::PaintRow(QPainter& painter, int row, int top) {
    const int height = FGrid->RowHeight();
    const QColor line = ColorToQColor(clSilver);
    const TFont font = FGrid->FooterFont();
    painter.setFont(font);

    // Grid coordinates of the viewport's and the frozen columns' left edges.
    const QPoint origin = pos();
    // The strip and the viewport are placed in the same parent, so taking off the strip's position
    // gives strip coordinates: a viewport at x 13 and a strip at x 1 give 12.
    const int viewLeft = FGrid->viewport()->x() - origin.x();
    const int viewRight = viewLeft + FGrid->viewport()->width();
    const bool frozen = FD.FFrozen && FD.FFrozen->isVisible();
    const int frozenLeft =
        frozen ? FD.FFrozen->x() + FD.FFrozen->viewport()->x() - origin.x() : viewLeft;
    // The scrolling cells are clipped to start here, so they slide under the frozen part instead
    // of over it.
    int frozenRight = frozen ? viewLeft + FD.FrozenWidth() : viewLeft;

    // Frozen columns that scroll with the others (too little room beside
    // them) would take the footer's labels out of view: once the first of
    // them leaves the view, a label cell as wide as it stays at the left and
    // shows the texts of those not wholly in view.
    TDBGridColumnsEh* columns = FGrid->Columns();
    // The model may have fewer columns than the column list, so both limits are kept.
    const int count = std::min(columns->Count(), FD.FModel->columnCount());
    const auto inView = [&](int c) {
        const int x = viewLeft + FGrid->columnViewportPosition(c);
        return x >= viewLeft && x + FGrid->columnWidth(c) <= viewRight;
    };
    QRect labelCell;
    QString label;
    // Zero while the separate view of the frozen columns is shown, since their footers then stay
    // in place by themselves.
    const int frozenCount = frozen ? 0 : std::min(FD.FFrozenCols, count);
    for (int c = 0; c < frozenCount; ++c) {
        if (FGrid->isColumnHidden(c))
            continue;
        // Decided at the first frozen column that is not hidden: if it is wholly in view, no label
        // cell is needed and the loop ends. If not, the cell takes its width, but no more than the
        // view's.
        if (labelCell.isNull()) {
            if (inView(c))
                break;
            labelCell =
                QRect(viewLeft, top, std::min(FGrid->columnWidth(c), viewRight - viewLeft), height);
        }
        if (inView(c))
            continue;
        const TColumnFooterEh* footer = columns->Items(c)->Footers()->Find(row);
        const QString text = footer ? footer->Text() : QString();
        if (!text.isEmpty())
            label += (label.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    // Clips the scrolling cells to the right of the label cell. A label cell 80 wide at x 12 ends
    // at pixel 91, so they start at 92.
    if (!labelCell.isNull())
        frozenRight = labelCell.right() + 1;

    if (FGrid->verticalHeader()->isVisible()) {
        const QRect indicator(FGrid->verticalHeader()->x() - origin.x(), top,
                              FGrid->verticalHeader()->width(), height);
        painter.fillRect(indicator, ColorToQColor(clBtnFace));
        painter.fillRect(QRect(indicator.right(), top, 1, height), line);
    }
    painter.fillRect(QRect(0, top + height - 1, width(), 1), line);

    // The shown cells, left to right, with their texts.
    struct Cell {
        QRect Rect;
        // The part of the strip the cell may draw in: the frozen area or the scrolling one.
        // Comparing it also tells whether two cells belong to the same area.
        QRect Clip;
        QString Text;
        Qt::Alignment Align = Qt::AlignLeft;
        int First = 0; // the cells [First, Last] the text is drawn over
        int Last = 0;
        bool Taken = false; // spanned by a neighbour's text
    };
    std::vector<Cell> cells;
    for (int c = 0; c < count; ++c) {
        if (FGrid->isColumnHidden(c))
            continue;
        const bool isFrozen = frozen && c < FD.FFrozenCols;
        const int x = isFrozen ? frozenLeft + FD.FFrozen->columnViewportPosition(c)
                               : viewLeft + FGrid->columnViewportPosition(c);
        const int w = FGrid->columnWidth(c);
        Cell cell;
        cell.Rect = QRect(x, top, w, height);
        cell.Clip = isFrozen ? QRect(frozenLeft, top, frozenRight - frozenLeft, height)
                             : QRect(frozenRight, top, viewRight - frozenRight, height);
        // Cells out of sight are left out, as hidden columns are. Neighbours in the list are thus
        // neighbours on the screen, and an index into it is not a column number.
        if (!cell.Rect.intersects(cell.Clip))
            continue;
        TColumnEh* column = columns->Items(c);
        if (const TColumnFooterEh* footer = column->Footers()->Find(row))
            cell.Text = footer->Text();
        if (column->Alignment() == taRightJustify)
            cell.Align = Qt::AlignRight;
        else if (column->Alignment() == taCenter)
            cell.Align = Qt::AlignHCenter;
        cell.First = cell.Last = static_cast<int>(cells.size());
        cells.push_back(cell);
    }

    // A text wider than its cell spreads over the empty footers next to it
    // on the side it grows to (a total is never cut short to digits that
    // read as another number); what still does not fit is elided.
    const QFontMetrics metrics = painter.fontMetrics();
    // The width for text over the cells spanned, less the 2 pixels on the left and 3 on the right
    // that drawing leaves free. Two cells covering x 0 to 59 and 60 to 119 give 120 - 5 = 115.
    const auto room = [&](const Cell& cell) {
        return cells[static_cast<std::size_t>(cell.Last)].Rect.right() -
               cells[static_cast<std::size_t>(cell.First)].Rect.left() + 1 - 5;
    };
    // A cell can be taken over once, only when it has no text of its own, and only within the same
    // area, so no text runs across the edge of the frozen columns.
    const auto free = [&](int i, const Cell& owner) {
        if (i < 0 || i >= static_cast<int>(cells.size()))
            return false;
        const Cell& other = cells[static_cast<std::size_t>(i)];
        return other.Text.isEmpty() && !other.Taken && other.Clip == owner.Clip;
    };
    // Goes from left to right, so where two texts could use the same empty cell, the left one gets
    // it.
    for (Cell& cell : cells) {
        if (cell.Text.isEmpty())
            continue;
        const int need = metrics.horizontalAdvance(cell.Text);
        const bool left = cell.Align != Qt::AlignLeft;
        const bool right = cell.Align != Qt::AlignRight;
        // Each turn takes one more cell or stops. A right-aligned text of 100 pixels in cells 60
        // wide has room for 55, takes its left neighbour and then has 115. A centred text takes
        // cells on its left while it can, then those on its right.
        while (room(cell) < need) {
            if (left && free(cell.First - 1, cell))
                cells[static_cast<std::size_t>(--cell.First)].Taken = true;
            else if (right && free(cell.Last + 1, cell))
                cells[static_cast<std::size_t>(++cell.Last)].Taken = true;
            else
                break;
        }
    }

    // No line inside a spread text.
    std::vector<bool> joined(cells.size(), false);
    // Marks the cells whose right edge lies inside the span: for a text over cells 1 to 3 those
    // are 1 and 2, and the line after cell 3 stays.
    for (const Cell& cell : cells)
        for (int i = cell.First; i < cell.Last; ++i)
            joined[static_cast<std::size_t>(i)] = true;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (joined[i])
            continue;
        // Saving and restoring keeps one cell's clip from limiting what is drawn after it.
        painter.save();
        painter.setClipRect(cells[i].Clip);
        painter.fillRect(QRect(cells[i].Rect.right(), top, 1, height), line);
        painter.restore();
    }
    painter.setPen(ColorToQColor(font.Color));
    for (const Cell& cell : cells) {
        if (cell.Text.isEmpty())
            continue;
        QRect span(cells[static_cast<std::size_t>(cell.First)].Rect.topLeft(),
                   cells[static_cast<std::size_t>(cell.Last)].Rect.bottomRight());
        // Elides on the side the text grows to, so a right-aligned number keeps its last digits.
        QString text = metrics.elidedText(
            cell.Text, cell.Align == Qt::AlignRight ? Qt::ElideLeft : Qt::ElideRight, room(cell));
        // A text that the grid's right edge cuts ends in "…" at the edge, as
        // the rows' texts do.
        if (span.right() > cell.Clip.right()) {
            span.setRight(cell.Clip.right());
            // Starts again from the full text, as the room is now only what is left up to the
            // edge; it may be less than the margins, hence the lower limit of 0.
            text = metrics.elidedText(cell.Text, Qt::ElideRight, std::max(0, span.width() - 5));
            // Recorded only when shortened at the edge, and with the full text for the tip. A text
            // elided merely because its cells are too narrow gets none.
            if (text != cell.Text)
                FCutTexts.emplace_back(span, cell.Text);
        }
        painter.save();
        painter.setClipRect(cell.Clip);
        painter.drawText(span.adjusted(2, 1, -3, -2),
                         cell.Align | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter.restore();
    }
    if (!labelCell.isNull()) {
        // The fill also covers the row's bottom line drawn earlier, so that line is drawn again
        // over the label's width.
        painter.fillRect(labelCell, ColorToQColor(FGrid->FooterColor()));
        painter.fillRect(QRect(labelCell.right(), top, 1, height), line);
        painter.fillRect(QRect(labelCell.left(), top + height - 1, labelCell.width(), 1), line);
        painter.drawText(labelCell.adjusted(2, 1, -3, -2),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(label, Qt::ElideRight, labelCell.width() - 5));
    }
}
