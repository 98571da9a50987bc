/*
 * Checks the life of a form from creation to destruction, and how it passes on messages and
 * shortcut keys. The ownership tests use classes that count their destructions by name in one
 * shared map, and a log outside the form keeps what its handlers saw. Other tests follow showing
 * and closing, messages held back during modal work, the search for the enclosing form, and the
 * order in which a form's action lists are offered a key. The focus and shortcut parts need an
 * active window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <map>

#include "CoreTestControls.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/ModalWork.h"

namespace {

// Maps a name to its number of destructions, shared by the whole file, so a test that uses it
// clears it first. A name appears only once something with it has been destroyed, so an empty map
// means that nothing counted has died yet.
std::map<QString, int>& Destroyed() {
    static std::map<QString, int> destroyed;
    return destroyed;
}

// A component class that counts its destructions by name.
template <class Base> struct Counted : Base {
    // The first argument is the name and the rest go on to the base's constructor unchanged.
    template <class... A>
    explicit Counted(QString name, A&&... args) : Base(std::forward<A>(args)...), name(name) {}
    ~Counted() override { ++Destroyed()[name]; }
    QString name;
};

struct TTestDialog : QObject, TComponent {
    using TComponent::TComponent;
    // Gives access to the QObject part of a component that is not a widget.
    QObject* AsQObject() override { return this; }
};

// Filled in by the form's handlers. It belongs to the test, because the form cannot be read once
// it has been freed.
struct OwnerFormLog {
    int creates = 0;
    bool createSawComponents = false;
    bool destroySawAllAlive = false;
    bool destroySawMarks = false;
};

// A form that owns a frame (with its own action list and action), an
// action list, an action, a dialog and a control parented on the frame.
class TOwnerForm : public TForm {
public:
    // The form directly owns five components: frame, list, action, dialog and the control on the
    // frame. The frame's list and that list's action are nested deeper and do not count among the
    // five.
    TOwnerForm(TComponent* owner, OwnerFormLog* log) : TForm(owner), log(log) {
        OnCreate = TNotifyEvent(this, &TOwnerForm::FormCreate);
        OnDestroy = TNotifyEvent(this, &TOwnerForm::FormDestroy);
        frame = new Counted<TFrame>("frame", this);
        frame->SetParent(this);
        auto* frameList = new Counted<TActionList>("frameList", frame);
        new Counted<TAction>("frameAction", frameList);
        list = new Counted<TActionList>("list", this);
        auto* action = new Counted<TAction>("action", this);
        // The action is owned by the form but belongs to the list, so two objects refer to it and
        // it must still be destroyed once.
        action->SetActionList(list);
        new Counted<TTestDialog>("dialog", this);
        // Owned by the form but parented on the frame, so both the owner and the parent widget
        // could try to delete it.
        new Counted<TTestControl>("onFrame", this, frame);
        // Stays the last statement, as FormCreate uses it to tell that the constructor has
        // finished.
        ready = true;
    }

    void FormCreate(TObject*) {
        ++log->creates;
        log->createSawComponents = ready && ComponentCount() == 5;
    }

    // Collects the destroying marks of the form, its direct components and the frame's nested
    // list, then checks that nothing has been destroyed and that the counts 5, 1 and 1 are still
    // intact.
    void FormDestroy(TObject*) {
        bool marks = IsDestroying();
        for (int i = 0; i < ComponentCount(); ++i)
            marks = marks && Components(i)->IsDestroying();
        marks = marks && frame->Components(0)->IsDestroying();
        log->destroySawMarks = marks;
        log->destroySawAllAlive = Destroyed().empty() && ComponentCount() == 5 &&
                                  frame->ComponentCount() == 1 && list->ActionCount() == 1;
    }

    OwnerFormLog* log;
    TFrame* frame = nullptr;
    TActionList* list = nullptr;
    bool ready = false;
};

TEST(Form, FreeingFreesEverythingItOwnsOnceAndOnDestroySeesThemAlive) {
    Destroyed().clear();
    OwnerFormLog log;
    auto* form = Create<Counted<TOwnerForm>>("form", Application, &log);
    // This count already includes the form. The foreign control raises it by one, and freeing the
    // form removes both, which leaves one less than here.
    const int applicationComponents = Application->ComponentCount();
    // A control that Application owns but the form parents goes with the
    // form and leaves Application's list.
    new Counted<TTestControl>("foreign", Application, form);
    EXPECT_EQ(Application->ComponentCount(), applicationComponents + 1);

    form->Free();

    EXPECT_TRUE(log.destroySawAllAlive);
    EXPECT_TRUE(log.destroySawMarks);
    // The whole map is compared, so a component destroyed twice, or not at all, makes the test
    // fail.
    const std::map<QString, int> once = {
        {"form", 1},   {"frame", 1},  {"frameList", 1}, {"frameAction", 1}, {"list", 1},
        {"action", 1}, {"dialog", 1}, {"onFrame", 1},   {"foreign", 1},
    };
    EXPECT_EQ(Destroyed(), once);
    EXPECT_EQ(Application->ComponentCount(), applicationComponents - 1);
}

TEST(Form, ApplicationFreesTheFormsItOwns) {
    Destroyed().clear();
    OwnerFormLog log;
    // A separate application object, since freeing the shared one would break the tests that
    // follow.
    auto* app = new TApplication(nullptr);
    Create<Counted<TOwnerForm>>("form", app, &log);
    app->Free();
    EXPECT_TRUE(log.destroySawAllAlive);
    EXPECT_EQ(Destroyed()["form"], 1);
    EXPECT_EQ(Destroyed()["frame"], 1);
}

class TShowForm : public TForm {
public:
    // The label is created last, so OnCreate sees it only if it runs after the whole constructor.
    explicit TShowForm(TComponent* owner) : TForm(owner) {
        OnCreate = TNotifyEvent(this, &TShowForm::FormCreate);
        OnShow = TNotifyEvent(this, &TShowForm::FormShow);
        label = new TTestControl(this, this);
    }
    void FormCreate(TObject*) {
        ++creates;
        createSawLabel = label != nullptr;
    }
    void FormShow(TObject*) { ++shows; }

    TTestControl* label = nullptr;
    int creates = 0;
    int shows = 0;
    bool createSawLabel = false;
};

// Show and SetVisible(true) both raise OnShow. Close without a handler just hides this form, so it
// can be shown again, and OnCreate does not run a second time.
TEST(Form, OnCreateRunsOnceAfterConstructionAndOnShowOnEveryShow) {
    auto* form = Create<TShowForm>(nullptr);
    EXPECT_EQ(form->creates, 1);
    EXPECT_TRUE(form->createSawLabel);
    EXPECT_EQ(form->shows, 0);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->isVisible());

    form->Show();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->shows, 1);
    form->Hide();
    EXPECT_FALSE(form->Visible());
    form->SetVisible(true);
    EXPECT_EQ(form->shows, 2);
    form->Close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Visible());
    form->Show();
    EXPECT_EQ(form->shows, 3);
    EXPECT_EQ(form->creates, 1);
    form->Free();
}

TEST(Form, CloseAsksCloseQueryAndFollowsTheCloseAction) {
    auto* form = Create<TForm>(nullptr);
    // Becomes null when the form is destroyed, so it can be tested after the form has gone.
    QPointer<TForm> alive(form);
    bool allow = false;
    TCloseAction chosen = caHide;
    // OnCloseQuery is asked first and can stop the close; after that OnClose chooses what happens.
    // Both handlers read the locals by reference, so the steps below just change the variables.
    form->OnCloseQuery =
        TCloseQueryEvent(form, [&](TObject*, bool& canClose) { canClose = allow; });
    form->OnClose = TCloseEvent(form, [&](TObject*, TCloseAction& action) { action = chosen; });
    form->Show();

    form->Close();
    EXPECT_TRUE(form->isVisible()) << "CloseQuery said no";
    allow = true;
    chosen = caNone;
    form->Close();
    EXPECT_TRUE(form->isVisible()) << "caNone keeps the form";
    chosen = caHide;
    form->Close();
    EXPECT_FALSE(form->isVisible());
    form->Show();
    chosen = caFree;
    form->Close();
    EXPECT_TRUE(alive) << "caFree frees later, not inside Close";
    // The form is destroyed from the event loop, which the wait keeps running. This test therefore
    // has no Free at the end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 5000));
}

class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner) : TForm(owner) {
        // WM_USER is 1024, so the handler answers to message 1594, the number used in the tests
        // below.
        RegisterMessageHandler(WM_USER + 570,
                               TMessageHandler(this, &TMessageForm::WMModuleCommand));
    }
    void WMModuleCommand(TMessage& message) {
        ++calls;
        got = message;
        seen << message.LParam;
        // What the handler leaves in Result becomes the return value of Perform.
        message.Result = 42;
    }
    int calls = 0;
    TMessage got;
    QList<LPARAM> seen;
};

TEST(Form, PerformDispatchesByMessageNumber) {
    auto* form = Create<TMessageForm>(nullptr);
    EXPECT_EQ(WM_USER + 570, 1594u);
    EXPECT_EQ(form->Perform(1594, 9999, 7), 42);
    EXPECT_EQ(form->calls, 1);
    EXPECT_EQ(form->got.Msg, 1594u);
    EXPECT_EQ(form->got.WParam, 9999u);
    EXPECT_EQ(form->got.LParam, 7);
    EXPECT_EQ(form->Perform(1595, 1, 2), 0) << "no handler: result 0";
    EXPECT_EQ(form->calls, 1);
    EXPECT_NE(form->Handle(), HWND(0));
    form->Free();
}

// Modal work on a window: messages to it wait and arrive in order once the
// last (nested) work has ended, after the event that ran it; the window does
// not close meanwhile; other windows are not held.
TEST(Form, ModalWorkHoldsMessagesAndCloseUntilItEnds) {
    auto* form = Create<TMessageForm>(nullptr);
    auto* other = Create<TMessageForm>(nullptr);
    form->Show();
    {
        // The hold lasts as long as this object. Holds can be nested, and the end of the inner one
        // does not release the window.
        TModalWork work(form);
        EXPECT_TRUE(TModalWork::Holds(form));
        EXPECT_FALSE(TModalWork::Holds(other));
        {
            TModalWork nested(form);
            // A held message is stored and Perform returns 0 at once, not the handler's 42.
            EXPECT_EQ(form->Perform(1594, 9999, 1), 0);
        }
        EXPECT_EQ(form->Perform(1594, 9999, 2), 0);
        EXPECT_EQ(other->Perform(1594, 9999, 7), 42);
        form->Close();
        EXPECT_TRUE(form->isVisible());
        // Running the event loop during the work must not let the held messages through.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->seen.isEmpty());
    }
    EXPECT_FALSE(TModalWork::Holds(form));
    EXPECT_TRUE(form->seen.isEmpty()) << "delivered after the event that ran the work";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->seen.size() == 2; }, 5000));
    // The first message came in under the nested work and the second under the outer one, and they
    // arrive in that order.
    EXPECT_EQ(form->seen, (QList<LPARAM>{1, 2}));
    form->Close();
    EXPECT_FALSE(form->isVisible());
    other->Free();
    form->Free();
}

// The parents run from the control through the frame and the inner form to the host. By default
// the outermost form is returned and with false the nearest one, which for a form is the form
// itself.
TEST(Form, GetParentFormFindsTheNearestOrOutermostForm) {
    auto* host = Create<TForm>(nullptr);
    auto* inner = Create<TForm>(host);
    inner->SetParent(host);
    auto* frame = new TFrame(inner);
    frame->SetParent(inner);
    auto* control = new TTestControl(frame, frame);
    EXPECT_EQ(GetParentForm(control), host);
    EXPECT_EQ(GetParentForm(control, false), inner);
    EXPECT_EQ(GetParentForm(inner, false), inner);
    EXPECT_EQ(GetParentForm(new TTestControl(host)), nullptr) << "no parent";
    // The enclosing forms are listed from the innermost outwards.
    EXPECT_EQ(EnclosingForms(control->Widget()), (std::vector<TForm*>{inner, host}));
    host->Free();
}

// A frame with one action list holding an F5 action.
class TKeyFrame : public TFrame {
public:
    explicit TKeyFrame(TComponent* owner) : TFrame(owner) {
        list = new TActionList(this);
        refresh = new TAction(list);
        refresh->SetShortCut(116);
        // Copies the frame's flag to the action whenever the action is updated, so a test turns
        // the shortcut off through the frame and not through the action.
        refresh->OnUpdate = TNotifyEvent(this, [this](TObject*) { refresh->SetEnabled(enabled); });
        refresh->OnExecute = TNotifyEvent(this, [this](TObject*) { ++runs; });
    }
    TActionList* list;
    TAction* refresh;
    bool enabled = true;
    int runs = 0;
};

int Count(const std::vector<int>& keys, int key) {
    return static_cast<int>(std::count(keys.begin(), keys.end(), key));
}

TEST(Form, ShortcutsGoToTheFirstFrameListBeforeTheFocusedControl) {
    auto* form = Create<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    auto* first = new TKeyFrame(form);
    first->SetParent(form);
    first->SetAlign(alClient);
    auto* second = new TKeyFrame(form);
    second->SetParent(form);
    second->SetAlign(alClient);
    // The edit sits on the first frame and keeps the focus throughout, so a change in which frame
    // gets the key cannot come from the focus.
    auto* edit = new TTestEdit(form, first);
    // A Qt shortcut on the same key must not take it from the actions.
    int qtShortcuts = 0;
    auto* qtShortcut = new QShortcut(QKeySequence(Qt::Key_F5), form);
    QObject::connect(qtShortcut, &QShortcut::activated, [&] { ++qtShortcuts; });

    ASSERT_EQ(form->ActionListCount(), 2);
    // The lists start in the order in which their frames joined the form.
    EXPECT_EQ(form->ActionLists(0), first->list);
    EXPECT_EQ(form->ActionLists(1), second->list);

    form->Show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    edit->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));

    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 0);
    EXPECT_EQ(Count(edit->keys, Qt::Key_F5), 0) << "the control must not see a handled shortcut";

    // Bringing the second frame to the front also moves its list to the head of the order, so it
    // now gets F5 although the focus is still on the first frame.
    second->SetZOrder(true);
    EXPECT_EQ(form->ActionLists(0), second->list);
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(second->runs, 1);

    // Other keys reach the control.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(Count(edit->keys, Qt::Key_A), 1);
    EXPECT_EQ(edit->text(), "a");

    // The first list's action is disabled by its update: the next one runs.
    second->enabled = false;
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(first->runs, 2);
    EXPECT_EQ(second->runs, 1);

    // No enabled action: the key goes on to the control.
    first->enabled = false;
    QTest::keyClick(edit, Qt::Key_F5);
    EXPECT_EQ(first->runs, 2);
    EXPECT_EQ(second->runs, 1);
    EXPECT_EQ(Count(edit->keys, Qt::Key_F5), 1);
    EXPECT_EQ(qtShortcuts, 0);

    // A frame that leaves the form takes its list along; a freed one too.
    first->SetParent(nullptr);
    ASSERT_EQ(form->ActionListCount(), 1);
    EXPECT_EQ(form->ActionLists(0), second->list);
    second->Free();
    EXPECT_EQ(form->ActionListCount(), 0);
    form->Free();
}

} // namespace
