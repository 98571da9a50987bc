#pragma once
// TDBGridEh, TColumnEh and TDBGridColumnsEh: the data-aware grid of the grid
// library, on QTableView with a table model over the data source and the
// grid's columns.
//
// What it reproduces of the library's grid:
// - Columns (TColumnEh) bound to fields by name, with width, title (caption,
//   alignment, sort marker, title button, font), cell alignment (from the
//   field unless set), word wrap, check boxes, key and pick lists, visibility,
//   automatic width and per-column cell parameters. A column of a name the
//   data set does not hold shows nothing (the check-box column of a list).
// - The grid's current row is the data set's current record, both ways:
//   selecting a row moves the data set (RecNo), and moving the data set moves
//   the current row. SelectedIndex is the current column.
// - Only visible rows are read: the model's row count is the data set's
//   RecordCount; painting a row (and the model's data() of a row) makes that
//   row the data set's active record for the moment and restores it
//   afterwards, so fields, DisplayText and RecNo read the painted row.
// - DisableControls: while the data set's controls are disabled the grid
//   reads nothing, does not reset and paints only its background; when they
//   are enabled again the data set's change notification resets it once. A
//   data set change (reopen, sort, filter, new recordset) resets the model
//   once.
// - Grid coordinates as the library's grids count them (MouseCoord,
//   CellRect, Col, Row): column 0 is the indicator when dgIndicator is set,
//   then one grid column per TColumnEh (hidden columns keep their number and
//   have no width); row 0 is the title row when dgTitles is set, then the
//   visible data rows from the top one, as a data grid keeps only the rows it
//   shows. A point outside every cell gives (-1, -1).
// - FrozenCols: the first columns stay in place while the others scroll
//   sideways. They are shown by a second table view laid over the left edge
//   of the main view, sharing its model, selection model and cell painter,
//   and scrolled vertically with it (Qt's frozen-column technique).
// - Sideways the grid scrolls by whole columns (DBGridEhColumnScroll.h): the
//   first scrolled column always starts at the frozen boundary, with the
//   scroll bar, the wheel and every key that moves the current cell; frozen
//   columns that leave no room for the others scroll with them.
// - Titles acting as buttons (per column, default from ColumnDefValues):
//   pressed look while the mouse is down, OnTitleBtnClick on release over the
//   same title; OnTitleClick for every click on a title. Sort markers are
//   drawn as small triangles in the title (up: ascending, down: descending).
// - Painting: for every painted data cell the grid works out the background
//   and font (highlight colours for selected cells), raises OnGetCellParams
//   and the column's OnGetCellParams, draws the cell (text or check box),
//   then raises OnDrawColumnCell with the cell rectangle, the column index,
//   the column and the state, with Canvas set up as it drew, so a handler can
//   paint over the cell (DefaultDrawColumnCell draws it again the grid's
//   way). Rectangles are in the grid's client coordinates (CellRect). A
//   single-line text that the grid's right edge cuts ends in "…" at the
//   edge (or is shown whole in the part in view when it fits there), so that
//   no cut text reads as a whole value; a tool tip over it shows it whole.
// - The scroll bars are decided from the grid's size, the titles, the
//   footer, the rows and the columns together, so that a layout settles in
//   one pass; the vertical one runs beside the data rows only.
// - Selected cells (gdSelected) are the current cell, or the whole current
//   row with dghRowHighlight; gdFocused marks the current cell while the grid
//   has the focus. With dghHighlightFocus a dotted focus rectangle in the
//   cell's font colour is drawn over that cell after every handler has
//   painted it, so the current cell shows whatever colours the row has.
// - Keys: OnKeyDown first sees every key with the class library's virtual
//   key code and shift state; a handler that sets Key to 0 consumes it. The
//   grid itself moves with the arrows, PageUp/PageDown, Home/End (Ctrl: first
//   and last row) and Tab (with dgTabs), bringing the new current cell into
//   view; it copies nothing by itself (Ctrl+C is the handler's). With dgTabs,
//   Tab and Shift+Tab stay inside the grid; Ctrl+Tab and Ctrl+Shift+Tab move
//   the focus to the next and the previous control.
// - Mouse: a press moves the current cell first (any button), then raises
//   OnMouseDown with the point in client coordinates; a double click raises
//   OnDblClick and then OnMouseDown with ssDouble. LastMousePos answers the
//   point of the last mouse event the grid saw.
// - A freed data source or data set is dropped (FreeNotification) and the
//   grid shows no rows.

