// The ledger window's services to its frames, called directly: the
// parameter document, the grant check that the edit and delete commands and
// a host's multi-select action use, the open command in multiple selection,
// and the navigation tree's category paths.
#include <gtest/gtest.h>

#include <QTest>

#include "LedgerTestService.h"
#include "data/DB.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "module/lwFxjjthbtzForm.h"
#include "rtl/DateUtils.h"
#include "vcl/TreeView.h"

namespace {

// Each test gets a new ledger window wired to its own TLedgerTestService. The registered service
// is a lambda that holds a pointer to FService, so the window and the registration must both be
// gone before the fixture's members are destroyed.
class LedgerWindowServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        THostServices services;
        // The lambda reads FService at call time, so rows assigned after registration are still
        // what a later ledger query returns.
        services.BusinessService = FService.AsService();
        services.AccountBooks = {{1, QStringLiteral("信托一号"), 1},
                                 {5, QStringLiteral("信托五号"), 3}};
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        RegisterHostServices(services);
        TLedgerTestRow row;
        row.Book = 5;
        row.Date = QStringLiteral("2024-05-31");
        row.Kind = 1;
        // Both rows share book 5 and the date 2024-05-31 and differ in Kind, 1 and 2, so the third
        // part of the key is what tells them apart.
        FService.Rows = {row, row};
        FService.Rows[1].Kind = 2;
        FWindow = Create<TlwFxjjthbtzForm>(nullptr);
    }
    // The window goes first, while the services it may still use are registered; clearing them
    // then drops the pointer to FService.
    void TearDown() override {
        FWindow->Free();
        ClearHostServices();
    }

    // Selects a book before showing, because BuildParam refuses to build a query without one. The
    // result is null when the selected node is no TYwlbNode or has no frame yet, so callers assert
    // on it before use.
    TBaseListFrame* ShownFrame() {
        FWindow->cb_ztbh->SelectBooks(QStringLiteral("5"));
        FWindow->Show();
        auto* node = dynamic_cast<TYwlbNode*>(FWindow->tvYwlb->Selected());
        return node ? node->FFrame.data() : nullptr;
    }

    TLedgerTestService FService;
    TlwFxjjthbtzForm* FWindow = nullptr;
};

TEST_F(LedgerWindowServicesTest, ParameterDocumentFromTheFilterBar) {
    // The marker text shows that a refused build returns false and leaves the caller's document
    // alone.
    QString param = QStringLiteral("untouched");
    EXPECT_FALSE(FWindow->BuildParam(param));
    EXPECT_EQ(param, QStringLiteral("untouched"));

    FWindow->cb_ztbh->SelectBooks(QStringLiteral("1,5"));
    // A begin date after the end date goes as it is.
    FWindow->begindate->SetDateTime(EncodeDate(2024, 6, 30));
    FWindow->enddate->SetDateTime(EncodeDate(2024, 1, 1));
    // Item index 2 comes out as l_tzlb 2.
    FWindow->cbbLX->SetItemIndex(2);
    param.clear();
    ASSERT_TRUE(FWindow->BuildParam(param));
    EXPECT_EQ(param, QStringLiteral("<param><ztbh>1,5</ztbh><begindate>2024-06-30</begindate>"
                                    "<enddate>2024-01-01</enddate><l_tzlb>2</l_tzlb></param>"));
    // A document given serves as the start.
    param = QStringLiteral("<param><user>zs</user></param>");
    // The new elements go inside the given param element, after what it already holds: user stays
    // first and ztbh follows.
    ASSERT_TRUE(FWindow->BuildParam(param));
    EXPECT_TRUE(param.startsWith(QStringLiteral("<param><user>zs</user><ztbh>1,5</ztbh>")));
}

// The answer for a permitted command is a nested array, here {1, {5, 2024-05-31, 1}}: element 1 is
// the current row's key in the order book, date, kind. A refused command gives null.
TEST_F(LedgerWindowServicesTest, GrantCheckAnswersTheCurrentRowKey) {
    TBaseListFrame* frame = ShownFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(FService.QueryCount, 1);

    Variant selects;
    FWindow->CheckBookGrant(frame, selects, QStringLiteral("edit"));
    ASSERT_TRUE(VarIsArray(selects));
    EXPECT_EQ(VarArrayLowBound(selects, 1), 0);
    EXPECT_EQ(VarArrayHighBound(selects, 1), 1);
    EXPECT_EQ(selects[0].AsInteger(), 1);
    const Variant key = selects[1];
    ASSERT_TRUE(VarIsArray(key));
    EXPECT_EQ(key[0].AsInteger(), 5);
    EXPECT_DOUBLE_EQ(key[1].AsDate(), EncodeDate(2024, 5, 31));
    EXPECT_EQ(key[2].AsInteger(), 1);

    // Through the frame's slot, as a host calls it; the name's case does not
    // matter, other commands are never permitted.
    ASSERT_TRUE(static_cast<bool>(frame->MultiSelectAction));
    Variant upper;
    frame->MultiSelectAction(frame, upper, QStringLiteral("EDIT"));
    // The comparison covers the whole nested array, so "EDIT" must yield the same key as "edit".
    EXPECT_EQ(upper, selects);
    Variant del;
    frame->MultiSelectAction(frame, del, QStringLiteral("Delete"));
    EXPECT_TRUE(VarIsArray(del));
    // Starting from 7 proves that a refusal overwrites the caller's value with null instead of
    // leaving it.
    Variant verify = Variant(7);
    frame->MultiSelectAction(frame, verify, QStringLiteral("verify"));
    EXPECT_TRUE(verify.IsNull());

    // Not the selected node's frame: nothing is permitted.
    Variant other = Variant(7);
    FWindow->CheckBookGrant(FWindow, other, QStringLiteral("edit"));
    EXPECT_TRUE(other.IsNull());
}

