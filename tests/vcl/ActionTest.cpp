/*
 * Drives actions and action lists and compares what a caller can observe: the order of update and
 * execute handlers, the Changed signal, which action a key code reaches, and what a list or
 * control still points to after a free. The handlers are lambdas that write to vectors and
 * counters held by the test, so an unwanted call shows up as an extra entry. The idle test also
 * needs a real window, because it waits for exposure and then for the event loop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "CoreTestControls.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

// Execute calls OnUpdate first, then looks at the enabled state the update has left, and runs
// OnExecute only if the action is enabled. Its result is false when the update has disabled the
// action.
TEST(Action, ExecuteRunsTheUpdateFirstAndSkipsADisabledAction) {
    TActionList list(nullptr);
    auto* action = new TAction(&list);
    std::vector<QString> log;
    bool enable = true;
    // The lambda captures enable by reference, so flipping the variable changes the outcome of the
    // next Execute without a new handler.
    action->OnUpdate = TNotifyEvent(action, [&](TObject* sender) {
        log.push_back("update");
        static_cast<TAction*>(sender)->SetEnabled(enable);
    });
    action->OnExecute = TNotifyEvent(action, [&](TObject*) { log.push_back("execute"); });

    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(log, (std::vector<QString>{"update", "execute"}));

    log.clear();
    enable = false;
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(log, (std::vector<QString>{"update"}));

    // The update can also enable a disabled action before it runs.
    log.clear();
    // The action is still disabled from the step before, so testing the enabled state ahead of the
    // update would make this call fail.
    enable = true;
    EXPECT_TRUE(action->Execute());
    EXPECT_EQ(log, (std::vector<QString>{"update", "execute"}));
}

TEST(Action, EveryPropertyChangeIsAnnouncedOnce) {
    TAction action(nullptr);
    // The spy records the signal inside the setter's call, so the count can be read at once,
    // without running the event loop.
    QSignalSpy changed(&action, &TAction::Changed);
    // A value in this table must differ from the property's initial one, or the first call would
    // be no change and the count would stay 0. That is why Enabled and Visible are set to false
    // and Checked to true.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Caption",
         [&] {
             action.SetCaption("刷新");
         }},
        {"Hint",
         [&] {
             action.SetHint("刷新|重新查询");
         }},
        {"ImageIndex",
         [&] {
             action.SetImageIndex(11);
         }},
        {"ShortCut",
         [&] {
             action.SetShortCut(116);
         }},
        {"Enabled",
         [&] {
             action.SetEnabled(false);
         }},
        {"Visible",
         [&] {
             action.SetVisible(false);
         }},
        {"Checked",
         [&] {
             action.SetChecked(true);
         }},
    };
    for (const auto& [name, change] : changes) {
        changed.clear();
        change();
        EXPECT_EQ(changed.count(), 1) << name;
        change(); // the same value again is no change
        EXPECT_EQ(changed.count(), 1) << name << " set twice";
    }
    // The caption is also readable by name through Qt's property system.
    EXPECT_EQ(action.property("Caption").toString(), "刷新");
}

// Owning and listing are separate: the first action enters the list through its owner, the second
// has no owner and joins with SetActionList. Freeing the list therefore destroys neither the
// second action nor leaves it pointing at the list, and the test frees it itself.
TEST(Action, ListsAndActionsLeaveEachOtherWhenFreed) {
    auto* list = new TActionList(nullptr);
    auto* owned = new TAction(list);
    auto* outside = new TAction(nullptr);
    outside->SetActionList(list);
    EXPECT_EQ(list->ActionCount(), 2);
    EXPECT_EQ(owned->ActionList(), list);
    owned->Free();
    EXPECT_EQ(list->ActionCount(), 1);
    // The remaining action moves from index 1 to index 0.
    EXPECT_EQ(list->Actions(0), outside);
    list->Free();
    EXPECT_EQ(outside->ActionList(), nullptr);
    outside->Free();
}

// For key 116 the search passes over actions 1 to 4, each for a different reason, runs action 5
// and stops, so 6 stays untouched.
TEST(ActionList, IsShortCutRunsTheFirstEnabledVisibleActionWithTheKey) {
    TActionList list(nullptr);
    std::vector<int> ran;
    auto make = [&](int id, TShortCut shortcut, bool enabled, bool visible) {
        auto* a = new TAction(&list);
        a->SetShortCut(shortcut);
        a->SetVisible(visible);
        // The enabled state comes from the update handler, not from the setup. Action 1 is still
        // enabled when the search reaches it, so it is skipped only if its update runs before it
        // is judged.
        a->OnUpdate = TNotifyEvent(a, [a, enabled](TObject*) { a->SetEnabled(enabled); });
        a->OnExecute = TNotifyEvent(a, [&ran, id](TObject*) { ran.push_back(id); });
        return a;
    };
    make(1, 116, false, true);                     // disabled by its update
    make(2, 116, true, false);                     // hidden
    make(3, 45, true, true);                       // another key
    make(4, 116, true, true)->OnExecute = nullptr; // does nothing: the key goes on
    make(5, 116, true, true);                      // this one
    make(6, 116, true, true);                      // never reached
    EXPECT_TRUE(list.IsShortCut(116));
    EXPECT_EQ(ran, (std::vector<int>{5}));
    // No action here carries 46 or 0, so both calls report the key as unhandled and the record
    // stays as it was.
    EXPECT_FALSE(list.IsShortCut(46));
    EXPECT_FALSE(list.IsShortCut(0));
    EXPECT_EQ(ran, (std::vector<int>{5}));
}

TEST(ShortCut, QtKeysMapToTheNumericCodes) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        TShortCut code;
        const char* text;
    };
    // The code is the key's number with modifier bits added: F is 70 and Ctrl adds 16384, giving
    // 16454. Return and the keypad's Enter share 13, so the keypad modifier leaves no bit. A
    // modifier key pressed alone gives 0, whose text is empty.
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, 116, "F5"},
        {Qt::Key_Insert, Qt::NoModifier, 45, "Ins"},
        {Qt::Key_Delete, Qt::NoModifier, 46, "Del"},
        {Qt::Key_Return, Qt::NoModifier, 13, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, "Enter"},
        {Qt::Key_F, Qt::ControlModifier, 16454, "Ctrl+F"},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 67 | scCtrl | scShift, "Shift+Ctrl+C"},
        {Qt::Key_Delete, Qt::AltModifier, 46 | scAlt, "Alt+Del"},
        {Qt::Key_1, Qt::NoModifier, 49, "1"},
        {Qt::Key_F12, Qt::NoModifier, 123, "F12"},
        {Qt::Key_Escape, Qt::NoModifier, 27, "Esc"},
        {Qt::Key_Control, Qt::ControlModifier, 0, ""},
        {Qt::Key_Shift, Qt::ShiftModifier, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutFromQt(c.key, c.modifiers), c.code) << c.text;
        EXPECT_EQ(ShortCutToText(c.code), QString::fromLatin1(c.text)) << c.code;
    }
    EXPECT_EQ(ShortCut('F', scCtrl), 16454);
}

// A form with three counted actions: one in a list, one bound to a visible control and one bound
// to a hidden control. The handlers keep the addresses of the counters, so an instance must stay
// where it is until its form is freed.
struct IdleForm {
    TForm* form;
    TAction* listed;
    TAction* linkedVisible;
    TAction* linkedHidden;
    int listedUpdates = 0;
    int visibleUpdates = 0;
    int hiddenUpdates = 0;

    IdleForm() {
        form = Create<TForm>(nullptr);
        auto* list = new TActionList(form);
        listed = Counting(new TAction(list), &listedUpdates);
        // Actions bound to controls and in no list.
        linkedVisible = Counting(new TAction(form), &visibleUpdates);
        auto* shown = new TTestControl(form, form);
        shown->SetAction(linkedVisible);
        linkedHidden = Counting(new TAction(form), &hiddenUpdates);
        auto* hidden = new TTestControl(form, form);
        hidden->SetAction(linkedHidden);
        hidden->SetVisible(false);
    }
    // The form owns the list, the controls and the two linked actions, so this one call ends them.
    // The counters still exist while it runs.
    ~IdleForm() { form->Free(); }
    // Returns the action it was given, so creating it and hooking up its counter fit in one
    // expression.
    static TAction* Counting(TAction* action, int* counter) {
        action->OnUpdate = TNotifyEvent(action, [counter](TObject*) { ++*counter; });
        return action;
    }
};

TEST(Application, TheIdleStepUpdatesTheActionsOfVisibleFormsOnly) {
    IdleForm shown, hidden;
    shown.form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.form));

    // Waiting for the window runs the event loop, which may already have taken idle steps. The
    // counts are therefore compared with a snapshot, while the hidden control's count must still
    // be exactly 0.
    const int listed = shown.listedUpdates, visible = shown.visibleUpdates;
    Application->DoIdle();
    EXPECT_EQ(shown.listedUpdates, listed + 1);
    EXPECT_EQ(shown.visibleUpdates, visible + 1);
    EXPECT_EQ(shown.hiddenUpdates, 0) << "a hidden control's action is not updated";
    EXPECT_EQ(hidden.listedUpdates, 0);
    EXPECT_EQ(hidden.visibleUpdates, 0);

    // The event loop runs the idle step by itself once it has nothing to do.
    const int before = shown.listedUpdates;
    // The mouse move gives the loop an event to handle, after which it becomes idle again; the
    // wait gives up after 5000 ms.
    QTest::mouseMove(shown.form, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.listedUpdates > before; }, 5000));
    EXPECT_EQ(hidden.listedUpdates, 0);
}

// The control outlives the action here, so its pointer has to be reset when the action goes, or
// Action() would return a dangling one.
TEST(Control, AFreedActionLeavesTheControlBoundToIt) {
    TTestControl control(nullptr);
    auto* action = new TAction(nullptr);
    control.SetAction(action);
    EXPECT_EQ(control.Action(), action);
    action->Free();
    EXPECT_EQ(control.Action(), nullptr);
}

} // namespace