#include <QPoint>
#include <QTableView>
#include <memory>
#include <vector>

#include "ToolCtrlsEh.h"
#include "data/DB.h"
#include "rtl/Classes.h"
#include "rtl/Method.h"
#include "vcl/Canvas.h"
#include "vcl/Controls.h"

class TDBGridEh;
class TColumnEh;
class TDBGridColumnsEh;
class TDBGridEhFooter;
class TColumnFootersEh;
class TColumnFooterEh;
class TDBGridEhPrivate;

// The class library's input event types (its Controls and Classes units).
using TShiftState = unsigned;
constexpr TShiftState ssShift = 0x1;
constexpr TShiftState ssAlt = 0x2;
constexpr TShiftState ssCtrl = 0x4;
constexpr TShiftState ssLeft = 0x8;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Key is the virtual-key code (67 for C); a handler sets it to 0 to consume
// the key.
using TKeyEvent = TMethod<void(TObject* Sender, int& Key, TShiftState Shift)>;
using TMouseEvent =
    TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// A cell in grid coordinates (see above).
struct TGridCoord {
    int X = -1;
    int Y = -1;
    friend constexpr bool operator==(const TGridCoord&, const TGridCoord&) = default;
};

// The drawing state of a cell, a set of flags.
using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 0x1;
constexpr TGridDrawState gdFocused = 0x2;
constexpr TGridDrawState gdFixed = 0x4;

enum TSortMarkerEh { smNoneEh, smDownEh, smUpEh };

// Options, a set of flags.
using TDBGridOptions = unsigned;
constexpr TDBGridOptions dgEditing = 0x1;
constexpr TDBGridOptions dgAlwaysShowEditor = 0x2;
constexpr TDBGridOptions dgTitles = 0x4;
constexpr TDBGridOptions dgIndicator = 0x8;
constexpr TDBGridOptions dgColumnResize = 0x10;
constexpr TDBGridOptions dgColLines = 0x20;
constexpr TDBGridOptions dgRowLines = 0x40;
constexpr TDBGridOptions dgTabs = 0x80;
constexpr TDBGridOptions dgRowSelect = 0x100;
constexpr TDBGridOptions dgAlwaysShowSelection = 0x200;
constexpr TDBGridOptions dgConfirmDelete = 0x400;
constexpr TDBGridOptions dgCancelOnExit = 0x800;
constexpr TDBGridOptions dgMultiSelect = 0x1000;

// OptionsEh, a set of flags.
using TDBGridEhOptions = unsigned;
constexpr TDBGridEhOptions dghFixed3D = 0x1;
constexpr TDBGridEhOptions dghFrozen3D = 0x2;
constexpr TDBGridEhOptions dghFooter3D = 0x4;
constexpr TDBGridEhOptions dghData3D = 0x8;
constexpr TDBGridEhOptions dghResizeWholeRightPart = 0x10;
constexpr TDBGridEhOptions dghHighlightFocus = 0x20;
constexpr TDBGridEhOptions dghClearSelection = 0x40;
constexpr TDBGridEhOptions dghFitRowHeightToText = 0x80;
constexpr TDBGridEhOptions dghAutoSortMarking = 0x100;
constexpr TDBGridEhOptions dghMultiSortMarking = 0x200;
constexpr TDBGridEhOptions dghEnterAsTab = 0x400;
constexpr TDBGridEhOptions dghTraceColSizing = 0x800;
constexpr TDBGridEhOptions dghIncSearch = 0x1000;
constexpr TDBGridEhOptions dghRowHighlight = 0x2000;
constexpr TDBGridEhOptions dghDblClickOptimizeColWidth = 0x4000;

