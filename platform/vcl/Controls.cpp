#include "Controls.h"

#include <QAbstractScrollArea>

#include <QContextMenuEvent>
#include <QEvent>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>

#include "ActnList.h"
#include "Application.h"
#include "ModalWork.h"
#include "Screen.h"
#include "rtl/SysUtils.h"

namespace {

// Qt hands out plain QWidget pointers, and this map leads from them to the TControl part. An entry
// lives from the TControl constructor to its destructor.
QHash<const QWidget*, TControl*>& Registry() {
    static QHash<const QWidget*, TControl*> registry;
    return registry;
}

// Parents whose children are being laid out now; a child's resize during
// that lay-out does not start another one.
QSet<const QWidget*>& Aligning() {
    static QSet<const QWidget*> aligning;
    return aligning;
}

} // namespace

// Watches one widget: lays out its aligned children when it is resized or
// loses a child, and, for the control the widget is (when it is one), keeps
// Visible of windows in step, realigns the siblings when the control is
// resized, and opens its pop-up menu.
class TControlHook : public QObject {
    Q_OBJECT
public:
    // The widget is the hook's QObject parent, so the hook is deleted with it.
    TControlHook(QWidget* widget, TControl* control) : QObject(widget), FControl(control) {
        setObjectName(QStringLiteral("lwControlHook"));
        widget->installEventFilter(this);
    }

    TControl* FControl;

    // The hook of `parent`, made when it has none.
    static TControlHook* Of(QWidget* parent) {
        TControl* control = TControl::FromWidget(parent);
        if (control && control->FHook)
            return control->FHook;
        // A plain widget has no FHook to remember its hook, so it is looked for among the
        // children; a second hook would lay out everything twice.
        for (QObject* child : parent->children())
            if (auto* hook = qobject_cast<TControlHook*>(child))
                return hook;
        auto* hook = new TControlHook(parent, control);
        if (control)
            control->FHook = hook;
        return hook;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Resize:
            // The children are fitted to the new size first, then the siblings are moved around
            // this control. If the parent's own lay-out caused the resize, the second call returns
            // at once.
            TControl::AlignControls(widget);
            if (FControl)
                FControl->RealignParent();
            break;
        case QEvent::ChildRemoved:
            TControl::AlignControls(widget);
            break;
        case QEvent::Show:
        case QEvent::Hide:
            // Spontaneous events come from the window system, for example when the user minimises
            // the window, and must not change the control's own flag.
            if (FControl && widget->isWindow() && !event->spontaneous())
                FControl->FVisible = event->type() == QEvent::Show;
            break;
        case QEvent::ContextMenu:
            // Returning true consumes the event. Without a menu it goes on to the widget, and Qt
            // may then offer it to the parent.
            if (FControl &&
                FControl->OpenPopupMenu(static_cast<QContextMenuEvent*>(event)->globalPos()))
                return true;
            break;
        default:
            break;
        }
        return false;
    }
};

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner, QWidget* self) : TComponent(AOwner), FWidget(self) {
    // The widget base must already be constructed here, since the hook becomes its child and
    // filters its events.
    Registry().insert(self, this);
    FHook = new TControlHook(self, this);
}

TControl::~TControl() {
    // From here on FromWidget answers nullptr for this widget, so events during the rest of the
    // destruction do not reach a half-destroyed control.
    Registry().remove(FWidget);
    // The widget (and its hook) outlive this part of the object; the hook
    // goes on laying out the widget's children only.
    if (FHook)
        FHook->FControl = nullptr;
}

TControl* TControl::FromWidget(const QWidget* widget) {
    return Registry().value(widget, nullptr);
}

QObject* TControl::AsQObject() {
    return FWidget;
}

void TControl::SetName(const QString& name) {
    TComponent::SetName(name);
    FWidget->setObjectName(name);
}

void TControl::DestroyComponents() {
    TComponent::DestroyComponents();
    // Child controls owned elsewhere go with their parent, as in the class
    // library; Free() lets them run their BeforeDestruction.
    std::vector<QPointer<QWidget>> children;
    // The children are copied into guarded pointers because freeing one may delete or reparent
    // others. The loop below skips entries that have become null or have moved to another parent.
    for (QObject* child : FWidget->children())
        if (child && child->isWidgetType())
            children.emplace_back(static_cast<QWidget*>(child));
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!*it || (*it)->parentWidget() != FWidget)
            continue;
        TControl* control = FromWidget(it->data());
        // A control already marked as destroying is being freed further up the call chain and must
        // not be freed again.
        if (control && !control->IsDestroying())
            control->Free();
    }
}

