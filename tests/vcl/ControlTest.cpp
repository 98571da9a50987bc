/*
 * Tests the visual controls against real Qt widgets: alignment, visibility, focus, hints, colours,
 * scaling, tab order and stacking. Most tests build controls under a form or a plain widget,
 * change them through the class library's setters and then read the result from the Qt side.
 * Controls are freed through their owner, and shared state such as the screen's pixels per inch is
 * put back.
 */
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <QTest>
#include <memory>

#include "CoreTestControls.h"
#include "rtl/SysUtils.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Screen.h"
#include "vcl/TreeView.h"

namespace {

// The window's layout: two top bars (the second created first but lower),
// a bottom bar, a left and a right panel and a client control.
struct Layout {
    TTestControl* toolBar;
    TTestControl* filterBar;
    TTestControl* bottom;
    TTestControl* left;
    TTestControl* right;
    TTestControl* client;

    // The tops of 50 and 0 decide the order of the two top bars, not the order of creation. The
    // other sizes matter only across the docking direction, such as the width of 169 for the left
    // panel.
    Layout(TComponent* owner, QWidget* parent) {
        filterBar = Make(owner, parent, alTop, QRect(0, 50, 10, 37));
        toolBar = Make(owner, parent, alTop, QRect(0, 0, 10, 37));
        client = Make(owner, parent, alClient, QRect(0, 0, 10, 10));
        left = Make(owner, parent, alLeft, QRect(0, 0, 169, 10));
        right = Make(owner, parent, alRight, QRect(0, 0, 50, 10));
        bottom = Make(owner, parent, alBottom, QRect(0, 0, 10, 20));
    }
    static TTestControl* Make(TComponent* owner, QWidget* parent, TAlign align, QRect r) {
        auto* c = new TTestControl(owner, parent);
        // Bounds are set before the alignment, so the control already has its wanted position and
        // thickness when it is first docked.
        c->SetBounds(r.x(), r.y(), r.width(), r.height());
        c->SetAlign(align);
        return c;
    }
    void Expect(int w, int h, int leftWidth, const char* when) const {
        // What remains between the two bars of 37 and the bottom bar of 20: a height of 300 leaves
        // 206.
        const int middle = h - 74 - 20;
        EXPECT_EQ(toolBar->Widget()->geometry(), QRect(0, 0, w, 37)) << when;
        EXPECT_EQ(filterBar->Widget()->geometry(), QRect(0, 37, w, 37)) << when;
        EXPECT_EQ(bottom->Widget()->geometry(), QRect(0, h - 20, w, 20)) << when;
        // A leftWidth of 0 means the left panel is hidden; its own geometry is then not checked,
        // but the client has to start at x 0.
        if (leftWidth > 0) {
            EXPECT_EQ(left->Widget()->geometry(), QRect(0, 74, leftWidth, middle)) << when;
        }
        EXPECT_EQ(right->Widget()->geometry(), QRect(w - 50, 74, 50, middle)) << when;
        EXPECT_EQ(client->Widget()->geometry(), QRect(leftWidth, 74, w - 50 - leftWidth, middle))
            << when;
    }
};

// Sends one layout through each kind of change that must realign it: bounds set on a hidden form,
// a direct Qt resize, hiding, showing and narrowing a panel, moving a bar, and freeing a control.
TEST(Align, BarsPanelsAndClientFillTheParentInTheClassLibrarysOrder) {
    auto* form = Create<TForm>(nullptr);
    form->SetBounds(0, 0, 400, 300);
    Layout layout(form, form);
    layout.Expect(400, 300, 169, "hidden form");

    form->SetBounds(0, 0, 600, 500);
    layout.Expect(600, 500, 169, "after SetBounds");

    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->resize(700, 400); // a resize that does not come through TControl
    layout.Expect(700, 400, 169, "after a Qt resize");

    layout.left->SetVisible(false);
    // The client takes over the freed 169 pixels and is now 650 wide, 700 less the right panel's
    // 50.
    layout.Expect(700, 400, 0, "left panel hidden");
    layout.left->SetVisible(true);
    layout.left->SetWidth(100);
    layout.Expect(700, 400, 100, "left panel narrower");

    // The lower top bar moves above the other when its Top says so.
    layout.filterBar->SetTop(0);
    // Both bars have a top of 0 at this point, and filterBar, the one just moved, has to come out
    // first.
    EXPECT_EQ(layout.filterBar->Widget()->geometry(), QRect(0, 0, 700, 37));
    EXPECT_EQ(layout.toolBar->Widget()->geometry(), QRect(0, 37, 700, 37));

    // A freed aligned control gives its room back.
    layout.bottom->Free();
    // The client grows from 306 to 326. The layout's bottom pointer dangles from here on, so
    // Expect must not be called again.
    EXPECT_EQ(layout.client->Height(), 400 - 74);
    form->Free();
}

// Alignment must also work where the parent is no control of the class library, and pass down to a
// control docked inside another.
TEST(Align, APlainWidgetParentAndNestedAlignedControlsAreLaidOut) {
    auto owner = std::make_unique<TComponent>(nullptr);
    QWidget parent;
    parent.resize(300, 200);
    auto* panel = Layout::Make(owner.get(), &parent, alLeft, QRect(0, 0, 100, 10));
    auto* inner = Layout::Make(owner.get(), panel->Widget(), alClient, QRect(0, 0, 1, 1));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    EXPECT_EQ(panel->Widget()->geometry(), QRect(0, 0, 100, 200));
    EXPECT_EQ(inner->Widget()->geometry(), QRect(0, 0, 100, 200));
    parent.resize(300, 250);
    // Only the outermost widget was resized; the new height reaches inner through the panel.
    EXPECT_EQ(inner->Widget()->geometry(), QRect(0, 0, 100, 250));
    // Frees the controls while their parent widget still exists. At the end of the scope the
    // parent, declared later, would go first and delete its child widgets.
    owner.reset();
}

// Visible() reports the control's own setting, while Qt's isVisible() also depends on the parents
// being shown.
TEST(Control, VisibleIsTheControlsOwnFlag) {
    auto* form = Create<TForm>(nullptr);
    auto* control = new TTestControl(form, form);
    EXPECT_TRUE(control->Visible()) << "visible, though its form is not shown yet";
    form->Show();
    EXPECT_TRUE(control->Widget()->isVisible());
    control->SetVisible(false);
    EXPECT_FALSE(control->Widget()->isVisible());
    // A visible control set on a shown parent shows there.
    auto* later = new TTestControl(form);
    EXPECT_FALSE(later->Widget()->isVisible()) << "no parent, no window of its own";
    later->SetParent(form);
    EXPECT_TRUE(later->Widget()->isVisible());
    form->Free();
}

TEST(Control, CanFocusNeedsVisibleEnabledParentsAndSetFocusRefusesOtherwise) {
    auto* form = Create<TForm>(nullptr);
    auto* panel = new TTestControl(form, form);
    auto* edit = new TTestEdit(form, panel->Widget());
    // The form has not been shown yet, so CanFocus does not require the window to be on screen.
    EXPECT_TRUE(edit->CanFocus());
    panel->SetEnabled(false);
    EXPECT_FALSE(edit->CanFocus());
    EXPECT_TRUE(edit->Enabled()) << "its own Enabled stays";
    EXPECT_THROW(edit->SetFocus(), EInvalidOperation);
    // Enabled again before the panel is hidden, so that the next refusal can only come from
    // visibility.
    panel->SetEnabled(true);
    panel->SetVisible(false);
    EXPECT_FALSE(edit->CanFocus());
    panel->SetVisible(true);
    form->Show();
    form->activateWindow();
    // A widget gets the keyboard focus only in the active window, so the test waits for activation
    // before it calls SetFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    edit->SetFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
    form->Free();
}

TEST(Control, HintsSplitAtTheBarAndTheToolTipShowsTheShortOne) {
    struct Case {
        const char* hint;
        const char* shortHint;
        const char* longHint;
    };
    // Only the first bar splits, so "a|b|c" keeps "b|c" as its long hint. Without a bar both
    // functions return the whole text, but a bar with nothing on one side gives an empty string,
    // not the other half.
    const Case cases[] = {
        {"刷新|重新查询列表", "刷新", "重新查询列表"},
        {"Print", "Print", "Print"},
        {"|only long", "", "only long"},
        {"short|", "short", ""},
        {"a|b|c", "a", "b|c"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetShortHint(QString::fromUtf8(c.hint)), QString::fromUtf8(c.shortHint))
            << c.hint;
        EXPECT_EQ(GetLongHint(QString::fromUtf8(c.hint)), QString::fromUtf8(c.longHint)) << c.hint;
    }
    TTestControl control(nullptr);
    control.SetHint("多选|多选模式");
    EXPECT_EQ(control.Widget()->toolTip(), "") << "ShowHint is off";
    // The hint was set earlier, so switching ShowHint on has to fill in the tool tip by itself.
    control.SetShowHint(true);
    EXPECT_EQ(control.Widget()->toolTip(), "多选");
}

TEST(Graphics, ColoursKeepRedInTheLowestByteAndSystemColoursComeFromThePalette) {
    EXPECT_EQ(ColorToQColor(RGB(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    // System colours depend on the style in use, so they are compared with the live palette and
    // not with fixed numbers.
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(ColorToQColor(clBtnFace), palette.color(QPalette::Button));
    EXPECT_EQ(ColorToQColor(clWindow), palette.color(QPalette::Base));
    EXPECT_EQ(ColorToQColor(clWindowText), palette.color(QPalette::Text));
    // clNone stands for no colour and maps to an invalid QColor, which callers can tell from
    // black.
    EXPECT_FALSE(ColorToQColor(clNone).isValid());

    TTestControl control(nullptr);
    control.SetColor(clYellow);
    EXPECT_EQ(control.Color(), clYellow);
    EXPECT_EQ(control.Widget()->palette().color(control.Widget()->backgroundRole()),
              QColor(255, 255, 0));
    // A negative height gives the character size in pixels, so -12 becomes a pixel size of 12.
    EXPECT_EQ(FontFromHeight("SimSun", -12).pixelSize(), 12);
}

// A colour the control's palette already shows leaves the palette shared
// with the application's (one cache key: the style's cached pictures serve
// every window); another colour is the control's own. A scroll area (a tree,
// a grid) shows its colour behind its content, in its viewport.
TEST(Graphics, AColourThePaletteAlreadyShowsKeepsTheSharedPalette) {
    // Copies of a palette share one cache key until one is modified, so comparing keys shows
    // whether a widget got a palette of its own.
    const qint64 shared = QApplication::palette().cacheKey();
    struct {
        const char* Name;
        bool ScrollArea;
        TColor Color;
        bool OwnPalette;
    } cases[] = {
        {"plain, its own colour", false, clYellow, true},
        {"plain, the face colour it has", false, clBtnFace, false},
        {"scroll area, the window colour it shows", true, clWindow, false},
        {"scroll area, its own colour", true, clYellow, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponent* owner = new TComponent(nullptr);
        TControl* control =
            c.ScrollArea ? static_cast<TControl*>(new TTreeView(owner)) : new TTestControl(owner);
        QWidget* widget = control->Widget();
        control->SetColor(c.Color);
        EXPECT_EQ(control->Color(), c.Color);
        EXPECT_EQ(widget->palette().cacheKey() != shared, c.OwnPalette);
        // A tree paints its content in the viewport, so the visible colour is read there, while
        // the key above is that of the outer widget.
        QWidget* shown =
            c.ScrollArea ? static_cast<QAbstractScrollArea*>(widget)->viewport() : widget;
        EXPECT_EQ(shown->palette().color(shown->backgroundRole()), ColorToQColor(c.Color));
        // Holds for every row: the background is filled even when the palette stays shared.
        EXPECT_TRUE(widget->autoFillBackground());
        owner->Free();
    }
}

// The expected values are size * dpi / 96 with the fraction dropped: 37 at 120 dpi is 46.25 and
// gives 46, and 870 is 1087.5 and gives 1087. The negative case comes out exactly at -18, so it
// does not show how negative fractions are cut.
TEST(Screen, ScaleBy96UsesThePixelsPerInchTruncated) {
    struct Case {
        int dpi, size, scaled;
    };
    const Case cases[] = {
        {96, 37, 37},    {120, 37, 46},    {144, 37, 55}, {120, 169, 211},
        {144, 169, 253}, {120, 870, 1087}, {96, 0, 0},    {144, -12, -18},
    };
    // Screen is shared by the tests of this program, so the old value is restored below. The loop
    // uses EXPECT, which carries on after a failure and so still reaches that line.
    const int saved = Screen->PixelsPerInch();
    for (const Case& c : cases) {
        Screen->SetPixelsPerInch(c.dpi);
        EXPECT_EQ(ScaleBy96(c.size), c.scaled) << c.dpi << " dpi, " << c.size;
    }
    Screen->SetPixelsPerInch(saved);
}

// The next widget that Tab moves to (the chain is a ring through the form).
QWidget* NextTab(QWidget* w) {
    // Steps at least once before testing, so the result is the start itself only when nothing else
    // in the ring takes focus. Some widget in the ring must accept focus, or the loop does not
    // end.
    do
        w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus);
    return w;
}

TEST(Control, TabOrderChainsTheSiblingsInItsOrder) {
    auto* form = Create<TForm>(nullptr);
    auto* a = new TTestEdit(form, form);
    auto* b = new TTestEdit(form, form);
    auto* c = new TTestEdit(form, form);
    auto* d = new TTestEdit(form, form);
    // The orders differ from the creation order a, b, c, d, so the chain c, a, d, b can only come
    // from SetTabOrder.
    c->SetTabOrder(0);
    a->SetTabOrder(1);
    d->SetTabOrder(2);
    b->SetTabOrder(3);
    EXPECT_EQ(NextTab(c), a);
    EXPECT_EQ(NextTab(a), d);
    EXPECT_EQ(NextTab(d), b);
    // The chain closes: after the last sibling Tab returns to the first.
    EXPECT_EQ(NextTab(b), c);
    // Equal orders keep the control order: b before c.
    b->SetTabOrder(0);
    EXPECT_EQ(NextTab(b), c);
    EXPECT_EQ(NextTab(c), a);
    EXPECT_EQ(NextTab(a), d);
    EXPECT_EQ(NextTab(d), b);
    form->Free();
}

TEST(Control, SetZOrderRaisesAndLowersAmongSiblings) {
    QWidget parent;
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = new TTestControl(owner.get(), &parent);
    auto* b = new TTestControl(owner.get(), &parent);
    // Qt keeps sibling widgets in stacking order in the parent's child list, with the topmost
    // last, so a higher index means further in front.
    auto index = [&](TControl* c) {
        return parent.children().indexOf(c->Widget());
    };
    EXPECT_LT(index(a), index(b));
    // True brings the control to the front and false sends it to the back; a starts behind b
    // because it was created first.
    a->SetZOrder(true);
    EXPECT_GT(index(a), index(b));
    a->SetZOrder(false);
    EXPECT_LT(index(a), index(b));
    owner.reset();
}

} // namespace
