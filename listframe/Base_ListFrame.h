#pragma once
// TBaseListFrame: the reusable list frame every list of the module is built
// on. A TFrame (QWidget) holding a read-only data grid (DBGridEh1 over dsData),
// an action list of ten standard commands with their images (ImageList) and
// the grid's pop-up menu. The frame knows neither where its rows come from nor
// what the commands do: OnRefresh hands it the data set to show, and the node
// events (OnAddNode, OnEditNode, ...) carry out a command on a row key and
// answer whether the list must be refreshed.
//
// Row keys. The key fields are named by LookField (separated by ",", ";" or
// "|", stored with ","). A row key is the key field's value, or a variant
// array 0..n-1 with one element per key field; Null stands for no key. Keys
// are read from the ADO recordset itself (a read-only clone positioned on the
// data set's active record) when a key field is a BCD field of more than four
// decimals (the data set's BCD field keeps four) or a hidden column (which has
// no field); otherwise from the data set's fields.
//
// Refresh (RefreshData): the grid does not follow the data set and the
// hourglass shows while OnRefresh reloads; afterwards the user's sort text is
// set again (SortEnabled), the selection is checked against the new rows, and
// the frame re-positions on the row key (one Locate), or else on the old
// record number, clipped. The cursor and the data set's controls are restored
// on every path; a failure passes on to the caller.
//
// Column declaration (ColumnByField, ApplyColumnSpec): a column specification
// is a text such as "width=100;title=Amount;align=right"; keys WIDTH (pixels
// at 96 dpi), TITLE, ALIGN/ALIGNMENT, WORDWRAP, CHECKBOX/CHECKBOXS,
// AUTOWIDTH, INDEX. It is cut by the string list's delimited-text rule
// (blanks end an item unless the item is quoted), at ";" when the text holds
// one, else at ",", after the letters a-z have been upper-cased.
//
// The implementation is split by concern, one source file each:
//   Base_ListFrame.cpp             components, keys, refresh, commands,
//                                  column specification, z-order
//   Base_ListFramePresentation.cpp sorting, column menu, cell colours, copy keys
//   Base_ListFrameSelection.cpp    multi-select and keeping it with the
//                                  data, verification columns, the cell
//                                  painter
// with the selection itself in RowSelection.*, reading row keys in
// RowKeys.* and the key rule with its index in RowKeyIndex.*.
//   Base_ListFrameFind.cpp         the find command
//   Base_ListFrameFooter.cpp       the footer's rows following the selection
//   Base_ListFrameCopy.cpp         copying the table ("复制表格"), written
//                                  by GridTableCopy.* (any grid's copy)
//
// Choices of this implementation:
// - A Null or Empty key given to RefreshData both mean "the current row".
//   When that row is gone after the reload, the cursor stays where the
//   reload left it: the record number is kept only for a key that was given.
// - The clone that reads a recordset key is positioned on the data set's
//   active record by its stored row, so it reads the right row under any
//   filter and sort of the data set (and while the grid paints a row).
// - RefreshData enables exactly the data set whose controls it disabled,
//   whatever the handler did with it (closed, replaced, freed), so that no
//   data set is left disabled and none is enabled that the frame did not
//   disable.
// - The sort text remembered before the refresh is set again only on an open
//   ADO data set.
// - A LookField text that the setter's normalisation leaves empty (such as
//   "," or ",,") is treated as the empty text: the property reads empty and
//   the key list keeps its names.
// - A single key field is read by its name in the key list.
// - The double click takes the point of the mouse event that raised it
//   (the grid's LastMousePos).
// - Action hints are completed in the constructor and again once
//   construction is complete (AfterConstruction), so that actions a subclass
//   adds get their caption as hint as well.
// - The frame's focus goes to its grid (focus proxy).
// - Event slots are public members (OnRefresh = TRefreshEvent(this, &T::X));
//   OnOpenNode is written through SetOnOpenNode. The Boolean and text
//   properties, and VerifyModes as its bits, are Q_PROPERTYs.

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "data/ADODB.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFooter.h"
#include "listframe/RowSelection.h"
#include "lwlib/lwVariantList.h"
#include "rtl/Classes.h"
#include "rtl/Method.h"
#include "rtl/Variants.h"
#include "vcl/ActnList.h"
#include "vcl/Forms.h"

