/*
 * Forms and frames are built here as widgets that are also components, with their life cycle,
 * visibility, closing and shortcut lists tied to Qt's events. A form is in a registry from its
 * constructor until its destructor begins, and that registry decides whether a widget met on the
 * way up the parent chain counts as a form. Showing, hiding and closing end in Qt's events, which
 * run the assigned handlers and catch what they throw. A frame keeps its own action lists and also
 * enters them in the list of the outermost form around it, leaving and joining again when
 * SetParent moves it.
 */
#include "Forms.h"

#include <QCloseEvent>
#include <QHash>
#include <QHideEvent>
#include <QSet>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "Application.h"
#include "ModalWork.h"
#include "Screen.h"
#include "WindowPlacement.h"

namespace {

// Lookups compare addresses and never touch the widget, so FormOf may be asked about a widget that
// is only partly built or already being destroyed.
QHash<const QWidget*, TForm*>& FormRegistry() {
    static QHash<const QWidget*, TForm*> forms;
    return forms;
}

TForm* FormOf(const QWidget* widget) {
    return FormRegistry().value(widget, nullptr);
}

// Drops the lists that were freed.
void Compact(std::vector<QPointer<TActionList>>& lists) {
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [](const QPointer<TActionList>& p) { return !p; }),
                lists.end());
}

// Moves `list` into `lists` (at the front or the end), dropping freed ones.
void PlaceList(std::vector<QPointer<TActionList>>& lists, TActionList* list, bool front) {
    // Taking the list out first turns a repeated placement into a move: with [A, B, C], placing B
    // in front gives [B, A, C], not a second B.
    lists.erase(std::remove_if(lists.begin(), lists.end(),
                               [list](const QPointer<TActionList>& p) { return !p || p == list; }),
                lists.end());
    if (front)
        lists.insert(lists.begin(), QPointer<TActionList>(list));
    else
        lists.emplace_back(list);
}

} // namespace

// ------------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : QWidget(nullptr), TControl(AOwner, this) {
    FormRegistry().insert(this, this);
    // Forms start hidden; Show() or Visible shows them.
    TControl::SetVisible(false);
    if (Screen)
        Screen->AddForm(this);
}

TForm::~TForm() {
    if (Screen)
        Screen->RemoveForm(this);
    // From here FormOf answers null for this form, so a frame freed by DestroyComponents does not
    // call back into the form's lists (see TFrame::LeaveForm).
    FormRegistry().remove(this);
    // Free what the form owns while the form is still a form (a component's
    // destructor may still ask it things).
    DestroyComponents();
}

void TForm::AfterConstruction() {
    if (FCreated)
        return;
    // Set before the handler runs: an OnCreate that shows the form reaches showEvent, which would
    // otherwise run OnCreate a second time.
    FCreated = true;
    DoCreate();
}

