// TBaseListFrame: multiple selection with check boxes, the verification
// columns and commands, and the cell painter. See Base_ListFrame.h.
//
// Multi-select puts the check-box column "_Select" first and keeps the
// selected row keys in FSelection (RowSelection.h), in the order they were
// added. Clicks toggle one row, replace the selection, or select the range
// from the anchor (a record number) to the clicked row; a click on the
// "_Select" title selects every row or none. Bulk selections walk a
// read-only clone of the ADO recordset (so the grid neither scrolls nor
// repaints), or another data set with its controls disabled; the grid is
// repainted once per change of the list.
//
// Choices of this implementation:
// - A range takes the rows in the grid's order: the recordset's view (its
//   Filter and its Sort), so that record numbers mean the rows the user sees;
//   select-all takes them in the stored order under the filter.
// - Where the host vetoes nothing (no OnCanSelect) and the data set is an
//   ADO one, select-all and ranges hold the selected rows (RowSelection.h)
//   instead of building a key for each.
// - No key that is Null (a row without key) enters the list, by a click, a
//   range, select-all, switching multi-select on or a refresh.
// - Switching multi-select on and RefreshList add the current row only when
//   OnCanSelect allows it: a row the host refuses is never selected, not
//   even by the refresh that has just dropped it.
// - Keys are looked up with the frame's key rule (IsSelected), the same for
//   toggling, painting and keeping keys after a refresh.
// - Find, select-all and ranges show the hourglass while they walk.
// - Text cells are drawn with DT_NOPREFIX, so that "&" in the data shows as
//   itself.
// - The check box (13 by 13 at 96 dpi) and the text margins are scaled by
//   the screen's pixels per inch.
// - Should filling a user column from the dictionary fail, verification
//   still ends up whole (columns, frozen columns, commands) before the
//   failure passes on.

#include "listframe/Base_ListFrame.h"

#include <exception>

#include "common/lwPubUtils.h"
#include "data/ADOInt.h"
#include "grid/ToolCtrlsEh.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"
#include "vcl/Windows.h"

namespace {

const QString kSelectField = QStringLiteral("_Select");
const QString kStatusField = QStringLiteral("L_XGBZ");
const QString kMakerField = QStringLiteral("VC_MAKER");
const QString kVerifierField = QStringLiteral("VC_FHR");
const QString kUserDictionary = QStringLiteral("用户列表");

} // namespace

struct TBaseListFrame::Selection {
    // Whether OnCanSelect (when assigned) lets the key be selected.
    static bool CanSelect(TBaseListFrame& f, const Variant& key) {
        bool can = true;
        if (f.OnCanSelect)
            f.OnCanSelect(key, can);
        return can;
    }

    // Adds the key at the end when it is not in the list yet, else removes
    // it; the caller has asked OnCanSelect.
    static void Flip(TBaseListFrame& f, const Variant& key) {
        f.FSelection->Toggle(key, f.CurrentStoredRow());
        f.DBGridEh1->Refresh();
    }

    // Toggles the current row, when OnCanSelect allows it.
    static void ToggleCurrent(TBaseListFrame& f) {
        Variant key;
        f.GetCurrentKey(key);
        if (!CanSelect(f, key) || VarIsClear(key))
            return;
        Flip(f, key);
    }

    // Adds the key of the current record of the source when allowed.
    static void AddAllowed(TBaseListFrame& f, TDataSet* ds, Recordset* rs) {
        Variant key;
        f.ReadRowKey(ds, rs, key);
        if (!VarIsClear(key) && CanSelect(f, key))
            f.FSelection->Add(key);
    }

    // Adds the key of the clone's current record (read by `reader`) when
    // allowed, one row of a walk that began with an empty list.
    static void AddKey(TBaseListFrame& f, const TRowKeyReader& reader, const Recordset& clone) {
        Variant key;
        reader.Read(key);
        if (VarIsClear(key) || !CanSelect(f, key))
            return;
        const std::int64_t row = clone.CurrentRow();
        if (row >= 0)
            f.FSelection->AddWalked(key, static_cast<std::uint32_t>(row));
        else
            f.FSelection->Add(key);
    }

    // Whether bulk selections over `ds` may hold the rows they select: an
    // ADO data set whose host vetoes nothing.
    static Recordset* HeldRowsOf(TBaseListFrame& f, TDataSet* ds) {
        auto* ado = dynamic_cast<TCustomADODataSet*>(ds);
        return ado && ado->Recordset() && !f.OnCanSelect ? ado->Recordset().get() : nullptr;
    }

