// The ledger window end to end as a host drives it: the module loaded with
// dlopen, the window made by Fxjjthbtz, the host's business service answering
// the ledger query and the real common run-time library's dictionary, the
// filters changed by real input, the frame's commands enabled by the grants.
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "ModalDialogWatcher.h"
#include "ModuleHost.h"
#include "data/ADODB.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "module/IModuleForm.h"
#include "module/lwFxjjthbtz.h"
#include "tests/ledger/LedgerTestService.h"
#include "vcl/ActnList.h"
#include "vcl/Menus.h"
#include "vcl/Messages.h"
#include "vcl/ToolBar.h"
#include "vcl/TreeView.h"

namespace {

// Null when the owner has no component of that name or it is of another type. Only the given owner
// is asked: names such as acRefresh repeat in every frame, so a frame's parts are looked up
// through that frame and the tool bar's through the window.
template <typename T> T* Named(TComponent* owner, const char* name) {
    return dynamic_cast<T*>(owner->FindComponent(QString::fromLatin1(name)));
}

// Each test gets one window from the module, with FService as the business service behind it and
// FDir holding the host's settings file. Both members outlive the window, which TearDown frees
// before they are destroyed.
class LedgerWindowTest : public ::testing::Test {
protected:
    // The services are registered before the entry is called, so the window finds them from its
    // start. If an assertion stops this function the test body is skipped, but TearDown still runs
    // and may meet a null window.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_NE(ModuleEntry(), nullptr);
        RegisterHostServices(Services());
        // One row for each account set 1 to 5. The service's answer is not narrowed to the chosen
        // set: the tests expect five records after choosing set 3 alone.
        for (int book = 1; book <= 5; ++book) {
            TLedgerTestRow row;
            row.Book = book;
            FService.Rows << row;
        }
        FWindow = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(FWindow, nullptr);
        FWindow->resize(870, 500);
    }

    // Builds a new structure on each call, around the same FService and the same host.ini, so a
    // test can add to it and register again. The last number of an account set is its grant: 3 is
    // 1 + 2, both bits, and 0 is none.
    THostServices Services() {
        THostServices services;
        services.BusinessService = FService.AsService();
        // Grant bits: 1 edit (and add), 2 delete.
        services.AccountBooks = {
            {1, QStringLiteral("信托一号"), 1}, {2, QStringLiteral("信托二号"), 2},
            {3, QStringLiteral("A"), 3},        {4, QStringLiteral("信托四号"), 0},
            {5, QStringLiteral("信托五号"), 3},
        };
        services.SettingsFile = FDir.filePath(QStringLiteral("host.ini"));
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        return services;
    }
    // The window goes first, so that its clean-up still runs with the services registered. A test
    // that frees the window itself has to set FWindow to null, or it would be freed twice here.
    void TearDown() override {
        if (FWindow)
            FWindow->Free();
        ClearHostServices();
    }

    // Speaks to the window as the host does, by message. The tests check the query count right
    // after the call, so they rely on the query having run by the time it returns.
    void ChooseBooks(int book) { FWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, book); }

    // Waiting for the exposure also handles pending events, so calls queued before can run in
    // here. A failed wait ends only this helper.
    void Show() {
        FWindow->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow));
    }

    // Goes through the window's components in their order, so the frame made last is the last of
    // the list; the tests with two frames take index 1 for the newer one.
    QList<TFrame*> Frames() const {
        QList<TFrame*> frames;
        for (int i = 0; i < FWindow->ComponentCount(); ++i)
            if (auto* frame = dynamic_cast<TFrame*>(FWindow->Components(i)))
                frames << frame;
        return frames;
    }

    static TDBGridEh* GridOf(TFrame* frame) { return Named<TDBGridEh>(frame, "DBGridEh1"); }

    // The enabled state of a frame's command after an update.
    static bool Enabled(TFrame* frame, const char* action) {
        TAction* a = Named<TAction>(frame, action);
        EXPECT_NE(a, nullptr) << action;
        if (!a)
            return false;
        // Without the update the answer could still be the state from before the latest choice of
        // account set or answer.
        a->Update();
        return a->Enabled();
    }

    QTemporaryDir FDir;
    TLedgerTestService FService;
    TForm* FWindow = nullptr;
};

