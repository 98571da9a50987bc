// The frame as its form description builds it: components, the ten actions,
// the pop-up menu, the grid's settings, the published properties, the row
// height and the action hints.

#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"

namespace {

// Walks ActionList1 by position and holds each action against the table row of the same index, so
// the order of the rows is part of the check. No data set is attached, which leaves every action
// in the state its construction gave it.
TEST(ListFrameConstruction, ActionsAsTheTableGivesThem) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);

    struct Row {
        const char* name;
        const char* caption;
        // A zero-based index into ImageList. The highest one in the table is 29, for acUnVerify,
        // which is why the list is checked further down for at least 30 images.
        int image;
        // Follows the VCL encoding, a virtual key code plus modifier bits, with 0 for no shortcut.
        // For acFind, 16454 is 16384 for Ctrl plus 70 for the letter F.
        int shortcut;
        bool visible;
        bool enabled;
        bool hasUpdate;
    };
    // Enabled is the state at start; actions with an update handler get
    // theirs from the data later.
    const Row rows[] = {
        {"acAdd", "新建", 2, 45, true, true, false},
        {"acOpen", "查看", 19, 13, false, true, true},
        {"acEdit", "编辑", 3, 0, true, true, true},
        {"acDel", "删除", 4, 46, true, true, true},
        {"acUndo", "撤销", 6, 0, false, false, false},
        {"acVerify", "复核", 25, 0, false, false, false},
        {"acUnVerify", "取消复核", 29, 0, false, false, false},
        {"acRefresh", "刷新", 11, 116, true, true, false},
        {"acFind", "查找", 21, 16454, true, true, true},
        {"acClose", "关闭", 12, 0, true, true, false},
        {"acFindNext", "查找下一个", 21, 114, true, true, true},
    };
    // An assertion that ends the test, because the loop below reads Actions(0) to Actions(10) and
    // must not run over a shorter list. A new action needs a table row at its list position and a
    // higher count here and in the loop.
    ASSERT_EQ(f->ActionList1->ActionCount(), 11);
    for (int i = 0; i < 11; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        TAction* a = f->ActionList1->Actions(i);
        EXPECT_EQ(a->Name(), QLatin1String(r.name)) << "list order";
        // A name that is not found gives a null pointer through the cast, so a missing component
        // shows up as a failed comparison and not as a crash.
        EXPECT_EQ(a, dynamic_cast<TAction*>(f->FindComponent(QLatin1String(r.name))))
            << "owned by the frame";
        // The captions are Chinese text in narrow literals and have to be read as UTF-8, while the
        // plain ASCII names above can go through QLatin1String.
        EXPECT_EQ(a->Caption(), QString::fromUtf8(r.caption));
        EXPECT_EQ(a->ImageIndex(), r.image);
        EXPECT_EQ(a->ShortCut(), r.shortcut);
        EXPECT_EQ(a->Visible(), r.visible);
        EXPECT_EQ(a->Enabled(), r.enabled);
        EXPECT_TRUE(static_cast<bool>(a->OnExecute));
        // The handler must belong to this very frame. A handler bound to some other object would
        // pass the check above but not this one.
        EXPECT_TRUE(a->OnExecute.IsBoundTo(f));
        EXPECT_EQ(static_cast<bool>(a->OnUpdate), r.hasUpdate);
    }
    EXPECT_EQ(f->ActionList1->Images(), f->ImageList);
    EXPECT_GE(f->ImageList->Count(), 30);
    EXPECT_FALSE(f->ImageList->GetIcon(29).isNull());
    EXPECT_EQ(f->ActionListCount(), 1);
    EXPECT_EQ(f->ActionLists(0), f->ActionList1);
}

