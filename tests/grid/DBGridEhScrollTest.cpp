// Sideways scrolling by whole columns and the current cell's focus
// rectangle, driven with real scroll-bar clicks and drags, keys and wheel
// events, and checked on the painted pixels.

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <vector>

#include "GridFixture.h"

namespace {

// Column widths that differ, so that a pixel offset that is not a column
// boundary shows.
const int kWidths[] = {80, 60, 50, 90, 70, 110, 60, 80, 50, 100};

// The background of every data cell of grid column i (indicator 0).
QColor ColumnColour(int dataCol) {
    return QColor(QColor::fromHsv((dataCol * 36) % 360, 90, 250).rgb());
}

struct ScrollGrid : GridFixture {
    explicit ScrollGrid(int frozen, int width = 420) : GridFixture(30) {
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            Grid->Columns()->Items(i)->SetWidth(kWidths[i]);
        Grid->OnGetCellParams = TGetCellEhParamsEvent(
            Grid, [](TObject*, TColumnEh* column, TFont* font, TColor& background, TGridDrawState) {
                const QColor c = ColumnColour(column->Index());
                background = RGB(c.red(), c.green(), c.blue());
                font->Color = clBlack;
            });
        Grid->SetFrozenCols(frozen);
        Grid->resize(width, 260);
        QApplication::processEvents();
    }
    QScrollBar* Bar() const { return Grid->horizontalScrollBar(); }
    // Where the scrolled columns begin, in grid client coordinates.
    int Boundary() const {
        int x = Grid->viewport()->x();
        if (Grid->FrozenCols() > 0 && FrozenHeld())
            for (int i = 0; i < Grid->FrozenCols(); ++i)
                x += kWidths[i];
        return x;
    }
    bool FrozenHeld() const {
        for (QWidget* w : Grid->findChildren<QTableView*>())
            if (w != Grid && w->isVisible())
                return true;
        return false;
    }
    int ViewportRight() const { return Grid->viewport()->x() + Grid->viewport()->width(); }
    // The grid column (indicator 0) whose cells start at the boundary.
    int FirstScrolled() const {
        const TRect row = Grid->CellRect(0, 1);
        const TGridCoord at = Grid->MouseCoord(Boundary(), (row.Top + row.Bottom) / 2);
        return at.X;
    }
};

// The first scrolled column starts at the frozen boundary, whole, in the
// cells and in the titles, as computed and as painted.
void ExpectWholeColumnAtBoundary(const ScrollGrid& g) {
    const int col = g.FirstScrolled();
    ASSERT_GE(col, 1);
    const int boundary = g.Boundary();
    EXPECT_EQ(g.Grid->CellRect(col, 1).Left, boundary) << "column " << col;
    EXPECT_EQ(g.Grid->CellRect(col, 0).Left, boundary) << "title of column " << col;

    const QImage shot = g.Grid->grab().toImage();
    const TRect cell = g.Grid->CellRect(col, 2);
    const int y = cell.Top + 1; // above the text
    const int width = kWidths[col - 1];
    const QColor own = ColumnColour(col - 1);
    // The column's background from the boundary to its last pixel, its line
    // right after, and something else right before.
    EXPECT_EQ(shot.pixelColor(boundary, y), own) << "column " << col;
    EXPECT_EQ(shot.pixelColor(boundary + width - 2, y), own) << "column " << col;
    EXPECT_NE(shot.pixelColor(boundary + width - 1, y), own) << "column " << col;
    EXPECT_NE(shot.pixelColor(boundary - 1, y), own) << "column " << col;
}

QStyleOptionSlider BarOption(QScrollBar* bar) {
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    return opt;
}

QRect BarPart(QScrollBar* bar, QStyle::SubControl part) {
    const QStyleOptionSlider opt = BarOption(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

void Wheel(QWidget* target, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

int CurrentColumn(TDBGridEh* grid) {
    return grid->currentIndex().column();
}

// The current cell (grid coordinates) lies whole inside the cells' area and
// not under the frozen columns.
void ExpectCurrentCellInView(const ScrollGrid& g) {
    const int col = CurrentColumn(g.Grid) + 1;
    const TRect cell = g.Grid->CellRect(col, g.Grid->Row());
    if (col - 1 < g.Grid->FrozenCols() && g.FrozenHeld()) {
        int x = g.Grid->viewport()->x();
        for (int i = 0; i < col - 1; ++i)
            x += kWidths[i];
        EXPECT_EQ(cell.Left, x) << "frozen column " << col;
        return;
    }
    EXPECT_GE(cell.Left, g.Boundary()) << "column " << col;
    EXPECT_LE(cell.Right, g.ViewportRight()) << "column " << col;
}

} // namespace

// ------------------------------------------------------------- scroll bar

TEST(DBGridEhColumnScroll, ScrollBarArrowsPagesAndDragsMoveWholeColumns) {
    ScrollGrid g(2);
    QScrollBar* bar = g.Bar();
    ASSERT_TRUE(g.FrozenHeld());
    ASSERT_GT(bar->maximum(), 1);
    EXPECT_EQ(g.FirstScrolled(), 3);
    ExpectWholeColumnAtBoundary(g);

    // The right arrow: one column.
    const QRect right = BarPart(bar, QStyle::SC_ScrollBarAddLine);
    ASSERT_FALSE(right.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, right.center());
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(g.FirstScrolled(), 4);
    ExpectWholeColumnAtBoundary(g);

    // A click in the groove right of the handle: a page of columns.
    const QRect page = BarPart(bar, QStyle::SC_ScrollBarAddPage);
    ASSERT_FALSE(page.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, page.center());
    EXPECT_GT(bar->value(), 1);
    ExpectWholeColumnAtBoundary(g);

    // Dragging the handle to the left end and a few pixels at a time to the
    // right: every position it passes shows a whole column at the boundary.
    const QRect handle = BarPart(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = BarPart(bar, QStyle::SC_ScrollBarGroove);
    ASSERT_FALSE(handle.isEmpty());
    QPoint at = handle.center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(bar, QPoint(groove.left(), at.y()));
    EXPECT_EQ(bar->value(), 0);
    std::vector<int> seen;
    for (int x = groove.left(); x <= groove.right() + 10; x += 3) {
        QTest::mouseMove(bar, QPoint(x, at.y()));
        if (seen.empty() || seen.back() != bar->value()) {
            seen.push_back(bar->value());
            ExpectWholeColumnAtBoundary(g);
            EXPECT_EQ(g.FirstScrolled(), 3 + bar->value());
        }
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(groove.right(), at.y()));
    EXPECT_EQ(bar->value(), bar->maximum());
    // Every position from the first to the last, one column at a time.
    ASSERT_EQ(static_cast<int>(seen.size()), bar->maximum() + 1);
    for (int i = 0; i < static_cast<int>(seen.size()); ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);

    // At the last position the last column is shown whole.
    EXPECT_LE(g.Grid->CellRect(10, 1).Right, g.ViewportRight());
    // The frozen columns never moved.
    EXPECT_EQ(g.Grid->CellRect(1, 1).Left, g.Grid->viewport()->x());
    EXPECT_EQ(g.Grid->CellRect(2, 1).Left, g.Grid->viewport()->x() + kWidths[0]);
}

TEST(DBGridEhColumnScroll, WithoutFrozenColumnsTheFirstColumnStartsAtTheCellsEdge) {
    ScrollGrid g(0);
    QScrollBar* bar = g.Bar();
    ASSERT_GT(bar->maximum(), 0);
    for (int p = 0; p <= bar->maximum(); ++p) {
        bar->setValue(p);
        EXPECT_EQ(g.FirstScrolled(), p + 1);
        ExpectWholeColumnAtBoundary(g);
    }
}

// ------------------------------------------------------------------- keys

TEST(DBGridEhColumnScroll, ArrowsTabHomeAndEndBringTheCurrentCellIntoView) {
    ScrollGrid g(2);
    g.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.Grid->hasFocus(); }, 5000));
    QScrollBar* bar = g.Bar();
    ASSERT_EQ(CurrentColumn(g.Grid), 0);

    // Right to the last column, one at a time.
    for (int col = 1; col < 10; ++col) {
        QTest::keyClick(g.Grid, Qt::Key_Right);
        ASSERT_EQ(CurrentColumn(g.Grid), col);
        ExpectCurrentCellInView(g);
        ExpectWholeColumnAtBoundary(g);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    // Left back: a column scrolled out comes back first at the boundary.
    for (int col = 8; col >= 0; --col) {
        QTest::keyClick(g.Grid, Qt::Key_Left);
        ASSERT_EQ(CurrentColumn(g.Grid), col);
        ExpectCurrentCellInView(g);
        ExpectWholeColumnAtBoundary(g);
    }
    EXPECT_EQ(bar->value(), 0);

    // End and Home.
    QTest::keyClick(g.Grid, Qt::Key_End);
    EXPECT_EQ(CurrentColumn(g.Grid), 9);
    EXPECT_EQ(bar->value(), bar->maximum());
    ExpectCurrentCellInView(g);
    QTest::keyClick(g.Grid, Qt::Key_Home);
    EXPECT_EQ(CurrentColumn(g.Grid), 0);
    EXPECT_EQ(bar->value(), 0); // the row from its start
    ExpectCurrentCellInView(g);
    ExpectWholeColumnAtBoundary(g);
    QTest::keyClick(g.Grid, Qt::Key_Right);
    QTest::keyClick(g.Grid, Qt::Key_Right);
    EXPECT_EQ(bar->value(), 0); // the first scrolled column was in view

    // Tab forward across the row and on to the next one, Shift+Tab back.
    const int recNo = g.DataSet->RecNo();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(g.Grid, Qt::Key_Tab);
        ExpectCurrentCellInView(g);
        ExpectWholeColumnAtBoundary(g);
    }
    EXPECT_EQ(CurrentColumn(g.Grid), 0);
    EXPECT_EQ(g.DataSet->RecNo(), recNo + 1);
    QTest::keyClick(g.Grid, Qt::Key_Backtab);
    EXPECT_EQ(CurrentColumn(g.Grid), 9);
    EXPECT_EQ(g.DataSet->RecNo(), recNo);
    EXPECT_EQ(bar->value(), bar->maximum());
    ExpectCurrentCellInView(g);
}

// ------------------------------------------------------------------ wheel

TEST(DBGridEhColumnScroll, TheWheelMovesOneColumnPerNotch) {
    ScrollGrid g(2);
    QScrollBar* bar = g.Bar();
    QWidget* cells = g.Grid->viewport();
    // A sideways notch over the cells: one column each way.
    Wheel(cells, QPoint(-120, 0));
    EXPECT_EQ(bar->value(), 1);
    ExpectWholeColumnAtBoundary(g);
    Wheel(cells, QPoint(120, 0));
    EXPECT_EQ(bar->value(), 0);
    // Small steps of a fine wheel add up to one column.
    Wheel(cells, QPoint(-40, 0));
    Wheel(cells, QPoint(-40, 0));
    EXPECT_EQ(bar->value(), 0);
    Wheel(cells, QPoint(-40, 0));
    EXPECT_EQ(bar->value(), 1);
    ExpectWholeColumnAtBoundary(g);
    // Over the frozen columns as over the others.
    QWidget* frozen = nullptr;
    for (QTableView* v : g.Grid->findChildren<QTableView*>())
        if (v != g.Grid)
            frozen = v->viewport();
    ASSERT_NE(frozen, nullptr);
    Wheel(frozen, QPoint(-120, 0));
    EXPECT_EQ(bar->value(), 2);
    ExpectWholeColumnAtBoundary(g);
    // The plain wheel over the horizontal scroll bar scrolls it.
    Wheel(bar, QPoint(0, -120));
    EXPECT_EQ(bar->value(), 3);
    ExpectWholeColumnAtBoundary(g);
    // The plain wheel over the cells scrolls the rows only.
    const int top = g.Grid->TopDataRecNo();
    Wheel(cells, QPoint(0, -120));
    EXPECT_GT(g.Grid->TopDataRecNo(), top);
    EXPECT_EQ(bar->value(), 3);
    // Past the last column nothing moves.
    for (int i = 0; i < 20; ++i)
        Wheel(cells, QPoint(-120, 0));
    EXPECT_EQ(bar->value(), bar->maximum());
    ExpectWholeColumnAtBoundary(g);
}

// ------------------------------------------------------------ wide frozen

TEST(DBGridEhColumnScroll, FrozenColumnsWiderThanTheGridScrollWithTheRest) {
    // Frozen 80+60+50+90+70+110 = 460 pixels, wider than the cells' area.
    ScrollGrid g(6);
    QScrollBar* bar = g.Bar();
    EXPECT_FALSE(g.FrozenHeld());
    ASSERT_GT(bar->maximum(), 0);
    // Every column comes first in turn, at the cells' left edge.
    for (int p = 0; p <= bar->maximum(); ++p) {
        bar->setValue(p);
        EXPECT_EQ(g.FirstScrolled(), p + 1);
        ExpectWholeColumnAtBoundary(g);
    }
    EXPECT_LE(g.Grid->CellRect(10, 1).Right, g.ViewportRight());
    // And so does every column by the keys.
    g.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.Grid->hasFocus(); }, 5000));
    QTest::keyClick(g.Grid, Qt::Key_Home);
    for (int col = 1; col < 10; ++col) {
        QTest::keyClick(g.Grid, Qt::Key_Right);
        ExpectCurrentCellInView(g);
    }
    // Given room, the frozen columns stay put again, and the column shown
    // first stays first as far as it can.
    bar->setValue(0);
    g.Grid->resize(800, 260);
    QApplication::processEvents();
    EXPECT_TRUE(g.FrozenHeld());
    EXPECT_EQ(g.Grid->CellRect(7, 1).Left, g.Grid->viewport()->x() + 460);
    ExpectWholeColumnAtBoundary(g);
}

