/*
 * Supplies the Qt parts a database grid is shown with: a model that hands out cell texts on
 * request, a delegate, the title and indicator headers and a second table view for the frozen
 * columns. They share one private object, FD, which holds the data access, the cell painting and
 * the reactions to input. The mouse handlers here report the pointer position to FD, settle the Qt
 * side of the event and then pass presses, clicks and double clicks on. The title header alone
 * keeps state between events, the pressed section, which ties its press, move, release and
 * double-click handlers together.
 */
#include "DBGridEhViews.h"

#include "DBGridEh_p.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

// ------------------------------------------------------------------ model

TDBGridEhModel::TDBGridEhModel(TDBGridEhPrivate& d)
    : QAbstractTableModel(&d.Grid), FD(d), FGrid(&d.Grid) {}

// A valid parent is a cell, and cells have no children. For the top level the answer is the count
// last given to Reset, not a live one, so the views see a stable shape until the next reset.
int TDBGridEhModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || FDetached ? 0 : FRows;
}

int TDBGridEhModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || FDetached ? 0 : FColumns;
}

// Nothing is cached: each request for display text goes to FD.CellText. Other roles get an empty
// value, since fonts, colours and alignment do not travel through the model.
QVariant TDBGridEhModel::data(const QModelIndex& index, int role) const {
    if (FDetached || !index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return FD.CellText(index.row(), index.column());
    return {};
}

// The caption comes from the live column list, not from FColumns. The two counts can differ
// between a column change and the next Reset, hence the range check of its own.
QVariant TDBGridEhModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (FDetached || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section < 0 || section >= FGrid->Columns()->Count())
        return {};
    return FGrid->Columns()->Items(section)->Title()->Caption();
}

// Without Qt::ItemIsEditable, and with a delegate that creates no editor, Qt's own cell editing
// cannot start.
Qt::ItemFlags TDBGridEhModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Both counts change between begin and end, so a view cannot see new rows with old columns. A
// model reset also makes the views drop their current index, which the caller has to set again if
// it is to survive.
void TDBGridEhModel::Reset(int rows, int columns) {
    beginResetModel();
    FRows = rows;
    FColumns = columns;
    endResetModel();
}

// --------------------------------------------------------------- delegate

TDBGridEhDelegate::TDBGridEhDelegate(TDBGridEhPrivate& d)
    : QStyledItemDelegate(&d.Grid), FD(d), FGrid(&d.Grid) {}

bool TDBGridEhDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // FDestroying is tested first, so a grid being torn down is not asked for data. When no tip is
    // due, the one left from a neighbouring cell is taken away.
    if (FD.FDestroying || !FD.DataReadable() || !view || !FD.TextCut(index, option.rect, view)) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // The cell's rectangle goes along so that Qt hides the tip once the mouse leaves that cell.
    QToolTip::showText(event->globalPos(), FD.CellText(index.row(), index.column()),
                       view->viewport(), option.rect);
    return true;
}

void TDBGridEhDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    FD.PaintCell(painter, option.rect, option.widget, index);
}

// A column index beyond the live column list gets a width of 64 instead of reaching past its end.
QSize TDBGridEhDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = index.column() < FGrid->Columns()->Count()
                          ? FGrid->Columns()->Items(index.column())->Width()
                          : 64;
    return QSize(width, FGrid->RowHeight());
}

// ------------------------------------------------------------ title header

namespace {

// A small filled triangle in `box`, pointing up, down or right.
void DrawTriangle(QPainter* painter, const QRect& box, int direction, const QColor& color) {
    // Works from the centre of the box alone, so the triangle keeps its size whatever the box
    // measures. For a box at 0,0 of 10 by 18 the centre is 4,8, and the upward one has its base
    // from 0,10 to 8,10 and its tip at 4,6, as y grows downwards.
    const int cx = box.center().x();
    const int cy = box.center().y();
    QPolygon tri;
    if (direction > 0) // up
        tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 2);
    else if (direction < 0) // down
        tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 2);
    else // right
        tri << QPoint(cx - 2, cy - 4) << QPoint(cx - 2, cy + 4) << QPoint(cx + 2, cy);
    // The callers go on using the painter, so pen, brush and render hint are put back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPolygon(tri);
    painter->restore();
}

// Gives the horizontal part only; the caller adds the vertical one. Left alignment leaves the
// switch and shares the final return.
Qt::Alignment QtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight;
    case taCenter:
        return Qt::AlignHCenter;
    case taLeftJustify:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