// Checks the menu by position, as the action test does with its list. Most items carry an action;
// the ones without are told apart by isLine.
TEST(ListFrameConstruction, PopupMenuItemsInOrder) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    TMenuItem* root = f->PopupMenu1->Items();
    struct Row {
        const char* name;
        // Null for the two separators and also for NacCopyTable, which is a real command without
        // an action behind it.
        TAction* action;
        bool isLine;
    };
    const Row rows[] = {{"NacOpen", f->acOpen, false},         {"NacVerify", f->acVerify, false},
                        {"NacUnVerify", f->acUnVerify, false}, {"Nac_Sep1", nullptr, true},
                        {"NacAdd", f->acAdd, false},           {"NacEdit", f->acEdit, false},
                        {"NacDel", f->acDel, false},           {"NacUndo", f->acUndo, false},
                        {"Nac_Sep2", nullptr, true},           {"NacRefresh", f->acRefresh, false},
                        {"NacFind", f->acFind, false},         {"NacCopyTable", nullptr, false}};
    ASSERT_EQ(root->Count(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(rows[i].name);
        TMenuItem* item = root->Items(i);
        EXPECT_EQ(item->Name(), QLatin1String(rows[i].name));
        EXPECT_EQ(item->Action(), rows[i].action);
        EXPECT_EQ(item->IsLine(), rows[i].isLine);
        // The right side is true for NacEdit alone, so the loop proves both that it is the default
        // item and that no other item is.
        EXPECT_EQ(item->Default(), item == f->NacEdit);
    }
    EXPECT_FALSE(f->Nac_Sep1->Visible());
    EXPECT_TRUE(f->Nac_Sep2->Visible());
    // This caption is checked by itself because the item has no action whose caption could stand
    // for it.
    EXPECT_EQ(f->NacCopyTable->Caption(), QStringLiteral("复制表格"));
    // Items follow their actions: the open command and its item start hidden.
    EXPECT_FALSE(f->NacOpen->Visible());
    EXPECT_TRUE(f->NacEdit->Visible());
    EXPECT_EQ(f->PopupMenu1->Images(), f->ImageList);
    EXPECT_EQ(f->DBGridEh1->PopupMenu(), f->PopupMenu1);
}

TEST(ListFrameConstruction, GridAndFrameSettings) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    TDBGridEh* g = f->DBGridEh1;
    EXPECT_EQ(g->DataSource(), f->dsData);
    // The grid is already wired to dsData, but dsData has no data set yet. A plain TBaseListFrame
    // starts without data.
    EXPECT_EQ(f->dsData->DataSet(), nullptr);
    EXPECT_TRUE(g->ReadOnly());
    // The option sets are compared whole, so an extra flag fails the test just as a missing one
    // does.
    EXPECT_EQ(g->Options(), dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines |
                                dgTabs | dgConfirmDelete | dgCancelOnExit);
    EXPECT_EQ(g->OptionsEh(), dghFixed3D | dghHighlightFocus | dghClearSelection | dghRowHighlight);
    EXPECT_EQ(g->Columns()->Count(), 0);
    EXPECT_EQ(g->Align(), alClient);
    EXPECT_EQ(g->Parent(), static_cast<QWidget*>(f));
    EXPECT_EQ(g->FooterColor(), clWindow);
    EXPECT_EQ(g->TitleFont().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(g->TitleFont().pixelSize(), 11);
    EXPECT_EQ(g->TitleFont().Color, clWindowText);
    EXPECT_EQ(g->FooterFont().pixelSize(), 11);
    EXPECT_TRUE(g->OnDblClick.IsBoundTo(f));
    EXPECT_TRUE(g->OnGetCellParams.IsBoundTo(f));
    EXPECT_TRUE(g->OnKeyDown.IsBoundTo(f));
    EXPECT_TRUE(g->OnDrawColumnCell.IsBoundTo(f));
    // IsBoundTo looks at the object only. Comparing with a full event value also fixes which
    // method of the frame is called.
    EXPECT_EQ(g->OnDrawColumnCell, TDrawColumnEhCellEvent(f, &TBaseListFrame::GridDrawColumnCell));
    EXPECT_TRUE(f->ShowHint());
    EXPECT_EQ(f->TabOrder(), 0);
    // Unparented, the frame has its description's size.
    auto* loose = Create<TBaseListFrame>(host.Form);
    // The size is read from a second frame because the first one is aligned to its host and takes
    // its size from there.
    EXPECT_EQ(loose->Width(), 557);
    EXPECT_EQ(loose->Height(), 343);
}

