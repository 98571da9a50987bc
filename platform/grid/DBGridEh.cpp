/*
 * Shows the records of a data set as rows of a table view, with a second view for the frozen
 * columns, an indicator beside the rows, titles above and a footer strip below. Events of the data
 * set arrive through the data link and either reset the model or move the current cell, while a
 * move of the current cell by the user goes back as a new record number. FSyncing marks the moves
 * that come from the data set or from code, so that they are not sent back, and FDestroying
 * silences late calls during teardown. Geometry runs through updateGeometries: scroll bars are
 * decided, Qt lays out, then the footer takes its margin. FInGeometries and FHoldColumnOffset keep
 * these steps from answering their own side effects.
 */
#include "DBGridEh.h"
#include "DBGridEh_p.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <utility>

#include "DBGridEhColumnScroll.h"
#include "DBGridEhFooter.h"
#include "DBGridEhViews.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"

// -------------------------------------------------------------- data link

class TDBGridEhDataLink : public TDataLink {
public:
    // The link keeps a reference to the grid's private part, so it must not outlive it; the grid's
    // destructor drops the link first.
    explicit TDBGridEhDataLink(TDBGridEhPrivate& d) : FD(d) {}

protected:
    // A change of the active state, the records or the layout can alter rows and columns alike, so
    // all three take the same full reset.
    void ActiveChanged() override { FD.DataChanged(); }
    void DataSetChanged() override { FD.DataChanged(); }
    void LayoutChanged() override { FD.DataChanged(); }
    // The distance is not used: DataScrolled reads the record number from the data set afresh.
    void DataSetScrolled(int) override { FD.DataScrolled(); }
    // An edited value leaves the number of rows and the current cell as they are, so a repaint is
    // enough.
    void RecordChanged(TField*) override { FD.Grid.Refresh(); }

private:
    TDBGridEhPrivate& FD;
};

TDBGridEhPrivate::TDBGridEhPrivate(TDBGridEh& grid) : Grid(grid) {}

TDBGridEhPrivate::~TDBGridEhPrivate() = default;

// Takes a width changed in one of the two title headers into the column. Reports that arrive while
// FApplyingLayout is set are echoes of the layout's own resizing and are dropped; without that the
// layout would start itself again.
void TDBGridEhPrivate::ColumnResized(int logical, int size) {
    if (FApplyingLayout || logical < 0 || logical >= FColumns->Count())
        return;
    TColumnEh* column = FColumns->Items(logical);
    if (column->FWidth != size) {
        column->FWidth = size;
        // The other header usually still has the old size: a column dragged from 80 to 100 in the
        // grid is still 80 in the frozen view, and this difference calls for a new layout. Where
        // both agree already, there is nothing to do.
        if (FFrozen->horizontalHeader()->sectionSize(logical) != size ||
            Grid.horizontalHeader()->sectionSize(logical) != size)
            ApplyColumnLayout();
    }
}

namespace {

// Calls back after each move or resize of the widget it watches.
class TGeometryHook : public QObject {
public:
    // The hook becomes a child of the widget it watches and is deleted with it, so the code that
    // creates it need not keep a pointer.
    TGeometryHook(QWidget* watched, std::function<void()> changed)
        : QObject(watched), FChanged(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::Show)
            FChanged();
        // False lets the event go on to the watched widget, which must still handle its own move
        // or resize.
        return false;
    }

private:
    std::function<void()> FChanged;
};

// Puts keys and mouse buttons into one set of bits, so several can hold at once: Shift with the
// left button gives ssShift | ssLeft.
TShiftState ShiftFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace

// -------------------------------------------------------------------- grid

