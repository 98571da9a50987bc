#pragma once
// TControl: the class library's control as a mixin over the QWidget a visual
// class is. `class TLabel : public QLabel, public TControl` passes itself as
// the widget. TControl gives the class library's properties: Parent, Align,
// Visible, Enabled, bounds, Hint/ShowHint, TabOrder, Font, Color, PopupMenu,
// Action and SetZOrder, and message dispatch by number (Perform).
//
// Parent is Qt's parent widget. Visible is the control's own flag, as in the
// class library: a control with Visible true shows when its parent shows;
// setting the parent of a visible control shows it there. A control without a
// parent is not shown (forms are windows and show themselves).
//
// Align: the children of a parent with Align other than alNone are laid out
// whenever the parent is resized or one of them changes (bounds, Visible,
// Align, parent, destruction), in the class library's order: alTop (by Top),
// alBottom (by bottom edge), alLeft (by Left), alRight (by right edge), and
// alClient filling what is left of the parent's contents rectangle. Among
// controls of one alignment the one whose change started the lay-out goes
// first unless another lies strictly before it; ties keep the control order
// (reversed for alBottom and alRight). Only visible controls take part. A
// small watcher object per parent widget does this; parents need not be
// controls themselves.
//
// Sizes are in pixels. Sizes written for 96 dots per inch (form
// descriptions) are scaled by the code that creates the components, with
// ScaleBy96: `panel->SetHeight(ScaleBy96(37))`.
//
// A right click on a control with a PopupMenu opens that menu (the menu class
// provides PopupMenuAt, see Menus.h).
//
// Destruction: freeing a control frees what it owns, then the child controls
// still parented on it (with Free(), so their BeforeDestruction runs), as the
// class library's window controls do.

#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <vector>

#include "Component.h"
#include "Graphics.h"
#include "Messages.h"
#include "rtl/Method.h"

class QWidget;
class TAction;
class TControl;
class TControlHook;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A handler for one window message number.
using TMessageHandler = TMethod<void(TMessage& Message)>;

// Opens `menu` at the global position `globalPos` for `control` (which
// becomes the menu's PopupComponent). Defined with TPopupMenu (Menus.cpp).
void PopupMenuAt(TPopupMenu* menu, TControl* control, const QPoint& globalPos);

class TControl : public TComponent {
public:
    TControl(TComponent* AOwner, QWidget* self);
    ~TControl() override;

    QWidget* Widget() const { return FWidget; }
    QObject* AsQObject() override;
    // Also the widget's objectName.
    void SetName(const QString& name) override;

    // The control a widget is, or nullptr (plain widgets, and a control
    // whose TControl part is already destroyed).
    static TControl* FromWidget(const QWidget* widget);

    QWidget* Parent() const;
    virtual void SetParent(QWidget* parent);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool visible);
    // The control's own Enabled (a disabled parent leaves it true).
    bool Enabled() const;
    virtual void SetEnabled(bool enabled);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);

    // The hint holds a short and a long hint separated by "|"; the tool tip
    // shows the short one when ShowHint is set, the status tip the long one.
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show);

    // Position in the parent's tab chain: controls with a TabOrder of 0 or
    // more are chained in that order (equal values in creation order).
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order);

    QFont Font() const;
    void SetFont(const QFont& font);
    TColor Color() const { return FColor; }
    // Fills the control's background with the colour.
    void SetColor(TColor color);

    // True when the control and its parents up to the window are visible and
    // enabled.
    bool CanFocus() const;
    // Throws EInvalidOperation when the control cannot take the focus.
    void SetFocus();

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    // The menu's class must be complete where this is called (include
    // Menus.h); the control hears when the menu is freed.
    template <typename Menu = TPopupMenu> void SetPopupMenu(Menu* menu) {
        SetPopupMenuImpl(menu, static_cast<TComponent*>(menu), &PopupMenuAt);
    }
    void SetPopupMenu(std::nullptr_t) { SetPopupMenuImpl(nullptr, nullptr, nullptr); }

    // The action the control is bound to, or nullptr. The idle step updates
    // the actions of the visible controls of visible forms. Controls that
    // show an action (tool buttons) override SetAction, call this one, and
    // follow the action's Changed() signal; when the action is freed the
    // control hears SetAction(nullptr).
    TAction* Action() const { return FAction; }
    virtual void SetAction(TAction* action);

    // Brings the control to the front (TopMost) or sends it to the back among
    // its siblings. Frames override it to move their action lists too.
    virtual void SetZOrder(bool TopMost);
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }

    // Dispatches the message to the handler registered for its number and
    // answers the message's Result (0 when no handler is registered).
    LRESULT Perform(unsigned Msg, WPARAM WParam, LPARAM LParam);

    // Lays out the aligned children of `parent` now.
    static void AlignControls(QWidget* parent);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void DestroyComponents() override;
    // Registers (or replaces) the handler of message number `msg`.
    void RegisterMessageHandler(unsigned msg, const TMessageHandler& handler);

private:
    friend class TControlHook;
    using TPopupProc = void (*)(TPopupMenu*, TControl*, const QPoint&);
    void SetPopupMenuImpl(TPopupMenu* menu, TComponent* component, TPopupProc proc);
    void UpdateToolTip();
    void RealignParent();
    static void AlignControls(QWidget* parent, TControl* changed);
    bool OpenPopupMenu(const QPoint& globalPos);

    QWidget* FWidget;
    QPointer<TControlHook> FHook;
    TAlign FAlign = alNone;
    bool FVisible = true;
    QString FHint;
    bool FShowHint = false;
    int FTabOrder = -1;
    TColor FColor = clBtnFace;
    TPopupMenu* FPopupMenu = nullptr;
    TComponent* FPopupMenuComponent = nullptr;
    TPopupProc FPopupProc = nullptr;
    TAction* FAction = nullptr;
    std::vector<std::pair<unsigned, TMessageHandler>> FMessageHandlers;
};

// Short and long parts of a hint text ("short|long"); without "|" both are
// the whole text.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// A 96-dpi size scaled by Screen->PixelsPerInch / 96, truncated.
int ScaleBy96(int size);
