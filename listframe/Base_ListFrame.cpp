// TBaseListFrame: components, row keys, the refresh cycle, the commands, the
// column specification and the z-order. See Base_ListFrame.h.

#include "listframe/Base_ListFrame.h"

#include <QPointer>
#include <algorithm>

#include "data/ADOInt.h"
#include "rtl/SysUtils.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Hands the allocator's free pages back to the system after a refresh has
// freed the old rows (what smaller blocks left free in glibc's heaps).
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Has blocks of 512 KiB and more (the columns of a large refresh) mapped on
// their own, so that freeing them unmaps them. glibc otherwise raises its
// mapping threshold once such a block is freed and serves the next ones from
// its heap, where each refresh leaves them behind (twenty refreshes in a row
// peaked ever higher). Set once, before the first refresh.
void MapLargeBlocks() {
#if defined(__GLIBC__)
    // The threshold is 512 * 1024 = 524288 bytes. Setting it explicitly also turns off glibc's own
    // adjustment of it. The static initializer makes the call on the first entry and later
    // refreshes skip it.
    static const bool done = mallopt(M_MMAP_THRESHOLD, 512 * 1024) != 0;
    (void)done;
#endif
}

} // namespace

// ------------------------------------------------------------- construction

TBaseListFrame::TBaseListFrame(TComponent* AOwner) : TFrame(AOwner) {
    // Comes first because the lines below already use the grid, and CompleteActionHints walks the
    // actions made here.
    CreateComponents();
    // FKeyFields keeps "," as its separator for the frame's whole life; no
    // selection, no saved pop-up handler yet.
    FKeyFields.SetDelimiter(u',');
    SetShowHint(true);
    FSavedOnPopup = nullptr;
    // Set directly: a virtual setter called from a constructor would not
    // reach a subclass anyway.
    FVerifyEnabled = false;
    FVerifyModes = TVerifyModes{vmUndo};
    // 18 pixels at 96 dpi, scaled to the screen. The multiplication must come before the division:
    // 120 * 18 / 96 gives 22, while 18 / 96 on its own is 0 in integers.
    DBGridEh1->SetRowHeight((Screen ? Screen->PixelsPerInch() : 96) * 18 / 96);
    DBGridEh1->OnDrawColumnCell = TDrawColumnEhCellEvent(this, &TBaseListFrame::GridDrawColumnCell);
    CompleteActionHints();
}

TBaseListFrame::~TBaseListFrame() {
    FSelection.reset();
    FKeyFields.Clear();
    // The owned components go while the frame is still whole.
    DestroyComponents();
}

void TBaseListFrame::AfterConstruction() {
    TFrame::AfterConstruction();
    // Runs a second time for actions added by a subclass constructor, which did not exist when the
    // base constructor made its pass. Actions that already have a hint are left alone.
    CompleteActionHints();
}

// The frame owns the action, which is how CompleteActionHints finds it among the components. The
// handler is a member of this class, bound to this frame.
TAction* TBaseListFrame::NewAction(const char* name, const QString& caption, int imageIndex,
                                   TShortCut shortcut, void (TBaseListFrame::*execute)(TObject*)) {
    auto* action = new TAction(this);
    action->SetName(QLatin1String(name));
    action->SetActionList(ActionList1);
    action->SetCaption(caption);
    action->SetImageIndex(imageIndex);
    action->SetShortCut(shortcut);
    action->OnExecute = TNotifyEvent(this, execute);
    return action;
}

// With an action the caption argument is ignored; the separators pass no action and "-" instead.
// Items are appended, so the order of the calls is the order of the menu.
TMenuItem* TBaseListFrame::NewMenuItem(const char* name, TAction* action, const QString& caption) {
    auto* item = new TMenuItem(this);
    item->SetName(QLatin1String(name));
    if (action)
        item->SetAction(action);
    else
        item->SetCaption(caption);
    PopupMenu1->Items()->Add(item);
    return item;
}

