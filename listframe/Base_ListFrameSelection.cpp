// TBaseListFrame: multiple selection with check boxes, the verification
// columns and commands, and the cell painter. See Base_ListFrame.h.
//
// For now multi-select only creates and frees the selection list (so that
// MultiSelect reads true exactly while it exists), verification keeps its
// values (on only with modes), and the painter adds nothing to the grid's own
// drawing.

#include "listframe/Base_ListFrame.h"

void TBaseListFrame::SetMultiSelect(bool Value) {
    if (Value == MultiSelect())
        return;
    FSelectAnchor = -1;
    if (Value)
        FSelectList = std::make_unique<TVariantList>();
    else
        FSelectList.reset();
}

void TBaseListFrame::SetVerifyEnabled(bool Value) {
    if (Value == FVerifyEnabled)
        return;
    if (Value && FVerifyModes.IsEmpty())
        return;
    FVerifyEnabled = Value;
}

void TBaseListFrame::SetVerifyModes(TVerifyModes Value) {
    if (Value == FVerifyModes)
        return;
    FVerifyModes = Value;
    if (FVerifyEnabled && Value.IsEmpty())
        SetVerifyEnabled(false);
}

void TBaseListFrame::SelectColumnGetCellParams(TObject*, bool, TColCellParamsEh*) {}

void TBaseListFrame::GridMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

void TBaseListFrame::SelectTitleClick(TColumnEh*) {}

void TBaseListFrame::GridDrawColumnCell(TObject*, const TRect&, int, TColumnEh*, TGridDrawState) {}