void TForm::DoCreate() {
    if (!OnCreate)
        return;
    try {
        OnCreate(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::BeforeDestruction() {
    TControl::BeforeDestruction();
    DoDestroy();
}

void TForm::DoDestroy() {
    if (!OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::Show() {
    // A form shown anew is in front already; one already shown comes to
    // the front.
    const bool wasVisible = isVisible();
    SetVisible(true);
    // An embedded form is a child widget, and showing it does not lift it above its siblings, so
    // it is raised in either case.
    if (wasVisible || !isWindow())
        raise();
}

void TForm::Hide() {
    SetVisible(false);
}

// QWidget::close sends a close event, so the decision whether and how to close is made in
// closeEvent.
void TForm::Close() {
    close();
}

void TForm::Release() {
    // Queued so that a handler of the form can call this while the form's code is still on the
    // stack. The form is the context object: if it is deleted earlier, Qt drops the call, which
    // also makes a second Release harmless.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!IsDestroying())
                RunGuarded([this] { Free(); });
        },
        Qt::QueuedConnection);
}

void TForm::SetVisible(bool visible) {
    TControl::SetVisible(visible);
    // Only a top-level form is fitted, and only while still hidden, so showing a visible form
    // again leaves it where the user put it. The pending flag asks event() for a second fit once
    // the frame's size is known.
    if (visible && isWindow()) {
        if (!isVisible()) {
            FitWindowToScreen(this);
            FFitPending = true;
        }
        QWidget::setVisible(true);
    }
}

bool TForm::event(QEvent* event) {
    // Looked at before the event is handled: handling it may free the form.
    // The base classes' constructors already send events here (a child
    // added), before this form's members exist: the flag is read only once
    // the constructor has registered the form.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        if (FormOf(this) == this && FFitPending && isWindow() && !WindowFrame(this).isNull()) {
            // The frame is known now: fit once more, outside this event.
            FFitPending = false;
            // The flag is cleared before this is queued, because the fit can itself cause move and
            // resize events, which would otherwise queue another one.
            QMetaObject::invokeMethod(
                this, [this] { FitWindowToScreen(this); }, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

HWND TForm::Handle() const {
    // The value is the address of the form's QWidget part, not a native window handle, so window
    // system calls cannot use it.
    return reinterpret_cast<HWND>(static_cast<const QWidget*>(this));
}

int TForm::ActionListCount() const {
    Compact(FActionLists);
    return static_cast<int>(FActionLists.size());
}

TActionList* TForm::ActionLists(int index) const {
    // Dropping freed lists shifts the later ones down, so an index holds only until a list is
    // freed, moved or removed.
    Compact(FActionLists);
    if (index < 0 || index >= ActionListCount())
        return nullptr;
    return FActionLists[static_cast<std::size_t>(index)];
}

void TForm::AddActionList(TActionList* list, bool front) {
    if (list)
        PlaceList(FActionLists, list, front);
}

void TForm::RemoveActionList(TActionList* list) {
    FActionLists.erase(
        std::remove_if(FActionLists.begin(), FActionLists.end(),
                       [list](const QPointer<TActionList>& p) { return !p || p == list; }),
        FActionLists.end());
}

bool TForm::IsShortCut(TShortCut shortcut) {
    if (shortcut == 0)
        return false;
    // An executed action may create, free or move lists, so the walk uses a copy; lists freed
    // meanwhile turn null in it. After a hit no member is read again.
    const std::vector<QPointer<TActionList>> lists = FActionLists;
    for (const QPointer<TActionList>& list : lists)
        if (list && list->IsShortCut(shortcut))
            return true;
    return false;
}

void TForm::UpdateActions() {
    // Each action is updated once per pass, even when it is in a list and also bound to two
    // visible buttons. The stored pointers are only compared, never followed.
    QSet<TAction*> done;
    const std::vector<QPointer<TActionList>> lists = FActionLists;
    for (const QPointer<TActionList>& list : lists) {
        if (!list)
            continue;
        // Update can run code that changes the list, so its actions are collected as guarded
        // pointers first.
        std::vector<QPointer<TAction>> actions;
        for (int i = 0; i < list->ActionCount(); ++i)
            actions.emplace_back(list->Actions(i));
        for (const QPointer<TAction>& action : actions)
            if (action && !done.contains(action.data())) {
                done.insert(action.data());
                action->Update();
            }
    }
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget* w : findChildren<QWidget*>())
        widgets.emplace_back(w);
    // This second pass reaches actions bound to controls but held by none of the form's lists;
    // hidden controls are skipped.
    for (const QPointer<QWidget>& w : widgets) {
        if (!w || !w->isVisible())
            continue;
        TControl* control = TControl::FromWidget(w.data());
        TAction* action = control ? control->Action() : nullptr;
        if (action && !done.contains(action)) {
            done.insert(action);
            action->Update();
        }
    }
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored, and do not count as a new show.
    if (event->spontaneous())
        return;
    try {
        if (!FCreated) {
            qWarning("TForm %s shown before AfterConstruction; create forms with Create<T>()",
                     qPrintable(Name()));
            AfterConstruction();
        }
        if (OnShow)
            OnShow(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::hideEvent(QHideEvent* event) {
    // Hidden before the frame was known: the next SetVisible(true) fits the form afresh.
    FFitPending = false;
    QWidget::hideEvent(event);
    if (event->spontaneous() || !OnHide)
        return;
    try {
        OnHide(this);
    } catch (...) {
        HandleCurrentException();
    }
}

void TForm::closeEvent(QCloseEvent* event) {
    // Modal work on the window holds it open until the work ends.
    if (TModalWork::Holds(this)) {
        event->ignore();
        return;
    }
    try {
        if (!CloseQuery()) {
            event->ignore();
            return;
        }
        // Hiding is the default, so without an OnClose handler the form survives and can be shown
        // again.
        TCloseAction action = caHide;
        if (OnClose)
            OnClose(this, action);
        switch (action) {
        case caNone:
            event->ignore();
            break;
        case caHide:
            event->accept();
            break;
        case caMinimize:
            event->ignore();
            showMinimized();
            break;
        case caFree:
            // Accepting hides the form at once; the queued Release frees it after this event has
            // returned.
            event->accept();
            Release();
            break;
        }
    } catch (...) {
        // A handler that fails keeps the form open.
        event->ignore();
        HandleCurrentException();
    }
}

// ------------------------------------------------------------------ TFrame

TFrame::TFrame(TComponent* AOwner) : QWidget(nullptr), TControl(AOwner, this) {}

TFrame::~TFrame() {
    LeaveForm();
    DestroyComponents();
}

void TFrame::SetParent(QWidget* parent) {
    if (parent == parentWidget())
        return;
    // The old form must be left before the parent changes and the new one searched for afterwards,
    // since JoinForm walks the new parent chain.
    LeaveForm();
    TControl::SetParent(parent);
    JoinForm();
}

void TFrame::SetZOrder(bool TopMost) {
    TControl::SetZOrder(TopMost);
    if (!FForm)
        return;
    if (TopMost) {
        // Each insertion goes to the very front, so walking backwards keeps the frame's order:
        // with [F, A, B] and the frame's lists A and B, placing B and then A gives [A, B, F].
        for (auto it = FActionLists.rbegin(); it != FActionLists.rend(); ++it)
            if (*it)
                FForm->AddActionList(it->data(), true);
    } else {
        for (const QPointer<TActionList>& list : FActionLists)
            if (list)
                FForm->AddActionList(list.data(), false);
    }
}

int TFrame::ActionListCount() const {
    Compact(FActionLists);
    return static_cast<int>(FActionLists.size());
}

TActionList* TFrame::ActionLists(int index) const {
    Compact(FActionLists);
    if (index < 0 || index >= ActionListCount())
        return nullptr;
    return FActionLists[static_cast<std::size_t>(index)];
}

void TFrame::ActionListCreated(TActionList* list) {
    // A list created before the frame has a form is only remembered here; JoinForm hands it over
    // later.
    PlaceList(FActionLists, list, false);
    if (FForm)
        FForm->AddActionList(list);
}

void TFrame::LeaveForm() {
    // A form whose destruction has begun no longer keeps lists.
    if (!FForm || FormOf(FForm.data()) != FForm.data()) {
        FForm = nullptr;
        return;
    }
    for (const QPointer<TActionList>& list : FActionLists)
        if (list)
            FForm->RemoveActionList(list.data());
    FForm = nullptr;
}

void TFrame::JoinForm() {
    // The default search finds the outermost form, so a frame on an embedded form adds its lists
    // to the form around that one.
    FForm = GetParentForm(this);
    if (!FForm)
        return;
    for (const QPointer<TActionList>& list : FActionLists)
        if (list)
            FForm->AddActionList(list.data());
}

// -------------------------------------------------------------------------

TForm* GetParentForm(TControl* control, bool TopForm) {
    if (!control)
        return nullptr;
    TForm* found = nullptr;
    // For a control on form B embedded in form A, TopForm goes on past B and answers A; without it
    // the walk ends at B.
    for (const QWidget* w = control->Widget(); w; w = w->parentWidget()) {
        if (TForm* form = FormOf(w)) {
            found = form;
            if (!TopForm)
                break;
        }
        // Tested after the lookup, so that the window itself can be the form found. Going further
        // would enter another window, as a dialog's parent widget may be one.
        if (w->isWindow())
            break;
    }
    return found;
}

// With form B embedded in form A, a control on B gives [B, A]; a widget on no form gives an empty
// vector.
std::vector<TForm*> EnclosingForms(const QWidget* widget) {
    std::vector<TForm*> forms;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (TForm* form = FormOf(w))
            forms.push_back(form);
        if (w->isWindow())
            break;
    }
    return forms;
}