    // Selects stored rows `rows` of `rs` (those whose key is not Null).
    static void SelectRows(TBaseListFrame& f, Recordset& rs, std::vector<std::uint32_t> rows) {
        const TRowKeyReader reader(f.FKeyFields, rs);
        std::erase_if(rows, [&](std::uint32_t row) { return reader.IsNullKey(row); });
        if (rows.empty()) {
            f.FSelection->Clear();
            return;
        }
        f.FSelection->SelectRows(rs.SharedRows(), reader.Columns(), std::move(rows),
                                 f.KeysUnique(rs));
    }

    // A read-only clone of the recordset with its filter (and its sort when
    // asked), so that the clone's order is the data set's.
    static RecordsetPtr CloneOf(const Recordset& rs, bool withSort) {
        RecordsetPtr clone = rs.Clone(adLockReadOnly);
        if (!rs.Filter().isEmpty())
            clone->SetFilter(rs.Filter());
        if (withSort && !rs.Sort().isEmpty())
            clone->SetSort(rs.Sort());
        return clone;
    }

    // Walks a data set that is not an ADO data set, from record number
    // `from` (0: the first record) to `to` (-1: the end), with its controls
    // disabled, and returns to where it was.
    static void WalkDataSet(TBaseListFrame& f, TDataSet* ds, int from, int to) {
        const TBookmark bookmark = ds->Bookmark();
        ds->DisableControls();
        const auto restore = [&] {
            if (ds->BookmarkValid(bookmark))
                ds->GotoBookmark(bookmark);
            ds->EnableControls();
        };
        try {
            if (from <= 0)
                ds->First();
            else
                ds->SetRecNo(from);
            while (!ds->Eof() && (to < 0 || ds->RecNo() <= to)) {
                AddAllowed(f, ds, nullptr);
                ds->Next();
            }
        } catch (...) {
            restore();
            throw;
        }
        restore();
    }

    // Selects the rows from record number lo to hi of the data set's order.
    static void SelectRange(TBaseListFrame& f, TDataSet* ds, int lo, int hi) {
        const TScreenCursor busy(crHourGlass);
        if (lo < 1)
            lo = 1;
        if (Recordset* rs = HeldRowsOf(f, ds)) {
            const TRowView view = rs->View();
            std::vector<std::uint32_t> rows;
            const auto last = std::min<std::size_t>(static_cast<std::size_t>(hi), view.Count);
            for (auto p = static_cast<std::size_t>(lo); p <= last; ++p)
                rows.push_back(view.Row(p - 1));
            SelectRows(f, *rs, std::move(rows));
            f.DBGridEh1->Refresh();
            return;
        }
        f.FSelection->Clear();
        if (auto* ado = dynamic_cast<TCustomADODataSet*>(ds); ado && ado->Recordset()) {
            const RecordsetPtr clone = CloneOf(*ado->Recordset(), true);
            if (lo <= clone->RecordCount()) {
                clone->SetAbsolutePosition(lo);
                f.FSelection->Reserve(
                    static_cast<std::size_t>(std::min(hi, clone->RecordCount()) - lo + 1));
                const TRowKeyReader reader(f.FKeyFields, *clone);
                while (!clone->adoEOF()) {
                    const int position = clone->AbsolutePosition();
                    if (position < lo || position > hi)
                        break;
                    AddKey(f, reader, *clone);
                    clone->MoveNext();
                }
                f.FSelection->Complete();
            }
        } else if (lo <= ds->RecordCount()) {
            WalkDataSet(f, ds, lo, hi);
        }
        f.DBGridEh1->Refresh();
    }

    // Selects every row that OnCanSelect allows, in the recordset's own
    // (unsorted) order for an ADO data set.
    static void SelectAll(TBaseListFrame& f, TDataSet* ds) {
        if (!ds || !ds->Active())
            return;
        const TScreenCursor busy(crHourGlass);
        if (Recordset* rs = HeldRowsOf(f, ds)) {
            // The view's rows in the stored order.
            const TRowView view = rs->View();
            std::vector<std::uint32_t> rows(view.Count);
            if (!view.Perm) {
                for (std::size_t i = 0; i < view.Count; ++i)
                    rows[i] = static_cast<std::uint32_t>(i);
            } else {
                std::vector<bool> shown(rs->Rows().RowCount(), false);
                for (std::size_t i = 0; i < view.Count; ++i)
                    shown[view.Perm[i]] = true;
                std::size_t n = 0;
                for (std::size_t r = 0; r < shown.size(); ++r)
                    if (shown[r])
                        rows[n++] = static_cast<std::uint32_t>(r);
            }
            SelectRows(f, *rs, std::move(rows));
            return;
        }
        if (auto* ado = dynamic_cast<TCustomADODataSet*>(ds); ado && ado->Recordset()) {
            const RecordsetPtr clone = CloneOf(*ado->Recordset(), false);
            f.FSelection->Clear(); // empty already: the totals start from zero
            if (clone->RecordCount() > 0) {
                clone->MoveFirst();
                f.FSelection->Reserve(static_cast<std::size_t>(clone->RecordCount()));
                const TRowKeyReader reader(f.FKeyFields, *clone);
                while (!clone->adoEOF()) {
                    AddKey(f, reader, *clone);
                    clone->MoveNext();
                }
                f.FSelection->Complete();
            }
        } else if (!ds->IsEmpty()) {
            WalkDataSet(f, ds, 0, -1);
        }
    }

