// TBaseListFrame: the grid's footer rows follow the selection. See
// Base_ListFrame.h.
//
// The grid works its footer totals out itself whenever its rows change (a
// refresh, a sort). What the frame adds is which rows count: with MultiSelect
// on and rows selected, only the selected ones; otherwise all. Every change
// of the selection list marks the footer, and the footer is brought up to
// date once when control returns to the event loop.
//
// Under a selection the footer takes the selection's running totals
// (SelectionTotals.h) through its OnGetTotals, so that a tick costs O(1), a
// range its length and select-all one pass: the frame declares the footer's
// sums there (again when the footers or the recordset's filter change) and
// answers the totals rounded to the decimals each sum is shown with. The
// footer walks the rows instead where the totals could differ from the walk:
// a data set that is not an ADO one, a sum shown in the general format (no
// fixed decimals) or with a mask that scales the number (%, exponent,
// thousands scaling, sections), and rows whose keys are not unique (a tick
// counts the one row, while every row with that key shows as selected).

#include <QTimer>

#include "data/ADOInt.h"
#include "data/RowStore.h"
#include "grid/DBGridEhFooter.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

struct TBaseListFrame::Footer {
    // The decimals `mask` shows a number of `column` with, -1 where not
    // fixed or where the mask scales the number.
    static int ShownDecimals(const QString& mask, const TColumnData& column) {
        if (mask.isEmpty()) {
            // The general format shows an integer whole, a currency with at
            // most its four decimals; other numbers have no fixed decimals.
            if (column.Storage() == TColumnStorage::Integer)
                return column.Scaled() ? 4 : 0;
            return -1;
        }
        return TSelectionTotals::FixedDecimals(mask);
    }
};

bool TBaseListFrame::KeysUnique(Recordset& rs) {
    const std::shared_ptr<const RowStore> rows = rs.SharedRows();
    if (FUniqueRows.lock() != rows || FUniqueKeyFields != FLookField) {
        FUniqueKeys = RowKeysUnique(FKeyFields, rs, FSelection->Rule());
        FUniqueRows = rows;
        FUniqueKeyFields = FLookField;
    }
    return FUniqueKeys;
}

bool TBaseListFrame::RowInSelection(int) {
    if (!FSelection || FSelection->Count() == 0)
        return true;
    Variant key;
    GetCurrentKey(key);
    return IsSelected(key);
}

bool TBaseListFrame::FooterTotals(const std::vector<TFooterSumEh>& Sums, TFooterTotalsEh& Totals) {
    auto* ado = dynamic_cast<TCustomADODataSet*>(dsData->DataSet());
    if (!FSelection || FLookField.isEmpty() || !ado || !ado->Active() || !ado->Recordset())
        return false;
    Recordset& rs = *ado->Recordset();
    const RowStore& store = rs.Rows();
    std::vector<int> shown;
    for (const TFooterSumEh& sum : Sums) {
        const int column = store.IndexOf(sum.FieldName);
        const int decimals =
            column < 0 ? -1 : Footer::ShownDecimals(sum.Format, store.Column(column));
        if (decimals < 0 || decimals + TSelectionTotals::kGuardDigits > 18)
            return false;
        shown.push_back(decimals);
    }
    if (!KeysUnique(rs))
        return false;

    TRowSelection& selection = *FSelection;
    const TSelectionTotals& totals = selection.Totals();
    if (Sums != FTotalsSums || !totals.Declared() || totals.Rows() != &store ||
        FTotalsFilter != rs.Filter()) {
        std::vector<TAmountSum> amounts;
        for (std::size_t i = 0; i < Sums.size(); ++i)
            amounts.push_back({Sums[i].FieldName, shown[i] + TSelectionTotals::kGuardDigits,
                               Sums[i].SignField, Sums[i].Signs});
        TRecordsetKeyRows rows(FKeyFields, rs);
        selection.DeclareTotals(std::move(amounts), rows);
        FTotalsSums = Sums;
        FTotalsFilter = rs.Filter();
    } else if (!selection.TotalsCurrent()) {
        // The list changed beside the selection (a host's edit): once more.
        TRecordsetKeyRows rows(FKeyFields, rs);
        selection.RecountTotals(rows);
    }
    if (!selection.TotalsCurrent())
        return false;
    Totals.RowCount = totals.RowCount();
    Totals.Sums.clear();
    for (int i = 0; i < totals.Count(); ++i) {
        if (!totals.Usable(i))
            return false;
        Totals.Sums.push_back(totals.Rounded(i, shown[static_cast<std::size_t>(i)]));
    }
    return true;
}

void TBaseListFrame::UpdateFooterRows() {
    FFooterPending = false;
    TDBGridEhFooter* footer = DBGridEh1->FooterPanel();
    if (FSelection && FSelection->Count() > 0) {
        footer->RowFilter = TFooterRowFilterEh(this, &TBaseListFrame::RowInSelection);
        footer->OnGetTotals = TFooterTotalsEventEh(this, &TBaseListFrame::FooterTotals);
    } else {
        footer->RowFilter = nullptr;
        footer->OnGetTotals = nullptr;
    }
    if (DBGridEh1->FooterRowCount() > 0)
        DBGridEh1->RecalcFooters();
}

void TBaseListFrame::SelectionChanged(TObject*) {
    if (FFooterPending || ComponentState() & csDestroying)
        return;
    FFooterPending = true;
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { UpdateFooterRows(); }); });
}