class TImageList;
class TMenuItem;
class TPopupMenu;
class TlwFindDialog;

// The refresh handler: receives the data set bound now (or nullptr) and may
// open, reload or replace it.
using TRefreshEvent = TMethod<void(TDataSet*& ADataSet)>;
// Adding a row: NodeID comes in Null and may be set to the new row's key.
// True: data changed, refresh and position on NodeID.
using TAddNodeEvent = TMethod<bool(Variant& NodeID)>;
// A command on one row key. True: data changed, refresh.
using TEditNodeEvent = TMethod<bool(const Variant& NodeID)>;
// The host's veto on selecting a row; CanSelect comes in true.
using TCanSelectEvent = TMethod<void(const Variant& NodeID, bool& CanSelect)>;
// A slot the frame keeps for its host and never calls.
using TMultiSelectAction = TMethod<void(TObject* Sender, Variant& ASelects, const QString& act)>;

enum TVerifyMode { vmUndo, vmUnVerify };

// The set of TVerifyMode, one bit (1 << mode) per member.
class TVerifyModes {
public:
    constexpr TVerifyModes() = default;
    constexpr TVerifyModes(std::initializer_list<TVerifyMode> modes) {
        for (TVerifyMode m : modes)
            FBits |= Bit(m);
    }
    static constexpr TVerifyModes FromBits(unsigned bits) {
        TVerifyModes s;
        s.FBits = bits & (Bit(vmUndo) | Bit(vmUnVerify));
        return s;
    }
    constexpr unsigned Bits() const { return FBits; }
    constexpr bool Contains(TVerifyMode m) const { return (FBits & Bit(m)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr void Include(TVerifyMode m) { FBits |= Bit(m); }
    constexpr void Exclude(TVerifyMode m) { FBits &= ~Bit(m); }
    friend constexpr bool operator==(TVerifyModes, TVerifyModes) = default;

private:
    static constexpr unsigned Bit(TVerifyMode m) { return 1u << static_cast<unsigned>(m); }
    unsigned FBits = 0;
};

class TBaseListFrame : public TFrame {
    Q_OBJECT
    Q_PROPERTY(QString ID READ ID WRITE SetID)
    Q_PROPERTY(bool SortEnabled READ SortEnabled WRITE SetSortEnabled)
    Q_PROPERTY(bool FindEnabled READ FindEnabled WRITE SetFindEnabled)
    Q_PROPERTY(bool ColVisibility READ ColVisibility WRITE SetColVisibility)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool MultiSelectEx READ MultiSelectEx WRITE SetMultiSelectEx)
    Q_PROPERTY(QString LookField READ LookField WRITE SetLookField)
    Q_PROPERTY(bool VerifyEnabled READ VerifyEnabled WRITE SetVerifyEnabled)
    Q_PROPERTY(int VerifyModes READ VerifyModeBits WRITE SetVerifyModeBits)

public:
    explicit TBaseListFrame(TComponent* AOwner);
    ~TBaseListFrame() override;

    // Completes the action hints of the whole frame, subclass parts included.
    void AfterConstruction() override;

    // Components, created with the frame as owner, in the form description's
    // order.
    TDBGridEh* DBGridEh1;
    TDataSource* dsData;
    TActionList* ActionList1;
    TAction* acAdd;
    TAction* acOpen;
    TAction* acEdit;
    TAction* acDel;
    TAction* acUndo;
    TAction* acVerify;
    TAction* acUnVerify;
    TAction* acRefresh;
    TAction* acFind;
    TAction* acClose;
    // F3: the next match of the last find, without the dialog.
    TAction* acFindNext;
    TPopupMenu* PopupMenu1;
    TMenuItem* NacOpen;
    TMenuItem* NacVerify;
    TMenuItem* NacUnVerify;
    TMenuItem* Nac_Sep1;
    TMenuItem* NacAdd;
    TMenuItem* NacEdit;
    TMenuItem* NacDel;
    TMenuItem* NacUndo;
    TMenuItem* Nac_Sep2;
    TMenuItem* NacRefresh;
    TMenuItem* NacFind;
    TMenuItem* NacCopyTable;
    TImageList* ImageList;

    // --- published properties --------------------------------------------

    QString ID() const { return FID; }
    void SetID(const QString& Value) { FID = Value; }

    bool SortEnabled() const { return FSortEnabled; }
    void SetSortEnabled(bool Value);

    // True while acFind has an execute handler.
    bool FindEnabled() const;
    void SetFindEnabled(bool Value);

    bool ColVisibility() const { return FColVisibility; }
    void SetColVisibility(bool Value);

    // True exactly while the selection list exists.
    bool MultiSelect() const { return FSelection != nullptr; }
    virtual void SetMultiSelect(bool Value);

    bool MultiSelectEx() const { return FMultiSelectEx; }
    void SetMultiSelectEx(bool Value) { FMultiSelectEx = Value; }

    // The key field names, normalised (see SetLookField).
    QString LookField() const { return FLookField; }
    void SetLookField(const QString& Value);

    bool VerifyEnabled() const { return FVerifyEnabled; }
    virtual void SetVerifyEnabled(bool Value);

    TVerifyModes VerifyModes() const { return FVerifyModes; }
    virtual void SetVerifyModes(TVerifyModes Value);
    int VerifyModeBits() const { return static_cast<int>(FVerifyModes.Bits()); }
    void SetVerifyModeBits(int Bits) {
        SetVerifyModes(TVerifyModes::FromBits(static_cast<unsigned>(Bits)));
    }

    // --- events ------------------------------------------------------------

    TCanSelectEvent OnCanSelect;
    TMultiSelectAction MultiSelectAction;
    TRefreshEvent OnRefresh;
    TAddNodeEvent OnAddNode;
    TEditNodeEvent OnEditNode;
    TEditNodeEvent OnDelNode;
    TEditNodeEvent OnVerifyNode;
    TEditNodeEvent OnUndoNode;
    TEditNodeEvent OnUnVerifyNode;

    const TEditNodeEvent& OnOpenNode() const { return FOnOpenNode; }
    // Stores the handler; an assigned one makes acOpen and Nac_Sep1 visible
    // and NacOpen the menu's default item (for good).
    void SetOnOpenNode(const TEditNodeEvent& Value);

    // --- refresh and keys --------------------------------------------------

    // Refreshes through OnRefresh and positions on AKey (Null or Empty: the
    // current row). Does nothing without OnRefresh.
    virtual void RefreshData(const Variant& AKey);
    // RefreshData(Null); then with MultiSelect on and an empty selection,
    // selects the current row when it has a key and OnCanSelect allows it.
    void RefreshList();
    // The row key of the data set's current (or painted) row, or Null.
    void GetCurrentKey(Variant& AKey);
    Variant CurrentKey() {
        Variant k;
        GetCurrentKey(k);
        return k;
    }
    // The row key of the current record of ARecordset when given, else of
    // ADataSet. A missing key field raises the source's own error.
    void ReadRowKey(TDataSet* ADataSet, Recordset* ARecordset, Variant& AKey);
    // Whether keys must be read through the recordset (see the header).
    bool NeedsRecordsetKey(TDataSet* ADataSet);
    // Drops the selected keys that the data no longer holds or that
    // OnCanSelect refuses; empties the list without data or LookField. A
    // kept key takes the value of its row (a reload that changes only the
    // letter case of a key keeps the row selected; see RowSelection.h). One
    // pass over the rows.
    void ValidateSelection();
    // Whether the key is in the selection list (false while MultiSelect is
    // off): texts without regard to case, values across their kinds.
    bool IsSelected(const Variant& AKey);
    // IsSelected for the key of the data set's current (or painted) row.
    bool IsCurrentRowSelected();

    // The selection list, or nullptr while MultiSelect is off.
    TVariantList* SelectList() const { return FSelection ? &FSelection->List() : nullptr; }
    // The selection itself (nullptr while MultiSelect is off): a footer
    // declares its totals there and reads them while TotalsCurrent holds.
    TRowSelection* RowSelection() const { return FSelection.get(); }
    // The key field names, in order (separator ",").
    const TStringList& KeyFields() const { return FKeyFields; }

    // --- columns -----------------------------------------------------------

    // The first grid column bound to AFieldName (case of a-z ignored); with
    // ACreate a new last column (title centred) when there is none.
    TColumnEh* ColumnByField(const QString& AFieldName, bool ACreate);
    // Configures the column from a column specification (see the header).
    void ApplyColumnSpec(TColumnEh* AColumn, const QString& ASpec);

    // --- handlers ------------------------------------------------------------

    void acAddExecute(TObject* Sender);
    void acOpenExecute(TObject* Sender);
    void acEditExecute(TObject* Sender);
    void acDelExecute(TObject* Sender);
    void acVerifyExecute(TObject* Sender);
    void acUndoExecute(TObject* Sender);
    void acUnVerifyExecute(TObject* Sender);
    void acRefreshExecute(TObject* Sender);
    void acCloseExecute(TObject* Sender);
    void acFindExecute(TObject* Sender);
    void acSelectUpdate(TObject* Sender);
    void acFindUpdate(TObject* Sender);
    void acFindNextExecute(TObject* Sender);
    void acFindNextUpdate(TObject* Sender);
    void GridListDblClick(TObject* Sender);

    // Sorting, column menu, cell colours and copy keys.
    void GridTitleBtnClick(TObject* Sender, int ACol, TColumnEh* Column);
    void ColumnMenuPopup(TObject* Sender);
    void ColumnMenuItemClick(TObject* Sender);
    void DBGridEh1GetCellParams(TObject* Sender, TColumnEh* Column, TFont* AFont,
                                TColor& Background, TGridDrawState State);
    void DBGridEh1KeyDown(TObject* Sender, int& Key, TShiftState Shift);
    // Sorts the ADO data set behind AGrid (any component with a published
    // DataSource property) by AFieldName and sets the grid's title markers.
    static void SortGridByField(TComponent* AGrid, const QString& AFieldName);
    // Sorts the ADO data set behind AGrid by AFieldName in the given
    // direction and sets the grid's title markers; nothing while the data
    // set is closed.
    static void SortGridByField(TComponent* AGrid, const QString& AFieldName, bool AAscending);
    // The menu item at APath (captions separated by "|"), created where
    // missing when ACreate is set, given AOnClick as its click handler; or
    // nullptr.
    static TMenuItem* MenuItemByPath(TPopupMenu* AMenu, const QString& APath, bool ACreate,
                                     const TNotifyEvent& AOnClick);

    // Multi-select and the cell painter.
    void SelectColumnGetCellParams(TObject* Sender, bool EditMode, TColCellParamsEh* Params);
    void GridMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void SelectTitleClick(TColumnEh* Column);
    void GridDrawColumnCell(TObject* Sender, const TRect& Rect, int DataCol, TColumnEh* Column,
                            TGridDrawState State);

    // The find dialog's OnFind (Sender is the dialog).
    void DoFind(TObject* Sender);
    // Moves to the next record after the current one that matches the last
    // find (FFindScope, FFindText); nothing without a find text.
    void FindNextMatch();

    // Footer and copying. With MultiSelect on and rows selected, the grid's
    // footer totals and "复制表格" take the selected rows only.
    // Whether the row of record number RecNo is one of those (RecNo's record
    // active): true for every row unless rows are selected.
    bool RowInSelection(int RecNo);
    // Points the footer at the rows that count now and recalculates it.
    void UpdateFooterRows();
    // The footer's OnGetTotals: the selection's running totals of the
    // footer's sums, while they hold for the rows the footer counts (an ADO
    // data set whose rows' keys are unique, sums shown with fixed decimals);
    // false lets the footer walk the rows.
    bool FooterTotals(const std::vector<TFooterSumEh>& Sums, TFooterTotalsEh& Totals);
    // "复制表格": the rows that count, as tab-separated text and as an HTML
    // table, on the clipboard; asks first above CopyAskRows rows.
    void CopyTableClick(TObject* Sender);
    static constexpr int CopyAskRows = 100000;

    // Raises the frame; TopMost also focuses it and puts its action lists
    // first in the containing form's shortcut order.
    void SetZOrder(bool TopMost) override;

protected:
    // Locates AKey on the key fields (text without regard to case, whole
    // values); false without a key, data or key fields.
    bool LocateKey(TDataSet* ADataSet, const Variant& AKey);

private:
    // Helpers of the concern files, defined there, with the frame's access.
    struct Presentation;
    struct Selection;
    struct Find;
    struct Copy;
    struct Footer;

    // The selection list changed: the footer follows once control returns
    // to the event loop.
    void SelectionChanged(TObject* Sender);
    void CreateCopyTableItem();

    void CreateComponents();
    TAction* NewAction(const char* name, const QString& caption, int imageIndex, TShortCut shortcut,
                       void (TBaseListFrame::*execute)(TObject*));
    TMenuItem* NewMenuItem(const char* name, TAction* action, const QString& caption = {});
    void CompleteActionHints();
    // The key a single-row command acts on (Null: nothing to do).
    Variant CommandKey();
    // Runs a node command with the command key, refreshing when it answers
    // true.
    void RunNodeCommand(const TEditNodeEvent& event);
    // What a double click does with a default menu item.
    void RunMenuItem(TMenuItem* item, TAction* fallback);
    // Gives the selection the key rule of the key fields of the data shown.
    void FollowKeyRule();
    // The stored row of the data set's current record, where the data set
    // shows a recordset's stored rows (-1 otherwise).
    std::int64_t CurrentStoredRow();
    // Whether no two stored rows of `rs` have equal keys by the key rule,
    // worked out once per rows and key fields.
    bool KeysUnique(Recordset& rs);
    // The key field names joined by ";" for Locate.
    QString LocateFieldList() const;

    TStringList FKeyFields;
    // The multiple selection, while MultiSelect is on.
    std::unique_ptr<TRowSelection> FSelection;
    bool FKeyFromRecordset = false;
    TNotifyEvent FSavedOnPopup;

    QString FID;
    QString FLookField;
    bool FSortEnabled = false;
    bool FColVisibility = false;
    bool FMultiSelectEx = false;
    bool FVerifyEnabled = false;
    TVerifyModes FVerifyModes{vmUndo};
    TEditNodeEvent FOnOpenNode;

    bool FFooterPending = false;
    // The footer's sums the selection keeps totals of, and the recordset
    // filter they were counted under.
    std::vector<TFooterSumEh> FTotalsSums;
    QString FTotalsFilter;
    // Whether the keys of the rows FUniqueRows (under FUniqueKeyFields) are
    // unique, known once per rows.
    std::weak_ptr<const RowStore> FUniqueRows;
    QString FUniqueKeyFields;
    bool FUniqueKeys = false;

    // The last search of the find dialog.
    QString FFindScope;
    QString FFindText;
};