    static void UpdateVerifyCommands(TBaseListFrame& f) {
        const bool on = f.FVerifyEnabled;
        f.acVerify->SetVisible(on);
        f.acUndo->SetVisible(on && f.FVerifyModes.Contains(vmUndo));
        f.acUnVerify->SetVisible(on && f.FVerifyModes.Contains(vmUnVerify));
    }

    static void FreeColumn(TBaseListFrame& f, const QString& field) {
        if (TColumnEh* column = f.ColumnByField(field, false))
            column->Free();
    }

    static void ShiftFrozenCols(TBaseListFrame& f, int by) {
        const int frozen = f.DBGridEh1->FrozenCols();
        if (frozen > 0)
            f.DBGridEh1->SetFrozenCols(frozen + by);
    }
};

// ------------------------------------------------------------ multi-select

void TBaseListFrame::SetMultiSelect(bool Value) {
    if (Value == MultiSelect())
        return;
    if (Value) {
        FSelection = std::make_unique<TRowSelection>();
        FSelection->List().OnChange = TNotifyEvent(this, &TBaseListFrame::SelectionChanged);
        FollowKeyRule();
        TColumnEh* column = ColumnByField(kSelectField, true);
        ApplyColumnSpec(column, QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=0"));
        column->OnGetCellParams =
            TGetColCellParamsEventEh(this, &TBaseListFrame::SelectColumnGetCellParams);
        DBGridEh1->OnTitleClick = TDBGridEhClickEvent(this, &TBaseListFrame::SelectTitleClick);
        DBGridEh1->OnMouseDown = TMouseEvent(this, &TBaseListFrame::GridMouseDown);
        Selection::ShiftFrozenCols(*this, 1);
        Variant key;
        GetCurrentKey(key);
        if (!VarIsClear(key) && Selection::CanSelect(*this, key)) {
            FSelection->Add(key, CurrentStoredRow());
            DBGridEh1->Refresh();
        }
    } else {
        FSelection.reset();
        SelectionChanged(this);
        if (DBGridEh1->OnTitleClick.IsBoundTo(this))
            DBGridEh1->OnTitleClick = nullptr;
        if (DBGridEh1->OnMouseDown.IsBoundTo(this))
            DBGridEh1->OnMouseDown = nullptr;
        Selection::FreeColumn(*this, kSelectField);
        Selection::ShiftFrozenCols(*this, -1);
    }
}

void TBaseListFrame::SelectColumnGetCellParams(TObject*, bool, TColCellParamsEh* Params) {
    if (!FSelection || !Params)
        return;
    Params->CheckboxState = IsCurrentRowSelected() ? cbChecked : cbUnchecked;
}

void TBaseListFrame::GridMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    TDataSet* ds = dsData->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty() || !FSelection)
        return;
    const TDBGridOptions options = DBGridEh1->Options();
    const TGridCoord cell = DBGridEh1->MouseCoord(X, Y);
    const int firstDataRow = (options & dgTitles) ? 1 : 0;
    if (cell.X < 0 || cell.Y < firstDataRow)
        return;
    const int indicator = (options & dgIndicator) ? 1 : 0;
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    TColumnEh* column = nullptr;
    if (cell.X >= indicator && cell.X - indicator < columns->Count())
        column = columns->Items(cell.X - indicator);
    const int recNo = ds->RecNo();
    const bool left = Button == mbLeft;

    if (column && column->FieldName() == kSelectField) { // a: the check box
        Selection::ToggleCurrent(*this);
    } else if (left && Shift == (ssLeft | ssCtrl)) { // b: Ctrl exactly
        FSelection->SetAnchor(recNo);
        Selection::ToggleCurrent(*this);
    } else if (left && (Shift & ssShift) && FSelection->Anchor() < 0) { // c: Shift, no anchor
        FSelection->SetAnchor(recNo);
    } else if (left && (Shift & ssShift)) { // d: range from the anchor
        const int anchor = FSelection->Anchor();
        Selection::SelectRange(*this, ds, std::min(anchor, recNo), std::max(anchor, recNo));
    } else if (!left) { // e: right or middle button
        FSelection->SetAnchor(-1);
    } else { // f: plain (also Alt, Ctrl+Alt, double click)
        FSelection->SetAnchor(recNo);
        Variant key;
        GetCurrentKey(key);
        if (!Selection::CanSelect(*this, key))
            return;
        if (FMultiSelectEx) {
            if (!VarIsClear(key))
                Selection::Flip(*this, key);
            return;
        }
        FSelection->Clear();
        if (!VarIsClear(key))
            FSelection->Add(key, CurrentStoredRow());
        DBGridEh1->Refresh();
    }
}