TDBGridEh::TDBGridEh(TComponent* AOwner)
    : QTableView(nullptr), TControl(AOwner, this), d(std::make_unique<TDBGridEhPrivate>(*this)) {
    // These callbacks give the private part a way to the grid's event handlers. This one must call
    // QTableView's handler: the grid's own mousePressEvent leads to ViewMousePress, which calls
    // GridPress, and would go round without end.
    d->GridPress = [this](QMouseEvent* event) {
        QTableView::mousePressEvent(event);
    };
    d->GridWheel = [this](QWheelEvent* event) {
        wheelEvent(event);
    };
    // Keys handed over this way pass through the grid's own handler, so OnKeyDown gets them too.
    d->GridKey = [this](QKeyEvent* event) {
        keyPressEvent(event);
    };
    d->FColumns = std::make_unique<TDBGridColumnsEh>(this);
    d->FDataLink = std::make_unique<TDBGridEhDataLink>(*d);
    d->FTitleFont = TFont(QWidget::font(), clWindowText);
    d->FFooterFont = d->FTitleFont;
    SetColor(clWindow);
    d->FColumnScroll = new TDBGridEhColumnScroll(horizontalScrollBar(), this);

    d->FModel = new TDBGridEhModel(*d);
    d->FTitleHeader = new TDBGridEhTitleHeader(*d, this);
    setHorizontalHeader(d->FTitleHeader);
    // Qt would set the header's offset from the scroll bar, which counts
    // whole columns here.
    disconnect(d->FTitleHeader, SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(columnCountChanged(int, int)));
    // Does the work of the slot just disconnected: a new number of columns still needs new
    // geometries and a repaint, but not Qt's header offset.
    connect(d->FTitleHeader, &QHeaderView::sectionCountChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    d->FIndicator = new TDBGridEhIndicator(*d);
    setVerticalHeader(d->FIndicator);
    setModel(d->FModel);
    d->FDelegate = new TDBGridEhDelegate(*d);
    setItemDelegate(d->FDelegate);

    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // With auto scroll off, Qt does not scroll to a new current cell by itself;
    // SyncCurrentFromDataSet and keyPressEvent call scrollTo where it is wanted.
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);

    d->FFrozen = new TDBGridEhFrozenView(*d);
    d->FFrozen->setModel(d->FModel);
    // setModel gave the frozen view a selection model of its own, and Qt does not delete it when
    // another is set. Sharing the grid's selection model gives both views one current cell, so a
    // click in either reaches CurrentCellChanged.
    QItemSelectionModel* own = d->FFrozen->selectionModel();
    d->FFrozen->setSelectionModel(selectionModel());
    delete own;
    d->FFrozen->setItemDelegate(d->FDelegate);
    d->FFooter = new TDBGridEhFooter(*d);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, d->FFooter,
            [this] { d->FFooter->update(); });

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                d->CurrentCellChanged(current, previous);
            });
    // The two vertical bars drive each other so that the rows stay level. The loop ends by itself,
    // since a scroll bar set to the value it already has emits no signal.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, d->FFrozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(d->FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    // The old size is dropped; ColumnResized compares the new one with the width stored in the
    // column.
    const auto resized = [this](int logical, int, int size) {
        d->ColumnResized(logical, size);
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(d->FFrozen->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(horizontalHeader(), &QHeaderView::sectionResized, d->FFooter,
            [this] { d->FFooter->update(); });

    // Qt runs the vertical bar beside the titles and the footer too; it is
    // put back beside the rows each time Qt lays it out.
    if (QWidget* bar = verticalScrollBar()->parentWidget(); bar && bar != this)
        new TGeometryHook(bar, [this] { d->PlaceRowScrollBar(); });

    // These two come last because they reach into the frozen view, the headers and the footer,
    // which must exist by then. They carry the stored defaults into the widgets.
    SetRowHeight(d->FRowHeight);
    ApplyOptions();
}

TDBGridEh::~TDBGridEh() {
    // Set before anything is taken down: DataChanged, ResetModel, Refresh and CellText return at
    // once from here on, so a late call does not touch parts that are going.
    d->FDestroying = true;
    if (TDataSource* source = d->FDataLink->DataSource())
        RemoveFreeNotification(source);
    d->FDataLink.reset();
    d->FModel->Detach();
    d->FFrozen->hide();
}

// Gives null once the destructor has dropped the link, so late callers can still ask.
TDataSource* TDBGridEh::DataSource() const {
    return d->FDataLink ? d->FDataLink->DataSource() : nullptr;
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    TDataSource* old = DataSource();
    if (source == old)
        return;
    if (old)
        RemoveFreeNotification(old);
    // The grid asks to be told when the source is destroyed; Notification then clears the link,
    // which would otherwise keep pointing at a freed source.
    if (source)
        FreeNotification(source);
    d->FDataLink->SetDataSource(source);
}

TDataSet* TDBGridEh::DataSet() const {
    return d->FDataLink ? d->FDataLink->DataSet() : nullptr;
}

void TDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    // Goes straight to the link: SetDataSource would also call RemoveFreeNotification on the
    // source that is just being removed.
    if (Operation == opRemove && d->FDataLink && DataSource() &&
        AComponent == static_cast<TComponent*>(DataSource()))
        d->FDataLink->SetDataSource(nullptr);
}

void TDBGridEh::SetOptions(TDBGridOptions options) {
    if (options == d->FOptions)
        return;
    d->FOptions = options;
    ApplyOptions();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptions options) {
    if (options == d->FOptionsEh)
        return;
    d->FOptionsEh = options;
    Refresh();
}

void TDBGridEh::SetFlat(bool value) {
    d->FFlat = value;
    Refresh();
}

