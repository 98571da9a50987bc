// The commands and their keys, the action updates, the double click, the
// open command, the z-order with its shortcuts, closing, and the frozen
// columns of a list.

#include <QScrollBar>
#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "vcl/Menus.h"

namespace {

// Reads the key of a given record. The return value is built while the scope object still exists,
// so the key belongs to recNo and not to the record that was current before.
Variant KeyAt(TTestListFrame* f, int recNo) {
    TDataSet::ActiveRecordScope at(*f->ADODataSet1, recNo);
    return f->CurrentKey();
}

// Runs five commands through the same steps, with the handler answering true and then false. Each
// combination has its own host, so refresh counts and reversed data do not carry over.
TEST(Commands, NodeCommandsGetTheCurrentKeyAndRefreshOnTrue) {
    struct Row {
        const char* action;
        // A pointer to member lets one loop assign a different event of the frame for each row of
        // the table.
        TEditNodeEvent TBaseListFrame::*event;
    };
    const Row rows[] = {{"acEdit", &TBaseListFrame::OnEditNode},
                        {"acDel", &TBaseListFrame::OnDelNode},
                        {"acVerify", &TBaseListFrame::OnVerifyNode},
                        {"acUndo", &TBaseListFrame::OnUndoNode},
                        {"acUnVerify", &TBaseListFrame::OnUnVerifyNode}};
    for (const Row& r : rows)
        for (bool answer : {true, false}) {
            SCOPED_TRACE(testing::Message() << r.action << " answering " << answer);
            FrameHost host;
            auto* f = host.Add(alClient);
            auto* action = dynamic_cast<TAction*>(f->FindComponent(QLatin1String(r.action)));
            ASSERT_NE(action, nullptr);
            action->SetEnabled(true); // the verification commands start disabled

            // No handler: nothing.
            f->RefreshList();
            // The count of 1 comes from the explicit RefreshList above; a command without a
            // handler adds nothing to it.
            action->Execute();
            EXPECT_EQ(f->RefreshCount, 1);

            std::vector<Variant> keys;
            f->*r.event = TEditNodeEvent(f, [&](const Variant& key) {
                keys.push_back(key);
                // Reversing the source makes a refresh visible: among eight rows Row3 moves from
                // record 3 to 9 - 3 = 6. A frame that restored the record number instead of the
                // key would land on another row.
                f->Xml = Reversed(f->Xml);
                return answer;
            });
            f->ADODataSet1->SetRecNo(3);
            const Variant key = f->CurrentKey();
            action->Execute();
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0], key);
            // True adds one refresh to the explicit one, giving 2. With false the grid keeps the
            // data it loaded earlier, although Xml has already been reversed.
            EXPECT_EQ(f->RefreshCount, answer ? 2 : 1);
            // After the refresh the same row is current (now at 6).
            EXPECT_EQ(Current(f->ADODataSet1), QStringLiteral("Row3"));
            EXPECT_EQ(f->ADODataSet1->RecNo(), answer ? 6 : 3);

            // An empty list has no key: the handler is not called.
            QString empty = f->Xml;
            // Rows are removed by name, so it does not matter that the handler may have reversed
            // them.
            for (int i = 1; i <= 8; ++i)
                empty = WithoutRow(empty, QStringLiteral("Row%1").arg(i));
            f->Xml = empty;
            f->RefreshList();
            // Without its update handler the action stays enabled on the empty list. The call is
            // then stopped by the missing key and not by a disabled command.
            action->SetEnabled(true);
            action->OnUpdate = nullptr;
            action->Execute();
            EXPECT_EQ(keys.size(), 1u);
        }
}

