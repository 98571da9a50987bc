// The list frame's grid presentation: sorting by real title clicks, the
// column-visibility menu, the cell colours and the copy keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QWindow>
#include <map>
#include <vector>

#include "ListFrameFixture.h"
#include "vcl/Clipbrd.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"

namespace {

// A shown form with one list frame, refreshed once. With `status` the rows
// carry the status field L_XGBZ.
struct Shown {
    // Host owns the form, and the form owns the frame created on it. Frame and Grid are therefore
    // plain pointers that become invalid when Host is destroyed, and nothing here frees them.
    FrameHost Host;
    TTestListFrame* Frame;
    TDBGridEh* Grid;

    // The order matters. Xml must be chosen before RefreshList, because the frame's refresh
    // handler reads it on each run, and the form must be on screen before a test sends it mouse
    // input.
    explicit Shown(bool status = false) {
        Frame = Host.Add(alClient);
        if (status)
            Frame->Xml = FixtureText("status.xml");
        Grid = Frame->DBGridEh1;
        Host.Show();
        Frame->RefreshList();
    }
    TADODataSet* DataSet() const { return Frame->ADODataSet1; }
    // False asks for a column the fixture has already declared. Tests that need an undeclared
    // column call ColumnByField themselves with true.
    TColumnEh* Column(const char* field) const {
        return Frame->ColumnByField(QString::fromUtf8(field), false);
    }
    // A real click on the column's title.
    void ClickTitle(TColumnEh* column) {
        QPoint local;
        // Grid column 0 lies before the data columns and grid row 0 holds the titles, hence
        // Index() + 1 and row 0. For example, d_rq is declared second, has Index 1, and its title
        // is cell (2, 0).
        QWidget* w = HitWidget(Grid, Centre(Grid->CellRect(column->Index() + 1, 0)), &local);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, local);
    }
    // Opens the grid's pop-up menu with a real right click on a data cell,
    // then closes it again.
    void OpenMenu() {
        const QPoint cell = Centre(Grid->CellRect(1, 1));
        const QPoint inForm = Grid->mapTo(Host.Form, cell);
        // The click goes to the native window, not to the grid widget, so it passes through Qt's
        // normal window input path, which also produces the context menu request. That is why the
        // point is mapped to form coordinates first.
        QTest::mouseClick(Host.Form->windowHandle(), Qt::RightButton, {}, inForm);
        // A fatal assertion in a helper returns only from the helper. If the menu does not appear
        // in five seconds the failure is recorded, but the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame->PopupMenu1->Menu()->isVisible(); }, 5000));
        Frame->PopupMenu1->Menu()->close();
    }
    // The item at the path (looked up without touching its click handler).
    TMenuItem* Item(const QString& path) {
        // Each part is searched among the children of the item found before it. Once a part is
        // missing, item stays null through the remaining parts, so an unknown path gives nullptr.
        TMenuItem* item = Frame->PopupMenu1->Items();
        for (const QString& part : path.split(u'|')) {
            item = item ? item->Find(part) : nullptr;
        }
        return item;
    }
};

// Only columns that carry a marker get an entry, so comparing the whole map also proves that no
// other column is marked. Names are upper-cased because the columns are declared in lower case
// while the expected maps use D_RQ and the like.
std::map<QString, TSortMarkerEh> Markers(TDBGridEh* grid) {
    std::map<QString, TSortMarkerEh> out;
    for (int i = 0; i < grid->Columns()->Count(); ++i) {
        TColumnEh* c = grid->Columns()->Items(i);
        if (c->Title()->SortMarker() != smNoneEh)
            out[c->FieldName().toUpper()] = c->Title()->SortMarker();
    }
    return out;
}

const QString kShow = QStringLiteral("显示");

// Whether the rows are ordered by the field (the current row is kept).
bool InOrder(TDataSet* ds, const QString& field, bool ascending) {
    // The scan moves the data set to its end, so the record number is saved and set again
    // afterwards. The order does not change in between, so the same number means the same row.
    const int recNo = ds->RecNo();
    std::vector<Variant> values;
    for (ds->First(); !ds->Eof(); ds->Next())
        values.push_back(ds->FieldByName(field)->AsVariant());
    ds->SetRecNo(recNo);
    // Equal neighbours are allowed, but at least one pair must differ. Ascending values 1, 1, 2
    // pass, while 1, 1, 1 fail, as does a set of fewer than two rows, so a column that cannot show
    // an order does not count as sorted.
    bool changes = false;
    for (size_t i = 1; i < values.size(); ++i) {
        if (ascending ? values[i] < values[i - 1] : values[i - 1] < values[i])
            return false;
        changes = changes || !(values[i] == values[i - 1]);
    }
    return changes;
}

} // namespace