// Carries the option bits into the widgets. The grid and the frozen view get the same title
// visibility and resize mode, as their rows stand side by side only if both have titles or neither
// has.
void TDBGridEh::ApplyOptions() {
    const bool titles = (d->FOptions & dgTitles) != 0;
    horizontalHeader()->setVisible(titles);
    d->FFrozen->horizontalHeader()->setVisible(titles);
    verticalHeader()->setVisible((d->FOptions & dgIndicator) != 0);
    const auto mode =
        (d->FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(mode);
    d->FFrozen->horizontalHeader()->setSectionResizeMode(mode);
    setTabKeyNavigation((d->FOptions & dgTabs) != 0);
    // Headers shown or hidden change the room left for the rows, so the geometries are settled
    // before the repaint.
    updateGeometries();
    Refresh();
}

void TDBGridEh::SetFrozenCols(int count) {
    // Negative counts become 0. A count above the number of columns is kept as it is, so columns
    // added later can still fall under it.
    count = std::max(0, count);
    if (count == d->FFrozenCols)
        return;
    d->FFrozenCols = count;
    d->ApplyColumnLayout();
}

// Both vertical headers get the same row height, or the frozen cells would drift away from their
// rows. Heights below 1 become 1. The footer and the scroll range are worked out again, because
// the number of rows that fit depends on the height.
void TDBGridEh::SetRowHeight(int height) {
    height = std::max(1, height);
    d->FRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    d->FFrozen->verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->updateGeometry();
    PlaceFooter();
    updateGeometries();
    Refresh();
}

// The stored index is limited when read, not when columns go: a stored 5 with three columns left
// reads as 2, and reads as 5 again once there are six. Without columns the result is -1.
int TDBGridEh::SelectedIndex() const {
    if (d->FColumns->Count() == 0)
        return -1;
    return std::clamp(d->FSelectedIndex, 0, d->FColumns->Count() - 1);
}

void TDBGridEh::SetSelectedIndex(int index) {
    if (index < 0 || index >= d->FColumns->Count())
        return;
    d->FSelectedIndex = index;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != index) {
        // Under FSyncing CurrentCellChanged still notes the new column but does not move the data
        // set, as only the column was asked for.
        d->FSyncing = true;
        selectionModel()->setCurrentIndex(d->FModel->index(current.row(), index),
                                          QItemSelectionModel::NoUpdate);
        d->FSyncing = false;
    }
    Refresh();
}

TField* TDBGridEh::SelectedField() const {
    const int index = SelectedIndex();
    return index >= 0 ? d->FColumns->Items(index)->Field() : nullptr;
}

// Grid coordinates count the indicator as column 0, so with it shown the selected column 2 is Col
// 3.
int TDBGridEh::Col() const {
    return SelectedIndex() + d->IndicatorOffset();
}

// Gives the row as counted on the screen, titles included. With titles shown, data row 12 (from 0)
// current and record 11 at the top, this is 1 + 12 - 10 = 3. Without a current row it is the place
// of the first data row.
int TDBGridEh::Row() const {
    const int current = d->CurrentDataRow();
    if (current < 0)
        return d->TitleOffset();
    return d->TitleOffset() + current - std::max(0, TopDataRecNo() - 1);
}

void TDBGridEh::ColumnDefValuesChanged() {
    d->TitlesChanged();
}

void TDBGridEh::SetAutoFitColWidths(bool value) {
    if (value == d->FAutoFitColWidths)
        return;
    d->FAutoFitColWidths = value;
    d->ApplyColumnLayout();
}

void TDBGridEh::SetTitleFont(const TFont& font) {
    d->FTitleFont = font;
    // The font can change the height of the titles, so the geometries are renewed before the
    // titles are repainted.
    updateGeometries();
    d->TitlesChanged();
}

void TDBGridEh::SetFontColor(TColor color) {
    d->FFontColor = color;
    Refresh();
}

// The rows, the frozen cells, the indicator and the footer are separate widgets, and an update of
// one does not repaint the others.
void TDBGridEh::Refresh() {
    if (d->FDestroying)
        return;
    viewport()->update();
    d->FFrozen->viewport()->update();
    d->FIndicator->viewport()->update();
    if (d->FFooter)
        d->FFooter->update();
}

int TDBGridEh::FooterRowCount() const {
    return d->FFooter->RowCount();
}

void TDBGridEh::SetFooterRowCount(int count) {
    d->FFooter->SetRowCount(count);
    // The number of footer rows decides the height of the strip, so the rows' area is laid out
    // again after it.
    PlaceFooter();
}

void TDBGridEh::RecalcFooters() {
    if (!d->FDestroying)
        d->FFooter->Recalculate();
}

// Nothing is placed directly: updateGeometries calls ReserveFooter, which puts the strip where the
// new margins leave room.
void TDBGridEh::PlaceFooter() {
    updateGeometries();
}

// Meant to run inside updateGeometries, after Qt's own layout. Setting the margin asks for the
// geometries again, and FInGeometries turns that request away.
void TDBGridEh::ReserveFooter() {
    // The strip takes a bottom margin of the rows' area, between the rows
    // and the horizontal scroll bar, as the titles take the top one. The
    // table view lays its margins out anew each time, so the bottom one is
    // set again afterwards, and the vertical range follows the smaller area.
    const int strip = d->FFooter->StripHeight();
    QMargins margins = viewportMargins();
    if (margins.bottom() != strip) {
        margins.setBottom(strip);
        setViewportMargins(margins);
    }
    // The indicator is as high as the rows' area: at the end of the range it
    // puts the last row at its own bottom.
    if (QHeaderView* indicator = verticalHeader(); !indicator->isHidden()) {
        QRect g = indicator->geometry();
        g.setHeight(viewport()->height());
        indicator->setGeometry(g);
    }
    if (strip > 0 && verticalScrollMode() == ScrollPerItem) {
        // The range counts rows, not pixels. With an area 200 high and rows of 20, ten fit; 50
        // rows then give a range of 0 to 40, and at 40 the last ten are shown. At least one row
        // counts as fitting, so a very low area still has a valid page step. Without a strip Qt's
        // own range stands.
        const int fit = std::max(1, viewport()->height() / std::max(1, d->FRowHeight));
        verticalScrollBar()->setRange(0, std::max(0, d->FModel->Rows() - fit));
        verticalScrollBar()->setPageStep(fit);
    }
    d->FFooter->Place();
    d->FFooter->raise();
    d->PlaceRowScrollBar();
}

