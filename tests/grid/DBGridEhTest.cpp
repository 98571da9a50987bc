// The data-aware grid over a real ADO data set, driven with real input on
// the offscreen platform.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>

#include "GridFixture.h"
#include "ModalDialogWatcher.h"
#include "grid/ToolCtrlsEh.h"
#include "rtl/Classes.h"
#include "vcl/Menus.h"

namespace {

QColor PixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// The view's current index counts rows from 0 while RecNo counts from 1, so record 5 is row 4.
// Without a current index Qt gives an invalid one, and the result is -1.
int RowOf(TDBGridEh* grid) {
    return grid->currentIndex().row();
}

} // namespace

// ------------------------------------------------------------- columns

TEST(DBGridEhColumns, AddMoveFreeAndResolveFields) {
    // With false the fixture leaves the grid without columns, so the count of 3 below comes from
    // the three Add calls alone.
    GridFixture f(5, false);
    TDBGridColumnsEh* cols = f.Grid->Columns();
    TColumnEh* a = cols->Add();
    a->SetFieldName(QStringLiteral("id"));
    TColumnEh* b = cols->Add();
    b->SetFieldName(QStringLiteral("Name"));
    TColumnEh* c = cols->Add();
    c->SetFieldName(QStringLiteral("_Select"));
    ASSERT_EQ(cols->Count(), 3);
    EXPECT_EQ(f.Grid->model()->columnCount(), 3);

    // Fields are found without regard to case; a name the data set lacks has none.
    ASSERT_NE(a->Field(), nullptr);
    EXPECT_EQ(a->Field()->FieldName(), QStringLiteral("ID"));
    EXPECT_EQ(c->Field(), nullptr);
    EXPECT_EQ(c->DisplayText(), QString());
    // Titles default to the field's label, numbers to the right.
    EXPECT_EQ(b->Title()->Caption(), QStringLiteral("NAME"));
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("_Select"));
    EXPECT_EQ(a->Alignment(), taRightJustify);
    EXPECT_EQ(b->Alignment(), taLeftJustify);
    a->SetAlignment(taCenter);
    EXPECT_EQ(a->Alignment(), taCenter);

    c->SetIndex(0);
    EXPECT_EQ(cols->Items(0), c);
    EXPECT_EQ(a->Index(), 1);
    // With three columns the valid indexes are 0 to 2, so 3 is ignored rather than clamped to the
    // last place or answered with an exception.
    c->SetIndex(3); // out of range: stays
    EXPECT_EQ(c->Index(), 0);

    // Freeing a column takes it out of the collection and out of the model. The later ones move
    // up, so a goes from index 1 back to 0, and c must not be used from here on.
    c->Free();
    ASSERT_EQ(cols->Count(), 2);
    EXPECT_EQ(cols->Items(0), a);
    EXPECT_EQ(f.Grid->model()->columnCount(), 2);
    EXPECT_THROW(cols->Items(2), EListError);

    // Hidden columns keep their grid column but have no rectangle.
    b->SetVisible(false);
    // Grid column 0 is the indicator and grid row 0 the titles, so CellRect(2, 1) is the second
    // column, b, in the first data row. The same offset of one holds wherever the indicator and
    // titles are shown.
    EXPECT_TRUE(f.Grid->CellRect(2, 1).IsEmpty());
    EXPECT_FALSE(f.Grid->CellRect(1, 1).IsEmpty());
    b->SetVisible(true);
    EXPECT_FALSE(f.Grid->CellRect(2, 1).IsEmpty());
}

// A column is stretched only when both its own AutoFitColWidth and the grid's AutoFitColWidths are
// on. The column with a plain width of 60 keeps it throughout, and the fitted one takes what is
// left of the viewport.
TEST(DBGridEhColumns, AutoFitColWidthsFillTheClientWidth) {
    GridFixture f(3, false);
    TColumnEh* fixed = f.Grid->Columns()->Add();
    fixed->SetFieldName(QStringLiteral("ID"));
    fixed->SetWidth(60);
    TColumnEh* fitted = f.Grid->Columns()->Add();
    fitted->SetFieldName(QStringLiteral("NAME"));
    fitted->SetWidth(50);
    fitted->SetAutoFitColWidth(true);
    // Only with the grid's AutoFitColWidths.
    EXPECT_EQ(f.Grid->CellRect(2, 1).Width(), 49);
    f.Grid->SetAutoFitColWidths(true);
    const int client = f.Grid->viewport()->width();
    // CellRect is in the grid's own coordinates, so the viewport's x is added. The last pixel of
    // the viewport holds the column line, hence the - 1.
    EXPECT_EQ(f.Grid->CellRect(2, 1).Right, f.Grid->viewport()->x() + client - 1);
    // Width() still returns the width that was set. The stretched width shows only in the cell
    // rectangle.
    EXPECT_EQ(fitted->Width(), 50);
    f.Grid->resize(600, 260);
    EXPECT_EQ(f.Grid->CellRect(2, 1).Right,
              f.Grid->viewport()->x() + f.Grid->viewport()->width() - 1);
    EXPECT_EQ(f.Grid->CellRect(1, 1).Width(), 59);
}

