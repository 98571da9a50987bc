/*
 * Keeps a tree of menu items and mirrors it onto Qt's menus and actions. A changed caption, mark
 * or state is stored in the item first and then pushed out by UpdateEntry or UpdateIcon, so the
 * QAction only shows what the item holds. A click travels the other way, from the QAction's
 * triggered signal to Click, which ends in a handler or the bound action. Each pop-up menu owns a
 * hidden root item; items find the menu's images by walking up to that root, so icons are fetched
 * again when a branch moves or the image list changes.
 */
#include "Menus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>

#include "ActnList.h"
#include "Application.h"
#include "Controls.h"
#include "ImgList.h"
#include "PendingEdits.h"

namespace {

// A doubled "&" yields one literal "&" and a single one is dropped, so "Save && E&xit" becomes
// "Save & Exit"; a lone "&" at the end vanishes.
QString StripHotKey(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                result += u'&';
            ++i;
            if (i >= caption.size())
                break;
            if (caption[i] == u'&')
                continue;
        }
        result += caption[i];
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {
    FEntry = new QAction(this);
    FEntry->setShortcut(QKeySequence());
    QObject::connect(FEntry, &QAction::triggered, this, [this] {
        {
            // Qt toggles a checkable entry itself; the item decides.
            const QSignalBlocker quiet(FEntry);
            FEntry->setChecked(FChecked);
        }
        RunGuarded([this] { Click(); });
    });
    UpdateEntry();
}

TMenuItem::~TMenuItem() {
    SetAction(nullptr);
    // Sub-items go with their parent, as in the class library.
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        // Taking the child out first clears its FParent, so its destructor does not call back into
        // this list; it also shortens the list, which ends the loop.
        Remove(child);
        child->Free();
    }
    if (FParent)
        FParent->Remove(this);
    // The QMenu was created without a parent, so it must be deleted here; FEntry is a QObject
    // child of the item and goes with it.
    delete FSubMenu;
    FSubMenu = nullptr;
}

void TMenuItem::SetName(const QString& name) {
    TComponent::SetName(name);
    setObjectName(name);
}

void TMenuItem::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    UpdateEntry();
}

// Passing nullptr only cuts the link: the item keeps the caption, hint, image and states it last
// had.
void TMenuItem::SetAction(TAction* action) {
    if (action == FAction)
        return;
    if (FAction) {
        QObject::disconnect(FAction, &TAction::Changed, this, nullptr);
        RemoveFreeNotification(FAction);
    }
    FAction = action;
    if (!action)
        return;
    FreeNotification(action);
    QObject::connect(action, &TAction::Changed, this, [this] { ActionChanged(); });
    // Binding takes every property from the action.
    FSeen.Take(*action);
    FCaption = action->Caption();
    FHint = action->Hint();
    FImageIndex = action->ImageIndex();
    FEnabled = action->Enabled();
    FVisible = action->Visible();
    // Goes through the setter so that a checked action also unchecks the rest of the item's group.
    // UpdateEntry must still follow, because SetChecked returns early when the mark is unchanged.
    SetChecked(action->Checked());
    UpdateEntry();
    UpdateIcon();
}

void TMenuItem::ActionChanged() {
    if (FAction)
        FSeen.PassChanges<true>(*FAction, *this);
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The pointer is cleared so that Click and SubMenuAboutToShow do not reach an action that is
    // being destroyed.
    if (Operation == opRemove && AComponent == FAction) {
        QObject::disconnect(FAction, &TAction::Changed, this, nullptr);
        FAction = nullptr;
    }
}

void TMenuItem::SetDefault(bool value) {
    if (value == FDefault)
        return;
    // The siblings get SetDefault(false), which skips this loop, so the calls go no deeper.
    if (value && FParent)
        for (TMenuItem* sibling : FParent->FItems)
            if (sibling != this)
                sibling->SetDefault(false);
    FDefault = value;
    UpdateEntry();
}

void TMenuItem::SetVisible(bool value) {
    if (value == FVisible)
        return;
    FVisible = value;
    UpdateEntry();
}

void TMenuItem::SetEnabled(bool value) {
    if (value == FEnabled)
        return;
    FEnabled = value;
    UpdateEntry();
}