// ------------------------------------------------------------------ sorting

TEST(Presentation, TitleClicksFollowTheMarkerTable) {
    Shown s;
    s.Frame->SetSortEnabled(true);
    TColumnEh* date = s.Column("d_rq");
    TColumnEh* book = s.Column("l_ztbh");
    std::vector<QWidget*> grabbersDuringSort;
    // The handler records who holds the mouse at each data change, which is the only moment the
    // test can look inside the click while the sort is running.
    s.Frame->dsData->OnDataChange = TDataChangeEvent(
        s.Frame, [&](TObject*, TField*) { grabbersDuringSort.push_back(QWidget::mouseGrabber()); });

    struct Step {
        const char* what;
        TColumnEh* clicked;
        const char* sort;
        std::map<QString, TSortMarkerEh> markers;
    };
    // The steps build on each other, as each starts from the marker the previous one left.
    // Clicking the marked column flips its direction, while clicking another column takes over the
    // direction of the marked one: date down followed by a click on book gives book down.
    const Step steps[] = {
        {"no marker: ascending", date, "d_rq ASC", {{"D_RQ", smUpEh}}},
        {"clicked marked up: descending", date, "d_rq DESC", {{"D_RQ", smDownEh}}},
        {"other marked down: descending", book, "l_ztbh DESC", {{"L_ZTBH", smDownEh}}},
        {"clicked marked down: ascending", book, "l_ztbh ASC", {{"L_ZTBH", smUpEh}}},
        {"other marked up: ascending", date, "d_rq ASC", {{"D_RQ", smUpEh}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Without this, the entries of the previous step would satisfy the check on the first
        // grabber below.
        grabbersDuringSort.clear();
        s.ClickTitle(step.clicked);
        EXPECT_EQ(s.DataSet()->Sort(), QString::fromUtf8(step.sort));
        EXPECT_EQ(Markers(s.Grid), step.markers);
        // The data really is in the new order.
        EXPECT_TRUE(InOrder(s.DataSet(), step.clicked->FieldName(),
                            QString::fromUtf8(step.sort).endsWith(QStringLiteral("ASC"))));
        // The frame held the mouse while it sorted and released it after.
        ASSERT_FALSE(grabbersDuringSort.empty());
        // Only the first entry is compared, because it stems from the click. InOrder has since
        // moved through the rows and may have added entries made when nobody held the mouse.
        EXPECT_EQ(grabbersDuringSort.front(), s.Frame);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST(Presentation, SortKeepsTheCurrentRow) {
    Shown s;
    s.Frame->SetSortEnabled(true);
    // Row6 starts as record 6, which gives the later check a known position to differ from.
    ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QStringLiteral("Row6")));
    ASSERT_EQ(s.DataSet()->RecNo(), 6);
    s.ClickTitle(s.Column("en_je"));
    EXPECT_EQ(s.DataSet()->Sort(), QStringLiteral("en_je ASC"));
    EXPECT_EQ(Current(s.DataSet()), QStringLiteral("Row6"));
    EXPECT_NE(s.DataSet()->RecNo(), 6); // the row moved with the sort
    // The second click reverses the order, so the row has to be found again after a descending
    // sort too.
    s.ClickTitle(s.Column("en_je"));
    EXPECT_EQ(Current(s.DataSet()), QStringLiteral("Row6"));
    // Checks that the grid's cursor followed the data set. Row() counts the title as row 0, so
    // with TopDataRecNo 1 and Row 4 the cursor is on record 4 - 1 + 1 = 4.
    EXPECT_EQ(s.Grid->Row() - 1 + s.Grid->TopDataRecNo(), s.DataSet()->RecNo());
}

TEST(Presentation, TitleClickWithoutAFieldChangesNothing) {
    Shown s;
    s.Frame->SetSortEnabled(true);
    // The field name is absent from the loaded data, so the column has a title to click but
    // nothing to sort by.
    TColumnEh* none = s.Frame->ColumnByField(QStringLiteral("_NOFIELD"), true);
    none->Title()->SetCaption(QStringLiteral("无"));
    // Sorting by a real column first gives the next click an existing order and marker that it
    // could wrongly disturb.
    s.ClickTitle(s.Column("d_rq"));
    s.ClickTitle(none);
    EXPECT_EQ(s.DataSet()->Sort(), QStringLiteral("d_rq ASC"));
    EXPECT_EQ(Markers(s.Grid), (std::map<QString, TSortMarkerEh>{{"D_RQ", smUpEh}}));
    EXPECT_EQ(none->Title()->SortMarker(), smNoneEh);
}

TEST(Presentation, SortingOffTitlesAreNoButtons) {
    Shown s;
    TColumnEh* date = s.Column("d_rq");
    EXPECT_FALSE(date->Title()->TitleButton());
    s.ClickTitle(date);
    EXPECT_EQ(s.DataSet()->Sort(), QString());
    EXPECT_TRUE(Markers(s.Grid).empty());

    s.Frame->SetSortEnabled(true);
    EXPECT_TRUE(date->Title()->TitleButton());
    s.ClickTitle(date);
    EXPECT_EQ(s.DataSet()->Sort(), QStringLiteral("d_rq ASC"));

    // Turning it off clears whatever handler the event held; sort text and
    // markers stay.
    int foreign = 0;
    // A handler that is not the frame's own is installed to show that switching off empties the
    // event whoever set it. The counter staying at 0 confirms that the later click reaches nobody.
    s.Grid->OnTitleBtnClick =
        TTitleEhClickEvent(s.Grid, [&](TObject*, int, TColumnEh*) { ++foreign; });
    s.Frame->SetSortEnabled(false);
    EXPECT_FALSE(s.Grid->OnTitleBtnClick);
    EXPECT_FALSE(date->Title()->TitleButton());
    s.ClickTitle(date);
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(s.DataSet()->Sort(), QStringLiteral("d_rq ASC"));
    EXPECT_EQ(Markers(s.Grid), (std::map<QString, TSortMarkerEh>{{"D_RQ", smUpEh}}));
}

TEST(Presentation, FailuresPassOnAndReleaseTheMouse) {
    Shown s;
    s.Frame->SetSortEnabled(true);
    s.ClickTitle(s.Column("d_rq"));

    // A field the recordset rejects: the markers stay as they were.
    TColumnEh* bogus = s.Frame->ColumnByField(QStringLiteral("NO_SUCH"), true);
    // The method is called directly so that the exception reaches the test. Thrown from a
    // simulated click it would have to cross Qt's event delivery, which does not support
    // exceptions.
    EXPECT_THROW(TBaseListFrame::SortGridByField(s.Grid, bogus->FieldName()), EDatabaseError);
    EXPECT_EQ(s.DataSet()->Sort(), QStringLiteral("d_rq ASC"));
    EXPECT_EQ(Markers(s.Grid), (std::map<QString, TSortMarkerEh>{{"D_RQ", smUpEh}}));

    // A failure inside the click's work passes to the caller; the mouse is
    // free again.
    s.Frame->dsData->OnDataChange = TDataChangeEvent(s.Frame, [&](TObject*, TField*) {
        // Confirms that the mouse is held at the moment of the throw. Otherwise the check for a
        // free mouse afterwards would pass even if it had never been grabbed.
        EXPECT_EQ(QWidget::mouseGrabber(), s.Frame);
        throw Exception(QStringLiteral("boom"));
    });
    // Called directly for the same reason as above. Comparing the message shows that the original
    // exception arrives and is neither swallowed nor replaced.
    EXPECT_EQ(ErrorOf([&] { s.Frame->GridTitleBtnClick(s.Grid, 0, s.Column("en_je")); }),
              QStringLiteral("boom"));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // A closed data set: nothing happens.
    s.Frame->dsData->OnDataChange = nullptr;
    // The throwing handler is gone by now, so closing cannot raise "boom". D_RQ is marked up, so a
    // sort that went ahead would turn its marker down, and an unchanged marker shows that the call
    // did nothing.
    s.DataSet()->Close();
    TBaseListFrame::SortGridByField(s.Grid, QStringLiteral("D_RQ"));
    EXPECT_EQ(Markers(s.Grid), (std::map<QString, TSortMarkerEh>{{"D_RQ", smUpEh}}));
}

// -------------------------------------------------------------- column menu

TEST(Presentation, ColumnMenuListsTheColumnsUnderShow) {
    Shown s;
    int ownPopups = 0;
    // Kept in a variable so that the end of the test can compare the menu's restored handler with
    // it.
    const TNotifyEvent own(s.Frame, [&](TObject*) { ++ownPopups; });
    s.Frame->PopupMenu1->OnPopup = own;
    // A bar in a title splits it into menu levels, so this column appears as 本期 inside a submenu
    // 金额.
    s.Column("en_je")->Title()->SetCaption(QStringLiteral("金额|本期"));
    s.Column("vc_bz")->Title()->SetCaption(QStringLiteral("日期")); // shares d_rq's title
    s.Column("l_tzlb")->SetVisible(false);
    s.Frame->SetColVisibility(true);
    s.OpenMenu();
    EXPECT_EQ(ownPopups, 1); // the menu's own handler still runs

    TMenuItem* root = s.Frame->PopupMenu1->Items();
    TMenuItem* show = s.Item(kShow);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->Parent(), root);
    EXPECT_TRUE(show->Visible());
    // The position is remembered to show later that the items are reused. It must be above 0
    // because the separator is expected directly before this item.
    const int p = root->IndexOf(show);
    ASSERT_GT(p, 0);
    EXPECT_EQ(root->Items(p - 1)->Caption(), QStringLiteral("-"));
    EXPECT_TRUE(root->Items(p - 1)->Visible());

    struct Expect {
        const char* path;
        int tag;
        bool checked;
    };
    // The tag is the column's index. d_rq (1) and vc_bz (4) share the title 日期 and so share one
    // item, which ends up with tag 4. That is why five columns give only four entries.
    const Expect expected[] = {
        {"显示|账套", 0, true},
        {"显示|日期", 4, true}, // the later column
        {"显示|类型", 2, false},
        {"显示|金额|本期", 3, true},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.path);
        TMenuItem* item = s.Item(QString::fromUtf8(e.path));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Tag, e.tag);
        EXPECT_EQ(item->Checked(), e.checked);
    }
    // One item each: 账套, 日期, 类型 and the submenu 金额.
    EXPECT_EQ(show->Count(), 4);
    EXPECT_EQ(s.Item(QStringLiteral("显示|金额"))->Count(), 1);

    // A second pop-up finds the items again; a column item hides its column.
    s.OpenMenu();
    EXPECT_EQ(show->Count(), 4);
    EXPECT_EQ(root->IndexOf(show), p);
    // Triggering the action runs the item's click handler as a user's choice would, without the
    // menu having to be open.
    s.Item(QStringLiteral("显示|账套"))->MenuAction()->trigger();
    EXPECT_FALSE(s.Column("l_ztbh")->Visible());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // Off: "显示" and its separator hide and the menu has its handler back.
    s.Frame->SetColVisibility(false);
    EXPECT_FALSE(show->Visible());
    EXPECT_FALSE(root->Items(p - 1)->Visible());
    EXPECT_EQ(s.Frame->PopupMenu1->OnPopup, own);
    // Opening the menu once more shows that the restored handler does not bring the hidden items
    // back.
    s.OpenMenu();
    EXPECT_FALSE(show->Visible());
    // On again: both show at the next pop-up.
    s.Frame->SetColVisibility(true);
    s.OpenMenu();
    EXPECT_TRUE(show->Visible());
    EXPECT_TRUE(root->Items(p - 1)->Visible());
    // The item is the last one in the menu, at index p, so the total must be p + 1. A duplicate
    // would raise it.
    EXPECT_EQ(root->Count(), p + 1); // no second separator or "显示"
}