TEST(DBGridEhColumns, KeyListShowsPickListText) {
    GridFixture f(4, false);
    TColumnEh* kind = f.Grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("KIND"));
    // Keys and texts are paired by position: key 1 shows the first pick list item and key 2 the
    // second. Row 1 has KIND 1 + 1 % 2 = 2 and so shows the second.
    kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
    kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
    TColumnEh* amt = f.Grid->Columns()->Add();
    amt->SetFieldName(QStringLiteral("AMT"));
    // The format is set on the field, not on the column, and the column's text has to follow it:
    // row 1 holds 1.5 and shows as 1.50.
    static_cast<TNumericField*>(f.DataSet->FieldByName(QStringLiteral("AMT")))
        ->SetDisplayFormat(QStringLiteral("0.00"));

    // Row i has KIND 1 + i % 2: row 1 -> 2, row 2 -> 1.
    struct Case {
        int row;
        QString kind;
        QString amount;
    };
    const Case cases[] = {{1, QStringLiteral("回补"), QStringLiteral("1.50")},
                          {2, QStringLiteral("计提"), QStringLiteral("3.00")},
                          {3, QStringLiteral("回补"), QStringLiteral("4.50")}};
    for (const Case& c : cases) {
        // Through the model (which reads the row as the active record) ...
        QAbstractItemModel* model = f.Grid->model();
        // Model rows count from 0 and records from 1, hence the - 1. Model columns hold only the
        // data columns, so column 0 is KIND and not the indicator.
        EXPECT_EQ(model->data(model->index(c.row - 1, 0)).toString(), c.kind) << c.row;
        EXPECT_EQ(model->data(model->index(c.row - 1, 1)).toString(), c.amount) << c.row;
        // ... and for the current record.
        f.DataSet->SetRecNo(c.row);
        EXPECT_EQ(kind->DisplayText(), c.kind);
    }
    // Reading a row through the model leaves the current record alone.
    f.DataSet->SetRecNo(3);
    (void)f.Grid->model()->data(f.Grid->model()->index(0, 0));
    EXPECT_EQ(f.DataSet->RecNo(), 3);

    // A value missing from the key list shows nothing, or the chosen item.
    kind->KeyList()->SetCommaText(QStringLiteral("1"));
    // Record 1 has KIND 2, which the shortened key list no longer holds. The text is empty until
    // NotInKeyListIndex names an item of the pick list; index 1 is its second one.
    f.DataSet->SetRecNo(1);
    EXPECT_EQ(kind->DisplayText(), QString());
    kind->SetNotInKeyListIndex(1);
    EXPECT_EQ(kind->DisplayText(), QStringLiteral("回补"));
}

// A check box column takes its state from a Boolean field directly, or from the position of the
// field's value in the key list. The painted boxes are then compared as well, so that the state is
// known to reach the screen.
TEST(DBGridEhColumns, CheckboxStates) {
    GridFixture f(4, false);
    TColumnEh* flag = f.Grid->Columns()->Add();
    flag->SetFieldName(QStringLiteral("FLAG"));
    flag->SetCheckboxes(true);
    TColumnEh* kind = f.Grid->Columns()->Add();
    kind->SetFieldName(QStringLiteral("KIND"));
    kind->SetCheckboxes(true);
    // First key checked, second unchecked, anything else greyed.
    kind->KeyList()->SetCommaText(QStringLiteral("2,1"));
    f.DataSet->SetRecNo(1); // FLAG true, KIND 2
    EXPECT_EQ(flag->CheckboxState(), cbChecked);
    EXPECT_EQ(kind->CheckboxState(), cbChecked);
    f.DataSet->SetRecNo(2); // FLAG false, KIND 1
    EXPECT_EQ(flag->CheckboxState(), cbUnchecked);
    EXPECT_EQ(kind->CheckboxState(), cbUnchecked);
    // The current record still has KIND 1, which is neither 7 nor 8, so the state is neither
    // checked nor unchecked.
    kind->KeyList()->SetCommaText(QStringLiteral("7,8"));
    EXPECT_EQ(kind->CheckboxState(), cbGrayed);

    // Checked and unchecked rows paint differently in the check-box column.
    f.Grid->SetOptionsEh(0);
    f.Grid->SetFrozenCols(0);
    const QImage image = Render(f.Grid);
    const TRect r1 = f.Grid->CellRect(1, 1);
    const TRect r2 = f.Grid->CellRect(1, 2);
    ASSERT_FALSE(r1.IsEmpty());
    int differences = 0;
    // Both rectangles have the same size, so pixels are compared at equal offsets from each cell's
    // corner. Row 1 has FLAG true and row 2 has it false.
    for (int dx = 0; dx < r1.Width(); ++dx)
        for (int dy = 0; dy < r1.Height(); ++dy)
            if (image.pixel(r1.Left + dx, r1.Top + dy) != image.pixel(r2.Left + dx, r2.Top + dy))
                ++differences;
    EXPECT_GT(differences, 5);
}

