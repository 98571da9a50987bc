// TBaseListFrame: the grid's footer rows follow the selection. See
// Base_ListFrame.h.
//
// The grid works its footer totals out itself whenever its rows change (a
// refresh, a sort). What the frame adds is which rows count: with MultiSelect
// on and rows selected, only the selected ones; otherwise all. Every change
// of the selection list marks the footer, and the totals are worked out once
// when control returns to the event loop, so that selecting a million rows
// one by one still costs one pass.

#include <QTimer>

#include "grid/DBGridEhFooter.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

bool TBaseListFrame::RowInSelection(int) {
    if (!FSelection || FSelection->Count() == 0)
        return true;
    Variant key;
    GetCurrentKey(key);
    return IsSelected(key);
}

void TBaseListFrame::UpdateFooterRows() {
    FFooterPending = false;
    TDBGridEhFooter* footer = DBGridEh1->FooterPanel();
    if (FSelection && FSelection->Count() > 0)
        footer->RowFilter = TFooterRowFilterEh(this, &TBaseListFrame::RowInSelection);
    else
        footer->RowFilter = nullptr;
    if (DBGridEh1->FooterRowCount() > 0)
        DBGridEh1->RecalcFooters();
}

void TBaseListFrame::SelectionChanged(TObject*) {
    if (FFooterPending || ComponentState() & csDestroying)
        return;
    FFooterPending = true;
    QTimer::singleShot(0, this, [this] { RunGuarded([this] { UpdateFooterRows(); }); });
}