TEST(Presentation, TheLastVisibleColumnStays) {
    Shown s;
    s.Frame->SetColVisibility(true);
    s.OpenMenu();
    const char* paths[] = {"显示|账套", "显示|日期", "显示|类型", "显示|金额"};
    for (const char* path : paths) {
        s.Item(QString::fromUtf8(path))->MenuAction()->trigger();
        // The menu is opened again after each choice so that the check marks read below reflect
        // the columns as they now are.
        s.OpenMenu();
    }
    TMenuItem* last = s.Item(QStringLiteral("显示|备注"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->Checked());
    for (const char* path : paths)
        EXPECT_FALSE(s.Item(QString::fromUtf8(path))->Checked()) << path;
    // Four of the five columns are hidden by now, so this choice would leave an empty grid. It has
    // to be refused, and the item must still be checked at the next pop-up.
    last->MenuAction()->trigger();
    EXPECT_TRUE(s.Column("vc_bz")->Visible());
    s.OpenMenu();
    EXPECT_TRUE(last->Checked());
    // Showing a hidden one again works.
    s.Item(QStringLiteral("显示|日期"))->MenuAction()->trigger();
    EXPECT_TRUE(s.Column("d_rq")->Visible());
}

TEST(Presentation, MenuItemByPathBuildsNestedItems) {
    Shown s;
    TPopupMenu* menu = s.Frame->PopupMenu1;
    int clicks = 0;
    const TNotifyEvent onClick(s.Frame, [&](TObject*) { ++clicks; });
    // Without the create flag a missing path gives null and adds no items.
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(menu, QStringLiteral("A|B"), false, onClick), nullptr);
    // Blanks around the whole path are dropped, and the missing parent A is created along with B.
    // Only the final item's click is tested for the handler.
    TMenuItem* b = TBaseListFrame::MenuItemByPath(menu, QStringLiteral("  A|B "), true, onClick);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), QStringLiteral("B"));
    EXPECT_EQ(b->Parent()->Caption(), QStringLiteral("A"));
    EXPECT_EQ(b->Parent()->Parent(), menu->Items());
    // The menu owns the created item, so the item is freed with it and callers must not free it.
    EXPECT_EQ(b->Owner(), menu);
    b->Click();
    EXPECT_EQ(clicks, 1);
    // Found again (caption case ignored); no handler given clears it.
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(menu, QStringLiteral("a|b"), false, nullptr), b);
    EXPECT_FALSE(b->OnClick);
    // Empty parts and empty paths give none.
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(menu, QStringLiteral("A|"), true, nullptr), nullptr);
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(menu, QStringLiteral("|B"), true, nullptr), nullptr);
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(menu, QStringLiteral("  "), true, nullptr), nullptr);
    EXPECT_EQ(TBaseListFrame::MenuItemByPath(nullptr, QStringLiteral("A"), true, nullptr), nullptr);
    // The failed calls above, "A|" in particular, must not leave a half-built item under A.
    EXPECT_EQ(b->Parent()->Count(), 1);
}

