/*
 * Keeps actions and the lists that hold them linked from both sides, and turns key presses into
 * shortcut codes and codes into text. A changed property announces itself through one signal. A
 * shortcut offered to a list goes to its matching actions, which are updated before they may run.
 * Handlers can free or move actions while a list walks over them, so these walks use guarded
 * copies.
 */
#include "ActnList.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "PendingEdits.h"

// ---------------------------------------------------------------- TAction

TAction::TAction(TComponent* AOwner) : TComponent(AOwner) {
    // The owner is complete here, so its class can be asked.
    if (auto* list = dynamic_cast<TActionList*>(AOwner))
        SetActionList(list);
}

// Takes the action out of its list, whose plain pointer would otherwise dangle.
TAction::~TAction() {
    SetActionList(nullptr);
}

void TAction::SetName(const QString& name) {
    TComponent::SetName(name);
    setObjectName(name);
}

// As in the other setters, an equal value returns early, so an OnUpdate handler that sets the same
// state at each idle step causes no signal. The field is stored before the signal, so listeners
// read the new value.
void TAction::SetCaption(const QString& v) {
    if (v == FCaption)
        return;
    FCaption = v;
    emit Changed();
}

void TAction::SetHint(const QString& v) {
    if (v == FHint)
        return;
    FHint = v;
    emit Changed();
}

void TAction::SetImageIndex(int v) {
    if (v == FImageIndex)
        return;
    FImageIndex = v;
    emit Changed();
}

void TAction::SetShortCut(TShortCut v) {
    if (v == FShortCut)
        return;
    FShortCut = v;
    emit Changed();
}

void TAction::SetEnabled(bool v) {
    if (v == FEnabled)
        return;
    FEnabled = v;
    emit Changed();
}

void TAction::SetVisible(bool v) {
    if (v == FVisible)
        return;
    FVisible = v;
    emit Changed();
}

void TAction::SetChecked(bool v) {
    if (v == FChecked)
        return;
    FChecked = v;
    emit Changed();
}

// Keeps both sides of the link in step. Moving to another list appends the action there, which
// puts it last in shortcut order; setting the same list again keeps its place.
void TAction::SetActionList(TActionList* list) {
    if (list == FActionList)
        return;
    if (FActionList) {
        auto& actions = FActionList->FActions;
        actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
    }
    FActionList = list;
    if (list)
        list->FActions.push_back(this);
}

bool TAction::Update() {
    if (!OnUpdate)
        return false;
    OnUpdate(this);
    return true;
}