// The parameters of one cell that a column's OnGetCellParams may change.
class TColCellParamsEh : public TObject {
public:
    TColor Background = clWindow;
    TFont Font;
    TGridDrawState State = 0;
    QString Text;
    TAlignment Alignment = taLeftJustify;
    TCheckBoxState CheckboxState = cbUnchecked;
    int ImageIndex = -1;
    bool ReadOnly = false;
    // The cell in grid coordinates.
    int Col = -1;
    int Row = -1;
};

using TGetColCellParamsEventEh =
    TMethod<void(TObject* Sender, bool EditMode, TColCellParamsEh* Params)>;
using TGetCellEhParamsEvent = TMethod<void(TObject* Sender, TColumnEh* Column, TFont* AFont,
                                           TColor& Background, TGridDrawState State)>;
using TDrawColumnEhCellEvent = TMethod<void(TObject* Sender, const TRect& Rect, int DataCol,
                                            TColumnEh* Column, TGridDrawState State)>;
using TDBGridEhClickEvent = TMethod<void(TColumnEh* Column)>;
// ACol is the column's index in Columns.
using TTitleEhClickEvent = TMethod<void(TObject* Sender, int ACol, TColumnEh* Column)>;

// The title of a column.
class TColumnTitleEh : public TObject {
public:
    explicit TColumnTitleEh(TColumnEh* column) : FColumn(column) {}
    TColumnEh* Column() const { return FColumn; }

    // The caption set, else the field's display label, else the field name.
    QString Caption() const;
    void SetCaption(const QString& caption);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    TSortMarkerEh SortMarker() const { return FSortMarker; }
    void SetSortMarker(TSortMarkerEh marker);
    // Whether the title acts as a button: the value set, else the grid's
    // ColumnDefValues().Title.TitleButton.
    bool TitleButton() const;
    void SetTitleButton(bool value);
    // The grid's TitleFont unless set.
    TFont Font() const;
    void SetFont(const TFont& font);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

private:
    void Changed();
    TColumnEh* FColumn;
    QString FCaption;
    bool FCaptionAssigned = false;
    TAlignment FAlignment = taLeftJustify;
    TSortMarkerEh FSortMarker = smNoneEh;
    bool FTitleButton = false;
    bool FTitleButtonAssigned = false;
    TFont FFont;
    bool FFontAssigned = false;
    TColor FColor = clBtnFace;
};

class TColumnEh : public TObject {
public:
    explicit TColumnEh(TDBGridColumnsEh* collection);
    ~TColumnEh() override;
    TColumnEh(const TColumnEh&) = delete;
    TColumnEh& operator=(const TColumnEh&) = delete;

    TDBGridColumnsEh* Collection() const { return FCollection; }
    TDBGridEh* Grid() const;
    // Removes the column from the grid and deletes it.
    void Free();