void TDBGridEhPrivate::PlaceRowScrollBar() {
    QWidget* bar = Grid.verticalScrollBar()->parentWidget();
    // A hidden bar is left alone; the hook watches Show events too, so the bar is put in place
    // when it appears.
    if (FDestroying || !bar || bar == &Grid || bar->isHidden())
        return;
    const QRect rows = Grid.viewport()->geometry();
    QRect place = bar->geometry();
    place.setTop(rows.top());
    place.setHeight(rows.height());
    // Setting the geometry makes the hook call here again. The comparison ends that, as the second
    // call finds the bar in place.
    if (bar->geometry() != place)
        bar->setGeometry(place);
}

void TDBGridEhPrivate::TitlesChanged() {
    if (FDestroying)
        return;
    FTitleHeader->viewport()->update();
    FFrozen->horizontalHeader()->viewport()->update();
}

// ------------------------------------------------------------------- data

bool TDBGridEhPrivate::DataReadable() const {
    TDataSet* dataSet = Grid.DataSet();
    // Disabled controls count as not readable: while code walks through the data set, the grid
    // must not read records in between.
    return dataSet && FDataLink->Active() && !dataSet->ControlsDisabled();
}

int TDBGridEhPrivate::DataRecordCount() const {
    return DataReadable() ? Grid.DataSet()->RecordCount() : 0;
}

void TDBGridEhPrivate::DataChanged() {
    if (FDestroying)
        return;
    ResetModel();
}

void TDBGridEhPrivate::DataScrolled() {
    if (FDestroying)
        return;
    // A different count means the model's rows are out of date, and moving the current cell would
    // not be enough. While controls are disabled the count reads as 0, so this leads to ResetModel
    // as well, which then keeps the old rows.
    if (DataRecordCount() != FModel->Rows()) {
        ResetModel();
        return;
    }
    SyncCurrentFromDataSet();
}

void TDBGridEhPrivate::ResetModel() {
    if (FDestroying)
        return;
    // While the data set's controls are disabled nothing is read: the row
    // count stays until the data set announces its change.
    const bool readable = DataReadable();
    // There are three cases: readable data gives its record count, a data set with its controls
    // disabled keeps the rows shown so far, and no data set or a closed one gives 0.
    const int rows =
        readable ? Grid.DataSet()->RecordCount()
                 : (Grid.DataSet() && Grid.DataSet()->ControlsDisabled() ? FModel->Rows() : 0);
    // Changes of the current cell that the reset brings about are not the user's and must not move
    // the data set.
    FSyncing = true;
    FModel->Reset(rows, FColumns->Count());
    FSyncing = false;
    FPaintErrorReported = false;
    // The columns are laid out before the current cell is set, because setting it also scrolls to
    // it and needs the new column positions.
    ApplyColumnLayout();
    SyncCurrentFromDataSet();
    if (FFooter)
        FFooter->Recalculate();
}

// The view's current index comes first. After a model reset it is invalid, and the remembered row
// serves if the model still has it; otherwise the result is -1.
int TDBGridEhPrivate::CurrentDataRow() const {
    const QModelIndex current = Grid.currentIndex();
    if (current.isValid())
        return current.row();
    return FCurrentRow < FModel->Rows() ? FCurrentRow : -1;
}

// Brings the grid's current cell to the data set's record; CurrentCellChanged works in the
// opposite direction.
void TDBGridEhPrivate::SyncCurrentFromDataSet() {
    if (FDestroying)
        return;
    if (!DataReadable() || FModel->Rows() == 0) {
        FCurrentRow = -1;
        Grid.Refresh();
        return;
    }
    // Record numbers count from 1 and model rows from 0. A number outside the rows is brought to
    // the nearest one: with 10 rows, 0 gives row 0 and 12 gives row 9. The test above ensures at
    // least one row, which the clamp needs.
    const int row = std::clamp(Grid.DataSet()->RecNo(), 1, FModel->Rows()) - 1;
    FCurrentRow = row;
    const int column = Grid.SelectedIndex();
    if (column >= 0) {
        const QModelIndex index = FModel->index(row, column);
        FSyncing = true;
        if (Grid.currentIndex() != index)
            Grid.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        FSyncing = false;
        // Done even if the index has not changed, since the current cell may have been scrolled
        // out of view.
        Grid.scrollTo(index);
    }
    Grid.Refresh();
}