// Reads the values a new frame starts with, then goes through the property system by name, and
// last switches multiple selection on and off.
TEST(ListFrameConstruction, StartStateAndPublishedProperties) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    EXPECT_TRUE(f->ID().isEmpty());
    EXPECT_FALSE(f->SortEnabled());
    EXPECT_TRUE(f->FindEnabled());
    EXPECT_FALSE(f->ColVisibility());
    EXPECT_FALSE(f->MultiSelect());
    EXPECT_EQ(f->SelectList(), nullptr);
    EXPECT_FALSE(f->MultiSelectEx());
    EXPECT_TRUE(f->LookField().isEmpty());
    EXPECT_EQ(f->KeyFields().Count(), 0);
    EXPECT_FALSE(f->VerifyEnabled());
    EXPECT_EQ(f->VerifyModes(), (TVerifyModes{vmUndo}));
    EXPECT_FALSE(static_cast<bool>(f->OnRefresh));
    EXPECT_FALSE(static_cast<bool>(f->OnOpenNode()));

    // Hosts read and write them by name.
    EXPECT_TRUE(f->setProperty("LookField", QStringLiteral("a;b")));
    // The setter takes semicolons as separators, but the list reads back with commas: "a;b"
    // becomes "a,b".
    EXPECT_EQ(f->property("LookField").toString(), QStringLiteral("a,b"));
    EXPECT_TRUE(f->setProperty("ID", QStringLiteral("ledger")));
    EXPECT_EQ(f->ID(), QStringLiteral("ledger"));
    EXPECT_TRUE(f->setProperty("SortEnabled", true));
    EXPECT_TRUE(f->SortEnabled());
    EXPECT_EQ(f->property("FindEnabled").toBool(), true);
    // Read as an integer the set is a bit mask, and the starting set {vmUndo} gives 1.
    EXPECT_EQ(f->property("VerifyModes").toInt(), 1);

    // MultiSelect reads true exactly while the selection list exists.
    EXPECT_TRUE(f->setProperty("MultiSelect", true));
    EXPECT_TRUE(f->MultiSelect());
    ASSERT_NE(f->SelectList(), nullptr);
    EXPECT_EQ(f->SelectList()->Count(), 0);
    // Switching off removes the list, so a pointer taken from SelectList() earlier must not be
    // used after this call.
    f->SetMultiSelect(false);
    EXPECT_EQ(f->SelectList(), nullptr);
    EXPECT_FALSE(f->property("MultiSelect").toBool());
}

// The rule is that VerifyEnabled can be true only while VerifyModes holds something. The modes
// therefore have to be set first, and the switch is a separate step after them.
TEST(ListFrameConstruction, VerifyEnabledNeedsModes) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    f->SetVerifyModes({});
    f->SetVerifyEnabled(true);
    EXPECT_FALSE(f->VerifyEnabled()) << "refused without modes";
    f->SetVerifyModes({vmUndo, vmUnVerify});
    EXPECT_FALSE(f->VerifyEnabled()) << "filling the modes does not switch it on";
    f->SetVerifyEnabled(true);
    EXPECT_TRUE(f->VerifyEnabled());
    f->SetVerifyModes({});
    EXPECT_FALSE(f->VerifyEnabled()) << "emptying the modes switches it off";
}

// Switching find off clears the execute handler of acFind, and switching it on binds acFindExecute
// again.
TEST(ListFrameConstruction, FindEnabledBindsTheExecuteHandler) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    f->SetFindEnabled(false);
    EXPECT_FALSE(f->FindEnabled());
    EXPECT_FALSE(static_cast<bool>(f->acFind->OnExecute));
    f->SetFindEnabled(true);
    EXPECT_EQ(f->acFind->OnExecute, TNotifyEvent(f, &TBaseListFrame::acFindExecute));
    // Another handler counts as enabled; writing true keeps it.
    f->acFind->OnExecute = TNotifyEvent(f, &TBaseListFrame::acRefreshExecute);
    // Binding acFindExecute here regardless would throw away a handler that a host has put in its
    // place.
    f->SetFindEnabled(true);
    EXPECT_EQ(f->acFind->OnExecute, TNotifyEvent(f, &TBaseListFrame::acRefreshExecute));
}