// ----------------------------------------------------------- cell colours

namespace {

// Blue marks selected rows, or the current row in single selection. Green marks the remaining even
// record numbers, and odd ones stay white. Red is the font colour of changed rows while
// verification is on.
const TColor kBlue = RGB(223, 232, 246);
const TColor kGreen = RGB(245, 255, 240);
const TColor kRed = RGB(255, 0, 0);

// The background and font colour the grid drew each record with, read from
// the cell parameters of the data columns.
struct CellLog {
    struct Cell {
        TColor background;
        TColor font;
    };
    std::map<int, std::vector<Cell>> byRecNo;

    explicit CellLog(Shown& s) {
        for (const char* f : {"l_ztbh", "d_rq", "vc_bz"}) {
            TDataSet* ds = s.DataSet();
            // The column event receives the parameters after the frame has chosen the row's
            // colours, so the log holds the result and not the defaults. The record number is read
            // while the cell is drawn, when the data set stands on that record.
            s.Column(f)->OnGetCellParams =
                TGetColCellParamsEventEh(s.Frame, [this, ds](TObject*, bool, TColCellParamsEh* p) {
                    byRecNo[ds->RecNo()].push_back({p->Background, p->Font.Color});
                });
        }
    }
    // The one background of a record (every cell alike), or clNone.
    TColor Background(int recNo) const { return Same(recNo, &Cell::background); }
    TColor Font(int recNo) const { return Same(recNo, &Cell::font); }
    // clNone stands for both a record that was not drawn and one whose cells disagree, such as
    // blue, blue, white. Either way the comparison with an expected colour fails. The member
    // pointer lets background and font share this code.
    TColor Same(int recNo, TColor Cell::*member) const {
        auto it = byRecNo.find(recNo);
        if (it == byRecNo.end() || it->second.empty())
            return clNone;
        for (const Cell& c : it->second)
            if (c.*member != it->second.front().*member)
                return clNone;
        return it->second.front().*member;
    }
};

// The colour of the rendered cell's background: a point near its top right
// corner, where no text is drawn.
QColor CellBackground(const QImage& image, TDBGridEh* grid, int gridCol, int recNo) {
    // Turns a record number into a grid row, with row 0 being the title. If the grid is scrolled
    // so that record 3 is on top, record 3 is row 3 - 3 + 1 = 1. The record must be in view.
    const TRect r = grid->CellRect(gridCol, recNo - grid->TopDataRecNo() + 1);
    // Two pixels down keeps clear of the focus frame on the cell's top edge, and four pixels in
    // keeps clear of the right border.
    return image.pixelColor(r.Right - 4, r.Top + 2);
}

// Whether the rendered cell holds text pixels of roughly this colour.
bool HasTextOf(const QImage& image, TDBGridEh* grid, int gridCol, int recNo, QColor colour) {
    const TRect r = grid->CellRect(gridCol, recNo - grid->TopDataRecNo() + 1);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Smoothed text rarely has the pure colour, so each channel may differ by up to 59. A
            // pixel of (200, 40, 40) counts as red, with differences 55, 40 and 40, but not as
            // black, where red differs by 200.
            if (std::abs(c.red() - colour.red()) < 60 &&
                std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                return true;
        }
    return false;
}

} // namespace