// Takes a new current cell into the stored row and column and, unless FSyncing is set, moves the
// data set to that record. An invalid index, as after a model reset, leaves the stored values
// alone.
void TDBGridEhPrivate::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (FDestroying || !current.isValid())
        return;
    FSelectedIndex = current.column();
    FCurrentRow = current.row();
    if (!FSyncing && DataReadable() && Grid.DataSet()->RecNo() != current.row() + 1) {
        try {
            Grid.DataSet()->SetRecNo(current.row() + 1);
        } catch (...) {
            // The exception is dealt with here because this runs inside a Qt signal, and
            // exceptions must not pass through Qt's signal delivery. The check below then takes
            // the cell back: if row 7 asked for record 8 and the data set stayed on 5, the current
            // row becomes 4.
            HandleCurrentException();
        }
        // The data set may have refused or gone elsewhere.
        if (DataReadable() && Grid.DataSet()->RecNo() != current.row() + 1)
            SyncCurrentFromDataSet();
    }
    if (previous.row() != current.row() || previous.column() != current.column())
        Grid.Refresh();
}

// Moves by way of the current cell, so that CurrentCellChanged moves the data set as it does for a
// click. Without columns no cell can be current, and the data set is moved directly. Rows out of
// range are ignored.
void TDBGridEhPrivate::MoveToRow(int row) {
    if (row < 0 || row >= FModel->Rows())
        return;
    const int column = Grid.SelectedIndex();
    if (column >= 0) {
        Grid.setCurrentIndex(FModel->index(row, column));
        return;
    }
    if (DataReadable())
        Grid.DataSet()->SetRecNo(row + 1);
}

// Gives an empty text for a cell out of range, for data that cannot be read now, and when making
// the text throws.
QString TDBGridEhPrivate::CellText(int row, int column) const {
    if (FDestroying || !DataReadable() || column < 0 || column >= FColumns->Count() || row < 0 ||
        row >= FModel->Rows())
        return {};
    try {
        // Model row 0 is record 1. The scope lasts until the text has been made, so DisplayText
        // runs with that record chosen.
        TDataSet::ActiveRecordScope scope(*Grid.DataSet(), row + 1);
        return FColumns->Items(column)->DisplayText();
    } catch (...) {
        return {};
    }
}

void TDBGridEh::updateGeometries() {
    // Setting the footer's margin resizes the rows' area, which asks for the
    // geometries again: that inner request is this one.
    if (d->FInGeometries)
        return;
    d->FInGeometries = true;
    // The bars are settled before Qt lays out, so that its layout already works with them.
    // Changing a policy asks for the geometries again, which the flag set above turns away.
    DecideScrollBars();
    // Qt's range counts every column; LayoutColumnScroll sets it again.
    const bool hold = d->FHoldColumnOffset;
    // The earlier value is kept and put back, not simply cleared, because this can run inside
    // scrollTo, which holds the offset as well.
    d->FHoldColumnOffset = true;
    // Qt lays the rows out without the footer's margin first, over a taller
    // area with a shorter range that would cut the last rows off the value:
    // the first row shown stays, and rows scrolled to the end stay there.
    QScrollBar* rows = verticalScrollBar();
    const int top = rows->value();
    // Position 0 does not count as the end: a grid whose rows all fit has both value and maximum
    // 0, and would otherwise jump to its last rows when more arrive.
    const bool atEnd = top > 0 && top == rows->maximum();
    QTableView::updateGeometries();
    d->FHoldColumnOffset = hold;
    if (d->FFooter) {
        ReserveFooter();
        rows->setValue(atEnd ? rows->maximum() : top);
    }
    d->FInGeometries = false;
    d->UpdateFrozenView();
}