TEST_F(LedgerWindowTest, FirstShowBuildsTheTreeAndQueriesOnce) {
    ChooseBooks(3);
    Show();
    auto* tree = Named<TTreeView>(FWindow, "tvYwlb");
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->Items()->Count(), 2);
    // Both nodes carry the same caption, so position and parent tell them apart, not the text.
    TTreeNode* category = tree->Items()->Item(0);
    TTreeNode* leaf = tree->Items()->Item(1);
    EXPECT_EQ(category->Text(), QStringLiteral("风险金计提回补台账"));
    EXPECT_EQ(leaf->Text(), QStringLiteral("风险金计提回补台账"));
    EXPECT_EQ(leaf->Parent(), category);
    EXPECT_TRUE(category->Expanded());
    EXPECT_EQ(tree->Selected(), leaf);
    EXPECT_EQ(category->ImageIndex(), 1);
    EXPECT_EQ(leaf->ImageIndex(), 2);
    EXPECT_EQ(leaf->SelectedIndex(), 3);

    // Selecting the category, or collapsing it, is refused.
    category->SetSelected(true);
    EXPECT_EQ(tree->Selected(), leaf);
    category->Collapse(false);
    EXPECT_TRUE(category->Expanded());

    // Stops the test before Params[0] is read if no query was made. Choosing the set and showing
    // the window together cost one query, not one each.
    ASSERT_EQ(FService.QueryCount, 1);
    EXPECT_TRUE(FService.Params[0].contains(QStringLiteral("<ztbh>3</ztbh>")));
    EXPECT_TRUE(FService.Params[0].contains(QStringLiteral("<l_tzlb>0</l_tzlb>")));
    ASSERT_EQ(Frames().size(), 1);
    TFrame* frame = Frames()[0];
    EXPECT_EQ(frame->Name(), QString());
    EXPECT_EQ(frame->parentWidget(), FWindow);
    TDBGridEh* grid = GridOf(frame);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->DataSource()->DataSet(), nullptr);
    EXPECT_EQ(grid->DataSource()->DataSet()->RecordCount(), 5);

    // The tool bar runs the frame's commands.
    auto* refresh = Named<TToolButton>(FWindow, "btnRefresh");
    EXPECT_EQ(refresh->Action(), Named<TAction>(frame, "acRefresh"));
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnClose")->Action(), Named<TAction>(frame, "acClose"));
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnEdit")->Action(), Named<TAction>(frame, "acEdit"));
    // The button is bound to the frame's command although it is not shown: binding and visibility
    // are separate.
    EXPECT_FALSE(Named<TToolButton>(FWindow, "btnEdit")->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_EQ(FService.QueryCount, 2);

    // The report actions point at the frame under the node's caption.
    TComponent* exporter = FWindow->FindComponent(QStringLiteral("actExportExcel"));
    TComponent* printer = FWindow->FindComponent(QStringLiteral("actReportPrint"));
    ASSERT_NE(exporter, nullptr);
    ASSERT_NE(printer, nullptr);
    // The properties are read by name through QObject, without the actions' own classes. A wrong
    // name would give an empty value and fail the comparison, not the build.
    QObject* e = exporter->AsQObject();
    QObject* p = printer->AsQObject();
    EXPECT_EQ(e->property("ReportView").value<QWidget*>(), frame);
    EXPECT_EQ(p->property("ReportView").value<QWidget*>(), frame);
    EXPECT_EQ(e->property("ReportTitle").toString(), QStringLiteral("风险金计提回补台账"));
    EXPECT_EQ(p->property("ReportTitle").toString(), QStringLiteral("风险金计提回补台账"));
    EXPECT_EQ(e->property("DefaultFile").toString(), QStringLiteral("风险金计提回补台账"));
    EXPECT_TRUE(e->property("SaveFileDlg").toBool());
    EXPECT_TRUE(e->property("ShowTitle").toBool());
    EXPECT_TRUE(p->property("ShowTitle").toBool());
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnExcel")->Action(), dynamic_cast<TAction*>(exporter));
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnPrint")->Action(), dynamic_cast<TAction*>(printer));
}