void TBaseListFrame::SelectTitleClick(TColumnEh* Column) {
    if (!FSelection || !Column || Column->FieldName() != kSelectField)
        return;
    FSelection->SetAnchor(-1);
    if (FSelection->Count() > 0)
        FSelection->Clear();
    else
        Selection::SelectAll(*this, dsData->DataSet());
    DBGridEh1->Refresh();
}

// ------------------------------------------------- keeping it with the data

std::int64_t TBaseListFrame::CurrentStoredRow() {
    auto* ado = dynamic_cast<TCustomADODataSet*>(dsData->DataSet());
    return ado && ado->Active() && ado->Recordset() ? ado->ActiveRow() : -1;
}

void TBaseListFrame::FollowKeyRule() {
    if (FSelection)
        FSelection->SetRule(KeyRuleOf(dsData->DataSet(), FKeyFields));
}

void TBaseListFrame::ValidateSelection() {
    if (!FSelection)
        return;
    TDataSet* ds = dsData->DataSet();
    if (!ds || !ds->Active() || FLookField.isEmpty()) {
        FSelection->Clear();
        return;
    }
    FollowKeyRule();
    // Nothing selected: only declared totals need the new rows (re-bound).
    if (FSelection->Count() == 0 && !FSelection->Totals().Declared())
        return;
    TRowSelection::TAllowed allowed;
    if (OnCanSelect)
        allowed = [this](const Variant& key) {
            bool keep = true;
            OnCanSelect(key, keep);
            return keep;
        };
    if (ds->IsEmpty()) {
        FSelection->Validate(nullptr, allowed);
    } else if (auto* ado = dynamic_cast<TCustomADODataSet*>(ds); ado && ado->Recordset()) {
        TRecordsetKeyRows rows(FKeyFields, *ado->Recordset());
        // Held rows stay held over the new rows while these are known to
        // have unique keys (the footer asks the same).
        const bool unique = FSelection->HoldsRows() && KeysUnique(*ado->Recordset());
        FSelection->Validate(&rows, allowed, unique);
    } else {
        TDataSetKeyRows rows(FKeyFields, *ds);
        FSelection->Validate(&rows, allowed);
    }
}

bool TBaseListFrame::IsSelected(const Variant& AKey) {
    return FSelection && FSelection->Contains(AKey);
}

bool TBaseListFrame::IsCurrentRowSelected() {
    if (!FSelection || FSelection->Count() == 0)
        return false;
    TDataSet* ds = dsData->DataSet();
    if (!ds || !ds->Active())
        return false;
    // Every cell of a painted row asks: the row's key is read once.
    const std::int64_t row = ds->ActiveRow();
    // Rows held: the row's place tells.
    if (auto* ado = dynamic_cast<TCustomADODataSet*>(ds); ado && ado->Recordset())
        if (const int held = FSelection->RowSelected(&ado->Recordset()->Rows(), row); held >= 0)
            return held != 0;
    const quint64 fields = ds->Fields().Generation();
    if (const int known = FSelection->Recall(fields, row); known >= 0)
        return known != 0;
    Variant key;
    GetCurrentKey(key);
    const bool selected = IsSelected(key);
    FSelection->Remember(fields, row, selected);
    return selected;
}

// ------------------------------------------------------------ verification