QWidget* TControl::Parent() const {
    return FWidget->parentWidget();
}

void TControl::SetParent(QWidget* parent) {
    if (parent == FWidget->parentWidget())
        return;
    FWidget->setParent(parent);
    if (!parent)
        return;
    // The new parent needs a hook before the lay-out, or its later resizes would go unnoticed.
    TControlHook::Of(parent);
    // Qt hides a widget when its parent changes, so a visible control has to be shown again.
    if (FVisible)
        FWidget->setVisible(true);
    if (FTabOrder >= 0)
        SetTabOrder(FTabOrder);
    RealignParent();
}

void TControl::SetAlign(TAlign align) {
    if (align == FAlign)
        return;
    FAlign = align;
    if (QWidget* parent = FWidget->parentWidget()) {
        TControlHook::Of(parent);
        // RealignParent would do nothing for alNone, but the siblings must still take over the
        // space when a control stops being aligned.
        AlignControls(parent, this);
    }
}

void TControl::SetVisible(bool visible) {
    FVisible = visible;
    // A control without a parent would become a window of its own.
    if (FWidget->parentWidget() || !visible)
        FWidget->setVisible(visible);
    // A hidden control takes no part in the lay-out, so its aligned siblings close the gap.
    RealignParent();
}

bool TControl::Enabled() const {
    // Qt sets this attribute only when the widget itself is disabled, whereas isEnabled() is also
    // false under a disabled parent.
    return !FWidget->testAttribute(Qt::WA_ForceDisabled);
}

void TControl::SetEnabled(bool enabled) {
    FWidget->setEnabled(enabled);
}

int TControl::Left() const {
    return FWidget->geometry().x();
}
int TControl::Top() const {
    return FWidget->geometry().y();
}
int TControl::Width() const {
    return FWidget->geometry().width();
}
int TControl::Height() const {
    return FWidget->geometry().height();
}
void TControl::SetLeft(int v) {
    SetBounds(v, Top(), Width(), Height());
}
void TControl::SetTop(int v) {
    SetBounds(Left(), v, Width(), Height());
}
void TControl::SetWidth(int v) {
    SetBounds(Left(), Top(), v, Height());
}
void TControl::SetHeight(int v) {
    SetBounds(Left(), Top(), Width(), v);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    // Negative sizes become 0: a width of -5 gives an empty rectangle at the same position.
    const QRect r(left, top, std::max(0, width), std::max(0, height));
    if (FWidget->geometry() != r)
        FWidget->setGeometry(r);
    // A hidden widget hears no resize event; lay out here.
    RealignParent();
    // This comes after RealignParent, which may have changed the size again, so the children are
    // fitted to the final one.
    AlignControls(FWidget);
}

void TControl::SetHint(const QString& hint) {
    FHint = hint;
    UpdateToolTip();
}

void TControl::SetShowHint(bool show) {
    FShowHint = show;
    UpdateToolTip();
}

void TControl::UpdateToolTip() {
    FWidget->setToolTip(FShowHint ? GetShortHint(FHint) : QString());
    FWidget->setStatusTip(GetLongHint(FHint));
}

void TControl::SetTabOrder(int order) {
    FTabOrder = order;
    QWidget* parent = FWidget->parentWidget();
    if (!parent || order < 0)
        return;
    std::vector<TControl*> chain;
    for (QObject* child : parent->children())
        if (child && child->isWidgetType())
            if (TControl* c = FromWidget(static_cast<QWidget*>(child)); c && c->FTabOrder >= 0)
                chain.push_back(c);
    // The sort is stable, so equal orders keep their place in the parent's child list.
    std::stable_sort(chain.begin(), chain.end(),
                     [](TControl* a, TControl* b) { return a->FTabOrder < b->FTabOrder; });
    // Linking neighbours in ascending order builds the whole chain: orders 2, 0, 1 are linked as 0
    // to 1, then 1 to 2.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1]->FWidget, chain[i]->FWidget);
}

QFont TControl::Font() const {
    return FWidget->font();
}

void TControl::SetFont(const QFont& font) {
    FWidget->setFont(font);
}

