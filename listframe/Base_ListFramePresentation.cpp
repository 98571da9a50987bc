// TBaseListFrame: sorting by column title, the column-visibility menu, cell
// colours and the copy keys of the grid. See Base_ListFrame.h.
//
// For now the setters keep their values and the grid handlers leave the
// grid's own behaviour alone.

#include "listframe/Base_ListFrame.h"

#include "vcl/Menus.h"

void TBaseListFrame::SetSortEnabled(bool Value) {
    FSortEnabled = Value;
}

void TBaseListFrame::SetColVisibility(bool Value) {
    FColVisibility = Value;
}

void TBaseListFrame::GridTitleBtnClick(TObject*, int, TColumnEh*) {}

void TBaseListFrame::SortGridByField(TComponent*, const QString&) {}

void TBaseListFrame::ColumnMenuPopup(TObject*) {}

void TBaseListFrame::ColumnMenuItemClick(TObject*) {}

TMenuItem* TBaseListFrame::MenuItemByPath(TPopupMenu*, const QString&, bool, const TNotifyEvent&) {
    return nullptr;
}

void TBaseListFrame::DBGridEh1GetCellParams(TObject*, TColumnEh*, TFont*, TColor&, TGridDrawState) {
}

void TBaseListFrame::DBGridEh1KeyDown(TObject*, int&, TShiftState) {}