TEST(DBGridEhColumnScroll, FrozenColumnsThatLeaveNoRoomForTheWidestColumnScrollWithTheRest) {
    // Frozen 80+60 = 140 pixels; the widest other column is 110.
    ScrollGrid g(2);
    const auto roomFor = [&](int room) {
        g.Grid->resize(g.Grid->width() + room - (g.Grid->viewport()->width() - 140), 260);
        QApplication::processEvents();
        ASSERT_EQ(g.Grid->viewport()->width() - 140, room);
    };
    g.Bar()->setValue(2);
    ASSERT_EQ(g.FirstScrolled(), 5);
    roomFor(109);
    EXPECT_FALSE(g.FrozenHeld());
    // Narrowed, the frozen columns stay at the left as they were.
    EXPECT_EQ(g.Bar()->value(), 0);
    EXPECT_EQ(g.FirstScrolled(), 1);
    // Every column comes into view whole by the keys, C5 (110) as well.
    g.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.Grid->hasFocus(); }, 5000));
    for (int col = 1; col < 10; ++col) {
        QTest::keyClick(g.Grid, Qt::Key_Right);
        ASSERT_EQ(CurrentColumn(g.Grid), col);
        ExpectCurrentCellInView(g);
        ExpectWholeColumnAtBoundary(g);
    }
    roomFor(110);
    EXPECT_TRUE(g.FrozenHeld());
    ExpectWholeColumnAtBoundary(g);
    for (int col = 8; col >= 2; --col) {
        QTest::keyClick(g.Grid, Qt::Key_Left);
        ExpectCurrentCellInView(g);
        ExpectWholeColumnAtBoundary(g);
    }
}

