/*
 * Checks a tree view's nodes, selection, collapsing, images and popup menu, with the same rules
 * applied to changes made by code, mouse and keyboard. The fixture's handlers record each event in
 * one shared list and answer from two switches that a test can flip, so a test compares the exact
 * order of events after a refusal or a change. Tests build the same small tree first, and show it
 * before sending real input because that needs row positions. Every node of the chosen class is
 * counted, and the count must be back at zero once the owner is freed.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QTreeWidgetItem>
#include <functional>
#include <vector>

#include "ModalDialogWatcher.h"
#include "WidgetTestSupport.h"
#include "rtl/SysUtils.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/TreeView.h"

namespace {

// The node class an owner chooses; counts how many of them are alive.
struct TMyNode : TTreeNode {
    // Construction and destruction are the only places that touch the counter, so it shows at any
    // moment whether the tree has freed what it made.
    explicit TMyNode(TTreeNodes* owner) : TTreeNode(owner) { ++alive; }
    ~TMyNode() override { --alive; }
    int value = 0;
    static int alive;
};
int TMyNode::alive = 0;

// A tree whose owner records the tree's events and can refuse changes.
struct TreeFixture : ::testing::Test {
    TComponent* owner = new TComponent(nullptr);
    TTreeView* tree = new TTreeView(owner);
    std::vector<std::pair<char, TTreeNode*>> events; // 'g' changing, 'c' change, 'x' collapsing
    // Kept apart from the event handler so that a test can swap the rule while the recording stays
    // in place. By default everything is allowed.
    std::function<bool(TTreeNode*)> allowChange = [](TTreeNode*) {
        return true;
    };
    bool allowCollapse = true;

    void SetUp() override {
        // Installed before any node is added, because the tree asks for the class when it makes a
        // node. The handler answers through the reference.
        tree->OnCreateNodeClass = TTVCreateNodeClassEvent(
            tree, [](TObject*, TTreeNodeClass& cls) { cls = NodeClassOf<TMyNode>(); });
        tree->OnChanging = TTVChangingEvent(tree, [this](TObject* s, TTreeNode* n, bool& allow) {
            EXPECT_EQ(s, tree);
            // Recorded before the decision, so a refused change still leaves a 'g' without a 'c'
            // after it.
            events.emplace_back('g', n);
            allow = allowChange(n);
        });
        tree->OnChange = TTVChangedEvent(tree, [this](TObject* s, TTreeNode* n) {
            EXPECT_EQ(s, tree);
            // By the time OnChange runs, the new node must already be the selected one.
            EXPECT_EQ(tree->Selected(), n);
            events.emplace_back('c', n);
        });
        tree->OnCollapsing = TTVCollapsingEvent(tree, [this](TObject*, TTreeNode* n, bool& allow) {
            events.emplace_back('x', n);
            allow = allowCollapse;
        });
    }
    void TearDown() override {
        // Freeing the owner frees the tree and its nodes; a count other than zero afterwards means
        // a node was leaked or freed twice.
        owner->Free();
        EXPECT_EQ(TMyNode::alive, 0);
    }

    // category > (leaf1, leaf2), other
    TTreeNode *category = nullptr, *leaf1 = nullptr, *leaf2 = nullptr, *other = nullptr;
    // Add places a node beside the one given, or at the top level for nullptr, while AddChild
    // places it beneath. The category is expanded at the end so that the leaves have visible rows
    // for clicks and keys.
    void Build() {
        category = tree->Items()->Add(nullptr, QStringLiteral("Category"));
        leaf1 = tree->Items()->AddChild(category, QStringLiteral("Leaf 1"));
        leaf2 = tree->Items()->Add(leaf1, QStringLiteral("Leaf 2"));
        other = tree->Items()->Add(category, QStringLiteral("Other"));
        category->Expand(true);
    }
    void ShowTree() {
        tree->SetBounds(0, 0, 200, 200);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
    }
    // The point is in viewport coordinates, so clicks using it go to the viewport, or it has to be
    // mapped first.
    QPoint Center(TTreeNode* node) const { return tree->visualItemRect(node->TreeItem()).center(); }
};

TEST_F(TreeFixture, EveryNodeIsOfTheOwnersClassAndInTreeOrder) {
    Build();
    // Made last but placed under leaf2, so it must come fourth, ahead of other. This tells tree
    // order from order of creation.
    TTreeNode* extra = tree->Items()->AddChildObject(leaf2, QStringLiteral("Deep"), this);
    ASSERT_EQ(tree->Items()->Count(), 5);
    const std::vector<TTreeNode*> order{category, leaf1, leaf2, extra, other};
    for (int i = 0; i < tree->Items()->Count(); ++i) {
        EXPECT_EQ(tree->Items()->Item(i), order[static_cast<std::size_t>(i)]) << i;
        EXPECT_NE(dynamic_cast<TMyNode*>(tree->Items()->Item(i)), nullptr) << i;
    }
    EXPECT_EQ(tree->Items()->Item(5), nullptr);
    EXPECT_EQ(TMyNode::alive, 5);

    EXPECT_EQ(category->Count(), 2);
    EXPECT_EQ(category->Item(1), leaf2);
    EXPECT_EQ(category->GetFirstChild(), leaf1);
    EXPECT_EQ(leaf1->getNextSibling(), leaf2);
    // The next sibling stays within one parent: leaf2 has none, although other follows it in tree
    // order.
    EXPECT_EQ(leaf2->getNextSibling(), nullptr);
    EXPECT_EQ(category->getNextSibling(), other);
    EXPECT_EQ(leaf2->getPrevSibling(), leaf1);
    EXPECT_EQ(leaf2->Parent(), category);
    EXPECT_EQ(other->Parent(), nullptr);
    // Levels count from 0 at the top: category is 0, leaf2 is 1 and this node is 2.
    EXPECT_EQ(extra->Level(), 2);
    EXPECT_EQ(extra->Data(), this);
    EXPECT_EQ(leaf2->Text(), QStringLiteral("Leaf 2"));
    EXPECT_TRUE(category->Expanded());
    EXPECT_EQ(tree->Items()->GetFirstNode(), category);

    // Without a chosen class the tree makes plain nodes.
    tree->OnCreateNodeClass = nullptr;
    TTreeNode* plain = tree->Items()->Add(nullptr, QStringLiteral("Plain"));
    EXPECT_EQ(dynamic_cast<TMyNode*>(plain), nullptr);
}

TEST_F(TreeFixture, ClearAndDeleteFreeTheNodesWithoutEvents) {
    Build();
    tree->SetSelected(leaf1);
    // Drops the events of the selection above, so the final check for an empty list covers the
    // deletions alone.
    events.clear();
    leaf2->Delete();
    EXPECT_EQ(category->Count(), 1);
    EXPECT_EQ(TMyNode::alive, 3);
    // Deleting the selected node (with its parent) leaves nothing selected.
    tree->Items()->Delete(category);
    // Of four nodes, leaf2 went first and left 3. The category now takes leaf1 with it, which
    // leaves only other.
    EXPECT_EQ(tree->Selected(), nullptr);
    EXPECT_EQ(TMyNode::alive, 1);
    // Updates nest: after two begins, the first end must leave painting off and only the second
    // turns it on again.
    tree->Items()->BeginUpdate();
    tree->Items()->BeginUpdate();
    tree->Items()->Clear();
    tree->Items()->EndUpdate();
    EXPECT_FALSE(tree->updatesEnabled());
    tree->Items()->EndUpdate();
    EXPECT_TRUE(tree->updatesEnabled());
    EXPECT_EQ(tree->Items()->Count(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(TMyNode::alive, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeFixture, SettingSelectedRaisesChangingThenChange) {
    Build();
    tree->SetSelected(leaf1);
    EXPECT_EQ(events, (decltype(events){{'g', leaf1}, {'c', leaf1}}));
    EXPECT_TRUE(leaf1->Selected());

    // The node already selected: nothing.
    events.clear();
    tree->SetSelected(leaf1);
    EXPECT_TRUE(events.empty());

    // A veto keeps the old selection and raises no OnChange.
    allowChange = [this](TTreeNode* n) {
        return n != category && n != nullptr;
    };
    tree->SetSelected(category);
    EXPECT_EQ(events, (decltype(events){{'g', category}}));
    EXPECT_EQ(tree->Selected(), leaf1);
    events.clear();
    // Clearing the selection is a change like any other: the handler is asked with a null node and
    // can refuse it.
    tree->SetSelected(nullptr);
    EXPECT_EQ(events, (decltype(events){{'g', nullptr}}));
    EXPECT_EQ(tree->Selected(), leaf1);

    events.clear();
    // Selecting through the node takes the same path as selecting through the tree, with the same
    // two events.
    leaf2->SetSelected(true);
    EXPECT_EQ(events, (decltype(events){{'g', leaf2}, {'c', leaf2}}));
}

TEST_F(TreeFixture, AClickOrKeyThatIsRefusedLeavesTheSelection) {
    Build();
    ShowTree();
    allowChange = [this](TTreeNode* n) {
        return n != category;
    };
    tree->SetSelected(leaf1);
    events.clear();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Center(category));
    EXPECT_EQ(events, (decltype(events){{'g', category}}));
    EXPECT_EQ(tree->Selected(), leaf1);
    // The view's own highlight is checked as well as Selected(), since a refused click could leave
    // the two disagreeing.
    EXPECT_TRUE(leaf1->TreeItem()->isSelected());

    events.clear();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Center(leaf2));
    EXPECT_EQ(events, (decltype(events){{'g', leaf2}, {'c', leaf2}}));
    EXPECT_EQ(tree->Selected(), leaf2);

    // Arrow keys ask too: up to leaf1 is allowed, up again to the category not.
    events.clear();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(events, (decltype(events){{'g', leaf1}, {'c', leaf1}, {'g', category}}));
    EXPECT_EQ(tree->Selected(), leaf1);

    // Ctrl+click does not clear the selection.
    events.clear();
    // In Qt, Ctrl+click on a selected item normally deselects it. Here it must change nothing and
    // not even ask.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, Center(leaf1));
    EXPECT_EQ(tree->Selected(), leaf1);
    EXPECT_TRUE(leaf1->TreeItem()->isSelected());
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeFixture, TypeAheadToARefusedNodeIsUndone) {
    Build();
    ShowTree();
    allowChange = [this](TTreeNode* n) {
        return n != other;
    };
    tree->SetSelected(leaf1);
    events.clear();
    tree->setFocus();
    // The letter matches only "Other", which is refused. One 'g' and no 'c' shows that the search
    // asked once and its move did not last.
    QTest::keyClicks(tree, QStringLiteral("O"));
    EXPECT_EQ(events, (decltype(events){{'g', other}}));
    EXPECT_EQ(tree->Selected(), leaf1);
}

TEST_F(TreeFixture, ARightClickOpensThePopupMenu) {
    Build();
    auto* menu = new TPopupMenu(owner);
    auto* item = new TMenuItem(owner);
    item->SetCaption(QStringLiteral("Item"));
    menu->Items()->Add(item);
    tree->SetPopupMenu(menu);
    ShowTree();
    // Sent to the window instead of the viewport, because the context menu request is made from
    // window level mouse input. The point is mapped from the viewport to the tree to match.
    QTest::mouseClick(tree->windowHandle(), Qt::RightButton, {},
                      tree->viewport()->mapTo(tree, Center(leaf2)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->Menu()->isVisible(); }, 2000));
    EXPECT_EQ(menu->PopupComponent(), tree);
    menu->Menu()->close();
}

TEST_F(TreeFixture, CollapsingCanBeRefused) {
    Build();
    ShowTree();
    allowCollapse = false;
    // Collapsing from code asks the handler too, exactly once.
    category->Collapse(false);
    EXPECT_TRUE(category->Expanded());
    EXPECT_EQ(events, (decltype(events){{'x', category}}));

    // The user: a double click, the button beside the node, the Left key.
    events.clear();
    // A double click as Qt delivers it: press, release, double click, release.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Center(category));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, Center(category));
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, Center(category));
    EXPECT_TRUE(category->Expanded());
    const QRect r = tree->visualItemRect(category->TreeItem());
    // The button sits in the indent to the left of the row, so half an indent before the row's
    // left edge hits its middle. With an indent of 20 and a row starting at 20, that is x = 10.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - tree->Indent() / 2, r.center().y()));
    EXPECT_TRUE(category->Expanded());
    // The Left key acts on the current node, so the category has to be selected first.
    tree->SetSelected(category);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_TRUE(category->Expanded());
    int asked = 0;
    for (const auto& [kind, node] : events)
        if (kind == 'x') {
            ++asked;
            EXPECT_EQ(node, category);
        }
    // Each of the three gestures must ask at least once. The exact number is left open, as one
    // gesture may ask more than once; selection events in the list are skipped.
    EXPECT_GE(asked, 3);

    allowCollapse = true;
    // The same call now succeeds, which shows that the handler's answer alone kept the node open
    // before.
    category->Collapse(false);
    EXPECT_FALSE(category->Expanded());
}

TEST_F(TreeFixture, WithoutButtonsAClickBesideANodeDoesNotToggleIt) {
    Build();
    tree->SetShowButtons(false);
    ShowTree();
    const QRect r = tree->visualItemRect(category->TreeItem());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - tree->Indent() / 2, r.center().y()));
    EXPECT_TRUE(category->Expanded());
    // Neither a collapse nor a selection may even be asked for when the click lands beside the
    // row.
    EXPECT_TRUE(events.empty());
}

TEST_F(TreeFixture, NodesShowTheirImageOrTheirSelectedImage) {
    auto* images = new TImageList(owner);
    images->SetWidth(20);
    images->SetHeight(20);
    AddStandardTreeImages(images);
    tree->SetImages(images);
    Build();
    for (TTreeNode* leaf : {leaf1, leaf2}) {
        // Picture 2 is for a node at rest and 3 for the selected one. Moving the selection from
        // leaf1 to leaf2 must therefore change both icons, the old one back to 2 and the new one
        // to 3.
        leaf->SetImageIndex(2);
        leaf->SetSelectedIndex(3);
    }
    EXPECT_TRUE(SameImage(leaf1->TreeItem()->icon(0), images->GetBitmap(2)));
    tree->SetSelected(leaf1);
    EXPECT_TRUE(SameImage(leaf1->TreeItem()->icon(0), images->GetBitmap(3)));
    tree->SetSelected(leaf2);
    EXPECT_TRUE(SameImage(leaf1->TreeItem()->icon(0), images->GetBitmap(2)));
    EXPECT_TRUE(SameImage(leaf2->TreeItem()->icon(0), images->GetBitmap(3)));
    EXPECT_EQ(tree->iconSize(), QSize(20, 20));
    // The list is freed before the tree that uses it. The tree must drop its pointer and its nodes
    // their icons, or later painting would use a dead list.
    images->Free();
    EXPECT_EQ(tree->Images(), nullptr);
    EXPECT_TRUE(leaf2->TreeItem()->icon(0).isNull());
}

TEST_F(TreeFixture, AnExceptionInOnChangeIsReportedAndTheSelectionStands) {
    Build();
    ShowTree();
    // Takes the place of the recording handler, so no 'c' is logged in this test.
    tree->OnChange = TTVChangedEvent(
        tree, [](TObject*, TTreeNode*) { throw Exception(QStringLiteral("query failed")); });
    ModalDialogWatcher watcher;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, Center(leaf2));
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("query failed"));
    // OnChange runs after the selection is made, so an exception in it cannot take the selection
    // back.
    EXPECT_EQ(tree->Selected(), leaf2);
}

// A handler that rebuilds the tree frees the node being selected: the view
// touches it no more (AddressSanitizer sees any read), and a guard of the
// node reads nullptr.
TEST_F(TreeFixture, AHandlerThatRebuildsTheTreeFreesTheNodeSafely) {
    struct {
        const char* Name;
        bool InChanging;
    } cases[] = {{"OnChanging", true}, {"OnChange", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The second round starts from a filled tree, so the nodes left by the first are removed
        // before building again.
        tree->Items()->Clear();
        Build();
        ShowTree();
        // Build assigns new nodes to leaf2, so the old address is kept here. After the rebuild it
        // points to a freed node, and only the guard may be asked about it.
        TTreeNode* target = leaf2;
        const TTreeNodeGuard guard(target);
        bool rebuilt = false;
        const auto rebuild = [&] {
            if (rebuilt)
                return;
            // Set before the tree is cleared, so that a handler called again during or after the
            // rebuild returns at once instead of rebuilding without end.
            rebuilt = true;
            tree->Items()->Clear();
            Build();
        };
        if (c.InChanging)
            allowChange = [&](TTreeNode*) {
                rebuild();
                return true;
            };
        else
            tree->OnChange = TTVChangedEvent(tree, [&](TObject*, TTreeNode*) { rebuild(); });
        tree->SetSelected(target);
        EXPECT_TRUE(rebuilt);
        EXPECT_FALSE(guard);
        EXPECT_EQ(guard.Node(), nullptr);
        // What is selected now is a node of the new tree, or none.
        TTreeNode* selected = tree->Selected();
        // Whether the interrupted selection ends on a new node or on none is left open; only the
        // freed node is ruled out.
        EXPECT_TRUE(selected == nullptr || selected == category || selected == leaf1 ||
                    selected == leaf2 || selected == other);
        // The new nodes select as before.
        allowChange = [](TTreeNode*) {
            return true;
        };
        // Both handlers refer to variables of this round, so they are replaced before the round
        // ends; otherwise the next event would call into a scope that is gone.
        tree->OnChange = TTVChangedEvent();
        tree->SetSelected(leaf1);
        EXPECT_EQ(tree->Selected(), leaf1);
        // A guard on a live node reads true, so the false result above comes from the node being
        // freed.
        EXPECT_TRUE(TTreeNodeGuard(leaf1));
    }
}

} // namespace