bool TAction::Execute() {
    // An edit still waiting to be announced (a typed date) counts first.
    const QPointer<TAction> self(this);
    // Announcing edits runs other code that may free this action, hence the guard.
    CommitPendingEdits();
    if (!self)
        return false;
    // The answer is ignored: an action without OnUpdate can still execute. FEnabled is read only
    // afterwards, so the handler can veto the run.
    Update();
    if (!FEnabled || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

// ------------------------------------------------------------ TActionList

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {
    if (auto* owner = dynamic_cast<TActionListOwner*>(AOwner))
        owner->ActionListCreated(this);
}

// Each SetActionList(nullptr) erases the action from FActions, which is what ends the loop.
TActionList::~TActionList() {
    // Actions owned elsewhere outlive the list; they leave it here.
    while (!FActions.empty())
        FActions.back()->SetActionList(nullptr);
}

TAction* TActionList::Actions(int index) const {
    if (index < 0 || index >= ActionCount())
        return nullptr;
    return FActions[static_cast<std::size_t>(index)];
}

bool TActionList::IsShortCut(TShortCut shortcut) {
    // 0 is the code of an action without a shortcut, so it must not match.
    if (shortcut == 0)
        return false;
    // A handler may add or free actions; work on a snapshot that notices.
    std::vector<QPointer<TAction>> candidates;
    for (TAction* action : FActions)
        if (action->ShortCut() == shortcut)
            candidates.emplace_back(action);
    for (const QPointer<TAction>& action : candidates) {
        // An earlier candidate's handler may have freed this action or moved it to another list.
        if (!action || action->ActionList() != this)
            continue;
        action->Update();
        // Tests the pointer again because the update itself may free the action.
        if (!action || !action->Enabled() || !action->Visible())
            continue;
        // Execute() (which a derived action may override) updates once more
        // and answers whether it did anything.
        if (action->Execute())
            return true;
    }
    return false;
}

void TActionList::UpdateActions() {
    std::vector<QPointer<TAction>> actions(FActions.begin(), FActions.end());
    for (const QPointer<TAction>& action : actions)
        if (action && action->ActionList() == this)
            action->Update();
}

// --------------------------------------------------------------- shortcuts

namespace {

struct KeyName {
    int qtKey;
    int virtualKey;
    const char* text;
};

// Qt keys with a virtual key code of their own (letters, digits and F-keys
// are computed).
constexpr KeyName kKeys[] = {
    {Qt::Key_Backspace, 8, "BkSp"}, {Qt::Key_Tab, 9, "Tab"},      {Qt::Key_Backtab, 9, "Tab"},
    {Qt::Key_Return, 13, "Enter"},  {Qt::Key_Enter, 13, "Enter"}, {Qt::Key_Escape, 27, "Esc"},
    {Qt::Key_Space, 32, "Space"},   {Qt::Key_PageUp, 33, "PgUp"}, {Qt::Key_PageDown, 34, "PgDn"},
    {Qt::Key_End, 35, "End"},       {Qt::Key_Home, 36, "Home"},   {Qt::Key_Left, 37, "Left"},
    {Qt::Key_Up, 38, "Up"},         {Qt::Key_Right, 39, "Right"}, {Qt::Key_Down, 40, "Down"},
    {Qt::Key_Insert, 45, "Ins"},    {Qt::Key_Delete, 46, "Del"},
};

} // namespace

// Ctrl+F gives 70 + 0x4000 = 16454, and F5 gives 112 + 4 = 116. Modifiers other than Shift, Ctrl
// and Alt are dropped.
TShortCut ShortCutFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    int vk = 0;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        vk = 'A' + (qtKey - Qt::Key_A);
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        vk = '0' + (qtKey - Qt::Key_0);
    else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        vk = 112 + (qtKey - Qt::Key_F1);
    else
        for (const KeyName& k : kKeys)
            if (k.qtKey == qtKey) {
                vk = k.virtualKey;
                break;
            }
    if (vk == 0)
        return 0;
    TShortCut shortcut = vk;
    // Qt reports Shift+Tab as Key_Backtab, so Shift is set for that key even when the modifier is
    // absent: 9 + 0x2000 = 8201.
    if (modifiers & Qt::ShiftModifier || qtKey == Qt::Key_Backtab)
        shortcut |= scShift;
    if (modifiers & Qt::ControlModifier)
        shortcut |= scCtrl;
    if (modifiers & Qt::AltModifier)
        shortcut |= scAlt;
    return shortcut;
}

// The low byte selects the key and the higher bits the prefixes: 24622 is 0x6000 + 46,
// "Shift+Ctrl+Del". A key without a name gives empty text, even with modifiers.
QString ShortCutToText(TShortCut shortcut) {
    const int vk = shortcut & 0xFF;
    QString key;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = QChar(vk);
    else if (vk >= 112 && vk <= 135)
        key = QStringLiteral("F%1").arg(vk - 111);
    else
        for (const KeyName& k : kKeys)
            if (k.virtualKey == vk) {
                key = QString::fromLatin1(k.text);
                break;
            }
    if (key.isEmpty())
        return QString();
    QString text;
    if (shortcut & scShift)
        text += QStringLiteral("Shift+");
    if (shortcut & scCtrl)
        text += QStringLiteral("Ctrl+");
    if (shortcut & scAlt)
        text += QStringLiteral("Alt+");
    return text + key;
}
