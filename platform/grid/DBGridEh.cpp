#include "DBGridEh.h"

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
    explicit TDBGridEhDataLink(TDBGridEh* grid) : FGrid(grid) {}

protected:
    void ActiveChanged() override { FGrid->DataChanged(); }
    void DataSetChanged() override { FGrid->DataChanged(); }
    void LayoutChanged() override { FGrid->DataChanged(); }
    void DataSetScrolled(int) override { FGrid->DataScrolled(); }
    void RecordChanged(TField*) override { FGrid->Refresh(); }

private:
    TDBGridEh* FGrid;
};

namespace {

// Calls back after each move or resize of the widget it watches.
class TGeometryHook : public QObject {
public:
    TGeometryHook(QWidget* watched, std::function<void()> changed)
        : QObject(watched), FChanged(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
            event->type() == QEvent::Show)
            FChanged();
        return false;
    }

private:
    std::function<void()> FChanged;
};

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

TDBGridEh::TDBGridEh(TComponent* AOwner) : QTableView(nullptr), TControl(AOwner, this) {
    FColumns = std::make_unique<TDBGridColumnsEh>(this);
    FDataLink = std::make_unique<TDBGridEhDataLink>(this);
    FTitleFont = TFont(QWidget::font(), clWindowText);
    FFooterFont = FTitleFont;
    SetColor(clWindow);
    FColumnScroll = new TDBGridEhColumnScroll(horizontalScrollBar(), this);

    FModel = new TDBGridEhModel(this);
    FTitleHeader = new TDBGridEhTitleHeader(this, this);
    setHorizontalHeader(FTitleHeader);
    // Qt would set the header's offset from the scroll bar, which counts
    // whole columns here.
    disconnect(FTitleHeader, SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(columnCountChanged(int, int)));
    connect(FTitleHeader, &QHeaderView::sectionCountChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    FIndicator = new TDBGridEhIndicator(this);
    setVerticalHeader(FIndicator);
    setModel(FModel);
    FDelegate = new TDBGridEhDelegate(this);
    setItemDelegate(FDelegate);

    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoScroll(false);
    setFocusPolicy(Qt::StrongFocus);

    FFrozen = new TDBGridEhFrozenView(this);
    FFrozen->setModel(FModel);
    QItemSelectionModel* own = FFrozen->selectionModel();
    FFrozen->setSelectionModel(selectionModel());
    delete own;
    FFrozen->setItemDelegate(FDelegate);
    FFooter = new TDBGridEhFooter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FFooter,
            [this] { FFooter->update(); });

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                CurrentCellChanged(current, previous);
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    const auto resized = [this](int logical, int, int size) {
        if (FApplyingLayout || logical < 0 || logical >= FColumns->Count())
            return;
        TColumnEh* column = FColumns->Items(logical);
        if (column->FWidth != size) {
            column->FWidth = size;
            if (FFrozen->horizontalHeader()->sectionSize(logical) != size ||
                horizontalHeader()->sectionSize(logical) != size)
                ApplyColumnLayout();
        }
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(FFrozen->horizontalHeader(), &QHeaderView::sectionResized, this, resized);
    connect(horizontalHeader(), &QHeaderView::sectionResized, FFooter,
            [this] { FFooter->update(); });

    // Qt runs the vertical bar beside the titles and the footer too; it is
    // put back beside the rows each time Qt lays it out.
    if (QWidget* bar = verticalScrollBar()->parentWidget(); bar && bar != this)
        new TGeometryHook(bar, [this] { PlaceRowScrollBar(); });

    SetRowHeight(FRowHeight);
    ApplyOptions();
}

TDBGridEh::~TDBGridEh() {
    FDestroying = true;
    if (TDataSource* source = FDataLink->DataSource())
        RemoveFreeNotification(source);
    FDataLink.reset();
    FModel->Detach();
    FFrozen->hide();
}

TDataSource* TDBGridEh::DataSource() const {
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

void TDBGridEh::SetDataSource(TDataSource* source) {
    TDataSource* old = DataSource();
    if (source == old)
        return;
    if (old)
        RemoveFreeNotification(old);
    if (source)
        FreeNotification(source);
    FDataLink->SetDataSource(source);
}

TDataSet* TDBGridEh::DataSet() const {
    return FDataLink ? FDataLink->DataSet() : nullptr;
}

void TDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataLink && DataSource() &&
        AComponent == static_cast<TComponent*>(DataSource()))
        FDataLink->SetDataSource(nullptr);
}