void TMenuItem::SetChecked(bool value) {
    if (value == FChecked)
        return;
    FChecked = value;
    // Unchecking leaves the siblings alone, so a group can end up with no item checked.
    if (value)
        TurnGroupOff();
    UpdateEntry();
}

void TMenuItem::TurnGroupOff() {
    if (!FParent || FGroupIndex == 0)
        return;
    for (TMenuItem* sibling : FParent->FItems)
        if (sibling != this && sibling->FGroupIndex == FGroupIndex)
            sibling->SetChecked(false);
}

void TMenuItem::SetGroupIndex(int value) {
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    // A checked item that joins a group wins over the one already checked there.
    if (FChecked)
        TurnGroupOff();
}

void TMenuItem::SetAutoCheck(bool value) {
    if (value == FAutoCheck)
        return;
    FAutoCheck = value;
    UpdateEntry();
}

void TMenuItem::SetHint(const QString& hint) {
    if (hint == FHint)
        return;
    FHint = hint;
    UpdateEntry();
}

void TMenuItem::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    UpdateIcon();
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    return FItems[static_cast<std::size_t>(index)];
}

int TMenuItem::MenuIndex() const {
    return FParent ? FParent->IndexOf(this) : -1;
}

TMenuItem* TMenuItem::Find(const QString& caption) const {
    const QString wanted = StripHotKey(caption);
    for (TMenuItem* item : FItems)
        if (StripHotKey(item->FCaption).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item)
        return;
    // The checks come before the first change, so a throw leaves both items as they were.
    if (item->FParent)
        throw EMenuError(QStringLiteral("Menu inserted twice"));
    // Walks from this item up to its root; a cycle would keep GetParentMenu and UpdateIcons from
    // ever ending.
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item)
            throw EMenuError(QStringLiteral("Menu inserted into itself"));
    if (index < 0 || index > Count())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    QMenu* menu = EnsureSubMenu();
    // Read before FItems shifts. With three items, index 1 puts the new entry before the second
    // one, and index 3 gives nullptr, which makes Qt append it.
    QAction* before = index < Count() ? FItems[static_cast<std::size_t>(index)]->FEntry : nullptr;
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
    menu->insertAction(before, item->FEntry);
    // The newcomer keeps its default mark and the items already there lose theirs; the check mark
    // below follows the same rule within a group.
    if (item->FDefault)
        for (TMenuItem* sibling : FItems)
            if (sibling != item)
                sibling->SetDefault(false);
    if (item->FChecked)
        item->TurnGroupOff();
    item->UpdateIcons();
    // The first sub-item raises Count from 0 to 1, which is when this item's entry starts to open
    // the sub-menu.
    UpdateEntry();
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Delete(int index) {
    TMenuItem* item = Items(index);
    FItems.erase(FItems.begin() + index);
    item->FParent = nullptr;
    if (FSubMenu)
        FSubMenu->removeAction(item->FEntry);
    // Without a parent the branch no longer reaches this menu's images, so its icons are worked
    // out anew.
    item->UpdateIcons();
    UpdateEntry();
}

void TMenuItem::Remove(TMenuItem* item) {
    const int index = IndexOf(item);
    if (index < 0)
        throw EMenuError(QStringLiteral("Menu item not found"));
    Delete(index);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == item)
            return static_cast<int>(i);
    return -1;
}

void TMenuItem::Click() {
    if (!FEnabled)
        return;
    // In a group a click can only check, so clicking the checked item changes nothing. This runs
    // before the handler, which therefore sees the new mark.
    if (FAutoCheck)
        SetChecked(FGroupIndex != 0 ? true : !FChecked);
    // A handler equal to the action's own OnExecute is left to Execute, so the click takes the
    // action's full path.
    if (OnClick && !(FAction && OnClick == FAction->OnExecute)) {
        // As an action's Execute does: pending edits count first.
        const QPointer<TMenuItem> self(this);
        // Committing can run code that frees this item, and OnClick is its member, so self is
        // tested before the call.
        CommitPendingEdits();
        if (self)
            OnClick(this);
    } else if (FAction)
        FAction->Execute();
}

TPopupMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->FParent)
        root = root->FParent;
    return root->FMenu;
}