TDBGridEhTitleHeader::TDBGridEhTitleHeader(TDBGridEhPrivate& d, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), FD(d), FGrid(&d.Grid) {
    // Qt's own clicking, moving, highlighting and sort arrow are off because the mouse handlers
    // and paintSection below do that work. The minimum of 0 keeps the style from widening narrow
    // columns.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The height fits both a data row and the title font: a row height of 18 and a font height of 16
// give 20.
QSize TDBGridEhTitleHeader::sizeHint() const {
    const QFontMetrics fm(FGrid->TitleFont());
    return QSize(QHeaderView::sizeHint().width(), qMax(FGrid->RowHeight(), fm.height() + 4));
}

void TDBGridEhTitleHeader::paintSection(QPainter* painter, const QRect& rect,
                                        int logicalIndex) const {
    if (!rect.isValid())
        return;
    // A section without a column still gets its empty background, but no text or marker.
    TColumnEh* column = logicalIndex >= 0 && logicalIndex < FGrid->Columns()->Count()
                            ? FGrid->Columns()->Items(logicalIndex)
                            : nullptr;
    // A press is tracked on any title, but only one with TitleButton set looks sunken, and only
    // while the mouse is over it.
    const bool pressed =
        column && FPressed == logicalIndex && FPressedInside && column->Title()->TitleButton();
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // The style draws just the section's background. Caption and sort marker are left out of the
    // option because they are drawn below in the column's own font and colour.
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    opt.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    opt.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    // Setting a colour detaches the palette, which gives it a new cache key:
    // the style's cached pictures of the sections would then be new on
    // every paint. Only a title colour of its own is set.
    if (column) {
        const QColor colour = ColorToQColor(column->Title()->Color());
        if (colour.isValid() && opt.palette.color(QPalette::Button) != colour)
            opt.palette.setColor(QPalette::Button, colour);
    }
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    if (column) {
        QRect textRect = rect.adjusted(3, 1, -3, -1);
        const TFont font = column->Title()->Font();
        const TSortMarkerEh marker = column->Title()->SortMarker();
        // The marker takes 10 pixels at the right end and the text stops short of it. In a section
        // from 0 to 99 the text area ends at 96, the marker covers 87 to 96 and the text then ends
        // at 85.
        if (marker != smNoneEh) {
            const QRect box(textRect.right() - 9, rect.top(), 10, rect.height());
            DrawTriangle(painter, box, marker == smUpEh ? 1 : -1, ColorToQColor(font.Color));
            textRect.setRight(box.left() - 2);
        }
        // Moves the caption with the sunken look; the marker is already drawn and stays where it
        // is.
        if (pressed)
            textRect.translate(1, 1);
        painter->setFont(font);
        painter->setPen(ColorToQColor(font.Color));
        // Keeps a long caption from running into the next section; the restore below lifts the
        // clip again.
        painter->setClipRect(rect);
        painter->drawText(textRect,
                          QtAlignment(column->Title()->Alignment()) | Qt::AlignVCenter |
                              Qt::TextSingleLine,
                          column->Title()->Caption());
    }
    painter->restore();
}

// Tells whether a press at x belongs to QHeaderView's resizing or to the title. With a section
// from 100 to 180 and a grip of 4, x from 176 up is the section's own handle, and x below 104 is
// that of its left neighbour.
bool TDBGridEhTitleHeader::OnResizeHandle(int x) const {
    if (!(FGrid->Options() & dgColumnResize))
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int section = logicalIndexAt(x);
    if (section < 0) {
        // Past the last section: the last visible one's right edge.
        for (int i = count() - 1; i >= 0; --i)
            if (!isSectionHidden(i))
                return x <= sectionViewportPosition(i) + sectionSize(i) + grip;
        return false;
    }
    const int left = sectionViewportPosition(section);
    const int right = left + sectionSize(section);
    if (x >= right - grip)
        return true;
    if (x < left + grip) {
        // The left edge is a handle only if some visible section lies before it; the first visible
        // one has nothing there to resize. The walk goes by visual position, so hidden sections
        // are passed over.
        for (int i = visualIndex(section) - 1; i >= 0; --i)
            if (!isSectionHidden(logicalIndex(i)))
                return true;
    }
    return false;
}

void TDBGridEhTitleHeader::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    FD.NoteMouse(viewport(), pos);
    if (event->button() == Qt::LeftButton && !OnResizeHandle(pos.x())) {
        // Past the last section this is -1, which means no press is tracked.
        FPressed = logicalIndexAt(pos);
        FPressedInside = FPressed >= 0;
        viewport()->update();
        event->accept();
    } else {
        QHeaderView::mousePressEvent(event);
    }
    FD.DoMouseDown(event, viewport(), false);
}