// The add handler works in both directions: it receives a null key and writes the new row's key
// into the same variable, which the frame looks up after the refresh.
TEST(Commands, AddPassesNullAndPositionsOnTheKeyItSets) {
    FrameHost host;
    auto* f = host.Add(alClient);
    // A text as the start value makes the later null check prove that the handler ran and was
    // given null.
    Variant seen = Variant(QStringLiteral("not called"));
    bool answer = true;
    f->OnAddNode = TAddNodeEvent(f, [&](Variant& key) {
        seen = key;
        f->Xml.replace(QStringLiteral("</rs:data>"),
                       QStringLiteral("<z:row L_ZTBH='9' D_RQ='2024-04-30T00:00:00' L_TZLB='1' "
                                      "VC_BZ='Row9'/>\n</rs:data>"));
        // The parts follow the order L_ZTBH, D_RQ, L_TZLB and must equal the inserted row's
        // values, or the frame could not find Row9.
        key = VarArrayOf({9, Variant::FromDate(EncodeDate(2024, 4, 30)), 1});
        return answer;
    });
    // No rows yet: adding does not need a current row.
    EXPECT_TRUE(f->acAdd->Execute());
    EXPECT_TRUE(seen.IsNull());
    // RefreshList was not called here, so this one refresh comes from the add command itself.
    EXPECT_EQ(f->RefreshCount, 1);
    EXPECT_EQ(Current(f->ADODataSet1), QStringLiteral("Row9"));

    // The handler still appends a row and sets a key, but with false the frame neither reloads nor
    // moves from record 2.
    answer = false;
    f->ADODataSet1->SetRecNo(2);
    f->acAdd->Execute();
    EXPECT_EQ(f->RefreshCount, 1) << "false: no refresh";
    EXPECT_EQ(f->ADODataSet1->RecNo(), 2);
}

TEST(Commands, OpenIgnoresTheResult) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    f->ADODataSet1->SetRecNo(4);
    std::vector<Variant> keys;
    // Open is assigned through a setter because the assignment also shows the command and makes it
    // the default item; the other events are plain members.
    f->SetOnOpenNode(TEditNodeEvent(f, [&](const Variant& key) {
        keys.push_back(key);
        return true;
    }));
    EXPECT_TRUE(f->acOpen->Execute());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], KeyAt(f, 4));
    // The handler returned true, yet the count stays at the 1 from RefreshList, unlike edit or
    // delete.
    EXPECT_EQ(f->RefreshCount, 1);
}

TEST(Commands, MultiSelectUsesTheFirstSelectedKey) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    f->SetMultiSelect(true);
    // Switching multiple selection on selects the current row; start afresh.
    f->SelectList()->Clear();
    f->SelectList()->Add(KeyAt(f, 2));
    f->SelectList()->Add(KeyAt(f, 4));
    // The current record, 6, is outside the selection of 2 and 4, so the key received shows
    // whether the command follows the selection or the cursor.
    f->ADODataSet1->SetRecNo(6);
    std::vector<Variant> keys;
    f->OnEditNode = TEditNodeEvent(f, [&](const Variant& key) {
        keys.push_back(key);
        // False avoids a refresh, so the data stays as it was for the checks below.
        return false;
    });
    EXPECT_TRUE(f->acEdit->Execute());
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], KeyAt(f, 2));

    f->SelectList()->Clear();
    // Execute itself reports false here, and the handler's key list stays at one entry.
    EXPECT_FALSE(f->acEdit->Execute()) << "disabled with an empty selection";
    EXPECT_FALSE(f->acEdit->Enabled());
    EXPECT_EQ(keys.size(), 1u);
    f->acFind->Update();
    EXPECT_TRUE(f->acFind->Enabled()) << "find does not depend on the selection";
}

TEST(Commands, UpdatesFollowTheData) {
    FrameHost host;
    auto* f = host.Add(alClient);
    // Updates the four actions first and then reads them, in the order open, edit, delete, find.
    const auto states = [&] {
        for (TAction* a : {f->acOpen, f->acEdit, f->acDel, f->acFind})
            a->Update();
        return std::vector<bool>{f->acOpen->Enabled(), f->acEdit->Enabled(), f->acDel->Enabled(),
                                 f->acFind->Enabled()};
    };
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "no data set";
    f->RefreshList();
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    f->ADODataSet1->Close();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "closed";
    QString empty = f->Xml;
    for (int i = 1; i <= 8; ++i)
        empty = WithoutRow(empty, QStringLiteral("Row%1").arg(i));
    f->Xml = empty;
    f->RefreshList();
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false})) << "empty";

    // The full fixture is loaded again so that the next differences come from the handler and the
    // find switch, not from missing data.
    f->Xml = FixtureText("ledger.xml");
    f->RefreshList();
    // Delete goes off for want of an execute handler and find through its own switch, while open
    // and edit stay on with the same rows.
    f->acDel->OnExecute = nullptr;
    f->SetFindEnabled(false);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, false})) << "no execute handler";
    // Only actions are updated.
    f->acSelectUpdate(f->NacEdit);
    f->acFindUpdate(nullptr);
}