void TControl::SetColor(TColor color) {
    FColor = color;
    const QColor qcolor = ColorToQColor(color);
    if (!qcolor.isValid()) {
        FWidget->setAutoFillBackground(false);
        return;
    }
    // A scroll area (a grid, a list) shows its colour behind its content,
    // in its viewport.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(FWidget);
    const QPalette::ColorRole role =
        area && area->viewport() ? area->viewport()->backgroundRole() : FWidget->backgroundRole();
    // A palette of its own gives the control a new cache key, and every
    // picture the style caches for it (and its children) is then new for
    // each control: the colour the palette already has is left to it.
    QPalette palette = FWidget->palette();
    if (palette.color(role) != qcolor) {
        palette.setColor(role, qcolor);
        FWidget->setPalette(palette);
    }
    FWidget->setAutoFillBackground(true);
}

bool TControl::CanFocus() const {
    for (const QWidget* w = FWidget; w; w = w->parentWidget()) {
        // The walk ends at the window, which only has to be enabled. Its visibility is not
        // checked, so a form can choose its focus before it is shown.
        if (w->isWindow())
            return w->isEnabled();
        const TControl* c = FromWidget(w);
        // Qt counts a child as hidden until it is first shown. A control therefore answers with
        // FVisible, and a plain widget counts as invisible only if it was hidden explicitly.
        const bool visible =
            c ? c->FVisible : !w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (!visible || !w->isEnabled())
            return false;
    }
    return false;
}

void TControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    FWidget->setFocus(Qt::OtherFocusReason);
}

// The menu arrives twice, as TPopupMenu for the proc and as TComponent for notifications, because
// its class is only declared here and the pointer cannot be converted. Setting the same menu again
// is harmless, as FreeNotification ignores duplicates.
void TControl::SetPopupMenuImpl(TPopupMenu* menu, TComponent* component, TPopupProc proc) {
    if (FPopupMenuComponent && FPopupMenuComponent != component)
        RemoveFreeNotification(FPopupMenuComponent);
    FPopupMenu = menu;
    FPopupMenuComponent = component;
    FPopupProc = proc;
    if (component)
        FreeNotification(component);
}

bool TControl::OpenPopupMenu(const QPoint& globalPos) {
    if (!FPopupMenu || !FPopupProc)
        return false;
    // The menu's OnPopup runs here, called from Qt's event delivery.
    RunGuarded([&] { FPopupProc(FPopupMenu, this, globalPos); });
    return true;
}

void TControl::SetAction(TAction* action) {
    if (action == FAction)
        return;
    if (FAction)
        RemoveFreeNotification(FAction);
    FAction = action;
    if (action)
        FreeNotification(action);
}

// This hears components the control asked about and also those it owns, so each one is compared
// with the stored pointers before anything is cleared.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent)
        return;
    if (AComponent == FPopupMenuComponent) {
        FPopupMenu = nullptr;
        FPopupMenuComponent = nullptr;
        FPopupProc = nullptr;
    }
    if (AComponent == FAction)
        SetAction(nullptr);
}

void TControl::SetZOrder(bool TopMost) {
    if (TopMost)
        FWidget->raise();
    else
        FWidget->lower();
    // raise() and lower() reorder the parent's child list, which decides ties between controls at
    // equal positions.
    if (FAlign != alNone)
        RealignParent();
}

void TControl::RegisterMessageHandler(unsigned msg, const TMessageHandler& handler) {
    // There is one handler for each number, so a second registration replaces the first.
    for (auto& [number, existing] : FMessageHandlers)
        if (number == msg) {
            existing = handler;
            return;
        }
    FMessageHandlers.emplace_back(msg, handler);
}

LRESULT TControl::Perform(unsigned Msg, WPARAM WParam, LPARAM LParam) {
    // A window held by modal work gets its messages once the work is done.
    if (TModalWork::Holds(FWidget)) {
        // The caller gets 0 at once and never sees the Result of the deferred call.
        TModalWork::Defer(FWidget, [this, Msg, WParam, LParam] { Perform(Msg, WParam, LParam); });
        return 0;
    }
    TMessage message;
    message.Msg = Msg;
    message.WParam = WParam;
    message.LParam = LParam;
    for (const auto& [number, handler] : FMessageHandlers)
        if (number == Msg && handler) {
            TMessageHandler call = handler; // the handler may register others
            call(message);
            // The loop must end here, since a handler that registered others may have moved the
            // vector's storage.
            break;
        }
    return message.Result;
}

void TControl::RealignParent() {
    if (FAlign == alNone)
        return;
    if (QWidget* parent = FWidget->parentWidget())
        AlignControls(parent, this);
}

void TControl::AlignControls(QWidget* parent) {
    AlignControls(parent, nullptr);
}