void TDBGridEhTitleHeader::mouseMoveEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    if (FPressed >= 0) {
        const QPoint pos = event->position().toPoint();
        const bool inside = viewport()->rect().contains(pos) && logicalIndexAt(pos) == FPressed;
        // Repaints only when the mouse crosses the section's border, not on each move.
        if (inside != FPressedInside) {
            FPressedInside = inside;
            viewport()->update();
        }
        event->accept();
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void TDBGridEhTitleHeader::mouseReleaseEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    if (FPressed >= 0 && event->button() == Qt::LeftButton) {
        const int section = FPressed;
        const QPoint pos = event->position().toPoint();
        const bool inside = viewport()->rect().contains(pos) && logicalIndexAt(pos) == section;
        // The pressed state is cleared before DoTitleClick runs, so whatever the click sets off
        // finds the header at rest. The section number was copied beforehand for that reason.
        FPressed = -1;
        FPressedInside = false;
        viewport()->update();
        event->accept();
        // Letting go outside the pressed title cancels the click.
        if (inside)
            FD.DoTitleClick(section);
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void TDBGridEhTitleHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    if (OnResizeHandle(event->position().toPoint().x())) {
        event->accept();
        return;
    }
    // The second press of a double click: pressed look again, then the
    // double click and the press.
    if (event->button() == Qt::LeftButton) {
        // Qt sends a double click in place of the second press. Tracking it here makes the
        // following release count as a title click too, so a double click yields two of them.
        FPressed = logicalIndexAt(event->position().toPoint());
        FPressedInside = FPressed >= 0;
        viewport()->update();
    }
    event->accept();
    FD.DoDblClick();
    FD.DoMouseDown(event, viewport(), true);
}

// --------------------------------------------------------------- indicator

TDBGridEhIndicator::TDBGridEhIndicator(TDBGridEhPrivate& d)
    : QHeaderView(Qt::Vertical, &d.Grid), FD(d), FGrid(&d.Grid) {
    // Rows cannot be resized from here: the sections are fixed, and the minimum of 1 allows rows
    // lower than the style would.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(1);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize TDBGridEhIndicator::sizeHint() const {
    // No look at the sections: a grid of a million rows asks nothing here.
    return QSize(IndicatorWidth, FGrid->RowHeight());
}

void TDBGridEhIndicator::paintSection(QPainter* painter, const QRect& rect,
                                      int logicalIndex) const {
    if (!rect.isValid())
        return;
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text.clear();
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // CurrentDataRow is -1 without a current row, which matches no section, so no arrow is drawn
    // then.
    if (logicalIndex == FD.CurrentDataRow())
        DrawTriangle(painter, rect, 0, ColorToQColor(clWindowText));
    painter->restore();
}

void TDBGridEhIndicator::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    FD.NoteMouse(viewport(), pos);
    // A press on the indicator makes its row current.
    const int row = logicalIndexAt(pos);
    // Below the last row the index is -1 and the current row stays. The move comes before
    // DoMouseDown, so the code it runs finds the pressed row already current.
    if (row >= 0)
        FD.MoveToRow(row);
    event->accept();
    FD.DoMouseDown(event, viewport(), false);
}

void TDBGridEhIndicator::mouseMoveEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    event->accept();
}

void TDBGridEhIndicator::mouseReleaseEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    event->accept();
}

void TDBGridEhIndicator::mouseDoubleClickEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    event->accept();
    FD.DoDblClick();
    FD.DoMouseDown(event, viewport(), true);
}

// ------------------------------------------------------------- frozen view

TDBGridEhFrozenView::TDBGridEhFrozenView(TDBGridEhPrivate& d)
    : QTableView(&d.Grid), FD(d), FGrid(&d.Grid) {
    // The same title class as the main view's, but a separate object with its own pressed section.
    setHorizontalHeader(new TDBGridEhTitleHeader(d, this));
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    // Clicking a frozen column does not take the keyboard focus away; a key that still arrives
    // here goes on to the grid.
    setFocusPolicy(Qt::NoFocus);
    // Both bars are hidden, yet their values still move the view from code, as scrollTo does.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setCornerButtonEnabled(false);
    setAutoScroll(false);
    hide();
}

void TDBGridEhFrozenView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Only ever scrolled vertically, together with the main view.
    QTableView::scrollTo(index, hint);
    // The base class may have shifted the view sideways to reach the cell; the frozen columns have
    // to stay at their left edge.
    horizontalScrollBar()->setValue(0);
}

// The base class's press is not called here. Code outside the class can reach it through
// BasePress.
void TDBGridEhFrozenView::mousePressEvent(QMouseEvent* event) {
    FD.ViewMousePress(this, event);
}

void TDBGridEhFrozenView::mouseReleaseEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    QTableView::mouseReleaseEvent(event);
}

void TDBGridEhFrozenView::mouseMoveEvent(QMouseEvent* event) {
    FD.NoteMouse(viewport(), event->position().toPoint());
    // No drag selection.
    event->accept();
}

void TDBGridEhFrozenView::mouseDoubleClickEvent(QMouseEvent* event) {
    FD.ViewMouseDoubleClick(this, event);
}

// GridWheel, like GridKey below, is a std::function that has to be set before input arrives, as
// calling an empty one throws.
void TDBGridEhFrozenView::wheelEvent(QWheelEvent* event) {
    FD.GridWheel(event);
}

void TDBGridEhFrozenView::keyPressEvent(QKeyEvent* event) {
    FD.GridKey(event);
}