// The height is 18 at 96 dpi and grows with the resolution, with fractions cut off: 120 dpi gives
// 18 * 120 / 96 = 22.5, so 22, and 72 dpi gives 13.5, so 13.
TEST(ListFrameConstruction, RowHeightFollowsTheScreen) {
    const int cases[][2] = {{96, 18}, {120, 22}, {144, 27}, {72, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // Declared before the host so that the frame is built under this resolution and is
        // destroyed before the scope ends.
        DpiScope dpi(c[0]);
        FrameHost host;
        auto* f = host.Add<TBaseListFrame>(alClient);
        EXPECT_EQ(f->DBGridEh1->RowHeight(), c[1]);
    }
}

// A list whose description adds actions: one with a hint of its own, one
// without, and a new hint for a base action.
class THintedFrame : public TBaseListFrame {
public:
    // The base constructor has run by now, so ActionList1 and acRefresh exist, but it could not
    // see the actions added here. Their missing hints must be filled in after this constructor
    // returns.
    explicit THintedFrame(TComponent* AOwner) : TBaseListFrame(AOwner) {
        acPrint = new TAction(this);
        acPrint->SetName(QStringLiteral("acPrint"));
        acPrint->SetActionList(ActionList1);
        acPrint->SetCaption(QStringLiteral("打印"));
        acPrint->SetHint(QStringLiteral("打印|打印当前列表"));
        acExport = new TAction(this);
        acExport->SetName(QStringLiteral("acExport"));
        acExport->SetActionList(ActionList1);
        acExport->SetCaption(QStringLiteral("导出"));
        acNoCaption = new TAction(this);
        // Gets neither a caption nor a hint, for the case where there is nothing to copy.
        acNoCaption->SetActionList(ActionList1);
        acRefresh->SetHint(QStringLiteral("刷新|重新查询"));
    }
    TAction* acPrint;
    TAction* acExport;
    TAction* acNoCaption;
};

TEST(ListFrameConstruction, HintsFromTheFormAreKeptOthersGetTheCaption) {
    FrameHost host;
    auto* f = host.Add<THintedFrame>(alClient);
    EXPECT_EQ(f->acPrint->Hint(), QStringLiteral("打印|打印当前列表"));
    EXPECT_EQ(f->acRefresh->Hint(), QStringLiteral("刷新|重新查询"));
    EXPECT_EQ(f->acExport->Hint(), QStringLiteral("导出"));
    EXPECT_TRUE(f->acNoCaption->Hint().isEmpty());
    // acRefresh is left out because its hint was replaced in the constructor and no longer equals
    // its caption.
    for (TAction* a : {f->acAdd, f->acOpen, f->acEdit, f->acDel, f->acUndo, f->acVerify,
                       f->acUnVerify, f->acFind, f->acClose})
        EXPECT_EQ(a->Hint(), a->Caption()) << a->Name().toStdString();

    // A frame made with plain new (no AfterConstruction) still has hints on
    // its own actions.
    auto* plain = new TBaseListFrame(host.Form);
    EXPECT_EQ(plain->acDel->Hint(), QStringLiteral("删除"));
}

TEST(ListFrameConstruction, FreeingTheFormFreesItsFramesOnce) {
    // Under the sanitizer build this also shows nothing leaks or is freed
    // twice.
    auto* form = Create<TForm>(nullptr);
    // The form is both owner and parent of each frame, two ways by which it could come to destroy
    // them.
    auto* a = Create<TTestListFrame>(form);
    a->SetParent(form);
    auto* b = Create<TTestListFrame>(form);
    b->SetParent(form);
    a->RefreshList();
    // Gives the second frame a selection list as well, so that this is torn down along with the
    // rest.
    b->SetMultiSelect(true);
    b->RefreshList();
    // Each frame's action list is counted by the form, one for each frame.
    EXPECT_EQ(form->ActionListCount(), 2);
    form->Free();
}

} // namespace
