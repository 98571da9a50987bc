#pragma once
// TPopupMenu and TMenuItem: the class library's pop-up menus, on QMenu. Each
// item shows as one QAction in its parent's QMenu (the QAction is only the
// visible entry: it never carries a shortcut, which forms resolve through
// their action lists); an item with sub-items opens its own QMenu.
//
// Reproduced behaviour:
// - Caption "-" makes the item a separator. "&" marks the access key.
// - Action: the item shows the action's caption, hint, image, enabled state,
//   visibility and check mark and follows later changes of each of them (a
//   property the action does not change keeps what was set on the item);
//   clicking the item executes the action.
// - Default: the item shows in bold; a menu level has at most one default
//   item, so making one default clears the mark on its siblings.
// - Visible, Enabled, Checked, Hint, ImageIndex (from the menu's Images),
//   Tag, OnClick.
// - GroupIndex with AutoCheck: items of one level that share a non-zero
//   GroupIndex form a radio group: checking one (in code or by a click)
//   unchecks the others; a click on an AutoCheck item of a group checks it,
//   on an AutoCheck item outside a group toggles it.
// - Click: OnClick when it is assigned (and is not the action's own
//   OnExecute), otherwise the action's Execute.
// - Sub-items: Items(i), Count, Find (caption compared without regard to
//   case or access keys), Insert, Add, Delete and Remove (take the item out
//   without freeing it), IndexOf, Parent, MenuIndex.
// - When a menu (or sub-menu) opens, the actions of its items are updated.
// - Lifetime: an item is a component freed by its owner; freeing an item
//   frees its sub-items, and freeing the menu frees its items, as the class
//   library does (each leaves its owner's list, so nothing is freed twice).
//
// TPopupMenu: Items (the root item), Images, OnPopup (raised before the menu
// shows), PopupComponent (the control the menu was opened on), Popup(X, Y)
// at a global position. A control's PopupMenu opens on a right click
// (PopupMenuAt). Popup does not wait for the user: the menu shows and the
// chosen item's click runs from the event loop.

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "ActnList.h"
#include "Component.h"
#include "rtl/Method.h"
#include "rtl/SysUtils.h"

class QAction;
class QMenu;
class QPoint;
class TAction;
class TControl;
class TImageList;
class TPopupMenu;

LW_DECLARE_EXCEPTION(EMenuError, Exception)

class TMenuItem : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    QObject* AsQObject() override { return this; }
    void SetName(const QString& name) override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    // True for a separator (caption "-").
    bool IsLine() const { return FCaption == QStringLiteral("-"); }

    TAction* Action() const { return FAction; }
    void SetAction(TAction* action);

    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value);
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(FItems.size()); }
    // Throws EMenuError outside 0..Count-1.
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const { return FParent; }
    // Position among the parent's items, -1 without a parent.
    int MenuIndex() const;
    // The sub-item whose caption equals `caption` apart from letter case and
    // access keys ("&"), or nullptr.
    TMenuItem* Find(const QString& caption) const;
    // Inserts at 0..Count; throws EMenuError for an item that already has a
    // parent, for this item or one of its parents, or outside that range.
    void Insert(int index, TMenuItem* item);
    void Add(TMenuItem* item);
    // Take a sub-item out without freeing it (EMenuError outside the range /
    // for an item that is not a sub-item).
    void Delete(int index);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;

    // What a click on the item does (AutoCheck, then OnClick or the action).
    virtual void Click();

    // The menu the item lies in (through its parents), or nullptr.
    TPopupMenu* GetParentMenu() const;

    // The Qt objects behind the item: its entry in the parent's menu, and the
    // menu of its sub-items (nullptr while it has never had any).
    QAction* MenuAction() const { return FEntry; }
    QMenu* SubMenu() const { return FSubMenu; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TPopupMenu;
    QMenu* EnsureSubMenu();
    void UpdateEntry();
    void UpdateIcon();
    void UpdateIcons();
    void ActionChanged();
    void TurnGroupOff();
    void SubMenuAboutToShow();

    QAction* FEntry = nullptr;
    QMenu* FSubMenu = nullptr;
    TPopupMenu* FMenu = nullptr; // set on the root item of a menu only
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
    QString FCaption;
    QString FHint;
    bool FDefault = false;
    bool FVisible = true;
    bool FEnabled = true;
    bool FChecked = false;
    bool FAutoCheck = false;
    int FGroupIndex = 0;
    int FImageIndex = -1;

    // The action and what it showed when it last changed, so that a change
    // passes on only the properties that did change.
    TAction* FAction = nullptr;
    TActionSeen FSeen;
};

class TPopupMenu : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    QObject* AsQObject() override { return this; }
    void SetName(const QString& name) override;

    TMenuItem* Items() const { return FItems; }

    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);

    // The control the menu was last opened on (right click), or nullptr.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* component);

    TNotifyEvent OnPopup;

    // Raises OnPopup, then shows the menu at the global position (X, Y).
    virtual void Popup(int X, int Y);

    // The QMenu that shows the top-level items.
    QMenu* Menu() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DoPopup(TObject* Sender);

private:
    TMenuItem* FItems = nullptr;
    TImageList* FImages = nullptr;
    QMetaObject::Connection FImagesChanged;
    TComponent* FPopupComponent = nullptr;
};