// The frame's form description.
void TBaseListFrame::CreateComponents() {
    SetName(QStringLiteral("BaseListFrame"));
    SetWidth(ScaleBy96(557));
    SetHeight(ScaleBy96(343));
    SetTabOrder(0);

    // From here on a component is made before those that refer to it: the images before the action
    // list and the menu, the actions before their menu items, and the data source and the menu
    // before the grid.
    ImageList = new TImageList(this);
    ImageList->SetName(QStringLiteral("ImageList"));
    AddStandardToolImages(ImageList);

    dsData = new TDataSource(this);
    dsData->SetName(QStringLiteral("dsData"));

    ActionList1 = new TActionList(this);
    ActionList1->SetName(QStringLiteral("ActionList1"));
    ActionList1->SetImages(ImageList);
    using F = TBaseListFrame;
    acAdd = NewAction("acAdd", QStringLiteral("新建"), 2, 45, &F::acAddExecute);
    acOpen = NewAction("acOpen", QStringLiteral("查看"), 19, 13, &F::acOpenExecute);
    // Hidden until SetOnOpenNode is given a handler.
    acOpen->SetVisible(false);
    acOpen->OnUpdate = TNotifyEvent(this, &F::acSelectUpdate);
    acEdit = NewAction("acEdit", QStringLiteral("编辑"), 3, 0, &F::acEditExecute);
    acEdit->OnUpdate = TNotifyEvent(this, &F::acSelectUpdate);
    acDel = NewAction("acDel", QStringLiteral("删除"), 4, 46, &F::acDelExecute);
    acDel->OnUpdate = TNotifyEvent(this, &F::acSelectUpdate);
    acUndo = NewAction("acUndo", QStringLiteral("撤销"), 6, 0, &F::acUndoExecute);
    acUndo->SetVisible(false);
    acUndo->SetEnabled(false);
    acVerify = NewAction("acVerify", QStringLiteral("复核"), 25, 0, &F::acVerifyExecute);
    acVerify->SetVisible(false);
    acVerify->SetEnabled(false);
    acUnVerify = NewAction("acUnVerify", QStringLiteral("取消复核"), 29, 0, &F::acUnVerifyExecute);
    acUnVerify->SetVisible(false);
    acUnVerify->SetEnabled(false);
    acRefresh = NewAction("acRefresh", QStringLiteral("刷新"), 11, 116, &F::acRefreshExecute);
    acFind = NewAction("acFind", QStringLiteral("查找"), 21, 16454, &F::acFindExecute);
    acFind->OnUpdate = TNotifyEvent(this, &F::acFindUpdate);
    acClose = NewAction("acClose", QStringLiteral("关闭"), 12, 0, &F::acCloseExecute);
    acFindNext =
        NewAction("acFindNext", QStringLiteral("查找下一个"), 21, 114, &F::acFindNextExecute);
    acFindNext->OnUpdate = TNotifyEvent(this, &F::acFindNextUpdate);

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    PopupMenu1->SetImages(ImageList);
    NacOpen = NewMenuItem("NacOpen", acOpen);
    NacVerify = NewMenuItem("NacVerify", acVerify);
    NacUnVerify = NewMenuItem("NacUnVerify", acUnVerify);
    Nac_Sep1 = NewMenuItem("Nac_Sep1", nullptr, QStringLiteral("-"));
    Nac_Sep1->SetVisible(false);
    NacAdd = NewMenuItem("NacAdd", acAdd);
    NacEdit = NewMenuItem("NacEdit", acEdit);
    // The default mark also decides what a double click on a data row runs, see GridListDblClick.
    NacEdit->SetDefault(true);
    NacDel = NewMenuItem("NacDel", acDel);
    NacUndo = NewMenuItem("NacUndo", acUndo);
    Nac_Sep2 = NewMenuItem("Nac_Sep2", nullptr, QStringLiteral("-"));
    NacRefresh = NewMenuItem("NacRefresh", acRefresh);
    NacFind = NewMenuItem("NacFind", acFind);
    CreateCopyTableItem();

    DBGridEh1 = new TDBGridEh(this);
    DBGridEh1->SetName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetParent(this);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(dsData);
    DBGridEh1->SetReadOnly(true);
    DBGridEh1->SetPopupMenu(PopupMenu1);
    DBGridEh1->SetTabOrder(0);
    DBGridEh1->SetOptions(dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                          dgTabs | dgConfirmDelete | dgCancelOnExit);
    DBGridEh1->SetOptionsEh(dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
    DBGridEh1->SetFooterColor(clWindow);
    const TFont titleFont(FontFromHeight(QStringLiteral("MS Sans Serif"), -ScaleBy96(11)),
                          clWindowText);
    DBGridEh1->SetTitleFont(titleFont);
    DBGridEh1->SetFooterFont(titleFont);
    DBGridEh1->OnDblClick = TNotifyEvent(this, &F::GridListDblClick);
    DBGridEh1->OnGetCellParams = TGetCellEhParamsEvent(this, &F::DBGridEh1GetCellParams);
    DBGridEh1->OnKeyDown = TKeyEvent(this, &F::DBGridEh1KeyDown);
    // Focusing the frame focuses its grid.
    setFocusProxy(DBGridEh1);
}

// Every action of the frame with a caption and no hint gets the caption as
// hint.
void TBaseListFrame::CompleteActionHints() {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* action = dynamic_cast<TAction*>(Components(i)))
            if (action->Hint().isEmpty() && !action->Caption().isEmpty())
                action->SetHint(action->Caption());
}