void TDBGridEh::SetOptions(TDBGridOptions options) {
    if (options == FOptions)
        return;
    FOptions = options;
    ApplyOptions();
}

void TDBGridEh::SetOptionsEh(TDBGridEhOptions options) {
    if (options == FOptionsEh)
        return;
    FOptionsEh = options;
    Refresh();
}

void TDBGridEh::SetFlat(bool value) {
    FFlat = value;
    Refresh();
}

void TDBGridEh::ApplyOptions() {
    const bool titles = (FOptions & dgTitles) != 0;
    horizontalHeader()->setVisible(titles);
    FFrozen->horizontalHeader()->setVisible(titles);
    verticalHeader()->setVisible((FOptions & dgIndicator) != 0);
    const auto mode = (FOptions & dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed;
    horizontalHeader()->setSectionResizeMode(mode);
    FFrozen->horizontalHeader()->setSectionResizeMode(mode);
    setTabKeyNavigation((FOptions & dgTabs) != 0);
    updateGeometries();
    Refresh();
}

void TDBGridEh::SetFrozenCols(int count) {
    count = std::max(0, count);
    if (count == FFrozenCols)
        return;
    FFrozenCols = count;
    ApplyColumnLayout();
}

void TDBGridEh::SetRowHeight(int height) {
    height = std::max(1, height);
    FRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
    FFrozen->verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->updateGeometry();
    PlaceFooter();
    updateGeometries();
    Refresh();
}

int TDBGridEh::SelectedIndex() const {
    if (FColumns->Count() == 0)
        return -1;
    return std::clamp(FSelectedIndex, 0, FColumns->Count() - 1);
}

void TDBGridEh::SetSelectedIndex(int index) {
    if (index < 0 || index >= FColumns->Count())
        return;
    FSelectedIndex = index;
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != index) {
        FSyncing = true;
        selectionModel()->setCurrentIndex(FModel->index(current.row(), index),
                                          QItemSelectionModel::NoUpdate);
        FSyncing = false;
    }
    Refresh();
}

TField* TDBGridEh::SelectedField() const {
    const int index = SelectedIndex();
    return index >= 0 ? FColumns->Items(index)->Field() : nullptr;
}

int TDBGridEh::Col() const {
    return SelectedIndex() + IndicatorOffset();
}

int TDBGridEh::Row() const {
    const int current = CurrentDataRow();
    if (current < 0)
        return TitleOffset();
    return TitleOffset() + current - std::max(0, TopDataRecNo() - 1);
}

void TDBGridEh::ColumnDefValuesChanged() {
    TitlesChanged();
}

void TDBGridEh::SetAutoFitColWidths(bool value) {
    if (value == FAutoFitColWidths)
        return;
    FAutoFitColWidths = value;
    ApplyColumnLayout();
}

void TDBGridEh::SetTitleFont(const TFont& font) {
    FTitleFont = font;
    updateGeometries();
    TitlesChanged();
}

void TDBGridEh::SetFontColor(TColor color) {
    FFontColor = color;
    Refresh();
}

void TDBGridEh::Refresh() {
    if (FDestroying)
        return;
    viewport()->update();
    FFrozen->viewport()->update();
    FIndicator->viewport()->update();
    if (FFooter)
        FFooter->update();
}

int TDBGridEh::FooterRowCount() const {
    return FFooter->RowCount();
}

void TDBGridEh::SetFooterRowCount(int count) {
    FFooter->SetRowCount(count);
    PlaceFooter();
}

void TDBGridEh::RecalcFooters() {
    if (!FDestroying)
        FFooter->Recalculate();
}

void TDBGridEh::PlaceFooter() {
    updateGeometries();
}

void TDBGridEh::ReserveFooter() {
    // The strip takes a bottom margin of the rows' area, between the rows
    // and the horizontal scroll bar, as the titles take the top one. The
    // table view lays its margins out anew each time, so the bottom one is
    // set again afterwards, and the vertical range follows the smaller area.
    const int strip = FFooter->StripHeight();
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
        const int fit = std::max(1, viewport()->height() / std::max(1, FRowHeight));
        verticalScrollBar()->setRange(0, std::max(0, FModel->Rows() - fit));
        verticalScrollBar()->setPageStep(fit);
    }
    FFooter->Place();
    FFooter->raise();
    PlaceRowScrollBar();
}