TEST_F(LedgerWindowTest, NoAccountSetChosenMeansNoBusinessCallAndAnEmptyGrid) {
    Show();
    ASSERT_EQ(Frames().size(), 1);
    EXPECT_EQ(FService.QueryCount, 0);
    TDBGridEh* grid = GridOf(Frames()[0]);
    // Until the first query the grid has no data set at all. This differs from a grid that was
    // emptied later, which keeps its data set with no records in it.
    EXPECT_EQ(grid->DataSource()->DataSet(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    // Choosing one queries.
    ChooseBooks(1);
    EXPECT_EQ(FService.QueryCount, 1);
}

TEST_F(LedgerWindowTest, NoAccountSetLeftEmptiesTheGridAndKeepsItsColumns) {
    ChooseBooks(3);
    Show();
    TDBGridEh* grid = GridOf(Frames().value(0));
    ASSERT_NE(grid, nullptr);
    TDataSet* data = grid->DataSource()->DataSet();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->RecordCount(), 5);
    // Noted while rows are present, to show afterwards that only the rows went.
    const int fields = data->FieldCount();
    const int columns = grid->model()->columnCount();
    ASSERT_EQ(FService.QueryCount, 1);

    // Message 1594 with an account set the user may not see leaves none
    // chosen: no query, no rows, the same fields and titles.
    ChooseBooks(99);
    // The host's list ends at 5, so 99 is not among the user's account sets and the selection
    // becomes empty.
    EXPECT_EQ(Named<TlwComboBook>(FWindow, "cb_ztbh")->SelectedBooks(), QString());
    EXPECT_EQ(FService.QueryCount, 1);
    EXPECT_EQ(grid->DataSource()->DataSet(), data);
    EXPECT_TRUE(data->Active());
    EXPECT_EQ(data->RecordCount(), 0);
    EXPECT_EQ(data->FieldCount(), fields);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->model()->columnCount(), columns);
    EXPECT_NE(data->FindField(QStringLiteral("en_je")), nullptr);

    // Choosing one again queries and shows its rows.
    ChooseBooks(3);
    EXPECT_EQ(FService.QueryCount, 2);
    // Read through the pointer taken at the start, so this relies on the new query filling the
    // same data set again.
    EXPECT_EQ(data->RecordCount(), 5);
}

TEST_F(LedgerWindowTest, FailedFirstQueryStillBindsTheToolBarAndTheReports) {
    ChooseBooks(3);
    // Set before the window is shown, so the very first query gets an unusable answer.
    FService.Malformed = true;
    {
        // The error box opens inside Show(), so the watcher has to exist before that call. The
        // block ends it before the later clicks, which must not need it.
        ModalDialogWatcher watcher;
        Show();
        // The failure is reported once.
        EXPECT_EQ(watcher.Count(), 1);
    }
    ASSERT_EQ(Frames().size(), 1);
    TFrame* frame = Frames()[0];
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnRefresh")->Action(),
              Named<TAction>(frame, "acRefresh"));
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnClose")->Action(), Named<TAction>(frame, "acClose"));
    for (const char* hidden :
         {"BtnOpen", "ToolButton3", "btnAdd", "btnEdit", "btnDel", "ToolButton1"})
        EXPECT_FALSE(Named<TToolButton>(FWindow, hidden)->isVisible()) << hidden;
    for (const char* report : {"actExportExcel", "actReportPrint"}) {
        QObject* action = FWindow->FindComponent(QString::fromLatin1(report))->AsQObject();
        EXPECT_EQ(action->property("ReportView").value<QWidget*>(), frame) << report;
        EXPECT_EQ(action->property("ReportTitle").toString(), QStringLiteral("风险金计提回补台账"));
    }

    // 刷新 now runs the query again.
    FService.Malformed = false;
    QTest::mouseClick(Named<TToolButton>(FWindow, "btnRefresh"), Qt::LeftButton);
    // The failed attempt counted as the first query; the click adds one more.
    EXPECT_EQ(FService.QueryCount, 2);
    ASSERT_NE(GridOf(frame)->DataSource()->DataSet(), nullptr);
    EXPECT_EQ(GridOf(frame)->DataSource()->DataSet()->RecordCount(), 5);
}