    // Position among the grid's columns; SetIndex moves the column.
    int Index() const;
    void SetIndex(int index);

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& name);
    // The data set's field of FieldName (looked up without regard to case),
    // or nullptr.
    TField* Field() const;

    // Pixels; 64 unless set.
    int Width() const { return FWidth; }
    void SetWidth(int width);
    TColumnTitleEh* Title() { return &FTitle; }
    const TColumnTitleEh* Title() const { return &FTitle; }

    // The alignment set, else the field's (numbers right), else left.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    void RestoreDefaultAlignment();
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    // Shows the value as a check box: a Boolean field's value, or with a
    // KeyList the first key as checked and the second as unchecked.
    bool Checkboxes() const { return FCheckboxes; }
    void SetCheckboxes(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // Takes part in the grid's AutoFitColWidths.
    bool AutoFitColWidth() const { return FAutoFitColWidth; }
    void SetAutoFitColWidth(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }

    // Stored values and the texts shown for them: a value found at index i
    // of KeyList shows as PickList[i]. A value not in KeyList shows as
    // PickList[NotInKeyListIndex], or empty with -1 (the default).
    TStrings* KeyList() { return &FKeyList; }
    TStrings* PickList() { return &FPickList; }
    int NotInKeyListIndex() const { return FNotInKeyListIndex; }
    void SetNotInKeyListIndex(int index);

    // The grid's colour and font unless set.
    TColor Color() const;
    void SetColor(TColor color);
    TFont Font() const;
    void SetFont(const TFont& font);

    // The text shown for the data set's active record: the field's display
    // text (with its DisplayFormat), or the pick-list text with a KeyList.
    QString DisplayText() const;
    // With a KeyList, the position in PickList of the text DisplayText shows
    // for the active record, -1 when it shows none (no field, or no such
    // position); -1 as well without a KeyList.
    int PickIndex() const;
    // The check-box state of the active record (cbGrayed for a null value).
    TCheckBoxState CheckboxState() const;

    // The column's values in the grid's footer rows (DBGridEhFooter.h);
    // Footer() is the first row's.
    TColumnFootersEh* Footers();
    TColumnFooterEh* Footer();

    TGetColCellParamsEventEh OnGetCellParams;
    // Raises OnGetCellParams with the column as sender; the caller fills
    // Params first (the grid does so with the cell's defaults).
    void GetColCellParams(bool EditMode, TColCellParamsEh* Params);

private:
    friend class TDBGridColumnsEh;
    friend class TDBGridEhPrivate;
    void Changed(bool layout);

    TDBGridColumnsEh* FCollection;
    QString FFieldName;
    int FWidth = 64;
    TColumnTitleEh FTitle{this};
    TAlignment FAlignment = taLeftJustify;
    bool FAlignmentAssigned = false;
    bool FWordWrap = false;
    bool FCheckboxes = false;
    bool FVisible = true;
    bool FAutoFitColWidth = false;
    bool FReadOnly = false;
    TStringList FKeyList;
    TStringList FPickList;
    // The field of FFieldName in the fields of FFieldGeneration (see Field).
    mutable TField* FField = nullptr;
    mutable quint64 FFieldGeneration = 0;
    // FField when it is a plain integer field (TIntegerField::Plain): its
    // key is found by value.
    mutable const TIntegerField* FIntegerField = nullptr;
    int FNotInKeyListIndex = -1;
    TColor FColor = clWindow;
    bool FColorAssigned = false;
    TFont FFont;
    bool FFontAssigned = false;
    std::unique_ptr<TColumnFootersEh> FFooters;
};

// The grid's columns, in display order; owns them.
class TDBGridColumnsEh : public TObject {
public:
    explicit TDBGridColumnsEh(TDBGridEh* grid) : FGrid(grid) {}
    ~TDBGridColumnsEh() override;
    TDBGridColumnsEh(const TDBGridColumnsEh&) = delete;
    TDBGridColumnsEh& operator=(const TDBGridColumnsEh&) = delete;

    TDBGridEh* Grid() const { return FGrid; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TColumnEh* Items(int index) const;
    TColumnEh* operator[](int index) const { return Items(index); }
    // A new column at the end.
    TColumnEh* Add();
    // Deletes the column at `index`.
    void Delete(int index);
    void Clear();
    int IndexOf(const TColumnEh* column) const;
    // Moves the column at `from` to position `to` (the library's SetIndex).
    void Move(int from, int to);

    // Changes between these are told to the grid once, at the end.
    void BeginUpdate();
    void EndUpdate();

    // What a change touches, weakest first.
    enum ChangeKind { ChangeNone, ChangePaint, ChangeLayout, ChangeStructure };

private:
    friend class TColumnEh;
    void Remove(TColumnEh* column);
    void Changed(ChangeKind kind);

    TDBGridEh* FGrid;
    std::vector<TColumnEh*> FItems;
    int FUpdateCount = 0;
    ChangeKind FPending = ChangeNone;
};

// Defaults that columns take unless they set their own.
struct TColumnDefValuesEh {
    struct {
        bool TitleButton = false;
    } Title;
};

class TDBGridEh : public QTableView, public TControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int FrozenCols READ FrozenCols WRITE SetFrozenCols)
    Q_PROPERTY(int RowHeight READ RowHeight WRITE SetRowHeight)
    Q_PROPERTY(int SelectedIndex READ SelectedIndex WRITE SetSelectedIndex)