TEST(DBGridEhColumnScroll, ResizingKeepsTheFirstScrolledColumn) {
    ScrollGrid g(2);
    QScrollBar* bar = g.Bar();
    bar->setValue(2);
    ASSERT_EQ(g.FirstScrolled(), 5);
    g.Grid->resize(380, 260);
    QApplication::processEvents();
    EXPECT_EQ(g.FirstScrolled(), 5);
    ExpectWholeColumnAtBoundary(g);
    // A wider column before it moves it by whole pixels, still at the edge.
    g.Grid->Columns()->Items(3)->SetWidth(30);
    QApplication::processEvents();
    EXPECT_EQ(g.FirstScrolled(), 5);
    EXPECT_EQ(g.Grid->CellRect(5, 1).Left, g.Boundary());
}

// ------------------------------------------------------------ focus cell

namespace {

// Pixels of this colour along the top edge of a cell.
int EdgeInk(const QImage& shot, const TRect& cell, QColor colour) {
    int n = 0;
    for (int x = cell.Left; x < cell.Right; ++x)
        if (shot.pixelColor(x, cell.Top) == colour)
            ++n;
    return n;
}

} // namespace

TEST(DBGridEhFocusCell, TheCurrentCellHasADottedFrameOverItsOwnColours) {
    ScrollGrid g(2, 600);
    g.Grid->SetOptionsEh(g.Grid->OptionsEh() | dghRowHighlight);
    g.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.Grid->hasFocus(); }, 5000));
    g.DataSet->SetRecNo(2);
    g.Grid->SetSelectedIndex(3);
    QImage shot = g.Grid->grab().toImage();
    const TRect current = g.Grid->CellRect(4, 2);
    // Dots in the font colour along its edge, the cell's colour inside; the
    // rest of the row (also selected) and the other rows have no frame.
    EXPECT_GT(EdgeInk(shot, current, Qt::black), current.Width() / 4);
    EXPECT_EQ(shot.pixelColor(current.Left + 2, current.Top + 2), ColumnColour(3));
    EXPECT_LT(EdgeInk(shot, current, Qt::black), current.Width() - 2); // dotted
    EXPECT_EQ(EdgeInk(shot, g.Grid->CellRect(5, 2), Qt::black), 0);
    EXPECT_EQ(EdgeInk(shot, g.Grid->CellRect(4, 3), Qt::black), 0);
    // The indicator still marks the current row.
    const TRect indicator = g.Grid->CellRect(0, 2);
    bool marked = false;
    for (int x = indicator.Left; x < indicator.Right; ++x)
        marked = marked || shot.pixelColor(x, (indicator.Top + indicator.Bottom) / 2) == Qt::black;
    EXPECT_TRUE(marked);

    // It follows the current cell, into the frozen columns too.
    QTest::keyClick(g.Grid, Qt::Key_Home);
    shot = g.Grid->grab().toImage();
    EXPECT_GT(EdgeInk(shot, g.Grid->CellRect(1, 2), Qt::black), kWidths[0] / 4);
    EXPECT_EQ(EdgeInk(shot, current, Qt::black), 0);

    // Only while the grid has the focus, and only with dghHighlightFocus.
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !g.Grid->hasFocus(); }, 5000));
    shot = g.Grid->grab().toImage();
    EXPECT_EQ(EdgeInk(shot, g.Grid->CellRect(1, 2), Qt::black), 0);
    other.hide();
    g.Grid->activateWindow();
    g.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.Grid->hasFocus(); }, 5000));
    g.Grid->SetOptionsEh(g.Grid->OptionsEh() & ~dghHighlightFocus);
    shot = g.Grid->grab().toImage();
    EXPECT_EQ(EdgeInk(shot, g.Grid->CellRect(1, 2), Qt::black), 0);
}