void TBaseListFrame::SetVerifyEnabled(bool Value) {
    if (Value == FVerifyEnabled)
        return;
    if (!Value) {
        FVerifyEnabled = false;
        Selection::FreeColumn(*this, kStatusField);
        Selection::FreeColumn(*this, kMakerField);
        Selection::FreeColumn(*this, kVerifierField);
        Selection::ShiftFrozenCols(*this, -1);
        Selection::UpdateVerifyCommands(*this);
        return;
    }
    if (FVerifyModes.IsEmpty())
        return;
    FVerifyEnabled = true;

    TColumnEh* status = ColumnByField(kStatusField, true);
    ApplyColumnSpec(status, QStringLiteral("Width=30;Title=状态;align=left;Index=") +
                                (MultiSelect() ? QStringLiteral("1") : QStringLiteral("0")));
    status->KeyList()->SetCommaText(QStringLiteral("1,2,3"));
    status->PickList()->SetCommaText(QStringLiteral("新增,修改,删除"));

    std::exception_ptr failure;
    const auto userColumn = [&](const QString& field, const QString& layout) {
        TColumnEh* column = ColumnByField(field, true);
        ApplyColumnSpec(column, layout);
        if (failure)
            return;
        try {
            FillDictionary(kUserDictionary, column->KeyList(), column->PickList());
        } catch (...) {
            failure = std::current_exception();
        }
    };
    userColumn(kMakerField, QStringLiteral("Width=60;Title=修改人"));
    userColumn(kVerifierField, QStringLiteral("Width=60;Title=复核人"));

    Selection::ShiftFrozenCols(*this, 1);
    Selection::UpdateVerifyCommands(*this);
    if (failure)
        std::rethrow_exception(failure);
}

void TBaseListFrame::SetVerifyModes(TVerifyModes Value) {
    if (Value == FVerifyModes)
        return;
    FVerifyModes = Value;
    if (!FVerifyEnabled)
        return;
    if (Value.IsEmpty()) {
        SetVerifyEnabled(false);
        return;
    }
    acUndo->SetVisible(Value.Contains(vmUndo));
    acUnVerify->SetVisible(Value.Contains(vmUnVerify));
}

// ---------------------------------------------------------- cell painter

void TBaseListFrame::GridDrawColumnCell(TObject*, const TRect& Rect, int DataCol, TColumnEh* Column,
                                        TGridDrawState State) {
    TCanvas* canvas = DBGridEh1->Canvas();
    if (!Column || !canvas->Painter())
        return;
    TRect cell = Rect;
    int marginX = 2;
    if (DBGridEh1->OptionsEh() & dghData3D) {
        InflateRect(cell, -1, -1);
        marginX = 1;
    }
    const int marginY = marginX - (DBGridEh1->Flat() ? 1 : 0);

    if (!Column->Checkboxes()) {
        unsigned format = DT_LEFT;
        if (Column->Alignment() == taRightJustify)
            format = DT_RIGHT;
        else if (Column->Alignment() == taCenter)
            format = DT_CENTER;
        format |= Column->WordWrap() ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
        const QString text = Column->DisplayText();
        canvas->FillRect(cell);
        TRect textRect = cell;
        InflateRect(textRect, -ScaleBy96(marginX), -ScaleBy96(marginY));
        DBGridEh1->DrawCellText(textRect, text, format | DT_NOPREFIX);
        return;
    }

    canvas->FillRect(cell);
    const int size = ScaleBy96(13);
    TRect box = cell;
    if (cell.Width() >= size) {
        box.Left = cell.Left + cell.Width() / 2 - size / 2;
        box.Right = box.Left + size;
    }
    if (cell.Height() >= size) {
        box.Top = cell.Top + cell.Height() / 2 - size / 2;
        box.Bottom = box.Top + size;
    }
    UseButtonsBitmapCache = false;

    bool may = true;
    if (FSelection && OnCanSelect && Column->FieldName() == kSelectField) {
        Variant key;
        GetCurrentKey(key);
        OnCanSelect(key, may);
    }
    const TColor parent = canvas->Brush.Color;
    const bool flat = DBGridEh1->Flat();
    if (!may) {
        PaintButtonControlEh(canvas->Handle(), box, parent, bcsCheckboxEh, 0, flat, true, false,
                             cbUnchecked);
        return;
    }
    TColCellParamsEh params;
    params.Background = parent;
    params.Font = canvas->Font;
    params.State = State;
    params.Text = Column->DisplayText();
    params.Alignment = Column->Alignment();
    params.CheckboxState = Column->CheckboxState();
    params.ReadOnly = DBGridEh1->ReadOnly() || Column->ReadOnly();
    const TGridCoord coord =
        DBGridEh1->MouseCoord((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2);
    params.Col = coord.X >= 0 ? coord.X : DataCol + ((DBGridEh1->Options() & dgIndicator) ? 1 : 0);
    params.Row = coord.Y;
    Column->GetColCellParams(false, &params);
    PaintButtonControlEh(canvas->Handle(), box, parent, bcsCheckboxEh, 0, flat, true, true,
                         params.CheckboxState);
}
