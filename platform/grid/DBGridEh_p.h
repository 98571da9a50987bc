#pragma once
// TDBGridEhPrivate: the state of a TDBGridEh and the work behind it, which
// the grid's helpers (model, delegate, title and indicator headers, frozen
// view, data link and footer) take by reference; private to the grid.

#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "DBGridEh.h"

class TDBGridEhModel;
class TDBGridEhDataLink;
class TDBGridEhDelegate;
class TDBGridEhTitleHeader;
class TDBGridEhIndicator;
class TDBGridEhFrozenView;
class TDBGridEhColumnScroll;

class TDBGridEhPrivate {
public:
    explicit TDBGridEhPrivate(TDBGridEh& grid);
    ~TDBGridEhPrivate();
    TDBGridEhPrivate(const TDBGridEhPrivate&) = delete;
    TDBGridEhPrivate& operator=(const TDBGridEhPrivate&) = delete;

    TDBGridEh& Grid;

    // The grid's own handling of input that its other parts pass on (Qt's
    // handlers are protected, so the grid sets these).
    std::function<void(QMouseEvent*)> GridPress;
    std::function<void(QWheelEvent*)> GridWheel;
    std::function<void(QKeyEvent*)> GridKey;

    // Data.
    bool DataReadable() const;
    int DataRecordCount() const;
    void DataChanged();
    void DataScrolled();
    void ResetModel();
    void SyncCurrentFromDataSet();
    void CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous);
    // The model row that is current (-1 without one).
    int CurrentDataRow() const;
    void MoveToRow(int row);
    // The display text of a cell, read with its row as the active record.
    QString CellText(int row, int column) const;

    // Columns.
    void ColumnsChanged(TDBGridColumnsEh::ChangeKind kind);
    void TitlesChanged();
    void ApplyColumnLayout();
    void UpdateFrozenView();
    int FrozenWidth() const;
    int DisplayWidth(int column) const;
    // Sideways scrolling by whole columns: the scroll bar's range for the
    // present columns and width, and the header offset of its position.
    void LayoutColumnScroll();
    void ApplyColumnOffset();
    // A title's section resized by the mouse: the column takes the width.
    void ColumnResized(int logical, int size);

    // Painting.
    void PaintCell(QPainter* painter, const QRect& viewRect, const QWidget* view,
                   const QModelIndex& index);
    void DrawCellContents(const TRect& rect, TColumnEh* column, const TColCellParamsEh& params);
    void DrawFocusCell(QPainter* painter, const TRect& rect, const TFont& font);
    TGridDrawState CellState(int row, int column) const;
    QPoint ViewOrigin(const QWidget* view) const;
    // Whether the grid's right edge cuts the text of the cell at viewRect of
    // view (its text wider than the part in view).
    bool TextCut(const QModelIndex& index, const QRect& viewRect, const QWidget* view) const;

    // Input from the views and headers.
    void NoteMouse(const QWidget* from, const QPoint& pos);
    void DoMouseDown(QMouseEvent* event, const QWidget* from, bool dbl);
    void DoDblClick();
    void DoTitleClick(int column);
    void ViewMousePress(QTableView* view, QMouseEvent* event);
    void ViewMouseDoubleClick(QTableView* view, QMouseEvent* event);

    int IndicatorOffset() const { return (FOptions & dgIndicator) ? 1 : 0; }
    int TitleOffset() const { return (FOptions & dgTitles) ? 1 : 0; }
    // The vertical scroll bar beside the data rows, not the titles or the
    // footer.
    void PlaceRowScrollBar();

    std::unique_ptr<TDBGridColumnsEh> FColumns;
    std::unique_ptr<TDBGridEhDataLink> FDataLink;
    TDBGridEhModel* FModel = nullptr;
    TDBGridEhDelegate* FDelegate = nullptr;
    TDBGridEhTitleHeader* FTitleHeader = nullptr;
    TDBGridEhIndicator* FIndicator = nullptr;
    TDBGridEhFrozenView* FFrozen = nullptr;
    TDBGridEhColumnScroll* FColumnScroll = nullptr;
    TDBGridEhFooter* FFooter = nullptr;
    TCanvas FCanvas;

    bool FReadOnly = false;
    TDBGridOptions FOptions = dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                              dgTabs | dgConfirmDelete | dgCancelOnExit;
    TDBGridEhOptions FOptionsEh = dghFixed3D | dghHighlightFocus | dghClearSelection;
    bool FFlat = false;
    int FFrozenCols = 0;
    int FRowHeight = 18;
    int FSelectedIndex = 0;
    TColumnDefValuesEh FColumnDefValues;
    bool FAutoFitColWidths = false;
    TFont FTitleFont;
    TColor FFooterColor = clWindow;
    TFont FFooterFont;
    TColor FFontColor = clWindowText;
    QPoint FLastMousePos;

    int FCurrentRow = -1;
    bool FSyncing = false;
    bool FApplyingLayout = false;
    bool FHoldColumnOffset = false;
    bool FInGeometries = false;
    bool FDestroying = false;
    bool FPaintFailed = false;
    bool FPaintErrorReported = false;
    // The right edge of the rows' area in grid coordinates (exclusive), where
    // painted cell texts are cut.
    int FCutRight = 0;
};