// ----------------------------------------------------------------- row keys

void TBaseListFrame::GetCurrentKey(Variant& AKey) {
    // Null stays the answer without an open data set, without rows or without key fields. Callers
    // test for it with VarIsClear and then leave out whatever needs a row.
    AKey = Null();
    TDataSet* ds = dsData->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty() || FLookField.isEmpty())
        return;
    auto* ado = dynamic_cast<TCustomADODataSet*>(ds);
    if (FKeyFromRecordset && ado && ado->Recordset()) {
        // A read-only clone on the data set's active record. Positioning by
        // the stored row (rather than by record number in an unsorted clone)
        // finds the same row whatever filter and sort the data set has.
        const RecordsetPtr clone = ado->Recordset()->Clone(adLockReadOnly);
        const std::int64_t row = ds->ActiveRow();
        // Positions count from 1. A negative stored row is turned into 0, and any position not
        // above 0 leaves the key Null instead of reading some other row.
        const int position = row < 0 ? 0 : clone->PositionOfRow(static_cast<std::uint32_t>(row));
        if (position <= 0)
            return;
        clone->SetAbsolutePosition(position);
        ReadRowKey(ds, clone.get(), AKey);
    } else {
        ReadRowKey(ds, nullptr, AKey);
    }
}

void TBaseListFrame::ReadRowKey(TDataSet* ADataSet, Recordset* ARecordset, Variant& AKey) {
    ReadRowKeyOf(FKeyFields, ADataSet, ARecordset, AKey);
}

// Tells whether keys must be read from the recordset instead of the data set's fields: for a BCD
// field when it has more than 4 decimals (4 still reads from the field, 5 does not), for other
// types when the field is marked hidden. One such key field is enough. RefreshData keeps the
// answer in FKeyFromRecordset for GetCurrentKey.
bool TBaseListFrame::NeedsRecordsetKey(TDataSet* ADataSet) {
    auto* ado = dynamic_cast<TCustomADODataSet*>(ADataSet);
    if (!ado || !ado->Recordset())
        return false;
    Recordset& rs = *ado->Recordset();
    // Without key fields the first column is tested, because RefreshData goes on to make that
    // column the key.
    if (FLookField.isEmpty()) {
        TField* first = ado->Fields()[0];
        return first && first->DataType() == ftBCD &&
               rs.Fields().Item(first->FieldName()).NumericScale() > 4;
    }
    for (int i = 0; i < FKeyFields.Count(); ++i) {
        const QString name = FKeyFields[i];
        const TFieldDef& def = ado->FieldDefs().Find(name);
        const bool needs = def.DataType == ftBCD ? rs.Fields().Item(name).NumericScale() > 4
                                                 : (def.Attributes & faHiddenCol) != 0;
        if (needs)
            return true;
    }
    return false;
}