TEST(DBGridEhPaint, PaintButtonControlDrawsTheState) {
    // Each call draws into a fresh white image with the same rectangle and flags, so two results
    // can differ only through the state or the enabled flag.
    const auto draw = [](TCheckBoxState state, bool enabled) {
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintButtonControlEh(&p, TRect(3, 3, 16, 16), clWhite, bcsCheckboxEh, 0, false, true,
                             enabled, state);
        return image;
    };
    const QImage unchecked = draw(cbUnchecked, true);
    const QImage checked = draw(cbChecked, true);
    const QImage grayed = draw(cbGrayed, true);
    QImage blank(20, 20, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    EXPECT_NE(unchecked, blank);
    EXPECT_NE(checked, unchecked);
    EXPECT_NE(grayed, checked);
    EXPECT_NE(draw(cbChecked, false), checked);
}

// --------------------------------------------------------------- frozen

TEST(DBGridEhFrozen, FrozenColumnsStayWhenScrollingSideways) {
    GridFixture f(20);
    f.Grid->SetFrozenCols(2);
    QScrollBar* bar = f.Grid->horizontalScrollBar();
    // The columns must be wider than the viewport. With no scroll range the frozen columns would
    // stay in place trivially and the checks after the scroll would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    // The viewport begins to the right of the indicator. Its x in the grid's coordinates is where
    // the first data column starts, and where a frozen one has to stay.
    const int dataLeft = f.Grid->viewport()->x();
    const TRect frozen0 = f.Grid->CellRect(1, 1);
    const TRect frozen1 = f.Grid->CellRect(2, 1);
    const TRect later = f.Grid->CellRect(4, 1);
    EXPECT_EQ(frozen0.Left, dataLeft);

    bar->setValue(bar->maximum());
    EXPECT_EQ(f.Grid->CellRect(1, 1), frozen0);
    EXPECT_EQ(f.Grid->CellRect(2, 1), frozen1);
    EXPECT_LT(f.Grid->CellRect(4, 1).Left, later.Left);
    // The title of a frozen column stays as well.
    const TRect title = f.Grid->CellRect(1, 0);
    EXPECT_EQ(title.Left, dataLeft);

    // What is painted there is the frozen column: its text, not a later one's.
    EXPECT_EQ(f.Grid->MouseCoord(Centre(frozen0).x(), Centre(frozen0).y()), (TGridCoord{1, 1}));
    int drawnFrozen = 0;
    // While scrolled to the end, the first column is counted only if it is drawn at the left edge
    // of the data area. An unfrozen column 0 would lie left of that edge by now.
    f.Grid->OnDrawColumnCell = TDrawColumnEhCellEvent(
        f.Grid, [&](TObject*, const TRect& rect, int dataCol, TColumnEh*, TGridDrawState) {
            if (dataCol == 0 && rect.Left == dataLeft)
                ++drawnFrozen;
        });
    (void)Render(f.Grid);
    EXPECT_GT(drawnFrozen, 0);

    // A real click on the frozen column after scrolling selects it.
    f.Grid->SetSelectedIndex(5);
    ClickAt(f.Grid, Centre(f.Grid->CellRect(1, 3)));
    EXPECT_EQ(f.Grid->SelectedIndex(), 0);
    EXPECT_EQ(f.DataSet->RecNo(), 3);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Moving to a later column keeps it out from under the frozen ones.
    bar->setValue(bar->maximum());
    f.Grid->SetSelectedIndex(2);
    f.Grid->scrollTo(f.Grid->currentIndex());
    // Data column 2 is the first that is not frozen. Scrolling it merely into the viewport is not
    // enough, as the two frozen columns cover the left part; it has to start at or after the right
    // edge of the second one.
    EXPECT_GE(f.Grid->CellRect(3, f.Grid->Row()).Left, frozen1.Right);

    f.Grid->SetFrozenCols(0);
    bar->setValue(bar->maximum());
    EXPECT_LT(f.Grid->CellRect(1, 1).Left, dataLeft);
}

// ----------------------------------------------------------- current row

TEST(DBGridEhCurrentRow, FollowsTheDataSetBothWays) {
    GridFixture f(100000);
    EXPECT_EQ(f.Grid->model()->rowCount(), 100000);
    EXPECT_EQ(RowOf(f.Grid), 0);

    f.DataSet->SetRecNo(5);
    EXPECT_EQ(RowOf(f.Grid), 4);
    f.DataSet->SetRecNo(50000);
    EXPECT_EQ(RowOf(f.Grid), 49999);
    // Scrolled into view.
    const int top = f.Grid->TopDataRecNo();
    EXPECT_LE(top, 50000);
    EXPECT_GE(top + f.Grid->VisibleDataRowCount(), 50000);

    // A real click on the third visible row makes its record current.
    ClickAt(f.Grid, Centre(f.Grid->CellRect(2, 3)));
    EXPECT_EQ(f.DataSet->RecNo(), top + 2);
    EXPECT_EQ(f.Grid->SelectedIndex(), 1);
    EXPECT_EQ(f.Grid->Row(), 3);
    EXPECT_EQ(f.Grid->Col(), 2);

    // So does a click on the indicator.
    ClickAt(f.Grid, Centre(f.Grid->CellRect(0, 5)));
    EXPECT_EQ(f.DataSet->RecNo(), top + 4);
    EXPECT_EQ(f.Grid->SelectedIndex(), 1);

    // Keys move the data set too.
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_Down);
    EXPECT_EQ(f.DataSet->RecNo(), top + 5);
    QTest::keyClick(f.Grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.DataSet->RecNo(), 100000);
    QTest::keyClick(f.Grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.DataSet->RecNo(), 1);

    // A new order resets the grid once and keeps following the data set.
    QSignalSpy resets(f.Grid->model(), &QAbstractItemModel::modelReset);
    f.DataSet->SetSort(QStringLiteral("ID DESC"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(RowOf(f.Grid), f.DataSet->RecNo() - 1);
}

// The grid makes the clicked row current before it calls OnMouseDown, so a handler can read the
// clicked record straight from the data set. The record number is therefore captured inside the
// handler and not after the click.
TEST(DBGridEhCurrentRow, MouseDownSeesTheClickedRowCurrent) {
    GridFixture f(30);
    // No record has the number -1, so the check on the number fails if the handler is not called.
    int seenRecNo = -1;
    TMouseButton seenButton = mbMiddle;
    TShiftState seenShift = 0;
    QPoint seenPoint;
    f.Grid->OnMouseDown = TMouseEvent(
        f.Grid, [&](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            EXPECT_EQ(sender, static_cast<TObject*>(f.Grid));
            seenRecNo = f.DataSet->RecNo();
            seenButton = button;
            seenShift = shift;
            seenPoint = QPoint(x, y);
        });
    const QPoint p = Centre(f.Grid->CellRect(3, 4));
    ClickAt(f.Grid, p, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(seenRecNo, 4);
    EXPECT_EQ(seenButton, mbLeft);
    // The shift state holds the pressed button as well as the modifier keys, so a Ctrl+click with
    // the left button gives both flags.
    EXPECT_EQ(seenShift, ssLeft | ssCtrl);
    // The handler gets its point in the grid's coordinates, the same that CellRect and MouseCoord
    // use, whichever child widget received the press.
    EXPECT_EQ(seenPoint, p);
    EXPECT_EQ(f.Grid->MouseCoord(seenPoint.x(), seenPoint.y()), (TGridCoord{3, 4}));

    // A right click moves the current row as well.
    ClickAt(f.Grid, Centre(f.Grid->CellRect(1, 6)), Qt::RightButton);
    EXPECT_EQ(seenRecNo, 6);
    EXPECT_EQ(seenButton, mbRight);
    EXPECT_EQ(seenShift, ssRight);

    // A double click: OnDblClick, then a press with ssDouble.
    int dblClicks = 0;
    f.Grid->OnDblClick = TNotifyEvent(f.Grid, [&](TObject*) { ++dblClicks; });
    DoubleClickAt(f.Grid, Centre(f.Grid->CellRect(2, 2)));
    EXPECT_EQ(dblClicks, 1);
    EXPECT_TRUE(seenShift & ssDouble);
    EXPECT_EQ(f.DataSet->RecNo(), 2);
    EXPECT_EQ(f.Grid->LastMousePos(), Centre(f.Grid->CellRect(2, 2)));
    // On a title too (the handler decides what to do with it).
    DoubleClickAt(f.Grid, Centre(f.Grid->CellRect(2, 0)));
    EXPECT_EQ(dblClicks, 2);
    EXPECT_EQ(f.Grid->MouseCoord(f.Grid->LastMousePos().x(), f.Grid->LastMousePos().y()).Y, 0);
}

// ---------------------------------------------------------- coordinates

TEST(DBGridEhCoordinates, MouseCoordFollowsIndicatorAndTitles) {
    // The expected coordinates shift with the options. The first data cell is {1, 1} with
    // indicator and titles, {0, 1} without the indicator, {1, 0} without the titles and {0, 0}
    // with neither. A point on no cell gives {-1, -1}.
    struct Case {
        const char* where;
        bool indicator;
        bool titles;
        int dx; // from the data area's left edge
        int dy; // from the data area's top edge, in rows (fraction by + 0.5)
        TGridCoord expected;
    };
    // Column widths are 80; the data set has 3 rows.
    const Case cases[] = {
        {"first data cell", true, true, 5, 0, {1, 1}},
        {"second row, second column", true, true, 85, 1, {2, 2}},
        {"indicator", true, true, -3, 1, {0, 2}},
        {"title", true, true, 5, -1, {1, 0}},
        {"corner", true, true, -3, -1, {0, 0}},
        {"below the last row", true, true, 5, 4, {-1, -1}},
        {"right of the last column", true, true, 805, 0, {-1, -1}},
        {"no indicator: first data cell", false, true, 5, 0, {0, 1}},
        {"no indicator: title", false, true, 85, -1, {1, 0}},
        {"no titles: first data cell", true, false, 5, 0, {1, 0}},
        {"no titles: indicator", true, false, -3, 2, {0, 2}},
        {"neither: first data cell", false, false, 5, 0, {0, 0}},
        {"neither: third row", false, false, 165, 2, {2, 2}},
    };
    GridFixture f(3);
    // At this width all ten columns of 80 pixels fit, so an offset of 85 falls in the second one
    // and 805 lies past the last, which ends at 800.
    f.Grid->resize(900, 260);
    for (const Case& c : cases) {
        TDBGridOptions options = dgColLines | dgRowLines | dgColumnResize;
        if (c.indicator)
            options |= dgIndicator;
        if (c.titles)
            options |= dgTitles;
        f.Grid->SetOptions(options);
        const QRect vp = f.Grid->viewport()->geometry();
        const int rh = f.Grid->RowHeight();
        const int x = vp.left() + c.dx;
        // A negative dy means a point 3 pixels above the viewport, which is in the title row.
        // Otherwise the point is the middle of a row: dy 1 gives one and a half row heights below
        // the viewport's top.
        const int y = c.dy < 0 ? vp.top() - 3 : vp.top() + c.dy * rh + rh / 2;
        EXPECT_EQ(f.Grid->MouseCoord(x, y), c.expected) << c.where;
    }
    // Rows count from the top visible row, as a data grid keeps only those.
    GridFixture big(200);
    big.DataSet->SetRecNo(150);
    const QRect vp = big.Grid->viewport()->geometry();
    EXPECT_EQ(big.Grid->MouseCoord(vp.left() + 5, vp.top() + 2).Y, 1);
    // Row() is relative to the top visible row too, so the current cell must survive the way from
    // coordinate to rectangle and back, even at record 150.
    const TRect current = big.Grid->CellRect(big.Grid->Col(), big.Grid->Row());
    EXPECT_EQ(big.Grid->MouseCoord(Centre(current).x(), Centre(current).y()),
              (TGridCoord{big.Grid->Col(), big.Grid->Row()}));
}

// ---------------------------------------------------------------- titles

TEST(DBGridEhTitles, TitleButtonsRaiseTitleBtnClick) {
    GridFixture f(5);
    std::vector<std::pair<int, TColumnEh*>> buttonClicks;
    std::vector<TColumnEh*> titleClicks;
    // The column number passed to this event is the data column's index, without the indicator. A
    // click on grid column 3 reports 2.
    f.Grid->OnTitleBtnClick = TTitleEhClickEvent(f.Grid, [&](TObject*, int col, TColumnEh* column) {
        buttonClicks.push_back({col, column});
    });
    f.Grid->OnTitleClick =
        TDBGridEhClickEvent(f.Grid, [&](TColumnEh* column) { titleClicks.push_back(column); });

    // Titles that are not buttons: only the title click.
    ClickAt(f.Grid, Centre(f.Grid->CellRect(2, 0)));
    EXPECT_TRUE(buttonClicks.empty());
    ASSERT_EQ(titleClicks.size(), 1u);
    EXPECT_EQ(titleClicks[0], f.Grid->Columns()->Items(1));

    // The grid's default makes every title a button.
    f.Grid->ColumnDefValues().Title.TitleButton = true;
    f.Grid->ColumnDefValuesChanged();
    ClickAt(f.Grid, Centre(f.Grid->CellRect(3, 0)));
    ASSERT_EQ(buttonClicks.size(), 1u);
    EXPECT_EQ(buttonClicks[0].first, 2);
    EXPECT_EQ(buttonClicks[0].second, f.Grid->Columns()->Items(2));
    // A title that is a button still raises the plain title click too, so that list grows from 1
    // to 2.
    EXPECT_EQ(titleClicks.size(), 2u);

    // A column of its own choice, a press that leaves the title, a frozen title.
    f.Grid->Columns()->Items(0)->Title()->SetTitleButton(false);
    ClickAt(f.Grid, Centre(f.Grid->CellRect(1, 0)));
    EXPECT_EQ(buttonClicks.size(), 1u);
    QPoint local;
    // Mouse events must go to the widget that really lies under the point, in that widget's
    // coordinates. Press and release are sent separately here because the release has to fall 200
    // pixels below, outside the title, where it must not count as a click.
    QWidget* header = HitWidget(f.Grid, Centre(f.Grid->CellRect(2, 0)), &local);
    QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseMove(header, local + QPoint(0, 200));
    QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, local + QPoint(0, 200));
    EXPECT_EQ(buttonClicks.size(), 1u);
    f.Grid->SetFrozenCols(2);
    f.Grid->horizontalScrollBar()->setValue(f.Grid->horizontalScrollBar()->maximum());
    // After the scroll, another title would lie at this place if the columns were not frozen. The
    // reported index 1 shows that the click reached the frozen title.
    ClickAt(f.Grid, Centre(f.Grid->CellRect(2, 0)));
    ASSERT_EQ(buttonClicks.size(), 2u);
    EXPECT_EQ(buttonClicks[1].first, 1);
    // The current row stays where it was.
    EXPECT_EQ(f.DataSet->RecNo(), 1);
}

TEST(DBGridEhTitles, SortMarkersAreDrawn) {
    GridFixture f(3);
    TColumnEh* column = f.Grid->Columns()->Items(1);
    const TRect title = f.Grid->CellRect(2, 0);
    // The whole grid is painted and only the title's rectangle is kept, so differences elsewhere
    // do not count. Taking the marker away must give back exactly the first image.
    const auto titleImage = [&] {
        return Render(f.Grid).copy(title.ToQRect());
    };
    const QImage none = titleImage();
    column->Title()->SetSortMarker(smUpEh);
    const QImage up = titleImage();
    column->Title()->SetSortMarker(smDownEh);
    const QImage down = titleImage();
    EXPECT_NE(up, none);
    EXPECT_NE(down, none);
    EXPECT_NE(up, down);
    column->Title()->SetSortMarker(smNoneEh);
    EXPECT_EQ(titleImage(), none);
}

// --------------------------------------------------------------- painting

TEST(DBGridEhPaint, CellParamsColoursArePainted) {
    GridFixture f(10);
    f.Grid->SetOptionsEh(dghFixed3D | dghRowHighlight);
    const TColor green = RGB(40, 200, 60);
    const TColor blue = RGB(223, 232, 246);
    std::set<int> recNos;
    std::vector<TGridDrawState> currentRowStates;
    f.Grid->OnGetCellParams = TGetCellEhParamsEvent(
        f.Grid, [&](TObject*, TColumnEh*, TFont* font, TColor& background, TGridDrawState state) {
            // The painted row is the active record.
            const int recNo = f.DataSet->RecNo();
            recNos.insert(recNo);
            background = clWhite;
            // Selection is tested before the even record number, so the current row would be blue
            // whatever its number. Record 3 is odd and would otherwise be white, so blue there can
            // only come from the selected state.
            if (state & gdSelected)
                background = blue;
            else if (recNo % 2 == 0)
                background = green;
            font->Color = clBlack;
        });
    f.DataSet->SetRecNo(3);
    const QImage image = Render(f.Grid);
    // The current record is back after painting.
    EXPECT_EQ(f.DataSet->RecNo(), 3);
    EXPECT_TRUE(recNos.count(1) && recNos.count(2) && recNos.count(4));

    // Samples a point close to the cell's upper right corner, inside the grid lines, to read the
    // background rather than the text. Call it only for cells that were visible in the rendered
    // image.
    const auto pixel = [&](int col, int row) {
        const TRect r = f.Grid->CellRect(col, row);
        return PixelAt(image, r.Right - 3, r.Top + 2);
    };
    EXPECT_EQ(pixel(2, 1), ColorToQColor(clWhite));
    EXPECT_EQ(pixel(2, 2), ColorToQColor(green));
    EXPECT_EQ(pixel(2, 4), ColorToQColor(green));
    // The whole current row is selected with dghRowHighlight.
    EXPECT_EQ(pixel(2, 3), ColorToQColor(blue));
    EXPECT_EQ(pixel(4, 3), ColorToQColor(blue));
    EXPECT_EQ(pixel(4, 5), ColorToQColor(clWhite));
}

TEST(DBGridEhPaint, ColumnCellParamsAndDrawColumnCell) {
    GridFixture f(10);
    f.Grid->SetOptionsEh(0);
    TColumnEh* sel = f.Grid->Columns()->Add();
    // The data set has no field of this name, so the box has no value of its own and its state
    // comes from the handler below. Moving the column to index 0 pushes ID to grid column 2 and
    // NAME to 3.
    sel->SetFieldName(QStringLiteral("_Select"));
    sel->SetCheckboxes(true);
    sel->SetIndex(0);
    int paramsCalls = 0;
    sel->OnGetCellParams =
        TGetColCellParamsEventEh(sel, [&](TObject* sender, bool editMode, TColCellParamsEh* p) {
            EXPECT_EQ(sender, static_cast<TObject*>(sel));
            EXPECT_FALSE(editMode);
            ++paramsCalls;
            // While a cell is painted its row is the active record, so RecNo tells which row the
            // handler is asked about. Only record 2 gets a checked box.
            p->CheckboxState = f.DataSet->RecNo() == 2 ? cbChecked : cbUnchecked;
            p->Background = RGB(250, 10, 10);
        });
    bool rectsMatch = true;
    int drawCalls = 0;
    f.Grid->OnDrawColumnCell =
        TDrawColumnEhCellEvent(f.Grid, [&](TObject*, const TRect& rect, int dataCol,
                                           TColumnEh* column, TGridDrawState state) {
            ++drawCalls;
            EXPECT_EQ(f.Grid->Columns()->Items(dataCol), column);
            // Turns the active record into a grid row: with record 1 on top, record 2 is row 2 - 1
            // + 1 = 2, below the titles in row 0. The rectangle passed to the handler must be the
            // one CellRect gives for that cell.
            const int row = f.DataSet->RecNo() - f.Grid->TopDataRecNo() + 1;
            if (f.Grid->CellRect(dataCol + 1, row) != rect)
                rectsMatch = false;
            // Without dghRowHighlight only the current cell is selected, not its whole row. That
            // is record 1 in the first column.
            EXPECT_EQ((state & gdSelected) != 0, f.DataSet->RecNo() == 1 && dataCol == 0);
            // Paint over the NAME cells: the canvas is ready for it.
            if (column->FieldName() == QLatin1String("NAME")) {
                f.Grid->Canvas()->Brush.Color = RGB(0, 0, 250);
                f.Grid->Canvas()->FillRect(rect);
            }
        });
    const QImage image = Render(f.Grid);
    EXPECT_GT(paramsCalls, 0);
    EXPECT_GT(drawCalls, 0);
    EXPECT_TRUE(rectsMatch);
    const TRect name = f.Grid->CellRect(3, 2);
    EXPECT_EQ(PixelAt(image, name.Left + 3, name.Top + 3), QColor(0, 0, 250));
    const TRect box = f.Grid->CellRect(1, 3);
    // One pixel in from the corner lies outside the box itself, so this reads the background set
    // in the cell parameters.
    EXPECT_EQ(PixelAt(image, box.Left + 1, box.Top + 1), QColor(250, 10, 10));
    // The checked row's box differs from an unchecked one.
    const TRect checked = f.Grid->CellRect(1, 2);
    // Records 2 and 3 have the same background and neither is the current one, so the images
    // differ only by the box.
    EXPECT_NE(image.copy(checked.ToQRect()), image.copy(box.ToQRect()));
}

// Painting must cost the same however many records there are. The records seen while drawing have
// to lie between the top record and the last visible one, and the number of cells drawn is bounded
// by the visible rows and columns.
TEST(DBGridEhPaint, OnlyVisibleRowsAreRead) {
    GridFixture f(100000);
    std::set<int> recNos;
    int calls = 0;
    f.Grid->OnDrawColumnCell = TDrawColumnEhCellEvent(
        f.Grid, [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) {
            ++calls;
            recNos.insert(f.DataSet->RecNo());
        });
    f.DataSet->SetRecNo(60000);
    (void)Render(f.Grid);
    const int visible = f.Grid->VisibleDataRowCount();
    const int top = f.Grid->TopDataRecNo();
    ASSERT_GT(visible, 3);
    EXPECT_LE(static_cast<int>(recNos.size()), visible);
    EXPECT_GE(*recNos.begin(), top);
    EXPECT_LT(*recNos.rbegin(), top + visible);
    EXPECT_TRUE(recNos.count(60000));
    // Columns that fit in 420 pixels: at most 6 of 80 pixels.
    EXPECT_LE(calls, visible * 6);
    EXPECT_EQ(f.DataSet->RecNo(), 60000);
}

TEST(DBGridEhPaint, DisableControlsHoldsRepaintAndReset) {
    GridFixture f(50);
    int drawCalls = 0;
    f.Grid->OnDrawColumnCell = TDrawColumnEhCellEvent(
        f.Grid, [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) { ++drawCalls; });
    f.DataSet->SetRecNo(2);
    QSignalSpy resets(f.Grid->model(), &QAbstractItemModel::modelReset);

    f.DataSet->DisableControls();
    // The calls nest: two DisableControls need two EnableControls before the grid follows the data
    // set again.
    f.DataSet->DisableControls();
    f.DataSet->SetRecNo(10);
    f.DataSet->SetSort(QStringLiteral("ID DESC"));
    f.DataSet->SetRecNo(20);
    (void)Render(f.Grid);
    EXPECT_EQ(drawCalls, 0);
    EXPECT_EQ(resets.count(), 0);
    // The grid still stands on record 2, where it was before the controls were disabled, though
    // the data set has moved on twice and has a new order.
    EXPECT_EQ(RowOf(f.Grid), 1);
    f.DataSet->EnableControls();
    EXPECT_EQ(resets.count(), 0);

    f.DataSet->EnableControls();
    // The moves and the new order held back meanwhile come out as a single reset, after which the
    // grid is on record 20, row 19.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(RowOf(f.Grid), 19);
    (void)Render(f.Grid);
    EXPECT_GT(drawCalls, 0);
    EXPECT_EQ(f.DataSet->RecNo(), 20);
}

// An exception must not travel through Qt's event handling, so the grid catches what a draw
// handler throws and shows its message in a dialog. It does so once, not on every repaint, as
// otherwise each paint after the dialog would open another.
TEST(DBGridEhPaint, HandlerFailureIsReportedOnceNotThrownIntoQt) {
    GridFixture f(20);
    int calls = 0;
    f.Grid->OnDrawColumnCell = TDrawColumnEhCellEvent(
        f.Grid, [&](TObject*, const TRect&, int, TColumnEh*, TGridDrawState) {
            ++calls;
            throw EDatabaseError(QStringLiteral("cell failed"));
        });
    ModalDialogWatcher watcher;
    // repaint() paints at once, unlike update(), so there are exactly two paints. Each stops at
    // its first failing cell, which makes two calls in all.
    f.Grid->viewport()->repaint();
    f.Grid->viewport()->repaint();
    // The rest of each paint is skipped after the first failure.
    EXPECT_EQ(calls, 2);
    // The dialog is not shown during the paint itself, so the test has to let the event loop run
    // until it appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.Count() >= 1; }, 5000));
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("cell failed"));
    // Once per data state: a new order may report again.
    f.DataSet->SetSort(QStringLiteral("ID DESC"));
    f.Grid->viewport()->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.Count() == 2; }, 5000));
    // The handler refers to the local counter, which is destroyed before the fixture. Clearing it
    // here keeps a late paint of the grid from calling it.
    f.Grid->OnDrawColumnCell = nullptr;
}

