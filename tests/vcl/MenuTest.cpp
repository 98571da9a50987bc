/*
 * Builds popup menus as trees of TMenuItem and compares them with the QMenu and QAction objects
 * that show them. A test hangs items on the menu's root, changes something on one side and reads
 * the other, triggering the QAction where a user would click. The popup and right-click tests show
 * real windows instead and send mouse events, so they wait for exposure first. Each test but the
 * last leaves the freeing to an Owner; the last one frees by hand, because the order of freeing is
 * its subject.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <memory>
#include <vector>

#include "ModalDialogWatcher.h"
#include "WidgetTestSupport.h"
#include "vcl/ActnList.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"

namespace {

// An owner that frees what it owns when the test ends.
struct Owner {
    // Has no owner of its own, so the destructor below is what frees it, also when a failed ASSERT
    // leaves the test early. Locals declared after the Owner are destroyed before it, so a handler
    // that points at one must not run while the components are being freed.
    TComponent* root = new TComponent(nullptr);
    ~Owner() { root->Free(); }
};

// Creates an item owned by `owner` and, if a parent is given, appends it to that parent's
// children. The two ties are separate: the owner frees the item at the latest, the parent gives it
// its place in the menu. Without a parent the item stays loose and can be inserted later at a
// chosen index.
TMenuItem* NewItem(TComponent* owner, const QString& caption, TMenuItem* parent = nullptr) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    if (parent)
        parent->Add(item);
    return item;
}

// Lists the entries in menu order with a dash for each separator, so one comparison covers order,
// captions and separators. The text is taken raw: the & of "&Open" stays in it.
QStringList EntryTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST(Menu, ItemsInsertRemoveAndFind) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    // The root is a TMenuItem itself, and its children are the top-level entries, so the same Add,
    // Insert and Find serve every level.
    TMenuItem* root = menu->Items();
    TMenuItem* open = NewItem(o.root, QStringLiteral("&Open"), root);
    TMenuItem* line = NewItem(o.root, QStringLiteral("-"), root);
    TMenuItem* show = NewItem(o.root, QStringLiteral("显示"), root);
    TMenuItem* first = NewItem(o.root, QStringLiteral("First"));
    // Inserting at 0 shifts the three items added before: open moves to 1, line to 2 and show to
    // 3, the index checked below.
    root->Insert(0, first);

    ASSERT_EQ(root->Count(), 4);
    EXPECT_EQ(root->Items(0), first);
    EXPECT_EQ(root->IndexOf(show), 3);
    EXPECT_EQ(show->MenuIndex(), 3);
    EXPECT_EQ(show->Parent(), root);
    EXPECT_EQ(EntryTexts(menu->Menu()),
              (QStringList{"First", "&Open", "-", QStringLiteral("显示")}));
    // The caption "-" alone makes an item a separator; nothing else was set on it.
    EXPECT_TRUE(line->IsLine());
    EXPECT_TRUE(line->MenuAction()->isSeparator());

    // Find ignores letter case and access keys, and looks at direct children.
    EXPECT_EQ(root->Find(QStringLiteral("open")), open);
    EXPECT_EQ(root->Find(QStringLiteral("OP&EN")), open);
    EXPECT_EQ(root->Find(QStringLiteral("显示")), show);
    TMenuItem* nested = NewItem(o.root, QStringLiteral("Nested"), show);
    EXPECT_EQ(root->Find(QStringLiteral("Nested")), nullptr);
    EXPECT_EQ(show->Find(QStringLiteral("nested")), nested);
    // Adding a child turned show into a submenu entry, so its QAction carries the QMenu that
    // SubMenu returns. The popup menu still counts as the parent menu of nested, two levels down.
    EXPECT_EQ(show->MenuAction()->menu(), show->SubMenu());
    EXPECT_EQ(nested->GetParentMenu(), menu);

    // Delete and Remove take items out without freeing them.
    root->Delete(0);
    // Delete takes an index and Remove a pointer. Of the four entries, first and line are now out,
    // and since both objects still exist, line can go back in at index 1.
    root->Remove(line);
    EXPECT_EQ(root->Count(), 2);
    EXPECT_EQ(first->Parent(), nullptr);
    EXPECT_EQ(EntryTexts(menu->Menu()), (QStringList{"&Open", QStringLiteral("显示")}));
    root->Insert(1, line);
    EXPECT_EQ(EntryTexts(menu->Menu()), (QStringList{"&Open", "-", QStringLiteral("显示")}));

    EXPECT_THROW(root->Add(open), EMenuError);   // already in the menu
    EXPECT_THROW(nested->Add(show), EMenuError); // into its own sub-item
    // The root holds three children here, so 9 lies beyond the end for Insert, and 3 is the first
    // index that Items rejects. The item first left the menu above, so it cannot be removed again.
    EXPECT_THROW(root->Insert(9, first), EMenuError);
    EXPECT_THROW(root->Items(3), EMenuError);
    EXPECT_THROW(root->Remove(first), EMenuError);
}

TEST(Menu, GroupedAutoCheckItemsBehaveAsRadioItems) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    TMenuItem* single = NewItem(o.root, QStringLiteral("单选"), menu->Items());
    TMenuItem* multi = NewItem(o.root, QStringLiteral("多选"), menu->Items());
    TMenuItem* other = NewItem(o.root, QStringLiteral("Other group"), menu->Items());
    TMenuItem* toggle = NewItem(o.root, QStringLiteral("Toggle"), menu->Items());
    // These two share a group and exclude each other, while other sits alone in group 2. No index
    // is set on toggle, which is why its clicks flip it instead of only checking it.
    for (TMenuItem* item : {single, multi})
        item->SetGroupIndex(1);
    other->SetGroupIndex(2);
    for (TMenuItem* item : {single, multi, other, toggle})
        item->SetAutoCheck(true);
    single->SetChecked(true);
    other->SetChecked(true);

    // One click and the state of all four items after it. The steps run on the same menu, so each
    // starts where the one before ended; the first starts with single and other checked.
    struct Step {
        TMenuItem* clicked;
        bool single, multi, other, toggle;
    };
    const Step steps[] = {
        {multi, false, true, true, false}, // checks multi, unchecks single only
        {multi, false, true, true, false}, // a checked radio item stays checked
        {single, true, false, true, false}, {toggle, true, false, true, true}, // no group: toggles
        {toggle, true, false, true, false},
    };
    for (const Step& s : steps) {
        // Goes through the QAction as a user's click does. Qt can toggle a checkable action by
        // itself, so the action's check mark is compared as well as the item's flag: the two must
        // not drift apart.
        s.clicked->MenuAction()->trigger();
        EXPECT_EQ(single->Checked(), s.single) << s.clicked->Caption().toStdString();
        EXPECT_EQ(multi->Checked(), s.multi);
        EXPECT_EQ(other->Checked(), s.other);
        EXPECT_EQ(toggle->Checked(), s.toggle);
        EXPECT_EQ(single->MenuAction()->isChecked(), s.single);
        EXPECT_EQ(multi->MenuAction()->isChecked(), s.multi);
    }
    // Checking in code unchecks the group too.
    multi->SetChecked(true);
    // The last step left single checked, so this fails unless SetChecked clears the rest of the
    // group.
    EXPECT_FALSE(single->Checked());
}

TEST(Menu, OneDefaultItemPerMenuLevelShownBold) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    TMenuItem* edit = NewItem(o.root, QStringLiteral("编辑"), menu->Items());
    TMenuItem* open = NewItem(o.root, QStringLiteral("查看"), menu->Items());
    edit->SetDefault(true);
    EXPECT_TRUE(edit->MenuAction()->font().bold());
    // Setting a second default on the same level takes the first one's flag and its bold font
    // away, so the old entry has to be repainted along with the new one.
    open->SetDefault(true);
    EXPECT_FALSE(edit->Default());
    EXPECT_TRUE(open->Default());
    EXPECT_FALSE(edit->MenuAction()->font().bold());
    EXPECT_TRUE(open->MenuAction()->font().bold());
}

// An event target with one handler for the action and one for the item, so a test can tell which
// of them ran. The events point at this object, so it has to outlive every trigger.
struct Counter {
    int executed = 0;
    int clicked = 0;
    void Execute(TObject*) { ++executed; }
    void Click(TObject*) { ++clicked; }
};

TEST(Menu, ItemBoundToAnActionFollowsItAndExecutesIt) {
    Owner o;
    auto* images = new TImageList(o.root);
    AddStandardToolImages(images);
    auto* menu = new TPopupMenu(o.root);
    menu->SetImages(images);
    auto* action = new TAction(o.root);
    action->SetCaption(QStringLiteral("刷新"));
    // The bar splits the hint: the part before it becomes the tool tip, the part after it the
    // status tip. The later hint "Again" has no bar and serves whole as the tool tip.
    action->SetHint(QStringLiteral("Refresh|Query the list again"));
    action->SetImageIndex(11);
    Counter counter;
    action->OnExecute = TNotifyEvent(&counter, &Counter::Execute);
    TMenuItem* item = NewItem(o.root, QString(), menu->Items());
    // Binding brings the action's caption, hint and image to the item. The image index means a
    // place in the list given to the menu above, so the menu needs its images for the icon to
    // show.
    item->SetAction(action);

    // This one pointer is used to the end of the test, so the later checks also show that changes
    // update the QAction in place instead of replacing it.
    QAction* entry = item->MenuAction();
    EXPECT_EQ(entry->text(), QStringLiteral("刷新"));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Refresh"));
    EXPECT_EQ(entry->statusTip(), QStringLiteral("Query the list again"));
    EXPECT_TRUE(SameImage(entry->icon(), images->GetBitmap(11)));
    EXPECT_TRUE(entry->shortcut().isEmpty());

    action->SetCaption(QStringLiteral("Reload"));
    action->SetHint(QStringLiteral("Again"));
    action->SetImageIndex(12);
    EXPECT_EQ(item->Caption(), QStringLiteral("Reload"));
    EXPECT_EQ(entry->text(), QStringLiteral("Reload"));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Again"));
    EXPECT_TRUE(SameImage(entry->icon(), images->GetBitmap(12)));
    action->SetChecked(true);
    EXPECT_TRUE(item->Checked());

    entry->trigger();
    EXPECT_EQ(counter.executed, 1);

    action->SetEnabled(false);
    EXPECT_FALSE(entry->isEnabled());
    // Calls the item directly, because a disabled QAction ignores trigger() by itself and would
    // hide whether the item holds back too.
    item->Click();
    EXPECT_EQ(counter.executed, 1);
    action->SetEnabled(true);

    // A property set on the item stays until the action changes that one.
    item->SetVisible(false);
    // The action is visible all this time, and changing its enabled state must not carry that over
    // to the hidden item. The visibility round trip below does show the item, since there the
    // property itself changes.
    action->SetEnabled(false);
    action->SetEnabled(true);
    EXPECT_FALSE(item->Visible());
    action->SetVisible(false);
    action->SetVisible(true);
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(entry->isVisible());
    action->SetVisible(false);
    EXPECT_FALSE(entry->isVisible());
    action->SetVisible(true);

    // OnClick, when assigned, runs instead of the action.
    item->OnClick = TNotifyEvent(&counter, &Counter::Click);
    entry->trigger();
    EXPECT_EQ(counter.clicked, 1);
    EXPECT_EQ(counter.executed, 1);
    // With the same handler in both places, one trigger still runs it once: executed goes from 1
    // to 2, not to 3.
    item->OnClick = action->OnExecute;
    entry->trigger();
    EXPECT_EQ(counter.executed, 2);

    // A freed action leaves the item as it was.
    action->Free();
    // The item has to drop its pointer when the action goes, or the next click would follow it to
    // freed memory.
    EXPECT_EQ(item->Action(), nullptr);
    EXPECT_EQ(item->Caption(), QStringLiteral("Reload"));
}

TEST(Menu, PopupRaisesOnPopupAndARealClickRunsTheItem) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    TMenuItem* first = NewItem(o.root, QStringLiteral("First"), menu->Items());
    TMenuItem* second = NewItem(o.root, QStringLiteral("Second"), menu->Items());
    auto* action = new TAction(o.root);
    int updates = 0;
    action->OnUpdate = TNotifyEvent(action, [&](TObject*) { ++updates; });
    first->SetAction(action);
    // Set after the binding, which brings the action's own caption with it.
    first->SetCaption(QStringLiteral("First"));

    // Starts as true, so the check below fails both when the handler never runs and when the menu
    // is already visible as it runs.
    bool shownInOnPopup = true;
    int popups = 0;
    menu->OnPopup = TNotifyEvent(menu, [&](TObject* sender) {
        ++popups;
        EXPECT_EQ(sender, menu);
        shownInOnPopup = menu->Menu()->isVisible();
    });
    std::vector<TObject*> clicks;
    second->OnClick = TNotifyEvent(second, [&](TObject* sender) { clicks.push_back(sender); });

    // Returns while the menu is still open, so the test can go on and click in it. OnPopup has run
    // by then, before the QMenu became visible, so a handler can still change the entries.
    menu->Popup(100, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->Menu()));
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(shownInOnPopup);
    EXPECT_EQ(updates, 1); // the items' actions update as the menu opens

    QMenu* qmenu = menu->Menu();
    // Moves the pointer over the entry before the click, as a real mouse would. actionGeometry is
    // in the menu's own coordinates, which the mouse functions expect.
    QTest::mouseMove(qmenu, qmenu->actionGeometry(second->MenuAction()).center());
    QTest::mouseClick(qmenu, Qt::LeftButton, {},
                      qmenu->actionGeometry(second->MenuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicks.empty(); }, 2000));
    // Holds one element, so the click ran once, and the sender is the item, not the menu.
    EXPECT_EQ(clicks, std::vector<TObject*>{second});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !qmenu->isVisible(); }, 2000));
}

TEST(Menu, ARightClickOnAControlOpensItsPopupMenu) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    NewItem(o.root, QStringLiteral("Item"), menu->Items());
    auto* panel = new TPanel(o.root);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetPopupMenu(menu);
    TComponent* openedOn = nullptr;
    // Reads PopupComponent while OnPopup runs, which shows that it is set before the handler is
    // called.
    menu->OnPopup = TNotifyEvent(menu, [&](TObject*) { openedOn = menu->PopupComponent(); });
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));

    // Through the window, so that Qt turns the click into a context menu event.
    QTest::mouseClick(panel->windowHandle(), Qt::RightButton, {}, QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->Menu()->isVisible(); }, 2000));
    EXPECT_EQ(openedOn, panel);
    EXPECT_EQ(menu->PopupComponent(), panel);
    menu->Menu()->close();

    // The menu forgets a control that is freed.
    panel->Free();
    // The menu outlives the panel here, so a pointer kept to it would dangle.
    EXPECT_EQ(menu->PopupComponent(), nullptr);
}

TEST(Menu, AnExceptionInOnClickIsReportedOnce) {
    Owner o;
    auto* menu = new TPopupMenu(o.root);
    TMenuItem* item = NewItem(o.root, QStringLiteral("Fail"), menu->Items());
    item->OnClick = TNotifyEvent(item, [](TObject*) { throw Exception(QStringLiteral("boom")); });
    // Has to exist before the trigger: the exception is reported in a modal box, which would hold
    // up the test until something closes it. The count of 1 shows that no outer handler reports it
    // again.
    ModalDialogWatcher watcher;
    item->MenuAction()->trigger();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("boom"));
}

// Counts its destructions.
struct TCountedItem : TMenuItem {
    // `freed` points at a counter in the test body, which has to outlive the item.
    TCountedItem(TComponent* owner, int* freed) : TMenuItem(owner), freed(freed) {}
    ~TCountedItem() override { ++*freed; }
    int* freed;
};

// An item can be freed through its owner or through its menu. Whichever goes first must leave
// nothing for the other, so the counter has to match the number of items exactly: more means a
// double free, fewer a leak.
TEST(Menu, ItemsAreFreedOnceWhicheverGoesFirst) {
    int freed = 0;
    {
        // The owner frees items (last first); the menu then has none left.
        auto* owner = new TComponent(nullptr);
        auto* menu = new TPopupMenu(owner);
        auto* parent = new TCountedItem(owner, &freed);
        menu->Items()->Add(parent);
        parent->Add(new TCountedItem(owner, &freed));
        parent->Add(new TCountedItem(owner, &freed));
        // The children were created after parent and go before it; the menu was created first and
        // goes last. The count of 3 is parent and its two children.
        owner->Free();
        EXPECT_EQ(freed, 3);
    }
    freed = 0;
    {
        // Freeing the menu frees its items, which leave their owner.
        auto* owner = new TComponent(nullptr);
        auto* menu = new TPopupMenu(owner);
        auto* parent = new TCountedItem(owner, &freed);
        menu->Items()->Add(parent);
        parent->Add(new TCountedItem(owner, &freed));
        // The menu, parent and its child. The root returned by Items() is not among the owner's
        // components.
        EXPECT_EQ(owner->ComponentCount(), 3);
        menu->Free();
        EXPECT_EQ(freed, 2);
        // The freed items no longer stand in the owner's list, so the Free that follows has
        // nothing to free twice and the counter stays at 2.
        EXPECT_EQ(owner->ComponentCount(), 0);
        owner->Free();
        EXPECT_EQ(freed, 2);
    }
}

} // namespace