TEST_F(LedgerWindowServicesTest, MultipleSelectionAllowsOpenOnlyWithOneKey) {
    TBaseListFrame* frame = ShownFrame();
    ASSERT_NE(frame, nullptr);
    frame->SetMultiSelect(true);
    // Enabled reports the state of the last update, so the update has to run before it is read.
    const auto enabled = [](TAction* action) {
        action->Update();
        return action->Enabled();
    };
    // Turning multiple selection on already selects the current row; clearing makes the counts
    // below start from zero.
    frame->SelectList()->Clear();
    frame->SelectList()->Add(frame->CurrentKey());
    EXPECT_TRUE(enabled(frame->acOpen));
    EXPECT_FALSE(enabled(frame->acEdit));
    EXPECT_FALSE(enabled(frame->acDel));
    // The second row's key differs in its kind, which brings the selection to two and turns open
    // off.
    frame->dsData->DataSet()->Next();
    frame->SelectList()->Add(frame->CurrentKey());
    ASSERT_EQ(frame->SelectList()->Count(), 2);
    EXPECT_FALSE(enabled(frame->acOpen));
    EXPECT_FALSE(enabled(frame->acEdit));
    EXPECT_FALSE(enabled(frame->acDel));
    Variant selects;
    // The same call was granted in single selection; in multiple selection it answers null.
    FWindow->CheckBookGrant(frame, selects, QStringLiteral("edit"));
    EXPECT_TRUE(selects.IsNull());
}

// The window has not been shown, so its tree starts empty. The four calls leave five nodes,
// numbered depth first: A, B, C, D, E. "A|B" is created once and reused, a blank path puts E at
// the top level, and F is not added because it has no frame factory.
TEST_F(LedgerWindowServicesTest, CategoryPathsShareTheirNodes) {
    TTreeNodes* nodes = FWindow->tvYwlb->Items();
    FWindow->AddYwlbNode(QStringLiteral("A|B"), QStringLiteral("C"), 2, &CreateFxjjthbtzFrm);
    FWindow->AddYwlbNode(QStringLiteral("A|B"), QStringLiteral("D"), 3, &CreateFxjjthbtzFrm);
    FWindow->AddYwlbNode(QStringLiteral(" "), QStringLiteral("E"), 4, &CreateFxjjthbtzFrm);
    FWindow->AddYwlbNode(QStringLiteral("A"), QStringLiteral("F"), 5, nullptr);
    ASSERT_EQ(nodes->Count(), 5);
    TTreeNode* a = nodes->Item(0);
    EXPECT_EQ(a->Text(), QStringLiteral("A"));
    EXPECT_EQ(a->Level(), 0);
    ASSERT_EQ(a->Count(), 1);
    TTreeNode* b = a->Item(0);
    EXPECT_EQ(b->Text(), QStringLiteral("B"));
    ASSERT_EQ(b->Count(), 2);
    EXPECT_EQ(b->Item(0)->Text(), QStringLiteral("C"));
    EXPECT_EQ(b->Item(1)->Text(), QStringLiteral("D"));
    auto* c = dynamic_cast<TYwlbNode*>(b->Item(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FValue, 2);
    EXPECT_EQ(c->FCreateFrame, &CreateFxjjthbtzFrm);
    EXPECT_EQ(b->ImageIndex(), 1);
    TTreeNode* e = nodes->Item(4);
    EXPECT_EQ(e->Text(), QStringLiteral("E"));
    EXPECT_EQ(e->Level(), 0);
    // A build forgets all this and selects its own first leaf.
    FWindow->BuildYwlbTree();
    // The five nodes from above are replaced by two, and the selected leaf is the second in
    // depth-first order.
    ASSERT_EQ(nodes->Count(), 2);
    EXPECT_EQ(FWindow->tvYwlb->Selected(), nodes->Item(1));
}

} // namespace