TEST(DBGridEhPaint, RowHeightAndWordWrap) {
    GridFixture f(5);
    f.Grid->SetRowHeight(27);
    EXPECT_EQ(f.Grid->rowHeight(0), 27);
    EXPECT_EQ(f.Grid->CellRect(1, 2).Height(), 26); // less the row line
    f.Grid->SetFrozenCols(1);
    // The frozen column must use the new row height as well, or its rows would drift away from
    // those beside it.
    EXPECT_EQ(f.Grid->CellRect(1, 2).Top, f.Grid->CellRect(2, 2).Top);

    // A long text wraps onto a second line only with WordWrap.
    TColumnEh* name = f.Grid->Columns()->Items(1);
    name->SetWidth(40);
    // Counts the pixel rows of the NAME cell that hold at least one dark pixel, with a grey value
    // below 128. A second line of text adds its own rows, so the count grows with the number of
    // lines.
    const auto inkRows = [&] {
        const QImage image = Render(f.Grid);
        const TRect r = f.Grid->CellRect(2, 1);
        int rows = 0;
        for (int y = r.Top; y < r.Bottom; ++y) {
            bool ink = false;
            for (int x = r.Left; x < r.Right; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink = true;
            rows += ink;
        }
        return rows;
    };
    // Measured before wrapping is switched on. The text set below is too long for a column of 40
    // pixels, so with WordWrap its ink must cover at least 4 pixel rows more.
    const int oneLine = inkRows();
    f.DataSet->FieldByName(QStringLiteral("NAME"))->OnGetText = TFieldGetTextEvent(
        f.DataSet, [](TField*, QString& text, bool) { text = QStringLiteral("aaa bbb ccc"); });
    name->SetWordWrap(true);
    EXPECT_GT(inkRows(), oneLine + 3);
}

// ------------------------------------------------------------------- keys

TEST(DBGridEhKeys, KeyDownSeesVirtualKeysAndMayConsumeThem) {
    GridFixture f(20);
    std::vector<std::pair<int, TShiftState>> keys;
    bool consumeDown = false;
    // The key is passed by reference, and a handler that sets it to 0 keeps the grid from acting
    // on it. The codes are Windows virtual keys rather than Qt's: 67 for C, 40 for Down and 116
    // for F5.
    f.Grid->OnKeyDown = TKeyEvent(f.Grid, [&](TObject*, int& key, TShiftState shift) {
        keys.push_back({key, shift});
        if (consumeDown && key == 40)
            key = 0;
    });
    // A known text is put on the clipboard first, so that any copying by the grid on Ctrl+C would
    // show.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_C, Qt::ControlModifier);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().first, 67);
    EXPECT_EQ(keys.back().second, ssCtrl);
    // The grid copies nothing by itself.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(f.Grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(keys.back().first, 67);
    EXPECT_EQ(keys.back().second, ssCtrl | ssShift);

    QTest::keyClick(f.Grid, Qt::Key_Down);
    EXPECT_EQ(keys.back().first, 40);
    EXPECT_EQ(f.DataSet->RecNo(), 2);
    consumeDown = true;
    QTest::keyClick(f.Grid, Qt::Key_Down);
    // The key was set to 0 in the handler, so the record stays at 2 instead of moving to 3.
    EXPECT_EQ(f.DataSet->RecNo(), 2);
    QTest::keyClick(f.Grid, Qt::Key_F5);
    EXPECT_EQ(keys.back().first, 116);
}

// Tab and Shift+Tab move between the cells and never leave the grid, also
// at its last and first cell; Ctrl+Tab and Ctrl+Shift+Tab give the focus to
// the next and the previous control.
TEST(DBGridEhKeys, TabStaysInsideAndCtrlTabLeaves) {
    // Locals are destroyed in reverse order, so the grid goes first and takes itself off the
    // window's children. Declared the other way round, the window would delete the grid as its
    // child and the fixture would free it again.
    QWidget window; // freed after the grid, which the fixture frees
    GridFixture f(2);
    f.Grid->SetOptions(f.Grid->Options() | dgTabs);
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    layout->addWidget(before);
    // The order in which the controls join the window gives Qt's focus chain: the first edit, the
    // grid, the second edit. The grid must therefore get its parent before the second edit is
    // made.
    f.Grid->setParent(&window);
    layout->addWidget(f.Grid);
    auto* after = new QLineEdit(&window);
    layout->addWidget(after);
    window.resize(420, 360);
    window.show();
    window.activateWindow();
    // A widget has the focus only in the active window, so nothing below can be checked before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    f.Grid->setFocus();
    ASSERT_TRUE(f.Grid->hasFocus());

    // From the first cell back past the start, then forward over every
    // cell of both rows and past the end: the focus stays and the column moves.
    QTest::keyClick(f.Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(f.Grid->hasFocus());
    // The test does not fix where Shift+Tab leads from the first cell, so column and record are
    // set back before the moves that are checked exactly.
    f.Grid->SetSelectedIndex(0);
    f.DataSet->First();
    QTest::keyClick(f.Grid, Qt::Key_Tab);
    EXPECT_TRUE(f.Grid->hasFocus());
    EXPECT_EQ(f.Grid->SelectedIndex(), 1);
    QTest::keyClick(f.Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(f.Grid->hasFocus());
    EXPECT_EQ(f.Grid->SelectedIndex(), 0);
    // Two rows of ten columns make 20 cells. Starting on the first, 19 presses reach the last one
    // and the remaining two try to go past it.
    for (int i = 0; i < 2 * 10 + 1; ++i) {
        QTest::keyClick(f.Grid, Qt::Key_Tab);
        ASSERT_TRUE(f.Grid->hasFocus()) << i;
    }

    QTest::keyClick(f.Grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return after->hasFocus(); }, 5000));
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return before->hasFocus(); }, 5000));
    // Without dgTabs Tab leaves as in any control.
    f.Grid->SetOptions(f.Grid->Options() & ~dgTabs);
    f.Grid->setFocus();
    QTest::keyClick(f.Grid, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return after->hasFocus(); }, 5000));
}