TEST(Commands, RefreshAndClose) {
    FrameHost host;
    auto* f = host.Add(alClient);
    host.Show();
    EXPECT_TRUE(f->acRefresh->Execute());
    EXPECT_EQ(f->RefreshCount, 1);
    ASSERT_TRUE(host.Form->isVisible());
    EXPECT_TRUE(f->acClose->Execute());
    EXPECT_FALSE(host.Form->isVisible());

    // Without a containing form closing does nothing.
    auto* loose = Create<TTestListFrame>(host.Form);
    EXPECT_TRUE(loose->acClose->Execute());
}

// A shown list with rows.
struct ShownList {
    FrameHost Host;
    TTestListFrame* Frame;
    std::vector<Variant> Edited, Opened;

    ShownList() {
        Frame = Host.Add(alClient);
        // The form is shown before any test asks for cell rectangles, since the double clicks are
        // aimed at real positions in the grid.
        Host.Show();
        Frame->RefreshList();
        Frame->OnEditNode = TEditNodeEvent(Frame, [this](const Variant& key) {
            Edited.push_back(key);
            return false;
        });
    }
    // Column 0 is the indicator and row 0 the title, so in an unscrolled grid row 3 is record 3.
    void DoubleClickCell(int col, int row) {
        DoubleClickAt(Frame->DBGridEh1, Centre(Frame->DBGridEh1->CellRect(col, row)));
    }
};

TEST(DoubleClick, DataCellEditsTitleAndOutsideDoNothing) {
    ShownList s;
    TDBGridEh* g = s.Frame->DBGridEh1;
    // An empty rectangle would mean the cell is not visible, and the click would then hit some
    // other place.
    ASSERT_FALSE(g->CellRect(2, 3).IsEmpty());

    s.DoubleClickCell(2, 3);
    ASSERT_EQ(s.Edited.size(), 1u);
    EXPECT_EQ(s.Edited[0], KeyAt(s.Frame, 3));
    EXPECT_EQ(s.Frame->ADODataSet1->RecNo(), 3) << "the clicked row became current";

    s.DoubleClickCell(2, 0); // the title row
    s.DoubleClickCell(4, 0);
    EXPECT_EQ(s.Edited.size(), 1u);

    // Below the last row, inside the grid.
    const TRect last = g->CellRect(2, 8);
    const QPoint below(Centre(last).x(), last.Bottom + 20);
    ASSERT_LT(below.y(), g->viewport()->geometry().bottom());
    ASSERT_EQ(g->MouseCoord(below.x(), below.y()), (TGridCoord{-1, -1}));
    DoubleClickAt(g, below);
    EXPECT_EQ(s.Edited.size(), 1u);

    // The indicator column counts as a cell of its row.
    s.DoubleClickCell(0, 5);
    EXPECT_EQ(s.Frame->ADODataSet1->RecNo(), 5);
    ASSERT_EQ(s.Edited.size(), 2u);
    EXPECT_EQ(s.Edited[1], KeyAt(s.Frame, 5));
}

TEST(DoubleClick, OpensOnceAnOpenHandlerIsAssigned) {
    ShownList s;
    TBaseListFrame* f = s.Frame;
    // Assigning null before there was a handler must not trigger the switch to open; edit remains
    // the default.
    f->SetOnOpenNode(nullptr);
    EXPECT_FALSE(f->acOpen->Visible()) << "no handler changes nothing";
    EXPECT_TRUE(f->NacEdit->Default());

    f->SetOnOpenNode(TEditNodeEvent(f, [&s](const Variant& key) {
        s.Opened.push_back(key);
        return true;
    }));
    EXPECT_TRUE(f->acOpen->Visible());
    EXPECT_TRUE(f->NacOpen->Visible());
    EXPECT_TRUE(f->Nac_Sep1->Visible());
    EXPECT_TRUE(f->NacOpen->Default());
    EXPECT_FALSE(f->NacEdit->Default());

    // The same gesture now goes to the open handler, and Edited stays empty.
    s.DoubleClickCell(1, 2);
    ASSERT_EQ(s.Opened.size(), 1u);
    EXPECT_EQ(s.Opened[0], KeyAt(s.Frame, 2));
    EXPECT_TRUE(s.Edited.empty());
    // The open handler answered true, but the count is still the 1 from building the list.
    EXPECT_EQ(s.Frame->RefreshCount, 1);

    // Removing the handler later keeps open as the default.
    f->SetOnOpenNode(nullptr);
    EXPECT_TRUE(f->NacOpen->Default());
    EXPECT_TRUE(f->acOpen->Visible());
}