QMenu* TMenuItem::EnsureSubMenu() {
    if (!FSubMenu) {
        FSubMenu = new QMenu();
        // By default Qt merges neighbouring separators and hides those at either end; here each
        // "-" item stays visible.
        FSubMenu->setSeparatorsCollapsible(false);
        FSubMenu->setToolTipsVisible(true);
        QObject::connect(FSubMenu, &QMenu::aboutToShow, this, [this] { SubMenuAboutToShow(); });
    }
    return FSubMenu;
}

void TMenuItem::SubMenuAboutToShow() {
    // As the class library does when a menu opens: its items' actions update.
    std::vector<QPointer<TAction>> actions;
    // Collected before the first Update, because an update handler may change FItems or free an
    // action; a freed one turns null here and is skipped.
    for (TMenuItem* item : FItems)
        if (item->FAction)
            actions.emplace_back(item->FAction);
    for (const QPointer<TAction>& action : actions)
        if (action)
            RunGuarded([&] { action->Update(); });
}

void TMenuItem::UpdateEntry() {
    const bool line = IsLine();
    FEntry->setSeparator(line);
    FEntry->setText(line ? QString() : FCaption);
    FEntry->setVisible(FVisible);
    FEntry->setEnabled(FEnabled);
    // An item without AutoCheck is checkable only while it is checked, and a separator never is.
    FEntry->setCheckable(!line && (FChecked || FAutoCheck));
    {
        const QSignalBlocker quiet(FEntry);
        FEntry->setChecked(FChecked);
    }
    QFont font = FEntry->font();
    font.setBold(FDefault);
    FEntry->setFont(font);
    FEntry->setToolTip(GetShortHint(FHint));
    FEntry->setStatusTip(GetLongHint(FHint));
    // A menu's root entry is left out because the menu is shown directly. For other items, losing
    // the last sub-item detaches the sub-menu, and the entry is clickable again.
    if (FMenu == nullptr)
        FEntry->setMenu(Count() > 0 ? FSubMenu : nullptr);
}

void TMenuItem::UpdateIcon() {
    TPopupMenu* menu = GetParentMenu();
    TImageList* images = menu ? menu->Images() : nullptr;
    FEntry->setIcon(images && !IsLine() ? images->GetIcon(FImageIndex) : QIcon());
}

void TMenuItem::UpdateIcons() {
    UpdateIcon();
    for (TMenuItem* item : FItems)
        item->UpdateIcons();
}

// --------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : QObject(nullptr), TComponent(AOwner) {
    // The root has no owner, so the destructor frees it. Building its QMenu right away means
    // Menu() has one to answer even while the menu is empty.
    FItems = new TMenuItem(nullptr);
    FItems->FMenu = this;
    FItems->EnsureSubMenu();
}

TPopupMenu::~TPopupMenu() {
    FItems->Free();
    FItems = nullptr;
}

void TPopupMenu::SetName(const QString& name) {
    TComponent::SetName(name);
    setObjectName(name);
    FItems->SetName(name);
}

QMenu* TPopupMenu::Menu() const {
    return FItems->FSubMenu;
}

void TPopupMenu::SetImages(TImageList* images) {
    if (ReplaceImageList(*this, this, FImages, FImagesChanged, images,
                         [this] { FItems->UpdateIcons(); }))
        FItems->UpdateIcons();
}

void TPopupMenu::SetPopupComponent(TComponent* component) {
    if (component == FPopupComponent)
        return;
    if (FPopupComponent)
        RemoveFreeNotification(FPopupComponent);
    FPopupComponent = component;
    // The notification lets the field be cleared if the component is freed before the next pop-up.
    if (component)
        FreeNotification(component);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FImages) {
        QObject::disconnect(FImagesChanged);
        FImages = nullptr;
        if (FItems)
            FItems->UpdateIcons();
    }
    if (AComponent == FPopupComponent)
        FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (OnPopup)
        OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    // OnPopup comes first so that its handler can still change the items; their actions update
    // afterwards, when the QMenu is about to show.
    DoPopup(this);
    Menu()->popup(QPoint(X, Y));
}

void PopupMenuAt(TPopupMenu* menu, TControl* control, const QPoint& globalPos) {
    if (!menu)
        return;
    // Called from the control's right click: OnPopup runs inside the guard.
    RunGuarded([&] {
        // Set before Popup so that an OnPopup handler can read which control was clicked.
        menu->SetPopupComponent(control);
        menu->Popup(globalPos.x(), globalPos.y());
    });
}