TEST_F(LedgerWindowTest, ChangingTheKindOrADateQueriesOnce) {
    ChooseBooks(1);
    Show();
    ASSERT_EQ(FService.QueryCount, 1);

    auto* kind = Named<TlwComboBoxValue>(FWindow, "cbbLX");
    // The box reacts to keys only with the focus. Each Down moves one entry on, from kind 0 to 1
    // and then 2, and each step must cost exactly one query.
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    EXPECT_EQ(FService.QueryCount, 2);
    EXPECT_TRUE(FService.Params.last().contains(QStringLiteral("<l_tzlb>1</l_tzlb>")));
    QTest::keyClick(kind, Qt::Key_Down);
    EXPECT_EQ(FService.QueryCount, 3);
    EXPECT_TRUE(FService.Params.last().contains(QStringLiteral("<l_tzlb>2</l_tzlb>")));

    auto* end = Named<TlwfDateTimePicker>(FWindow, "enddate");
    // Kept to prove that the key press really changed the request. The date itself is taken from
    // the picker afterwards, so the test does not depend on the day it runs.
    const QString before = FService.Params.last();
    end->setFocus();
    QTest::keyClick(end, Qt::Key_Up);
    EXPECT_EQ(FService.QueryCount, 4);
    EXPECT_NE(FService.Params.last(), before);
    EXPECT_TRUE(FService.Params.last().contains(
        QStringLiteral("<enddate>%1</enddate>").arg(end->date().toString(Qt::ISODate))));
}

TEST_F(LedgerWindowTest, ShowingAgainMakesASecondFrameWhoseCommandsAloneAreEnabled) {
    // Account set 3 may edit and delete.
    FService.Rows = {TLedgerTestRow{}};
    FService.Rows[0].Book = 3;
    ChooseBooks(3);
    Show();
    FWindow->Hide();
    Show();
    ASSERT_EQ(Frames().size(), 2);
    // One query for each time the window is shown; the first frame is not queried again.
    EXPECT_EQ(FService.QueryCount, 2);
    TFrame* first = Frames()[0];
    TFrame* second = Frames()[1];
    EXPECT_EQ(Named<TToolButton>(FWindow, "btnRefresh")->Action(),
              Named<TAction>(second, "acRefresh"));
    // Both frames come from the same account set and the same rows, so neither the grant nor the
    // data explains the difference: only the newer frame's commands are on.
    for (const char* action : {"acOpen", "acAdd", "acEdit", "acDel"}) {
        SCOPED_TRACE(action);
        EXPECT_FALSE(Enabled(first, action));
        EXPECT_TRUE(Enabled(second, action));
    }
}

TEST_F(LedgerWindowTest, GrantBitsEnableEditAndDelete) {
    struct TCase {
        int Book;
        bool Edit;
        bool Delete;
    };
    // Follows the grants in Services(): 1 allows edit, 2 delete, 3 both, 0 neither. Add is checked
    // separately and goes with the edit bit, so it is on for sets 1 and 3. Open is on in all four
    // cases, even without a grant.
    const TCase cases[] = {{1, true, false}, {2, false, true}, {3, true, true}, {4, false, false}};
    Show();
    // Choosing another set keeps this frame, so one lookup serves all the cases.
    TFrame* frame = Frames().value(0);
    ASSERT_NE(frame, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Book);
        FService.Rows = {TLedgerTestRow{}};
        FService.Rows[0].Book = c.Book;
        ChooseBooks(c.Book);
        EXPECT_TRUE(Enabled(frame, "acOpen"));
        EXPECT_EQ(Enabled(frame, "acAdd"), (c.Book == 1 || c.Book == 3));
        EXPECT_EQ(Enabled(frame, "acEdit"), c.Edit);
        EXPECT_EQ(Enabled(frame, "acDel"), c.Delete);
    }
    // An empty answer: open, edit and delete off; add follows the grant.
    FService.Rows.clear();
    ChooseBooks(1);
    // Ends on set 3, which has both bits: edit and delete are then off for want of a row, not for
    // want of a grant.
    ChooseBooks(3);
    EXPECT_FALSE(Enabled(frame, "acOpen"));
    EXPECT_TRUE(Enabled(frame, "acAdd"));
    EXPECT_FALSE(Enabled(frame, "acEdit"));
    EXPECT_FALSE(Enabled(frame, "acDel"));
}