TEST(DoubleClick, DefaultItemWithoutActionUsesItsClickThenTheAction) {
    ShownList s;
    TBaseListFrame* f = s.Frame;
    // The item stays the default without its action, so a double click has to find another way to
    // run it.
    f->NacEdit->SetAction(nullptr);
    ASSERT_TRUE(f->NacEdit->Default());
    TObject* clickedBy = nullptr;
    f->NacEdit->OnClick = TNotifyEvent(f, [&](TObject* sender) { clickedBy = sender; });
    s.DoubleClickCell(1, 2);
    // The handler gets the menu item as its sender, not the grid that was clicked.
    EXPECT_EQ(clickedBy, static_cast<TObject*>(f->NacEdit));
    EXPECT_TRUE(s.Edited.empty());

    f->NacEdit->OnClick = nullptr;
    s.DoubleClickCell(1, 4);
    ASSERT_EQ(s.Edited.size(), 1u) << "falls back on acEdit";
    EXPECT_EQ(s.Edited[0], KeyAt(s.Frame, 4));
}

TEST(ZOrder, FrontFramesF5WinsOverAnOlderFrame) {
    FrameHost host;
    auto* older = host.Add(alLeft);
    // A fixed width on the left leaves room for the second frame, so both grids are on screen and
    // can receive keys.
    older->SetWidth(280);
    auto* newer = host.Add(alClient);
    host.Show();
    ASSERT_EQ(host.Form->ActionListCount(), 2);

    // The form offers F5 to the lists in order: the older frame's first.
    QTest::keyClick(newer->DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(older->RefreshCount, 1);
    EXPECT_EQ(newer->RefreshCount, 0);

    // Bringing a frame to the front moves its action list to index 0 and puts the focus in its
    // grid.
    newer->SetZOrder(true);
    EXPECT_EQ(host.Form->ActionLists(0), newer->ActionList1);
    EXPECT_EQ(host.Form->focusWidget(), static_cast<QWidget*>(newer->DBGridEh1));
    // Both keys refresh the newer frame, from 0 to 2, even the one sent to the older grid.
    QTest::keyClick(newer->DBGridEh1, Qt::Key_F5);
    QTest::keyClick(older->DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(older->RefreshCount, 1);
    EXPECT_EQ(newer->RefreshCount, 2);

    // The order turns round again: a key on the newer grid now raises the older count from 1 to 2.
    older->SetZOrder(true);
    QTest::keyClick(newer->DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(older->RefreshCount, 2);
    EXPECT_EQ(newer->RefreshCount, 2);

    // Sending to the back puts its lists last again.
    older->SetZOrder(false);
    EXPECT_EQ(host.Form->ActionLists(0), newer->ActionList1);

    // A frame on no form: only the focus step.
    auto* loose = Create<TTestListFrame>(host.Form);
    loose->SetZOrder(true);
}

TEST(FrozenColumns, StayInPlaceWhenTheListScrollsSideways) {
    FrameHost host;
    // Room beside the frozen columns for the widest other one.
    host.Form->resize(420, 300);
    auto* f = host.Add(alClient);
    // The three frozen columns are cells 1 to 3, beside the indicator at 0; cell 4 is the first
    // that scrolls.
    f->DBGridEh1->SetFrozenCols(3);
    host.Show();
    f->RefreshList();
    TDBGridEh* g = f->DBGridEh1;
    QScrollBar* bar = g->horizontalScrollBar();
    // With no room to scroll, the comparisons below would hold without proving anything.
    ASSERT_GT(bar->maximum(), 0);
    // The rectangles are taken before scrolling, as the reference for the positions afterwards.
    const TRect frozen[] = {g->CellRect(1, 1), g->CellRect(2, 1), g->CellRect(3, 1)};
    const TRect amount = g->CellRect(4, 1);
    bar->setValue(bar->maximum());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(g->CellRect(c + 1, 1), frozen[c]) << "column " << c;
    EXPECT_LT(g->CellRect(4, 1).Left, amount.Left);
    // Hit testing must agree with the picture: a point on the third frozen column still gives
    // column 3, not a column scrolled to that place.
    EXPECT_EQ(g->MouseCoord(Centre(frozen[2]).x(), Centre(frozen[2]).y()), (TGridCoord{3, 1}));
}

} // namespace