void TDBGridEh::PlaceRowScrollBar() {
    QWidget* bar = verticalScrollBar()->parentWidget();
    if (FDestroying || !bar || bar == this || bar->isHidden())
        return;
    const QRect rows = viewport()->geometry();
    QRect place = bar->geometry();
    place.setTop(rows.top());
    place.setHeight(rows.height());
    if (bar->geometry() != place)
        bar->setGeometry(place);
}

void TDBGridEh::TitlesChanged() {
    if (FDestroying)
        return;
    FTitleHeader->viewport()->update();
    FFrozen->horizontalHeader()->viewport()->update();
}

// ------------------------------------------------------------------- data

bool TDBGridEh::DataReadable() const {
    TDataSet* dataSet = DataSet();
    return dataSet && FDataLink->Active() && !dataSet->ControlsDisabled();
}

int TDBGridEh::DataRecordCount() const {
    return DataReadable() ? DataSet()->RecordCount() : 0;
}

void TDBGridEh::DataChanged() {
    if (FDestroying)
        return;
    ResetModel();
}

void TDBGridEh::DataScrolled() {
    if (FDestroying)
        return;
    if (DataRecordCount() != FModel->Rows()) {
        ResetModel();
        return;
    }
    SyncCurrentFromDataSet();
}

void TDBGridEh::ResetModel() {
    if (FDestroying)
        return;
    // While the data set's controls are disabled nothing is read: the row
    // count stays until the data set announces its change.
    const bool readable = DataReadable();
    const int rows = readable ? DataSet()->RecordCount()
                              : (DataSet() && DataSet()->ControlsDisabled() ? FModel->Rows() : 0);
    FSyncing = true;
    FModel->Reset(rows, FColumns->Count());
    FSyncing = false;
    FPaintErrorReported = false;
    ApplyColumnLayout();
    SyncCurrentFromDataSet();
    if (FFooter)
        FFooter->Recalculate();
}

int TDBGridEh::CurrentDataRow() const {
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.row();
    return FCurrentRow < FModel->Rows() ? FCurrentRow : -1;
}

void TDBGridEh::SyncCurrentFromDataSet() {
    if (FDestroying)
        return;
    if (!DataReadable() || FModel->Rows() == 0) {
        FCurrentRow = -1;
        Refresh();
        return;
    }
    const int row = std::clamp(DataSet()->RecNo(), 1, FModel->Rows()) - 1;
    FCurrentRow = row;
    const int column = SelectedIndex();
    if (column >= 0) {
        const QModelIndex index = FModel->index(row, column);
        FSyncing = true;
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        FSyncing = false;
        scrollTo(index);
    }
    Refresh();
}

void TDBGridEh::CurrentCellChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (FDestroying || !current.isValid())
        return;
    FSelectedIndex = current.column();
    FCurrentRow = current.row();
    if (!FSyncing && DataReadable() && DataSet()->RecNo() != current.row() + 1) {
        try {
            DataSet()->SetRecNo(current.row() + 1);
        } catch (...) {
            HandleCurrentException();
        }
        // The data set may have refused or gone elsewhere.
        if (DataReadable() && DataSet()->RecNo() != current.row() + 1)
            SyncCurrentFromDataSet();
    }
    if (previous.row() != current.row() || previous.column() != current.column())
        Refresh();
}

void TDBGridEh::MoveToRow(int row) {
    if (row < 0 || row >= FModel->Rows())
        return;
    const int column = SelectedIndex();
    if (column >= 0) {
        setCurrentIndex(FModel->index(row, column));
        return;
    }
    if (DataReadable())
        DataSet()->SetRecNo(row + 1);
}

QString TDBGridEh::CellText(int row, int column) const {
    if (FDestroying || !DataReadable() || column < 0 || column >= FColumns->Count() || row < 0 ||
        row >= FModel->Rows())
        return {};
    try {
        TDataSet::ActiveRecordScope scope(*DataSet(), row + 1);
        return FColumns->Items(column)->DisplayText();
    } catch (...) {
        return {};
    }
}

void TDBGridEh::updateGeometries() {
    // Setting the footer's margin resizes the rows' area, which asks for the
    // geometries again: that inner request is this one.
    if (FInGeometries)
        return;
    FInGeometries = true;
    DecideScrollBars();
    // Qt's range counts every column; LayoutColumnScroll sets it again.
    const bool hold = FHoldColumnOffset;
    FHoldColumnOffset = true;
    // Qt lays the rows out without the footer's margin first, over a taller
    // area with a shorter range that would cut the last rows off the value:
    // the first row shown stays, and rows scrolled to the end stay there.
    QScrollBar* rows = verticalScrollBar();
    const int top = rows->value();
    const bool atEnd = top > 0 && top == rows->maximum();
    QTableView::updateGeometries();
    FHoldColumnOffset = hold;
    if (FFooter) {
        ReserveFooter();
        rows->setValue(atEnd ? rows->maximum() : top);
    }
    FInGeometries = false;
    UpdateFrozenView();
}