TEST_F(LedgerWindowTest, ErrorAnswerShowsOneBoxAndKeepsTheRows) {
    ChooseBooks(3);
    Show();
    TDBGridEh* grid = GridOf(Frames().value(0));
    ASSERT_NE(grid, nullptr);
    TDataSet* data = grid->DataSource()->DataSet();
    ASSERT_NE(data, nullptr);
    // Row 4 of 5, neither the first nor the last, so a grid that was refilled or moved would show
    // a different position at the end.
    data->SetRecNo(4);
    // Set only after the first query has succeeded, so there are rows that the failed refresh
    // could lose.
    FService.Fail = true;
    FService.FailText = QStringLiteral("数据库连接已断开");
    ModalDialogWatcher watcher;
    QTest::mouseClick(Named<TToolButton>(FWindow, "btnRefresh"), Qt::LeftButton);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("获取风险金计提回补台账"));
    EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("数据库连接已断开"));
    EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(data->RecordCount(), 5);
    EXPECT_EQ(data->RecNo(), 4);
}

// A rebuild of the tree (Reload, or the window shown again) while the tree's
// change handler waits - in its message handling before the query, or in the
// query's error box - frees the node it was called for and makes a second
// frame. The handler then touches neither the node (AddressSanitizer sees
// any read) nor the first frame: the second frame stays in front with the
// tool bar and the reports bound to it.
TEST_F(LedgerWindowTest, ARebuildInsideTheTreesChangeLeavesTheNewFrameInFront) {
    const QUuid iid(QStringLiteral("{49ABFB68-728E-467A-95FF-FA0C042DD4B4}"));
    struct {
        const char* Name;
        bool InErrorBox;
        bool ShowAgain;
    } cases[] = {
        {"Reload while messages are handled", false, false},
        {"shown again while messages are handled", false, true},
        {"Reload in the error box", true, false},
        {"shown again in the error box", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts on a window of its own; the first one replaces the window that SetUp
        // made.
        if (FWindow)
            FWindow->Free();
        FWindow = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(FWindow, nullptr);
        FWindow->resize(870, 500);
        // The service is shared by the cases, so its count starts again for each.
        FService.QueryCount = 0;
        FService.Fail = c.InErrorBox;
        FService.FailText = QStringLiteral("数据库连接已断开");
        ChooseBooks(3);

        TForm* window = FWindow;
        const bool showAgain = c.ShowAgain;
        bool rebuilt = false;
        const auto rebuild = [window, showAgain, iid, &rebuilt] {
            // The rebuild runs once for each case. The flag is set before the work starts, because
            // hiding, showing or reloading may handle events and come back here while the first
            // call is still running.
            if (rebuilt)
                return;
            rebuilt = true;
            if (showAgain) {
                window->Hide();
                window->Show();
            } else {
                static_cast<IModuleForm*>(window->QueryInterface(iid))->Reload();
            }
        };
        // Called while a box is open, that is, while the tree's change handler still waits in its
        // failed query. Fail is cleared before the rebuild so that the second frame's query
        // succeeds; otherwise it would bring up a box of its own.
        ModalDialogWatcher watcher([this, &rebuild](QWidget*) {
            FService.Fail = false;
            rebuild();
        });
        // A queued call does not run here but when events are next handled, which happens during
        // Show() below.
        if (!c.InErrorBox)
            QMetaObject::invokeMethod(FWindow, rebuild, Qt::QueuedConnection);
        Show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilt; }, 5000));
        // With the error box there are two queries, the failed one of the first frame and the good
        // one of the second. Without it only the second frame asks, which gives one.
        EXPECT_EQ(watcher.Count(), c.InErrorBox ? 1 : 0);

        const QList<TFrame*> frames = Frames();
        ASSERT_EQ(frames.size(), 2);
        // Before the query the first node's frame is not queried at all.
        EXPECT_EQ(FService.QueryCount, c.InErrorBox ? 2 : 1);
        TFrame* second = frames[1];
        // Qt keeps child widgets in stacking order and raising one moves it to the end of the
        // list, so the higher index is the frame in front.
        EXPECT_GT(FWindow->children().indexOf(second), FWindow->children().indexOf(frames[0]))
            << "the first frame was brought to the front again";
        EXPECT_EQ(Named<TToolButton>(FWindow, "btnRefresh")->Action(),
                  Named<TAction>(second, "acRefresh"));
        EXPECT_EQ(Named<TToolButton>(FWindow, "btnClose")->Action(),
                  Named<TAction>(second, "acClose"));
        for (const char* report : {"actExportExcel", "actReportPrint"})
            EXPECT_EQ(FWindow->FindComponent(QString::fromLatin1(report))
                          ->AsQObject()
                          ->property("ReportView")
                          .value<QWidget*>(),
                      second)
                << report;
        ASSERT_NE(GridOf(second)->DataSource()->DataSet(), nullptr);
        EXPECT_EQ(GridOf(second)->DataSource()->DataSet()->RecordCount(), 5);
    }
}