TEST(Presentation, RowColoursSelectedEvenAndOdd) {
    Shown s;
    s.Grid->setFocus();
    ASSERT_TRUE(s.DataSet()->Locate(QStringLiteral("VC_BZ"), Variant(QStringLiteral("Row3")), 0));
    CellLog log(s);
    // Rendering the grid also fires the column events, so the log must be attached before this
    // line. The log then shows what was requested, and the image shows what was painted.
    const QImage image = s.Grid->grab().toImage();
    ASSERT_GE(s.Grid->VisibleDataRowCount(), 6);
    const int bzCol = s.Column("vc_bz")->Index() + 1;
    for (int recNo = 1; recNo <= 6; ++recNo) {
        SCOPED_TRACE(recNo);
        // The current row wins over the stripes: record 3 is blue, 2, 4 and 6 are green, 1 and 5
        // are white.
        const TColor want = recNo == 3 ? kBlue : recNo % 2 == 0 ? kGreen : clWhite;
        EXPECT_EQ(log.Background(recNo), want);
        EXPECT_EQ(log.Font(recNo), clBlack);
        EXPECT_EQ(CellBackground(image, s.Grid, bzCol, recNo), ColorToQColor(want));
    }
}

TEST(Presentation, SelectedRowsAreBlueWhereverTheCurrentRowIs) {
    Shown s;
    s.Frame->SetMultiSelect(true);
    ASSERT_TRUE(s.Frame->SelectList());
    s.Frame->SelectList()->Clear();
    for (const char* marker : {"Row2", "Row5"}) {
        ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QString::fromUtf8(marker)));
        // The selection stores the key of the current row, so the data set has to be moved to each
        // row before it is added.
        s.Frame->SelectList()->Add(s.Frame->CurrentKey());
    }
    ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QStringLiteral("Row3")));
    CellLog log(s);
    const QImage image = s.Grid->grab().toImage();
    const int bzCol = s.Column("vc_bz")->Index() + 1;
    // Record 3 is current but not in the selection, so with multiple selection on it keeps its
    // odd-row white. Records 2 and 5 are blue because they were added, whether even or odd.
    const TColor want[] = {clWhite, kBlue, clWhite, kGreen, kBlue, kGreen};
    for (int recNo = 1; recNo <= 6; ++recNo) {
        SCOPED_TRACE(recNo);
        EXPECT_EQ(log.Background(recNo), want[recNo - 1]);
        EXPECT_EQ(CellBackground(image, s.Grid, bzCol, recNo), ColorToQColor(want[recNo - 1]));
    }
}