void TDBGridEh::DecideScrollBars() {
    // Qt shows a bar "as needed" from its range, and each bar shown or hidden
    // changes the rows' area and so the ranges. Here Qt sets the ranges over
    // an area without the footer before the footer takes its margin back, so
    // the bar would be shown and hidden again for ever (rows that just fit
    // with the footer). The bars are therefore decided from the grid's size,
    // the titles, the footer, the rows and the columns alone, and never from
    // the area they change: the same sizes always give the same bars.
    if (!FFooter)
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
    const int height = this->height() - frame - titleHeight - FFooter->StripHeight();
    const int rows = indicator->length();
    const int columns = titles->length();
    // Each bar can only make the other needed, so two rounds settle them.
    bool vertical = rows > height;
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

void TDBGridEh::scrollContentsBy(int dx, int dy) {
    if (dy != 0)
        QTableView::scrollContentsBy(0, dy);
    if (dx != 0 && !FHoldColumnOffset)
        ApplyColumnOffset();
}

void TDBGridEh::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    Refresh();
}

void TDBGridEh::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    Refresh();
}

void TDBGridEh::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (FAutoFitColWidths)
        ApplyColumnLayout();
    else
        UpdateFrozenView();
}

void TDBGridEh::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    // Qt scrolls vertically; sideways the column comes into view whole, and
    // frozen cells are always in view.
    QScrollBar* bar = horizontalScrollBar();
    LayoutColumnScroll();
    const int position = bar->value();
    const bool hold = FHoldColumnOffset;
    FHoldColumnOffset = true;
    QTableView::scrollTo(index, hint);
    bar->setValue(position);
    FHoldColumnOffset = hold;
    bar->setValue(FColumnScroll->Reveal(index.column(), position));
}

// ------------------------------------------------------------ coordinates