void TDBGridEh::DecideScrollBars() {
    // Qt shows a bar "as needed" from its range, and each bar shown or hidden
    // changes the rows' area and so the ranges. Here Qt sets the ranges over
    // an area without the footer before the footer takes its margin back, so
    // the bar would be shown and hidden again for ever (rows that just fit
    // with the footer). The bars are therefore decided from the grid's size,
    // the titles, the footer, the rows and the columns alone, and never from
    // the area they change: the same sizes always give the same bars.
    if (!d->FFooter)
        return;
    QStyleOption option;
    option.initFrom(this);
    const QStyle* s = style();
    const int overlap = s->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, &option, this);
    const int spacing = s->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &option, this)
                            ? s->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, &option, this)
                            : 0;
    const int barWidth = verticalScrollBar()->sizeHint().width() - overlap + spacing;
    const int barHeight = horizontalScrollBar()->sizeHint().height() - overlap + spacing;
    // The upper limit has the last word, also if the least size is above it; std::clamp is not
    // defined for that case.
    const auto extent = [](int hint, int least, int most) {
        return std::min(std::max(least, hint), most);
    };
    const QHeaderView* titles = horizontalHeader();
    const QHeaderView* indicator = verticalHeader();
    const int titleHeight =
        titles->isHidden()
            ? 0
            : extent(titles->sizeHint().height(), titles->minimumHeight(), titles->maximumHeight());
    const int indicatorWidth = indicator->isHidden()
                                   ? 0
                                   : extent(indicator->sizeHint().width(),
                                            indicator->minimumWidth(), indicator->maximumWidth());
    const int frame = 2 * frameWidth();
    const int width = this->width() - frame - indicatorWidth;
    const int height = this->height() - frame - titleHeight - d->FFooter->StripHeight();
    // length() is the sum of the section sizes in pixels, so it can be compared with the height
    // and width of the area.
    const int rows = indicator->length();
    const int columns = titles->length();
    // Each bar can only make the other needed, so two rounds settle them.
    bool vertical = rows > height;
    // With an area 300 wide and 200 high, bars of 16, and content 310 wide and 195 high, the rows
    // fit at first but the columns do not. The horizontal bar leaves a height of 184, so the
    // vertical bar is needed too.
    bool horizontal = columns > width - (vertical ? barWidth : 0);
    vertical = rows > height - (horizontal ? barHeight : 0);
    horizontal = columns > width - (vertical ? barWidth : 0);
    const auto policy = [](bool shown) {
        return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    if (verticalScrollBarPolicy() != policy(vertical))
        setVerticalScrollBarPolicy(policy(vertical));
    if (horizontalScrollBarPolicy() != policy(horizontal))
        setHorizontalScrollBarPolicy(policy(horizontal));
}

// Sideways the bar counts columns, so dx is no distance in pixels and is not passed to Qt;
// ApplyColumnOffset works from the bar instead. While the offset is held, the bar's value is only
// passing through and nothing moves.
void TDBGridEh::scrollContentsBy(int dx, int dy) {
    if (dy != 0)
        QTableView::scrollContentsBy(0, dy);
    if (dx != 0 && !d->FHoldColumnOffset)
        d->ApplyColumnOffset();
}

void TDBGridEh::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Qt repaints the grid's own view on a change of focus; the frozen view, indicator and footer
    // have to be told.
    Refresh();
}

void TDBGridEh::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    Refresh();
}

void TDBGridEh::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Widths fitted to the grid depend on its new size. Otherwise only the frozen view has to
    // follow.
    if (d->FAutoFitColWidths)
        d->ApplyColumnLayout();
    else
        d->UpdateFrozenView();
}

void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    // Qt scrolls vertically; sideways the column comes into view whole, and
    // frozen cells are always in view.
    QScrollBar* bar = horizontalScrollBar();
    // Brings the bar's range up to date first, so that the position read next is a valid one.
    d->LayoutColumnScroll();
    const int position = bar->value();
    const bool hold = d->FHoldColumnOffset;
    // Qt's scrollTo also moves the horizontal bar, by its own reckoning. Under the hold this shows
    // nothing, and the old position is put back before Reveal chooses the new one.
    d->FHoldColumnOffset = true;
    QTableView::scrollTo(index, hint);
    bar->setValue(position);
    d->FHoldColumnOffset = hold;
    bar->setValue(d->FColumnScroll->Reveal(index.column(), position));
}

// ------------------------------------------------------------ coordinates

TGridCoord TDBGridEh::MouseCoord(int X, int Y) const {
    // Column and row are sought separately; a point that misses either gives -1 for both. CellRect
    // goes the other way.
    int col = -1;
    int row = -1;
    const QRect vp = viewport()->geometry();
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    if (vh->isVisible() && X >= vh->x() && X < vh->x() + vh->width()) {
        col = 0;
    } else if (d->FFrozen->isVisible() && X >= d->FFrozen->x() &&
               X < d->FFrozen->x() + d->FFrozen->width()) {
        // The view's place and that of its viewport inside it come off the point, as columnAt
        // expects viewport coordinates.
        const int c = d->FFrozen->columnAt(X - d->FFrozen->x() - d->FFrozen->viewport()->x());
        if (c >= 0)
            col = c + d->IndicatorOffset();
    } else if (X >= vp.left() && X <= vp.right()) {
        const int c = columnAt(X - vp.left());
        if (c >= 0)
            col = c + d->IndicatorOffset();
    }
    if (hh->isVisible() && Y >= hh->y() && Y < hh->y() + hh->height()) {
        row = 0;
    } else if (Y >= vp.top() && Y <= vp.bottom()) {
        const int r = rowAt(Y - vp.top());
        const int top = rowAt(0);
        // Rows are counted from the first one shown: with titles, row 10 at the top and row 12
        // hit, the result is 1 + 12 - 10 = 3. The same record has another number after scrolling.
        if (r >= 0 && top >= 0)
            row = d->TitleOffset() + r - top;
    }
    if (col < 0 || row < 0)
        return TGridCoord{-1, -1};
    return TGridCoord{col, row};
}