// Black pixels along the top edge of a rendered cell.
int TopEdgeInk(const QImage& image, const TRect& r) {
    int n = 0;
    for (int x = r.Left; x < r.Right; ++x)
        if (image.pixelColor(x, r.Top) == QColor(Qt::black))
            ++n;
    return n;
}

TEST(Presentation, TheCurrentCellIsFramedOverTheRowColours) {
    Shown s;
    s.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Grid->hasFocus(); }, 5000));
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multiple selection" : "single selection");
        s.Frame->SetMultiSelect(multi);
        if (multi) {
            s.Frame->SelectList()->Clear();
            ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QStringLiteral("Row2")));
            s.Frame->SelectList()->Add(s.Frame->CurrentKey());
        }
        ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QStringLiteral("Row3")));
        // Computed again in each pass, after the selection mode is set, so that it matches the
        // grid's present columns. SetSelectedIndex counts from 0 without the leading grid column,
        // hence bzCol - 1.
        const int bzCol = s.Column("vc_bz")->Index() + 1;
        s.Grid->SetSelectedIndex(bzCol - 1);
        const QImage image = s.Grid->grab().toImage();
        const auto cell = [&](int col, int recNo) {
            return s.Grid->CellRect(col, recNo - s.Grid->TopDataRecNo() + 1);
        };
        // The current cell: dotted, with the row's own colour inside.
        const TColor row3 = multi ? clWhite : kBlue;
        // The two bounds tell a dotted line from none and from a solid one. For a cell 100 pixels
        // wide, the black pixels must number more than 25 and fewer than 98, so alternating dots,
        // about 50, pass.
        EXPECT_GT(TopEdgeInk(image, cell(bzCol, 3)), cell(bzCol, 3).Width() / 4);
        EXPECT_LT(TopEdgeInk(image, cell(bzCol, 3)), cell(bzCol, 3).Width() - 2);
        EXPECT_EQ(CellBackground(image, s.Grid, bzCol, 3), ColorToQColor(row3));
        // No other cell has a frame: not the current row's others, not the
        // selected or the even rows.
        EXPECT_EQ(TopEdgeInk(image, cell(bzCol - 1, 3)), 0);
        EXPECT_EQ(TopEdgeInk(image, cell(bzCol, 2)), 0);
        EXPECT_EQ(TopEdgeInk(image, cell(bzCol, 4)), 0);
        EXPECT_EQ(CellBackground(image, s.Grid, bzCol, 2), ColorToQColor(multi ? kBlue : kGreen));
    }
}