TGridCoord TDBGridEh::MouseCoord(int X, int Y) const {
    int col = -1;
    int row = -1;
    const QRect vp = viewport()->geometry();
    const QHeaderView* vh = verticalHeader();
    const QHeaderView* hh = horizontalHeader();
    if (vh->isVisible() && X >= vh->x() && X < vh->x() + vh->width()) {
        col = 0;
    } else if (FFrozen->isVisible() && X >= FFrozen->x() && X < FFrozen->x() + FFrozen->width()) {
        const int c = FFrozen->columnAt(X - FFrozen->x() - FFrozen->viewport()->x());
        if (c >= 0)
            col = c + IndicatorOffset();
    } else if (X >= vp.left() && X <= vp.right()) {
        const int c = columnAt(X - vp.left());
        if (c >= 0)
            col = c + IndicatorOffset();
    }
    if (hh->isVisible() && Y >= hh->y() && Y < hh->y() + hh->height()) {
        row = 0;
    } else if (Y >= vp.top() && Y <= vp.bottom()) {
        const int r = rowAt(Y - vp.top());
        const int top = rowAt(0);
        if (r >= 0 && top >= 0)
            row = TitleOffset() + r - top;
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
    if (ACol == 0 && IndicatorOffset() == 1) {
        if (!vh->isVisible())
            return {};
        x = vh->x();
        width = vh->width();
    } else {
        const int c = ACol - IndicatorOffset();
        if (c < 0 || c >= FModel->columnCount() || isColumnHidden(c))
            return {};
        if (FFrozen->isVisible() && c < FFrozenCols)
            x = FFrozen->x() + FFrozen->viewport()->x() + FFrozen->columnViewportPosition(c);
        else
            x = viewport()->x() + columnViewportPosition(c);
        width = columnWidth(c);
        dataColumn = true;
    }
    bool dataRow = false;
    if (ARow == 0 && TitleOffset() == 1) {
        if (!hh->isVisible())
            return {};
        y = hh->y();
        height = hh->height();
    } else {
        const int top = rowAt(0);
        const int r = ARow - TitleOffset() + std::max(0, top);
        if (top < 0 || r < 0 || r >= FModel->Rows())
            return {};
        y = viewport()->y() + rowViewportPosition(r);
        height = rowHeight(r);
        dataRow = true;
    }
    // A data cell's rectangle leaves out its grid lines.
    if (dataColumn && dataRow) {
        if (FOptions & dgColLines)
            --width;
        if (FOptions & dgRowLines)
            --height;
    }
    return TRect(x, y, x + width, y + height);
}

int TDBGridEh::VisibleDataRowCount() const {
    const int top = rowAt(0);
    if (top < 0)
        return 0;
    int bottom = rowAt(viewport()->height() - 1);
    if (bottom < 0)
        bottom = FModel->Rows() - 1;
    return bottom - top + 1;
}

int TDBGridEh::TopDataRecNo() const {
    const int top = rowAt(0);
    return top < 0 ? 0 : top + 1;
}

QPoint TDBGridEh::ViewOrigin(const QWidget* view) const {
    if (view == this || !view)
        return viewport()->pos();
    if (view == FFrozen)
        return FFrozen->pos() + FFrozen->viewport()->pos();
    return view->mapTo(this, QPoint(0, 0));
}

// ------------------------------------------------------------------ input

void TDBGridEh::NoteMouse(const QWidget* from, const QPoint& pos) {
    FLastMousePos = from ? from->mapTo(this, pos) : pos;
}

void TDBGridEh::DoMouseDown(QMouseEvent* event, const QWidget* from, bool dbl) {
    if (!OnMouseDown || FDestroying)
        return;
    const QPoint pos =
        from ? from->mapTo(this, event->position().toPoint()) : event->position().toPoint();
    TMouseButton button = mbLeft;
    if (event->button() == Qt::RightButton)
        button = mbRight;
    else if (event->button() == Qt::MiddleButton)
        button = mbMiddle;
    TShiftState shift = ShiftFromQt(event->modifiers(), event->buttons() | event->button());
    if (dbl)
        shift |= ssDouble;
    OnMouseDown(this, button, shift, pos.x(), pos.y());
}

void TDBGridEh::DoDblClick() {
    if (OnDblClick && !FDestroying)
        OnDblClick(this);
}

void TDBGridEh::DoTitleClick(int column) {
    if (FDestroying || column < 0 || column >= FColumns->Count())
        return;
    TColumnEh* c = FColumns->Items(column);
    if (c->Title()->TitleButton() && OnTitleBtnClick)
        OnTitleBtnClick(this, column, c);
    // The handler may have freed the column.
    if (OnTitleClick && FColumns->IndexOf(c) >= 0)
        OnTitleClick(c);
}

void TDBGridEh::ViewMousePress(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    if (view != this && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (view == this)
        QTableView::mousePressEvent(event);
    else
        static_cast<TDBGridEhFrozenView*>(view)->BasePress(event);
    DoMouseDown(event, view->viewport(), false);
}

void TDBGridEh::ViewMouseDoubleClick(QTableView* view, QMouseEvent* event) {
    NoteMouse(view->viewport(), event->position().toPoint());
    const QModelIndex hit = view->indexAt(event->position().toPoint());
    if (hit.isValid() && hit != currentIndex())
        setCurrentIndex(hit);
    event->accept();
    DoDblClick();
    DoMouseDown(event, view->viewport(), true);
}

void TDBGridEh::mousePressEvent(QMouseEvent* event) {
    ViewMousePress(this, event);
}

void TDBGridEh::mouseReleaseEvent(QMouseEvent* event) {
    NoteMouse(viewport(), event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
}

void TDBGridEh::mouseMoveEvent(QMouseEvent* event) {
    NoteMouse(viewport(), event->position().toPoint());
    // No drag selection: the current row changes by clicks and keys only.
    event->accept();
}

void TDBGridEh::mouseDoubleClickEvent(QMouseEvent* event) {
    ViewMouseDoubleClick(this, event);
}

void TDBGridEh::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) {
        int key = ShortCutFromQt(event->key(), Qt::NoModifier) & 0xFF;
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
            if (key == 0) {
                event->accept();
                return;
            }
        }
    }
    // The grid copies nothing by itself; Ctrl+C belongs to OnKeyDown.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    // A new current column comes into view (a new row already has, with the
    // data set's move).
    const QModelIndex after = currentIndex();
    if (after.isValid() && after.column() != before.column() && !FDestroying)
        scrollTo(after);
    // Home shows the row from its start, also when its first cell is frozen
    // and so already in view.
    if (after.isValid() && event->key() == Qt::Key_Home && !FDestroying)
        horizontalScrollBar()->setValue(0);
}