TRect TDBGridEh::CellRect(int ACol, int ARow) const {
    int x = 0, width = 0, y = 0, height = 0;
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    bool dataColumn = false;
    if (ACol == 0 && d->IndicatorOffset() == 1) {
        if (!vh->isVisible())
            return {};
        x = vh->x();
        width = vh->width();
    } else {
        const int c = ACol - d->IndicatorOffset();
        // A hidden column or one that does not exist has no rectangle, and the result is an empty
        // one.
        if (c < 0 || c >= d->FModel->columnCount() || isColumnHidden(c))
            return {};
        if (d->FFrozen->isVisible() && c < d->FFrozenCols)
            x = d->FFrozen->x() + d->FFrozen->viewport()->x() +
                d->FFrozen->columnViewportPosition(c);
        else
            x = viewport()->x() + columnViewportPosition(c);
        width = columnWidth(c);
        dataColumn = true;
    }
    bool dataRow = false;
    if (ARow == 0 && d->TitleOffset() == 1) {
        if (!hh->isVisible())
            return {};
        y = hh->y();
        height = hh->height();
    } else {
        const int top = rowAt(0);
        // Undoes the reckoning of MouseCoord: row 3 with titles and row 10 at the top is data row
        // 12. Rows below the visible area still get a rectangle as long as the model has them.
        const int r = ARow - d->TitleOffset() + std::max(0, top);
        if (top < 0 || r < 0 || r >= d->FModel->Rows())
            return {};
        y = viewport()->y() + rowViewportPosition(r);
        height = rowHeight(r);
        dataRow = true;
    }
    // A data cell's rectangle leaves out its grid lines.
    if (dataColumn && dataRow) {
        if (d->FOptions & dgColLines)
            --width;
        if (d->FOptions & dgRowLines)
            --height;
    }
    return TRect(x, y, x + width, y + height);
}

// Counts from the first row shown to the one at the lowest pixel, a partly visible row included.
// If the rows end above that pixel, the last row of the model is taken: rows 10 to 14 give 5.
int TDBGridEh::VisibleDataRowCount() const {
    const int top = rowAt(0);
    if (top < 0)
        return 0;
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = d->FModel->Rows() - 1;
    return bottom - top + 1;
}

// Counts records from 1, so 0 is free to mean that no row is shown.
int TDBGridEh::TopDataRecNo() const {
    const int top = rowAt(0);
    return top < 0 ? 0 : top + 1;
}

QPoint TDBGridEhPrivate::ViewOrigin(const QWidget* view) const {
    if (view == &Grid || !view)
        return Grid.viewport()->pos();
    if (view == FFrozen)
        return FFrozen->pos() + FFrozen->viewport()->pos();
    return view->mapTo(&Grid, QPoint(0, 0));
}

// ------------------------------------------------------------------ input

void TDBGridEhPrivate::NoteMouse(const QWidget* from, const QPoint& pos) {
    // Positions are kept in the grid's coordinates whichever part the mouse was over; a null
    // `from` means they are in them already.
    FLastMousePos = from ? from->mapTo(&Grid, pos) : pos;
}

void TDBGridEhPrivate::DoMouseDown(QMouseEvent* event, const QWidget* from, bool dbl) {
    if (!Grid.OnMouseDown || FDestroying)
        return;
    const QPoint pos =
        from ? from->mapTo(&Grid, event->position().toPoint()) : event->position().toPoint();
    // Buttons other than the right and the middle one are reported as the left.
    TMouseButton button = mbLeft;
    if (event->button() == Qt::RightButton)
        button = mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = mbMiddle;
    TShiftState shift = ShiftFromQt(event->modifiers(), event->buttons() | event->button());
    if (dbl)
        shift |= ssDouble;
    Grid.OnMouseDown(&Grid, button, shift, pos.x(), pos.y());
}

void TDBGridEhPrivate::DoDblClick() {
    if (Grid.OnDblClick && !FDestroying)
        Grid.OnDblClick(&Grid);
}

void TDBGridEhPrivate::DoTitleClick(int column) {
    if (FDestroying || column < 0 || column >= FColumns->Count())
        return;
    // OnTitleBtnClick is called only for a title with a button and comes first; OnTitleClick
    // follows for titles of either kind.
    TColumnEh* c = FColumns->Items(column);
    if (c->Title()->TitleButton() && Grid.OnTitleBtnClick)
        Grid.OnTitleBtnClick(&Grid, column, c);
    // The handler may have freed the column.
    if (Grid.OnTitleClick && FColumns->IndexOf(c) >= 0)
        Grid.OnTitleClick(c);
}

void TDBGridEhPrivate::ViewMousePress(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    // Keys are handled by the grid, so a press in another view gives the focus to the grid.
    if (view != &Grid && Grid.focusPolicy() != Qt::NoFocus)
        Grid.setFocus(Qt::MouseFocusReason);
    if (view == &Grid)
        GridPress(event);
    else
        static_cast<TDBGridEhFrozenView*>(view)->BasePress(event);
    // Comes after the view's own handling, which makes the pressed cell current, so a handler of
    // OnMouseDown finds the data set on the record that was clicked.
    DoMouseDown(event, view->viewport(), false);
}

