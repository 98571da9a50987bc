#pragma once
// TAction and TActionList: the class library's actions on QObject.
//
// An action has Caption, Hint, ImageIndex, ShortCut (the class library's
// numeric codes: virtual key plus 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; 45
// Ins, 13 Enter, 46 Del, 116 F5, 16454 Ctrl+F), Visible, Enabled, Checked,
// OnExecute and OnUpdate. Execute() first announces the edits still pending
// (PendingEdits.h), then runs the update handler and does nothing when the
// action is then disabled. Controls bound to an action
// (tool buttons, menu items) listen to Changed() and follow its caption,
// hint, image, enabled state and visibility; TActionSeen passes on only what
// changed.
//
// Shortcuts are not Qt shortcuts: the form that holds the action list
// resolves them itself before the focused control sees the key (see TForm).
//
// An action created with a TActionList as owner joins that list; otherwise
// SetActionList puts it in one. An action list created with a form or frame
// as owner joins that form's (frame's) ordered list of action lists.

#include <QObject>
#include <QString>
#include <vector>

#include "Component.h"
#include "rtl/Method.h"

class TActionList;
class TImageList;

// Forms and frames: owners that keep the action lists created with them as
// owner, in creation order.
class TActionListOwner {
public:
    virtual ~TActionListOwner() = default;
    virtual void ActionListCreated(TActionList* list) = 0;
};

using TShortCut = int;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

class TAction : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
    explicit TAction(TComponent* AOwner);
    ~TAction() override;
    QObject* AsQObject() override { return this; }
    void SetName(const QString& name) override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);
    QString Hint() const { return FHint; }
    void SetHint(const QString& v);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    bool Checked() const { return FChecked; }
    void SetChecked(bool v);

    TActionList* ActionList() const { return FActionList; }
    void SetActionList(TActionList* list);

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Announces pending edits, runs OnUpdate, then OnExecute when the
    // action is still enabled. Answers whether OnExecute ran.
    virtual bool Execute();
    // Runs OnUpdate only (the idle step); answers whether there is one.
    virtual bool Update();

signals:
    void Changed();

private:
    QString FCaption;
    QString FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FEnabled = true;
    bool FVisible = true;
    bool FChecked = false;
    TActionList* FActionList = nullptr;
};

class TActionList : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TActionList(TComponent* AOwner);
    ~TActionList() override;
    QObject* AsQObject() override { return this; }

    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TAction* Actions(int index) const;
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images) { FImages = images; }

    // Offers the shortcut to the actions that have it, in list order: each
    // is updated, and the first that is then enabled and visible executes
    // (Execute()). Answers whether an Execute() answered true; an action
    // without OnExecute lets the key go on.
    bool IsShortCut(TShortCut shortcut);
    // The idle step: runs every action's OnUpdate.
    void UpdateActions();

private:
    friend class TAction;
    std::vector<TAction*> FActions;
    TImageList* FImages = nullptr;
};

// What a control bound to an action (tool button, menu item) last took from
// it. A change of the action passes on only the properties that did change,
// so a value the control was given directly stays until the action's own
// value changes.
struct TActionSeen {
    QString Caption, Hint;
    int ImageIndex = -1;
    bool Enabled = true, Visible = true, Checked = false;

    // Binding: every property of `action` counts as taken.
    void Take(const TAction& action) {
        *this = TActionSeen{action.Caption(), action.Hint(),    action.ImageIndex(),
                            action.Enabled(), action.Visible(), action.Checked()};
    }

    // Gives `control` (SetCaption, SetHint, SetImageIndex, SetEnabled,
    // SetVisible and, WithChecked, SetChecked) each property of `action`
    // that differs from the one taken last, and takes it.
    template <bool WithChecked, class Control>
    void PassChanges(const TAction& action, Control& control) {
        if (action.Caption() != Caption)
            control.SetCaption(Caption = action.Caption());
        if (action.Hint() != Hint)
            control.SetHint(Hint = action.Hint());
        if (action.ImageIndex() != ImageIndex)
            control.SetImageIndex(ImageIndex = action.ImageIndex());
        if (action.Enabled() != Enabled)
            control.SetEnabled(Enabled = action.Enabled());
        if (action.Visible() != Visible)
            control.SetVisible(Visible = action.Visible());
        if constexpr (WithChecked)
            if (action.Checked() != Checked)
                control.SetChecked(Checked = action.Checked());
    }
};

// The class library's ShortCut(Key, Shift): a virtual key code plus the
// modifier bits.
constexpr TShortCut ShortCut(int virtualKey, TShortCut shift) {
    return virtualKey | shift;
}
// The shortcut code of a Qt key with modifiers (0 for keys without a virtual
// key code, and for modifier keys alone).
TShortCut ShortCutFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// "Ctrl+F", "Shift+Ctrl+Del", "F5", "Ins", ...; empty for 0.
QString ShortCutToText(TShortCut shortcut);