// Locate takes its field names separated by semicolons, while FKeyFields is split at commas:
// "L_ZTBH,D_RQ,L_TZLB" is passed on as "L_ZTBH;D_RQ;L_TZLB".
QString TBaseListFrame::LocateFieldList() const {
    QStringList names;
    for (int i = 0; i < FKeyFields.Count(); ++i)
        names << FKeyFields[i];
    return names.join(u';');
}

// False means either that no search was possible (closed data set, Null key, no key fields) or
// that no row matched. RefreshData treats both alike and falls back on the record number.
bool TBaseListFrame::LocateKey(TDataSet* ADataSet, const Variant& AKey) {
    if (!ADataSet || !ADataSet->Active() || VarIsClear(AKey) || FKeyFields.Count() == 0)
        return false;
    return ADataSet->Locate(LocateFieldList(), AKey, loCaseInsensitive);
}

// ------------------------------------------------------------------ refresh

void TBaseListFrame::RefreshData(const Variant& AKey) {
    // A copy, because a Null key, which asks to stay on the current row, is replaced below by that
    // row's key.
    Variant key = AKey;
    if (!OnRefresh)
        return;
    // Remembered row numbers refer to the rows about to be replaced, so they are dropped before
    // the handler runs. ValidateSelection follows once the new rows are in.
    if (FSelection)
        FSelection->ForgetRows();
    MapLargeBlocks();

    TDataSet* ds = dsData->DataSet();
    // A guarded pointer, as the handler may hand back another data set and destroy this one;
    // restore then finds null and leaves it alone.
    QPointer<TDataSet> disabled;
    if (ds && ds->Active()) {
        ds->DisableControls();
        disabled = ds;
    }
    const TCursor savedCursor = Screen ? Screen->Cursor() : crDefault;
    if (Screen)
        Screen->SetCursor(crHourGlass);

    // Called on both the normal and the throwing path, since otherwise the data set would stay
    // disabled and the hourglass would stay on. An exception is passed on to the caller
    // afterwards.
    const auto restore = [&] {
        if (disabled)
            disabled->EnableControls();
        if (Screen)
            Screen->SetCursor(savedCursor);
    };
    try {
        // -1 means there is no position to fall back on. The record number is taken only when the
        // caller names a key; when the current row's own key is used and that row is gone, nothing
        // is repositioned here.
        int recNo = -1;
        if (VarIsClear(key))
            GetCurrentKey(key);
        else if (ds && ds->Active())
            recNo = ds->RecNo();

        auto* ado = dynamic_cast<TCustomADODataSet*>(ds);
        if (FSortEnabled && ado) {
            // The sort is read before the handler runs, because the handler may bind a new
            // recordset or put another data set into ds. For the same reason ds is cast again
            // before the sort is applied.
            const QString sort = ado->Sort();
            OnRefresh(ds);
            auto* returned = dynamic_cast<TCustomADODataSet*>(ds);
            if (!sort.isEmpty() && returned && returned->Active())
                returned->SetSort(sort);
        } else {
            OnRefresh(ds);
        }

        if (ds != dsData->DataSet())
            dsData->SetDataSet(ds);
        // Worked out anew after each refresh that leaves an open data set, as the new rows may
        // bring other field types or scales.
        if (ds && ds->Active())
            FKeyFromRecordset = NeedsRecordsetKey(ds);
        ValidateSelection();
        // The old rows are freed by now: their column blocks go back to the
        // system, which glibc's allocator would otherwise keep (each later
        // refresh peaking higher).
        ReturnFreedMemory();

        if (ds && ds->Active()) {
            if (FLookField.isEmpty()) {
                // Without key fields the first column becomes the key. No row is sought in this
                // pass, since GetCurrentKey could not supply a key either.
                if (TField* first = ds->Fields()[0])
                    SetLookField(first->FieldName());
            } else if (!VarIsClear(key) && !ds->IsEmpty() && !LocateKey(ds, key) && recNo > 0) {
                // Reached only when the key was not found, as after a delete. With row 10 of 10
                // deleted, 9 rows remain and min(10, 9) selects the new last row; a deleted row 4
                // leaves the cursor on the row that moved up into its place.
                recNo = std::min(recNo, ds->RecordCount());
                if (ds->Active() && recNo > 0)
                    ds->SetRecNo(recNo);
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TBaseListFrame::RefreshList() {
    RefreshData(Null());
    // With multiple selection on and nothing selected, the current row is selected, because
    // CommandKey answers Null for an empty selection and the node commands would do nothing.
    if (MultiSelect() && FSelection->Count() == 0) {
        Variant key;
        GetCurrentKey(key);
        // Preset to true, so that without an OnCanSelect handler the row may be selected.
        bool can = true;
        if (!VarIsClear(key) && OnCanSelect)
            OnCanSelect(key, can);
        if (!VarIsClear(key) && can) {
            FSelection->Add(key, CurrentStoredRow());
            DBGridEh1->Refresh();
        }
    }
}

// ----------------------------------------------------------------- commands

Variant TBaseListFrame::CommandKey() {
    // In multiple selection the first selected key counts, not the row the cursor is on. An empty
    // selection gives Null even when there is a current row, and the commands then do nothing.
    if (FSelection)
        return FSelection->Count() > 0 ? FSelection->List().Get(0) : Null();
    Variant key;
    GetCurrentKey(key);
    return key;
}

void TBaseListFrame::RunNodeCommand(const TEditNodeEvent& event) {
    if (!event)
        return;
    const Variant key = CommandKey();
    if (VarIsClear(key))
        return;
    // True from the handler means the data changed. The refresh then seeks the same key, and after
    // a delete, when the key is gone, falls back on the old record number. False leaves the list
    // as it is.
    if (event(key))
        RefreshData(key);
}

void TBaseListFrame::acAddExecute(TObject*) {
    if (!OnAddNode)
        return;
    // The handler may fill in the new row's key, so that the refresh lands on it. If it answers
    // true and leaves the key Null, the refresh stays with the current row.
    Variant key = Null();
    if (OnAddNode(key))
        RefreshData(key);
}

void TBaseListFrame::acOpenExecute(TObject*) {
    if (!FOnOpenNode)
        return;
    const Variant key = CommandKey();
    if (VarIsClear(key))
        return;
    // The handler returns no change flag that is looked at here, and no refresh follows.
    FOnOpenNode(key);
}

void TBaseListFrame::acEditExecute(TObject*) {
    RunNodeCommand(OnEditNode);
}

void TBaseListFrame::acDelExecute(TObject*) {
    RunNodeCommand(OnDelNode);
}

void TBaseListFrame::acVerifyExecute(TObject*) {
    RunNodeCommand(OnVerifyNode);
}

void TBaseListFrame::acUndoExecute(TObject*) {
    RunNodeCommand(OnUndoNode);
}

void TBaseListFrame::acUnVerifyExecute(TObject*) {
    RunNodeCommand(OnUnVerifyNode);
}

void TBaseListFrame::acRefreshExecute(TObject*) {
    RefreshList();
}

void TBaseListFrame::acCloseExecute(TObject*) {
    if (TForm* form = GetParentForm(this, true))
        form->Close();
}

void TBaseListFrame::acSelectUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    TDataSet* ds = dsData->DataSet();
    // In multiple selection the first selected key must exist and not be Null, which is the key
    // CommandKey would pass to the command. Otherwise any row in the data set is enough. An action
    // without OnExecute is disabled.
    action->SetEnabled(
        ds && ds->Active() && !ds->IsEmpty() && action->OnExecute &&
        (!FSelection || (FSelection->Count() > 0 && !VarIsClear(FSelection->List().Get(0)))));
}

void TBaseListFrame::acFindUpdate(TObject* Sender) {
    auto* action = dynamic_cast<TAction*>(Sender);
    if (!action)
        return;
    TDataSet* ds = dsData->DataSet();
    // Unlike acSelectUpdate this ignores the selection: searching needs rows, not a selected one.
    action->SetEnabled(ds && ds->Active() && !ds->IsEmpty() && action->OnExecute);
}

// The item's present action goes first, then its own OnClick, then the fallback. A menu item given
// another action or a click handler therefore does the same on a double click as in the menu.
void TBaseListFrame::RunMenuItem(TMenuItem* item, TAction* fallback) {
    if (TAction* action = item->Action())
        action->Execute();
    else if (item->OnClick)
        item->OnClick(item);
    else
        fallback->Execute();
}

void TBaseListFrame::GridListDblClick(TObject*) {
    // The double-click event carries no coordinates, so the grid's last mouse position is used to
    // find the cell.
    const QPoint p = DBGridEh1->LastMousePos();
    const TGridCoord cell = DBGridEh1->MouseCoord(p.x(), p.y());
    // With titles shown, grid row 0 is the title row and data starts at row 1. Double clicks on a
    // title or outside the cells are ignored.
    const int firstDataRow = (DBGridEh1->Options() & dgTitles) ? 1 : 0;
    if (cell.X < 0 || cell.Y < firstDataRow)
        return;
    if (NacEdit->Default())
        RunMenuItem(NacEdit, acEdit);
    if (NacOpen->Default())
        RunMenuItem(NacOpen, acOpen);
}

void TBaseListFrame::SetOnOpenNode(const TEditNodeEvent& Value) {
    FOnOpenNode = Value;
    if (!Value)
        return;
    // A handler makes the open command appear, together with its separator, and gives it the
    // default mark that GridListDblClick reads.
    acOpen->SetVisible(true);
    Nac_Sep1->SetVisible(true);
    NacOpen->SetDefault(true);
}

void TBaseListFrame::SetZOrder(bool TopMost) {
    TFrame::SetZOrder(TopMost);
    if (!TopMost)
        return;
    // Focus and shortcut order change only when the frame is brought to the front; sending it to
    // the back has returned above.
    if (CanFocus())
        SetFocus();
    TForm* form = GetParentForm(this, true);
    if (!form)
        return;
    // Ascending from position 1: each list of this frame found moves to the
    // front, so the form offers shortcuts to this frame first.
    for (int i = 1; i < form->ActionListCount(); ++i) {
        // Moving entry i to the front shifts the entries before it and leaves those after it in
        // place, so the ascending walk skips none.
        TActionList* list = form->ActionLists(i);
        if (list && list->Owner() == this)
            form->AddActionList(list, true);
    }
}

// ------------------------------------------------------------------ columns

TColumnEh* TBaseListFrame::ColumnByField(const QString& AFieldName, bool ACreate) {
    // Names are compared without regard to case, so "L_ZTBH" finds the column "l_ztbh", and the
    // first match wins. The answer is null only when nothing matches and ACreate is false.
    TDBGridColumnsEh* columns = DBGridEh1->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        if (SameText(columns->Items(i)->FieldName(), AFieldName))
            return columns->Items(i);
    if (!ACreate)
        return nullptr;
    TColumnEh* column = columns->Add();
    column->SetFieldName(AFieldName);
    column->Title()->SetAlignment(taCenter);
    return column;
}

void TBaseListFrame::ApplyColumnSpec(TColumnEh* AColumn, const QString& ASpec) {
    if (!AColumn || ASpec.isEmpty())
        return;
    TStringList items;
    // One semicolon anywhere makes semicolons the separator; otherwise the text is split at
    // commas. A title that contains a comma therefore needs the semicolon form.
    items.SetDelimiter(ASpec.contains(u';') ? u';' : u',');
    // Upper-casing the whole text makes keys and values independent of case. It covers the title
    // as well, so "title=Rate" is shown as "RATE".
    items.SetDelimitedText(UpperCase(ASpec));
    const int ppi = Screen ? Screen->PixelsPerInch() : 96;
    // A value that cannot be read as a boolean keeps the column's present setting.
    const auto readBool = [](const QString& value, bool current) {
        bool b = current;
        return TryStrToBool(value, b) ? b : current;
    };
    for (int i = 0; i < items.Count(); ++i) {
        const QString item = items[i];
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = item.left(eq);
        const QString value = Trim(item.mid(eq + 1));
        // An item with an empty value is skipped, as is one without "=": "title=" leaves the
        // caption as it was.
        if (value.isEmpty())
            continue;
        if (key == u"WIDTH") {
            int n = 0;
            if (!TryStrToInt(value, n))
                n = AColumn->Width();
            // Widths are given for 96 dpi: 120 becomes 180 at 144 dpi. The product is formed in 64
            // bits, so a large width cannot overflow before the division.
            AColumn->SetWidth(static_cast<int>(static_cast<qint64>(n) * ppi / 96));
        } else if (key == u"TITLE") {
            AColumn->Title()->SetCaption(value);
        } else if (key == u"ALIGNMENT" || key == u"ALIGN") {
            // A substring is enough, so "left" and "taLeftJustify" mean the same. A value with
            // none of the three words changes nothing.
            if (value.contains(u"LEFT"))
                AColumn->SetAlignment(taLeftJustify);
            else if (value.contains(u"RIGHT"))
                AColumn->SetAlignment(taRightJustify);
            else if (value.contains(u"CENTER"))
                AColumn->SetAlignment(taCenter);
        } else if (key == u"WORDWRAP") {
            AColumn->SetWordWrap(readBool(value, AColumn->WordWrap()));
        } else if (key == u"CHECKBOX" || key == u"CHECKBOXS") {
            AColumn->SetCheckboxes(readBool(value, AColumn->Checkboxes()));
        } else if (key == u"AUTOWIDTH") {
            AColumn->SetAutoFitColWidth(readBool(value, AColumn->AutoFitColWidth()));
        } else if (key == u"INDEX") {
            // Text that is not a number gives -1, and an index outside the present columns is
            // ignored. Columns added later are not counted, so the order in which columns are
            // created matters here.
            const int n = StrToIntDef(value, -1);
            if (n >= 0 && n < AColumn->Collection()->Count())
                AColumn->SetIndex(n);
        }
    }
}

void TBaseListFrame::SetLookField(const QString& Value) {
    if (Value == FLookField)
        return;
    if (FSelection)
        FSelection->ForgetRows();
    QString text = Trim(Value);
    if (!text.isEmpty()) {
        // All three separators become commas, then one at either end is dropped: ";L_ZTBH|D_RQ;"
        // becomes "L_ZTBH,D_RQ".
        text.replace(u';', u',').replace(u'|', u',');
        if (text.startsWith(u','))
            text.remove(0, 1);
        if (text.endsWith(u','))
            text.chop(1);
    }
    FLookField = text;
    // An empty text, also one that only held separators, leaves the key
    // list as it was.
    if (FLookField.isEmpty())
        return;
    FKeyFields.SetDelimitedText(FLookField);
    FollowKeyRule();
}