TEST(DBGridEhKeys, ContextMenuOpensThePopupMenuOnEveryPart) {
    GridFixture f(10);
    f.Grid->SetFrozenCols(1);
    // The menu has no owner, so the test frees it itself at the end.
    TPopupMenu* menu = new TPopupMenu(nullptr);
    int popups = 0;
    menu->OnPopup = TNotifyEvent(menu, [&](TObject*) { ++popups; });
    f.Grid->SetPopupMenu(menu);
    // A data cell, a frozen cell, a title.
    for (const TRect& r :
         {f.Grid->CellRect(3, 2), f.Grid->CellRect(1, 2), f.Grid->CellRect(3, 0)}) {
        QPoint local;
        // Data cells, frozen cells and titles need not belong to the same widget, so the event
        // goes to the one found under the point, with the position in that widget's coordinates
        // and on the screen.
        QWidget* target = HitWidget(f.Grid, Centre(r), &local);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
        // The menu is closed again before the next part is tried, so that each event has to open
        // it anew and raise OnPopup.
        menu->Menu()->hide();
    }
    EXPECT_EQ(popups, 3);
    EXPECT_EQ(menu->PopupComponent(), static_cast<TComponent*>(f.Grid));
    // A freed menu is dropped.
    menu->Free();
    // The grid must notice that the menu is gone, as it would otherwise keep a pointer to a
    // destroyed object.
    EXPECT_EQ(f.Grid->PopupMenu(), nullptr);
}