TEST(Presentation, ChangedRowsAreRedWhileVerificationIsOn) {
    Shown s(true);
    // Status per record: 0, 1, 2, 3, empty, 2, 0, 1.
    const bool changed[] = {false, true, true, true, false, true, false, true};
    // Verification is switched on first and then off on the same rows, so the second pass shows
    // that the red goes away again.
    for (bool verify : {true, false}) {
        SCOPED_TRACE(verify ? "verification on" : "verification off");
        s.Frame->SetVerifyEnabled(verify);
        ASSERT_EQ(s.Frame->VerifyEnabled(), verify);
        CellLog log(s);
        const QImage image = s.Grid->grab().toImage();
        ASSERT_GE(s.Grid->VisibleDataRowCount(), 8);
        // Verification adds its columns in front.
        const int bzCol = s.Column("vc_bz")->Index() + 1;
        for (int recNo = 1; recNo <= 8; ++recNo) {
            SCOPED_TRACE(recNo);
            const bool red = verify && changed[recNo - 1];
            EXPECT_EQ(log.Font(recNo), red ? kRed : clBlack);
            EXPECT_EQ(HasTextOf(image, s.Grid, bzCol, recNo, Qt::red), red);
            // Looking for text in the expected colour as well shows that the cell was painted at
            // all. A blank cell would pass the check for missing red.
            EXPECT_TRUE(HasTextOf(image, s.Grid, bzCol, recNo, red ? Qt::red : Qt::black));
        }
    }
}