// Works in two phases: first the children are sorted into one list per alignment, using their
// present positions, then each list cuts its strip from the remaining rectangle. A `changed`
// control that is hidden or alNone is left out, and the others share its space.
void TControl::AlignControls(QWidget* parent, TControl* changed) {
    if (!parent || Aligning().contains(parent))
        return;
    // Collect the aligned, visible children per alignment, ordered as the
    // class library orders them: the changed control first, then each other
    // control before the first one it "precedes", so equal positions keep
    // the control order for top/left and reverse it for bottom/right.
    std::vector<TControl*> lists[5];
    auto takesPart = [parent](TControl* c) {
        return c && c->FAlign != alNone && c->FVisible && !c->FWidget->isWindow() &&
               c->FWidget->parentWidget() == parent;
    };
    if (takesPart(changed))
        lists[changed->FAlign - 1].push_back(changed);
    // The strict comparison puts an equal control after those already listed, while >= puts it
    // before them. With tops at 0 and 20 listed, a control at 10 goes between them.
    auto precedes = [](TAlign align, TControl* a, TControl* b) {
        const QRect ra = a->FWidget->geometry(), rb = b->FWidget->geometry();
        switch (align) {
        case alTop:
            return ra.y() < rb.y();
        case alBottom:
            return ra.y() + ra.height() >= rb.y() + rb.height();
        case alLeft:
            return ra.x() < rb.x();
        case alRight:
            return ra.x() + ra.width() >= rb.x() + rb.width();
        default:
            return false;
        }
    };
    bool any = false;
    for (QObject* child : parent->children()) {
        if (!child || !child->isWidgetType())
            continue;
        TControl* c = FromWidget(static_cast<QWidget*>(child));
        if (c == changed || !takesPart(c))
            continue;
        auto& list = lists[c->FAlign - 1];
        auto pos = list.begin();
        while (pos != list.end() && !precedes(c->FAlign, c, *pos))
            ++pos;
        list.insert(pos, c);
        any = true;
    }
    if (!any)
        return;

    // Marked before anything moves, because setGeometry can deliver resize events at once and the
    // hook would call back into this lay-out.
    Aligning().insert(parent);
    QRect rect = parent->contentsRect();
    // The child's own children are laid out here too, since a hidden child hears no resize. An
    // unchanged rectangle is skipped, which also ends the recursion early.
    auto place = [](TControl* c, int x, int y, int w, int h) {
        const QRect r(x, y, std::max(0, w), std::max(0, h));
        if (c->FWidget->geometry() != r) {
            c->FWidget->setGeometry(r);
            AlignControls(c->FWidget);
        }
    };
    // Each strip shrinks what the next one gets. In a 200 by 100 parent, a top control of 30 and a
    // bottom one of 20 leave y 30 to 79; a left one of 50 and a right one of 40 then leave x 50 to
    // 159, so alClient gets 110 by 50.
    for (TControl* c : lists[alTop - 1]) {
        const int h = c->Height();
        place(c, rect.left(), rect.top(), rect.width(), h);
        rect.setTop(rect.top() + h);
    }
    for (TControl* c : lists[alBottom - 1]) {
        const int h = c->Height();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with bottom 99 and
        // height 20 the control starts at 80. The right edge works the same way.
        place(c, rect.left(), rect.bottom() + 1 - h, rect.width(), h);
        rect.setBottom(rect.bottom() - h);
    }
    for (TControl* c : lists[alLeft - 1]) {
        const int w = c->Width();
        place(c, rect.left(), rect.top(), w, rect.height());
        rect.setLeft(rect.left() + w);
    }
    for (TControl* c : lists[alRight - 1]) {
        const int w = c->Width();
        place(c, rect.right() + 1 - w, rect.top(), w, rect.height());
        rect.setRight(rect.right() - w);
    }
    // Several alClient controls all get the same rectangle and lie on top of each other.
    for (TControl* c : lists[alClient - 1])
        place(c, rect.left(), rect.top(), rect.width(), rect.height());
    // While the mark stands, every lay-out of this parent is refused, so code added after the
    // insert must not return before this line.
    Aligning().remove(parent);
}

// ------------------------------------------------------------------ hints

QString GetShortHint(const QString& hint) {
    // Only the first bar splits: "a|b|c" has the short hint "a" and the long hint "b|c". With "|b"
    // the short hint is empty.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

int ScaleBy96(int size) {
    const int dpi = Screen ? Screen->PixelsPerInch() : 96;
    // The product is formed in 64 bits so that it cannot overflow an int. At 120 dots per inch 37
    // becomes 46, from 46.25; without a Screen the size is unchanged.
    return static_cast<int>(static_cast<long long>(size) * dpi / 96);
}

#include "Controls.moc"