// -------------------------------------------------------------- lifetime

TEST(DBGridEhLifetime, FreedSourceOrDataSetLeavesTheGridEmpty) {
    {
        GridFixture f(10);
        f.Source->Free();
        // The fixture's own pointer is cleared too, as it would otherwise point to a destroyed
        // object when the fixture is torn down.
        f.Source = nullptr;
        EXPECT_EQ(f.Grid->DataSource(), nullptr);
        EXPECT_EQ(f.Grid->model()->rowCount(), 0);
        EXPECT_EQ(f.Grid->Columns()->Items(0)->Field(), nullptr);
        (void)Render(f.Grid);
        // With no rows the click hits no cell. Painting and clicking must both cope with a grid
        // that has columns but no data source.
        ClickAt(f.Grid, QPoint(f.Grid->viewport()->x() + 10, f.Grid->viewport()->y() + 10));
        EXPECT_EQ(f.Grid->SelectedField(), nullptr);
    }
    {
        GridFixture f(10);
        f.DataSet->Free();
        f.DataSet = nullptr;
        // The data source still exists here, but it must have let go of the freed data set, or the
        // grid would reach a destroyed object through it.
        EXPECT_EQ(f.Grid->DataSet(), nullptr);
        EXPECT_EQ(f.Grid->model()->rowCount(), 0);
        (void)Render(f.Grid);
    }
    {
        // A closed data set shows no rows; reopening shows them again.
        GridFixture f(10);
        f.DataSet->Close();
        EXPECT_EQ(f.Grid->model()->rowCount(), 0);
        f.DataSet->Open();
        EXPECT_EQ(f.Grid->model()->rowCount(), 10);
        // A new recordset resets the grid to its rows.
        f.DataSet->SetRecordset(Recordset::Create(GridStore(3)));
        EXPECT_EQ(f.Grid->model()->rowCount(), 3);
    }
}

TEST(DBGridEhLifetime, DataSourceIsAPublishedProperty) {
    GridFixture f(2);
    // The property is read by name through Qt's meta-object system. For an unknown name the
    // variant is invalid and the cast gives a null pointer, so the comparison fails.
    const QVariant value = f.Grid->property("DataSource");
    EXPECT_EQ(qvariant_cast<TDataSource*>(value), f.Source);
}