TEST(Presentation, AStatusThatIsNotAWholeNumberPaintsAsStatusZero) {
    Shown s;
    // The status as text: "abc" and "1.5" are no status, " 2" and "3" are.
    QString xml = FixtureText("status.xml");
    // The field is redeclared as a string so that values which are not numbers can be loaded. A
    // replacement that finds no match changes nothing silently, which is why the field type is
    // asserted after the refresh.
    xml.replace(
        QStringLiteral("dt:type='ui1' dt:maxLength='1' rs:precision='3' rs:fixedlength='true'"),
        QStringLiteral("dt:type='string' rs:dbtype='str' dt:maxLength='10'"));
    xml.replace(QStringLiteral("VC_BZ='Row2' L_XGBZ='1'"),
                QStringLiteral("VC_BZ='Row2' L_XGBZ='abc'"));
    xml.replace(QStringLiteral("VC_BZ='Row3' L_XGBZ='2'"),
                QStringLiteral("VC_BZ='Row3' L_XGBZ='1.5'"));
    xml.replace(QStringLiteral("VC_BZ='Row6' L_XGBZ='2'"),
                QStringLiteral("VC_BZ='Row6' L_XGBZ=' 2'"));
    s.Frame->Xml = xml;
    s.Frame->RefreshList();
    ASSERT_EQ(s.DataSet()->FieldByName(QStringLiteral("L_XGBZ"))->DataType(), ftString);
    s.Frame->SetVerifyEnabled(true);
    // Status per record: 0, abc, 1.5, 3, empty, " 2", 0, 1.
    const bool changed[] = {false, false, false, true, false, true, false, true};
    CellLog log(s);
    const QImage image = s.Grid->grab().toImage();
    ASSERT_GE(s.Grid->VisibleDataRowCount(), 8);
    const int bzCol = s.Column("vc_bz")->Index() + 1;
    for (int recNo = 1; recNo <= 8; ++recNo) {
        SCOPED_TRACE(recNo);
        EXPECT_EQ(log.Font(recNo), changed[recNo - 1] ? kRed : clBlack);
        // Every row is painted, the last ones included.
        EXPECT_TRUE(
            HasTextOf(image, s.Grid, bzCol, recNo, changed[recNo - 1] ? Qt::red : Qt::black));
    }
}

// --------------------------------------------------------------- copy keys

TEST(Presentation, CopyKeysPutTheCellTextOnTheClipboard) {
    Shown s(true);
    s.Frame->SetVerifyEnabled(true);
    // The status column as verification declares it (found when it exists).
    TColumnEh* status = s.Frame->ColumnByField(QStringLiteral("L_XGBZ"), true);
    // Keys and texts pair up by position: status 2 is the second key and shows the second text,
    // 修改. Row3 has status 2, so the stored value and the displayed text differ and the two copy
    // commands can be told apart.
    status->KeyList()->SetCommaText(QStringLiteral("1,2,3"));
    status->PickList()->SetCommaText(QStringLiteral("新增,修改,删除"));
    ASSERT_TRUE(GoTo(s.DataSet(), QStringLiteral("VC_BZ"), QStringLiteral("Row3")));
    s.Grid->SetSelectedIndex(status->Index());
    s.Grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.Grid->hasFocus(); }, 5000));

    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        const char* copied;
    };
    // Ctrl is required, Shift switches from the stored value to the displayed text, and Alt makes
    // no difference.
    const Case cases[] = {
        {"Ctrl+C: the field's text", Qt::ControlModifier, "2"},
        {"Ctrl+Shift+C: the text shown", Qt::ControlModifier | Qt::ShiftModifier, "修改"},
        {"Ctrl+Alt+C counts as Ctrl+C", Qt::ControlModifier | Qt::AltModifier, "2"},
        {"Ctrl+Alt+Shift+C counts as Ctrl+Shift+C",
         Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "修改"},
        {"C alone copies nothing", Qt::NoModifier, "unchanged"},
        {"Shift+C copies nothing", Qt::ShiftModifier, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A known text is placed first in each case, so that a key that copies nothing is noticed
        // and the result of the previous case cannot pass for a new one.
        Clipboard()->SetAsText(QStringLiteral("unchanged"));
        QTest::keyClick(s.Grid, Qt::Key_C, c.modifiers);
        EXPECT_EQ(Clipboard()->AsText(), QString::fromUtf8(c.copied));
    }
    // The key goes on to the grid as it came.
    int key = 67;
    // The handler takes the key by reference, and by VCL convention setting it to 0 would stop
    // further handling. It must stay 67, the code of C, and the current row must not move.
    s.Frame->DBGridEh1KeyDown(s.Grid, key, ssCtrl);
    EXPECT_EQ(key, 67);
    EXPECT_EQ(Current(s.DataSet()), QStringLiteral("Row3"));
}
