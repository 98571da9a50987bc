#pragma once
// TForm and TFrame: the class library's forms and frames, on QWidget.
//
// TForm is a top-level QWidget (it can also be parented, to embed it) and a
// TControl. It reproduces:
// - OnCreate once construction is complete: create forms with
//   Create<TMyForm>(owner) (vcl/Component.h), which runs AfterConstruction
//   after the constructor; a form created with plain `new` runs OnCreate when
//   it is first shown instead. OnCreate and OnDestroy failures are reported
//   through Application->HandleException and do not stop creation or
//   destruction, as the class library's forms do.
// - OnShow every time the form is shown, OnHide when hidden, OnDestroy in
//   BeforeDestruction (every component still exists, all are csDestroying).
// - Show, Hide, Close (OnCloseQuery, then OnClose with caHide, caFree
//   (Release), caMinimize or caNone), Caption (the window title).
// - A top-level form keeps its position where it fits its screen's available
//   area; otherwise it is moved, and shrunk where larger, just enough to lie
//   within it (vcl/WindowPlacement.h) - when shown, and again once the window
//   system has put its frame around it.
// - Handle(): a value that identifies the form's window while it exists.
// - Perform(Msg, WParam, LParam) from TControl: handlers that the form class
//   registers by message number (RegisterMessageHandler).
// - Shortcuts: the form keeps an ordered list of action lists: its own (in
//   creation order) and those of the frames parented on it (at the end). A
//   key press in a widget of the form is first offered to that list (see
//   IsShortCut); the first enabled, visible action with the key's shortcut
//   executes and the key goes no further. The application routes key events
//   here before the focused control sees them (TQtApplication::notify).
// - The idle step (UpdateActions) updates the form's action lists and the
//   actions bound to its visible controls.
//
// TFrame is a child QWidget with its own components; parented on a form (or
// on a control of one) its action lists join the form's list at the end, and
// SetZOrder(true) raises it and moves its action lists to the front.
//
// Both free what they own in their own destructor, while the whole object
// still exists, and parented controls after that (see TControl).
//
// Sizes: component sizes written for 96 dpi are scaled with ScaleBy96 by the
// code that creates the components.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "ActnList.h"
#include "Controls.h"
#include "Messages.h"
#include "rtl/Method.h"

class TForm;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = TMethod<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethod<void(TObject* Sender, bool& CanClose)>;

class TForm : public QWidget, public TControl, public TActionListOwner {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    QObject* AsQObject() override { return this; }

    // Runs OnCreate (once).
    void AfterConstruction() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    void Show();
    void Hide();
    void Close();
    // Frees the form once the events pending now have been handled.
    void Release();
    void SetVisible(bool visible) override;

    HWND Handle() const;

    // The ordered action lists that shortcut dispatch walks.
    int ActionListCount() const;
    TActionList* ActionLists(int index) const;
    // Appends the list (or puts it in front); a list already there moves.
    void AddActionList(TActionList* list, bool front = false);
    void RemoveActionList(TActionList* list);

    // Offers the shortcut to the action lists in order; answers whether an
    // action executed.
    virtual bool IsShortCut(TShortCut shortcut);
    // The idle step for this form.
    virtual void UpdateActions();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void BeforeDestruction() override;
    void ActionListCreated(TActionList* list) override { AddActionList(list); }
    virtual void DoCreate();
    virtual void DoDestroy();
    // The class library's CloseQuery: answers whether the form may close.
    virtual bool CloseQuery();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool FCreated = false;
    // Shown, and the window system has not reported the frame yet.
    bool FFitPending = false;
    // Freed lists leave as null entries and are dropped when next read.
    mutable std::vector<QPointer<TActionList>> FActionLists;
};

class TFrame : public QWidget, public TControl, public TActionListOwner {
    Q_OBJECT
public:
    explicit TFrame(TComponent* AOwner);
    ~TFrame() override;
    QObject* AsQObject() override { return this; }

    void SetParent(QWidget* parent) override;
    void SetZOrder(bool TopMost) override;

    // The frame's own action lists, in creation order.
    int ActionListCount() const;
    TActionList* ActionLists(int index) const;
    // The form whose shortcut list holds this frame's lists, or nullptr.
    TForm* ParentForm() const { return FForm; }

protected:
    void ActionListCreated(TActionList* list) override;

private:
    void LeaveForm();
    void JoinForm();

    mutable std::vector<QPointer<TActionList>> FActionLists;
    QPointer<TForm> FForm;
};

// The form a control lies on: the outermost one (TopForm) or the nearest one
// (the control itself when it is a form). The search stops at the control's
// window; nullptr when there is none.
TForm* GetParentForm(TControl* control, bool TopForm = true);

// The forms that are `widget` or enclose it, nearest first, up to its window.
std::vector<TForm*> EnclosingForms(const QWidget* widget);