void TDBGridEhPrivate::ViewMouseDoubleClick(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    const QModelIndex hit = view->indexAt(event->position().toPoint());
    // The cell under the mouse becomes current before OnDblClick, so the handler works on that
    // record. Its index can be compared with the grid's because both views share one model.
    if (hit.isValid() && hit != Grid.currentIndex())
        Grid.setCurrentIndex(hit);
    event->accept();
    DoDblClick();
    DoMouseDown(event, view->viewport(), true);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event) {
    d->ViewMousePress(this, event);
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent* event) {
    d->NoteMouse(viewport(), event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
}

void TDBGridEh::mouseMoveEvent(QMouseEvent* event) {
    d->NoteMouse(viewport(), event->position().toPoint());
    // No drag selection: the current row changes by clicks and keys only.
    event->accept();
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    d->ViewMouseDoubleClick(this, event);
}

bool TDBGridEh::focusNextPrevChild(bool next) {
    // With dgTabs, Tab and Shift+Tab move between the cells and never leave
    // the grid, also at its first and last cell or without rows.
    if (tabKeyNavigation() && isVisible() && isEnabled()) {
        // The key is sent without modifiers, so keyPressEvent does not take it for Ctrl+Tab, which
        // would leave the grid; Backtab alone carries the direction.
        QKeyEvent key(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        keyPressEvent(&key);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = ShortCutFromQt(event->key(), Qt::NoModifier) & 0xFF;
        // A printable ASCII key without a code of its own stands for itself, as with Qt::Key_A,
        // which is 65. Shift, Ctrl and Alt are set afterwards and replace whatever was found
        // before.
        if (key == 0 && event->key() >= 0x20 && event->key() < 0x7F)
            key = event->key();
        if (event->key() == Qt::Key_Shift)
            key = 16;
        else if (event->key() == Qt::Key_Control)
            key = 17;
        else if (event->key() == Qt::Key_Alt)
            key = 18;
        if (key != 0) {
            OnKeyDown(this, key, ShiftFromQt(event->modifiers(), Qt::NoButton));
            // The handler can set the key to 0 to say that it has dealt with it; the grid then
            // does nothing more with it.
            if (key == 0) {
                event->accept();
                return;
            }
        }
    }
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid for the next and the
    // previous control, as Tab does in other controls; Tab itself moves
    // between the cells.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        const bool next = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // Calls QWidget's version on purpose: the grid's override would turn this into a Tab
        // between cells again.
        QWidget::focusNextPrevChild(next);
        event->accept();
        return;
    }
    // The grid copies nothing by itself; Ctrl+C belongs to OnKeyDown.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    // Kept so that the column can be compared after Qt has handled the key; with no current cell
    // before, its column is -1 and the new cell is scrolled to.
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    // A new current column comes into view (a new row already has, with the
    // data set's move).
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.column() != before.column() && !d->FDestroying)
        scrollTo(after);
    // Home shows the row from its start, also when its first cell is frozen
    // and so already in view.
    if (after.isValid() && event->key() == Qt::Key_Home && !d->FDestroying)
        horizontalScrollBar()->setValue(0);
}

// ------------------------------------------------------------ properties

bool TDBGridEh::ReadOnly() const {
    return d->FReadOnly;
}

void TDBGridEh::SetReadOnly(bool value) {
    d->FReadOnly = value;
}

TDBGridOptions TDBGridEh::Options() const {
    return d->FOptions;
}

TDBGridEhOptions TDBGridEh::OptionsEh() const {
    return d->FOptionsEh;
}

bool TDBGridEh::Flat() const {
    return d->FFlat;
}

int TDBGridEh::FrozenCols() const {
    return d->FFrozenCols;
}

int TDBGridEh::RowHeight() const {
    return d->FRowHeight;
}

TColumnDefValuesEh& TDBGridEh::ColumnDefValues() {
    // Hands out the defaults themselves, not a copy; ColumnDefValuesChanged repaints the titles
    // after a change.
    return d->FColumnDefValues;
}

bool TDBGridEh::AutoFitColWidths() const {
    return d->FAutoFitColWidths;
}

TFont TDBGridEh::TitleFont() const {
    return d->FTitleFont;
}

TColor TDBGridEh::FooterColor() const {
    return d->FFooterColor;
}

void TDBGridEh::SetFooterColor(TColor color) {
    d->FFooterColor = color;
}

TFont TDBGridEh::FooterFont() const {
    return d->FFooterFont;
}

TDBGridEhFooter* TDBGridEh::FooterPanel() const {
    return d->FFooter;
}

TColor TDBGridEh::FontColor() const {
    return d->FFontColor;
}

// In the grid's coordinates, as NoteMouse last stored them.
QPoint TDBGridEh::LastMousePos() const {
    return d->FLastMousePos;
}

TCanvas* TDBGridEh::Canvas() {
    return &d->FCanvas;
}

void TDBGridEh::SetFooterFont(const TFont& font) {
    d->FFooterFont = font;
    Refresh();
}

// The grid keeps ownership; the pointer is good for as long as the grid lives.
TDBGridColumnsEh* TDBGridEh::Columns() const {
    return d->FColumns.get();
}
