/*
 * Checks how a tool bar lays out its buttons, how a button follows the action bound to it, and how
 * the standard image lists are shared and drawn. The fixture builds a bar inside a plain window,
 * and each bar test adds buttons, shows the window and waits for it to be exposed before reading
 * positions or sending clicks. Clicks travel from the button to its own handler or to its action,
 * and a small recorder keeps the count and the senders. The image list tests need no window and
 * free their lists themselves.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <vector>

#include "ModalDialogWatcher.h"
#include "WidgetTestSupport.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ImgList.h"
#include "vcl/ToolBar.h"

namespace {

// The ledger window's tool bar: 37 high, buttons 35 x 31, flat, captions
// under the images, a bottom edge only.
struct ToolBarFixture : ::testing::Test {
    // Components made by the tests belong to this owner, while the window is a plain widget
    // outside it and is deleted separately.
    TComponent* owner = new TComponent(nullptr);
    QWidget* window = new QWidget();
    TImageList* images = new TImageList(owner);
    TToolBar* bar = new TToolBar(owner);

    void SetUp() override {
        AddStandardToolImages(images);
        window->resize(600, 100);
        bar->SetParent(window);
        bar->SetHeight(37);
        // A button height of 35 leaves 2 of the bar's 37 rows for the bottom edge, which matches
        // the bottom margin expected later.
        bar->SetButtonHeight(35);
        bar->SetButtonWidth(31);
        bar->SetFlat(true);
        bar->SetShowCaptions(true);
        bar->SetEdgeBorders(ebBottom);
        bar->SetImages(images);
    }
    void TearDown() override {
        // The owner goes first, so the bar and its buttons leave while their parent window still
        // exists.
        owner->Free();
        delete window;
    }
    // Caption, image and sizing are set before the button joins the bar. Buttons line up in the
    // order they are parented, so the order of the calls in a test is the order on screen. Without
    // autoSize the button keeps the bar's button width of 31.
    TToolButton* AddButton(const QString& caption, int image, bool autoSize = true) {
        auto* button = new TToolButton(owner);
        button->SetCaption(caption);
        button->SetImageIndex(image);
        button->SetAutoSize(autoSize);
        button->SetParent(bar);
        return button;
    }
    // No width is given here; the layout test expects the separator to come out 8 wide.
    TToolButton* AddSeparator() {
        auto* button = new TToolButton(owner);
        button->SetStyle(tbsSeparator);
        button->SetParent(bar);
        return button;
    }
};

TEST_F(ToolBarFixture, ButtonsGoLeftToRightAndHiddenOnesTakeNoSpace) {
    TToolButton* open = AddButton(QStringLiteral("查看"), 19);
    TToolButton* sep1 = AddSeparator();
    TToolButton* refresh = AddButton(QStringLiteral("Refresh"), 11);
    TToolButton* sep2 = AddSeparator();
    TToolButton* fixed = AddButton(QStringLiteral("Print"), 0, false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    EXPECT_EQ(bar->Align(), alTop);
    EXPECT_EQ(bar->Width(), window->width());
    EXPECT_EQ(bar->ButtonCount(), 5);
    EXPECT_EQ(bar->Buttons(2), refresh);
    // Top row, button height, a separator's own width, ButtonWidth without
    // AutoSize, a wide caption making its button wider.
    for (TToolButton* b : {open, sep1, refresh, sep2, fixed}) {
        EXPECT_EQ(b->Top(), 0);
        EXPECT_EQ(b->Height(), 35);
    }
    EXPECT_EQ(open->Left(), 0);
    EXPECT_EQ(sep1->Left(), open->Width());
    EXPECT_EQ(sep1->Width(), 8);
    EXPECT_EQ(refresh->Left(), sep1->Left() + 8);
    // Only a lower bound is checked, since the text width depends on the font and the button adds
    // its own padding.
    EXPECT_GT(refresh->Width(),
              refresh->fontMetrics().horizontalAdvance(QStringLiteral("Refresh")));
    EXPECT_EQ(fixed->Width(), 31);
    EXPECT_EQ(fixed->Left(), sep2->Left() + 8);
    EXPECT_EQ(refresh->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(refresh->autoRaise());
    EXPECT_TRUE(SameImage(refresh->icon(), images->GetBitmap(11)));

    // Hiding a button and a separator closes the gap.
    open->SetVisible(false);
    // With both hidden, refresh moves to 0. Showing open again puts it at open's width, and
    // showing the separator adds its 8, so each step accounts for one item.
    sep1->SetVisible(false);
    EXPECT_FALSE(open->isVisible());
    EXPECT_EQ(refresh->Left(), 0);
    open->SetVisible(true);
    EXPECT_EQ(refresh->Left(), open->Width());
    sep1->SetVisible(true);
    EXPECT_EQ(sep1->Left(), open->Width());
    EXPECT_EQ(refresh->Left(), open->Width() + 8);

    // The bottom edge: below the buttons, inside the bar.
    EXPECT_EQ(bar->contentsMargins(), QMargins(0, 0, 0, 2));
    // The samples come from the last column, to the right of the buttons. Row 10 gives the
    // background, row 35 is the first of the two margin rows and must differ from it, and row 0
    // must match it because no top edge was asked for.
    const QImage shot = bar->grab().toImage();
    const QColor background = shot.pixelColor(bar->width() - 1, 10);
    EXPECT_NE(shot.pixelColor(bar->width() - 1, 35), background);
    EXPECT_EQ(shot.pixelColor(bar->width() - 1, 0), background);
}

// Serves as the target for both OnExecute and OnClick. The stored sender tells which object raised
// the event, the action or the button.
struct Executions {
    int count = 0;
    std::vector<TObject*> senders;
    void Execute(TObject* sender) {
        ++count;
        senders.push_back(sender);
    }
};

TEST_F(ToolBarFixture, AButtonBoundToAnActionFollowsItAndAClickExecutesIt) {
    TToolButton* button = AddButton(QStringLiteral("刷新"), 11);
    TToolButton* after = AddButton(QStringLiteral("关闭"), 12);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* action = new TAction(owner);
    action->SetCaption(QStringLiteral("Add"));
    // The part before the bar character is the short hint, and that alone becomes the tool tip:
    // "New row|Adds a row" shows "New row".
    action->SetHint(QStringLiteral("New row|Adds a row"));
    action->SetImageIndex(2);
    Executions run;
    action->OnExecute = TNotifyEvent(&run, &Executions::Execute);
    button->SetShowHint(true);
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), QStringLiteral("Add"));
    EXPECT_EQ(button->text(), QStringLiteral("Add"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("New row"));
    EXPECT_TRUE(SameImage(button->icon(), images->GetBitmap(2)));

    // Later changes of each property.
    action->SetCaption(QStringLiteral("A much longer caption"));
    EXPECT_EQ(button->text(), QStringLiteral("A much longer caption"));
    // The button is first in the bar, so its width is exactly where the next one starts. A stale
    // layout would leave the neighbour at its old position.
    EXPECT_EQ(after->Left(), button->Width()); // the bar made room
    action->SetHint(QStringLiteral("Other"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Other"));
    action->SetImageIndex(4);
    EXPECT_TRUE(SameImage(button->icon(), images->GetBitmap(4)));
    action->SetEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    action->SetEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    // Visibility goes through the layout as well: the neighbour moves to 0 as if the button had
    // never been there.
    action->SetVisible(false);
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(after->Left(), 0);
    action->SetVisible(true);
    EXPECT_TRUE(button->isVisible());

    // A real click executes the action, with the action as sender.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.count, 1);
    EXPECT_EQ(run.senders.back(), action);
    // A disabled action: nothing.
    action->SetEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.count, 1);
    action->SetEnabled(true);

    // Hidden after binding (as the ledger window hides its edit buttons): a
    // change of another property does not show it again.
    button->SetVisible(false);
    // The action itself is still visible at this point. Passing on all of its properties at each
    // change, instead of just the changed one, would bring the button back here.
    action->SetEnabled(false);
    action->SetEnabled(true);
    action->SetCaption(QStringLiteral("Again"));
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(button->text(), QStringLiteral("Again"));

    // Rebinding to another action takes all of its properties.
    auto* other = new TAction(owner);
    other->SetCaption(QStringLiteral("Other"));
    // Binding copies the whole state, including the new action's visibility, so the button hidden
    // by hand appears again. The link to the old action is cut, and its later caption change goes
    // nowhere.
    button->SetAction(other);
    EXPECT_TRUE(button->Visible());
    EXPECT_EQ(button->text(), QStringLiteral("Other"));
    action->SetCaption(QStringLiteral("Not followed"));
    EXPECT_EQ(button->text(), QStringLiteral("Other"));

    // A freed action leaves the button as it was, unbound.
    other->Free();
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Other"));
}

TEST_F(ToolBarFixture, OnClickRunsInsteadOfTheActionAndExceptionsAreReported) {
    TToolButton* button = AddButton(QStringLiteral("Go"), 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* action = new TAction(owner);
    // Two recorders, so that a click reaching both handlers, or the wrong one, shows in the
    // counts.
    Executions run, clicks;
    action->OnExecute = TNotifyEvent(&run, &Executions::Execute);
    button->SetAction(action);
    button->OnClick = TNotifyEvent(&clicks, &Executions::Execute);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(clicks.senders.back(), button);
    EXPECT_EQ(run.count, 0);

    // With its own handler cleared, a click falls through to the action again.
    button->OnClick = nullptr;
    action->OnExecute =
        TNotifyEvent(action, [](TObject*) { throw Exception(QStringLiteral("失败")); });
    // The watcher has to exist before the click, because the error is reported in a dialog while
    // the click is still being handled.
    ModalDialogWatcher watcher;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("失败"));
    // The button is usable afterwards.
    action->OnExecute = TNotifyEvent(&run, &Executions::Execute);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.count, 1);
}

// Every list of one size holds the same standard pictures (shared, one
// cache key): what the style caches of them serves every window, instead of
// growing with each window made. Another size has pictures of its own, and
// changing one list leaves the others as they were.
TEST(ImageList, StandardImagesAreSharedByTheListsOfOneSize) {
    // Each row pairs a filling function with the number of pictures it must add, so both sets go
    // through the same checks.
    struct {
        void (*Fill)(TImageList*);
        int Count;
    } sets[] = {{&AddStandardToolImages, 30}, {&AddStandardTreeImages, 4}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.Count);
        TImageList* first = new TImageList(nullptr);
        TImageList* second = new TImageList(nullptr);
        TImageList* larger = new TImageList(nullptr);
        // The size is set before filling, since changing the size of a filled list empties it.
        larger->SetWidth(20);
        larger->SetHeight(20);
        for (TImageList* list : {first, second, larger})
            set.Fill(list);
        ASSERT_EQ(second->Count(), set.Count);
        for (int i = 0; i < set.Count; ++i) {
            // Equal cache keys mean the two pixmaps share one set of pixel data, which is stronger
            // than looking alike. The larger list must have keys of its own.
            EXPECT_EQ(first->GetBitmap(i).cacheKey(), second->GetBitmap(i).cacheKey()) << i;
            EXPECT_NE(first->GetBitmap(i).cacheKey(), larger->GetBitmap(i).cacheKey()) << i;
            EXPECT_EQ(larger->GetBitmap(i).size(), QSize(20, 20)) << i;
        }
        // Clearing one list drops only its own hold on the shared pictures; the second must still
        // deliver its last one at full size.
        first->Clear();
        EXPECT_EQ(second->Count(), set.Count);
        EXPECT_EQ(second->GetBitmap(set.Count - 1).size(), QSize(16, 16));
        for (TImageList* list : {first, second, larger})
            list->Free();
    }
}

TEST(ImageList, StandardImagesSitAtTheModulesIndexes) {
    auto* tools = new TImageList(nullptr);
    AddStandardToolImages(tools);
    ASSERT_GE(tools->Count(), 30);
    for (int index : {0, 2, 3, 4, 6, 11, 12, 19, 21, 22, 25, 29}) {
        EXPECT_EQ(tools->GetBitmap(index).size(), QSize(16, 16)) << index;
        EXPECT_TRUE(HasOpaquePixels(tools->GetBitmap(index).toImage())) << index;
    }
    // Index 1 is an empty picture that still takes up a place, so the pictures after it keep their
    // indexes.
    EXPECT_FALSE(HasOpaquePixels(tools->GetBitmap(1).toImage()));
    // The pictures differ from one another.
    EXPECT_FALSE(SameImage(tools->GetIcon(2), tools->GetBitmap(3)));
    // With 30 pictures the last index is 29, so 30 is just past the end. Both it and a negative
    // index give a null icon.
    EXPECT_TRUE(tools->GetIcon(30).isNull());
    EXPECT_TRUE(tools->GetIcon(-1).isNull());

    auto* tree = new TImageList(nullptr);
    tree->SetWidth(20);
    tree->SetHeight(20);
    AddStandardTreeImages(tree);
    ASSERT_EQ(tree->Count(), 4);
    for (int index : {1, 2, 3})
        EXPECT_TRUE(HasOpaquePixels(tree->GetBitmap(index).toImage())) << index;
    EXPECT_EQ(tree->GetBitmap(3).size(), QSize(20, 20));
    EXPECT_FALSE(SameImage(tree->GetIcon(2), tree->GetBitmap(3)));

    // Draw paints the picture where asked.
    QImage canvas(40, 40, QImage::Format_ARGB32);
    // A white ground lets the painted pixels stand out when their bounds are measured.
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    tree->Draw(&p, 10, 12, 1);
    p.end();
    const QRect ink = InkBounds(canvas);
    // A 20 x 20 picture drawn at (10, 12) covers columns 10 to 29 and rows 12 to 31, so its ink
    // must end before 30 and 32.
    EXPECT_GE(ink.left(), 10);
    EXPECT_GE(ink.top(), 12);
    EXPECT_LT(ink.right(), 30);
    EXPECT_LT(ink.bottom(), 32);

    // A new size empties the list.
    tree->SetWidth(16);
    EXPECT_EQ(tree->Count(), 0);
    tools->Free();
    tree->Free();
}

} // namespace