// A real click at `pos` (grid coordinates) on whatever part of the grid
// lies there.
void ClickGrid(TDBGridEh* grid, const QPoint& pos) {
    // QTest sends the click to the widget it is given, not to the child lying under the point. The
    // child is therefore looked up first and the position converted to its own coordinates.
    QWidget* w = grid->childAt(pos);
    if (!w)
        w = grid;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->mapFrom(grid, pos));
}

// The result stays in the coordinates of the rectangle; for a cell of the grid those are the ones
// ClickGrid expects.
QPoint CentreOf(const TRect& r) {
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The widths and the sort a person left are those of the next window's grid,
// and the export's last folder its save dialog's start (the host names the
// module's section); "恢复默认列宽" in the grid's pop-up menu puts the
// frame's own widths back.
TEST_F(LedgerWindowTest, ColumnWidthsAndSortComeBackInTheNextWindowAndTheMenuResetsTheWidths) {
    // The window from SetUp was made without the module's section name. It is freed and set to
    // null, so that TearDown does not free it again, and the services are registered anew before
    // the next window is made.
    FWindow->Free();
    FWindow = nullptr;
    THostServices services = Services();
    services.ModuleInfo = [](HWND, QString& first, QString& second) {
        first = QStringLiteral("Fxjjthbtz");
        second = QStringLiteral("风险金台账");
        return true;
    };
    RegisterHostServices(services);
    // Looks a column up by its field instead of a fixed position; null if no column shows that
    // field.
    auto column = [](TDBGridEh* grid, const char* field) -> TColumnEh* {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == QLatin1String(field))
                return grid->Columns()->Items(i);
        return nullptr;
    };

    // Outlives the first round, since the second compares its widths with it.
    int defaultWidth = 0;
    // The first round changes the width, the sort and the folder; the second finds them in a new
    // window and resets the widths. The rounds share no window, so what comes back was kept
    // outside it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FWindow = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(FWindow, nullptr);
        FWindow->resize(870, 500);
        ChooseBooks(3);
        Show();
        ASSERT_EQ(Frames().size(), 1);
        TDBGridEh* grid = GridOf(Frames()[0]);
        TColumnEh* amount = column(grid, "en_je");
        // In cell coordinates a column stands at Index() + 1 and row 0 is the title row, so the
        // click below aims at the title of this column.
        TColumnEh* date = column(grid, "d_rq");
        ASSERT_TRUE(amount && date);
        // The cast gives access to Sort(), which the second round reads.
        auto* data = dynamic_cast<TCustomADODataSet*>(grid->DataSource()->DataSet());
        ASSERT_NE(data, nullptr);
        QObject* exportAction =
            FWindow->FindComponent(QStringLiteral("actExportExcel"))->AsQObject();
        if (round == 0) {
            // The folder the save dialog last used.
            EXPECT_EQ(exportAction->property("LastDir").toString(), QString());
            exportAction->setProperty("LastDir", FDir.path());
            defaultWidth = amount->Width();
            EXPECT_EQ(date->Title()->SortMarker(), smNoneEh);
            // Any width other than the default would do; the added 57 makes a width that came back
            // distinct from one that was never changed.
            amount->SetWidth(defaultWidth + 57);
            // Two clicks on the date's title: descending.
            for (int click = 0; click < 2; ++click)
                ClickGrid(grid, CentreOf(grid->CellRect(date->Index() + 1, 0)));
            ASSERT_EQ(date->Title()->SortMarker(), smDownEh);
        } else {
            EXPECT_EQ(exportAction->property("LastDir").toString(), FDir.path());
            EXPECT_EQ(amount->Width(), defaultWidth + 57);
            EXPECT_EQ(date->Title()->SortMarker(), smDownEh);
            // Checks the data set's order as well as the marker in the title, which alone would
            // not prove that the rows are sorted. Case and extra blanks do not matter.
            EXPECT_EQ(data->Sort().simplified().toLower(), QStringLiteral("d_rq desc"));

            // The pop-up menu's item, by a real right click and a real click.
            TFrame* frame = Frames()[0];
            auto* popup = Named<TPopupMenu>(frame, "PopupMenu1");
            ASSERT_NE(popup, nullptr);
            // Row 1 is the first row of data. The point is converted to window coordinates because
            // the click goes to the native window, which leaves it to Qt to find the widget and
            // open the menu.
            const QPoint cell = grid->mapTo(FWindow, CentreOf(grid->CellRect(4, 1)));
            QTest::mouseClick(FWindow->windowHandle(), Qt::RightButton, {}, cell);
            QMenu* menu = popup->Menu();
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
            QAction* reset = nullptr;
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("恢复默认列宽"))
                    reset = a;
            ASSERT_NE(reset, nullptr);
            // actionGeometry is in the menu's own coordinates, which is what a click sent to the
            // menu needs.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(reset).center());
            EXPECT_EQ(amount->Width(), defaultWidth);
            // An open menu would otherwise still be on screen when its window is freed.
            if (menu->isVisible())
                menu->close();
        }
        FWindow->Free();
        FWindow = nullptr;
    }
    // The host's file holds them beside the rest of the module's settings.
    QFile file(FDir.filePath(QStringLiteral("host.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The second window was the last to store. The file must hold the width after the reset, not
    // the one with 57 added, while the descending sort remains, since the menu item resets widths
    // only.
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Sort=d_rq DESC")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("en_je=%1").arg(defaultWidth).toLatin1()))
        << text.toStdString();
}

// The window cannot be made narrower than its filter bar: the kind box
// stays within reach.
TEST_F(LedgerWindowTest, TheWindowIsNeverNarrowerThanItsFilterBar) {
    Show();
    auto* kind = Named<TlwComboBoxValue>(FWindow, "cbbLX");
    ASSERT_NE(kind, nullptr);
    // Asks for less than the filter bar needs; the window has to end up wider than the 560
    // requested.
    FWindow->resize(560, 500);
    // Waits, because the final size of a window on screen may arrive only with later events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FWindow->width() > 560; }, 5000));
    const QPoint right = kind->mapTo(FWindow, QPoint(kind->width(), 0));
    EXPECT_LE(right.x(), FWindow->width());
    // Compares with the minimum too: the box then fits at every width the window may take, not
    // just at the present one.
    EXPECT_GE(FWindow->minimumWidth(), right.x());
}

} // namespace