public:
    explicit TDBGridEh(TComponent* AOwner);
    ~TDBGridEh() override;
    QObject* AsQObject() override { return this; }

    // The grid's state and the work behind it (DBGridEh_p.h), for the
    // grid's own parts.
    TDBGridEhPrivate& Private() const { return *d; }

    TDBGridColumnsEh* Columns() const;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    // The data source's data set, or nullptr.
    TDataSet* DataSet() const;

    bool ReadOnly() const;
    void SetReadOnly(bool value);

    TDBGridOptions Options() const;
    void SetOptions(TDBGridOptions options);
    TDBGridEhOptions OptionsEh() const;
    void SetOptionsEh(TDBGridEhOptions options);
    bool Flat() const;
    void SetFlat(bool value);

    int FrozenCols() const;
    void SetFrozenCols(int count);

    // The height of a data row (the library's DefaultRowHeight).
    int RowHeight() const;
    void SetRowHeight(int height);

    // The current column's index in Columns (-1 without columns).
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    // The current column's field, or nullptr.
    TField* SelectedField() const;
    // The current cell in grid coordinates.
    int Col() const;
    int Row() const;

    TColumnDefValuesEh& ColumnDefValues();
    // After changing ColumnDefValues.
    void ColumnDefValuesChanged();

    // Stretch the columns marked AutoFitColWidth so that the columns fill
    // the client width.
    bool AutoFitColWidths() const;
    void SetAutoFitColWidths(bool value);

    TFont TitleFont() const;
    void SetTitleFont(const TFont& font);
    TColor FooterColor() const;
    void SetFooterColor(TColor color);
    TFont FooterFont() const;
    void SetFooterFont(const TFont& font);
    // Footer rows under the data rows (DBGridEhFooter.h); 0: none.
    int FooterRowCount() const;
    void SetFooterRowCount(int count);
    // Works the footers' totals out again (after a change of the rows that
    // FooterPanel's RowFilter keeps).
    void RecalcFooters();
    TDBGridEhFooter* FooterPanel() const;
    // The font of data cells (the control's Font with this colour).
    TColor FontColor() const;
    void SetFontColor(TColor color);

    // The grid cell under a point in client coordinates, (-1, -1) outside.
    TGridCoord MouseCoord(int X, int Y) const;
    // The rectangle of a grid cell in client coordinates; empty when the
    // cell is not visible.
    TRect CellRect(int ACol, int ARow) const;
    QPoint LastMousePos() const;

    // Data rows visible now (partly visible ones included), and the record
    // number of the top one (0 without rows).
    int VisibleDataRowCount() const;
    int TopDataRecNo() const;

    // Repaints the grid (the library's Refresh).
    void Refresh();

    // The canvas of the cell being painted, for OnDrawColumnCell and
    // OnGetCellParams handlers (no painter outside painting).
    TCanvas* Canvas();
    // Draws the cell the grid's way with the canvas's brush and font.
    void DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                               TGridDrawState State);
    // Draws a cell's text with the canvas as DrawTextA does; a single line
    // that the grid's right edge cuts ends in "…" at the edge (for
    // OnDrawColumnCell handlers that draw their own text).
    void DrawCellText(const TRect& Rect, const QString& Text, unsigned Format);

    // Keeps the cell out from under the frozen columns.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    TNotifyEvent OnDblClick;
    TGetCellEhParamsEvent OnGetCellParams;
    TKeyEvent OnKeyDown;
    TMouseEvent OnMouseDown;
    TDrawColumnEhCellEvent OnDrawColumnCell;
    TDBGridEhClickEvent OnTitleClick;
    TTitleEhClickEvent OnTitleBtnClick;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Shows the scroll bars that the rows, the columns, the footer and the
    // grid's size call for.
    void DecideScrollBars();
    void ApplyOptions();
    void PlaceFooter();
    void ReserveFooter();

    std::unique_ptr<TDBGridEhPrivate> d;
};
