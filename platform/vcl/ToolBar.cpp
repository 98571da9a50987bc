/*
 * Lays tool buttons out in one row and draws the bar's etched edges and its separators. Bar and
 * button point at each other: SetParent on a button enters it in the bar's list, and whichever of
 * the two is destroyed first clears the link. Appearance is set in UpdateLook, which reads the
 * bar's images and flags, and positions are set in RealignButtons, which asks each visible button
 * for its LayoutWidth. A click passes from Qt's signal through the exception guard to Click.
 */
#include "ToolBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <algorithm>

#include "ActnList.h"
#include "Application.h"
#include "ImgList.h"
#include "PendingEdits.h"

namespace {

// An etched edge is two lines: shadow, then highlight.
constexpr int EdgeWidth = 2;

// Gives the caption as it appears on screen, for measuring. Doubled ampersands are parked as \x01
// while the single ones are removed: "Save && E&xit" becomes "Save \x01 Exit" and then "Save &
// Exit".
QString WithoutMnemonics(const QString& caption) {
    QString text = caption;
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

} // namespace

// ----------------------------------------------------------------- TToolBar

TToolBar::TToolBar(TComponent* AOwner) : QWidget(nullptr), TControl(AOwner, this) {
    SetBounds(0, 0, 150, 29);
    // The field already starts as ebTop, but only the setter puts the matching contents margins in
    // place.
    SetEdgeBorders(ebTop);
    SetAlign(alTop);
}

TToolBar::~TToolBar() {
    // Buttons that outlive the bar (Qt deletes child widgets after this body)
    // must not call back into it.
    for (TToolButton* button : FButtons)
        button->FToolBar = nullptr;
    FButtons.clear();
}

void TToolBar::SetFlat(bool flat) {
    FFlat = flat;
    RefreshButtons();
}

void TToolBar::SetShowCaptions(bool show) {
    FShowCaptions = show;
    RefreshButtons();
}

void TToolBar::SetButtonHeight(int height) {
    FButtonHeight = std::max(0, height);
    RealignButtons();
}

void TToolBar::SetButtonWidth(int width) {
    FButtonWidth = std::max(0, width);
    RealignButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders borders) {
    FEdgeBorders = borders;
    // RealignButtons works inside contentsRect, so these margins keep the buttons off the edges:
    // with ebTop alone the row starts at y = 2.
    setContentsMargins((borders & ebLeft) ? EdgeWidth : 0, (borders & ebTop) ? EdgeWidth : 0,
                       (borders & ebRight) ? EdgeWidth : 0, (borders & ebBottom) ? EdgeWidth : 0);
    RealignButtons();
    update();
}

void TToolBar::SetImages(TImageList* images) {
    if (ReplaceImageList(*this, this, FImages, FImagesChanged, images,
                         [this] { RefreshButtons(); }))
        RefreshButtons();
}

TToolButton* TToolBar::Buttons(int index) const {
    if (index < 0 || index >= ButtonCount())
        return nullptr;
    return FButtons[static_cast<std::size_t>(index)];
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    // The pointer is cleared before the refresh because UpdateLook reads the images through the
    // bar.
    if (Operation == opRemove && AComponent == FImages) {
        QObject::disconnect(FImagesChanged);
        FImages = nullptr;
        RefreshButtons();
    }
}

void TToolBar::InsertButton(TToolButton* button) {
    // A button put on the same bar again keeps its place and is not listed twice.
    if (std::find(FButtons.begin(), FButtons.end(), button) == FButtons.end())
        FButtons.push_back(button);
    button->FToolBar = this;
    button->UpdateLook();
    RealignButtons();
}

// Also runs from the button's destructor: the button leaves the list first, so the new layout does
// not touch it.
void TToolBar::RemoveButton(TToolButton* button) {
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), button), FButtons.end());
    if (button->FToolBar == this)
        button->FToolBar = nullptr;
    RealignButtons();
}

void TToolBar::RefreshButtons() {
    for (TToolButton* button : FButtons)
        button->UpdateLook();
    RealignButtons();
}

void TToolBar::RealignButtons() {
    // Resizing a separator calls back into this method through its resizeEvent; the flag ends that
    // recursion.
    if (FLayingOut)
        return;
    FLayingOut = true;
    const QRect area = contentsRect();
    int x = area.left();
    // Two buttons of width 23 with a separator of 8 between them start at 0, 23 and 31 from the
    // left of the area.
    for (TToolButton* button : FButtons) {
        if (!button->Visible())
            continue;
        const int width = button->LayoutWidth();
        const QRect r(x, area.top(), width, FButtonHeight);
        if (button->geometry() != r)
            button->setGeometry(r);
        x += width;
    }
    FLayingOut = false;
}

void TToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const int w = width(), h = height();
    // Each edge is dark on its first line and light on its second, counted from the left or top:
    // on a bar 29 high the bottom edge uses rows 27 and 28. Where edges meet, the one drawn later
    // covers the corner.
    if (FEdgeBorders & ebTop) {
        p.setPen(shadow);
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(light);
        p.drawLine(0, 1, w - 1, 1);
    }
    if (FEdgeBorders & ebBottom) {
        p.setPen(shadow);
        p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(light);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
    if (FEdgeBorders & ebLeft) {
        p.setPen(shadow);
        p.drawLine(0, 0, 0, h - 1);
        p.setPen(light);
        p.drawLine(1, 0, 1, h - 1);
    }
    if (FEdgeBorders & ebRight) {
        p.setPen(shadow);
        p.drawLine(w - 2, 0, w - 2, h - 1);
        p.setPen(light);
        p.drawLine(w - 1, 0, w - 1, h - 1);
    }
}

void TToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RealignButtons();
}

void TToolBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RealignButtons();
}

// -------------------------------------------------------------- TToolButton

TToolButton::TToolButton(TComponent* AOwner) : QToolButton(nullptr), TControl(AOwner, this) {
    setFocusPolicy(Qt::NoFocus);
    resize(23, 22);
    QObject::connect(this, &QToolButton::clicked, this,
                     [this] { RunGuarded([this] { Click(); }); });
}

TToolButton::~TToolButton() {
    // The link is null when the bar was destroyed first.
    if (FToolBar)
        FToolBar->RemoveButton(this);
}

void TToolButton::SetParent(QWidget* parent) {
    TToolBar* bar = qobject_cast<TToolBar*>(parent);
    // The old bar lets go before the parent changes, and the new one takes the button in
    // afterwards, when it is already its child. A parent that is not a tool bar leaves the button
    // without a bar.
    if (FToolBar && FToolBar != bar)
        FToolBar->RemoveButton(this);
    TControl::SetParent(parent);
    if (bar)
        bar->InsertButton(this);
}

void TToolButton::SetVisible(bool visible) {
    TControl::SetVisible(visible);
    if (FToolBar)
        FToolBar->RealignButtons();
}

void TToolButton::SetAction(TAction* action) {
    if (action == Action())
        return;
    if (TAction* old = Action())
        QObject::disconnect(old, &TAction::Changed, this, nullptr);
    TControl::SetAction(action);
    // Unbinding keeps the caption, image and other values last shown.
    if (!action)
        return;
    QObject::connect(action, &TAction::Changed, this, [this] { ActionChanged(); });
    // Binding takes every property from the action.
    FSeen.Take(*action);
    // Caption and image are written straight to the fields so that one UpdateLook covers both.
    // SetVisible comes last and lays the bar out again with the new caption.
    FCaption = action->Caption();
    FImageIndex = action->ImageIndex();
    SetHint(action->Hint());
    SetEnabled(action->Enabled());
    UpdateLook();
    SetVisible(action->Visible());
}

void TToolButton::ActionChanged() {
    if (TAction* a = Action())
        // A tool button has no checked state to follow.
        FSeen.PassChanges<false>(*a, *this);
}

void TToolButton::SetStyle(TToolButtonStyle style) {
    if (style == FStyle)
        return;
    FStyle = style;
    // The width must be set before the bar is laid out, since LayoutWidth returns a separator's
    // own width.
    if (style == tbsSeparator)
        SetWidth(8);
    UpdateLook();
    if (FToolBar)
        FToolBar->RealignButtons();
}

void TToolButton::SetCaption(const QString& caption) {
    if (caption == FCaption)
        return;
    FCaption = caption;
    UpdateLook();
    if (FToolBar)
        FToolBar->RealignButtons();
}

void TToolButton::SetImageIndex(int index) {
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    UpdateLook();
    if (FToolBar)
        FToolBar->RealignButtons();
}

void TToolButton::SetAutoSize(bool autoSize) {
    if (autoSize == FAutoSize)
        return;
    FAutoSize = autoSize;
    if (FToolBar)
        FToolBar->RealignButtons();
}

void TToolButton::Click() {
    // Click can also be called from code, where Qt's own check for a disabled button does not
    // apply.
    if (FStyle == tbsSeparator || !isEnabled())
        return;
    TAction* action = Action();
    if (OnClick && !(action && OnClick == action->OnExecute)) {
        // As an action's Execute does: pending edits count first.
        const QPointer<TToolButton> self(this);
        // A commit runs other code that may delete this button, so OnClick is called only if the
        // button still exists.
        CommitPendingEdits();
        if (self)
            OnClick(this);
    } else if (action)
        action->Execute();
}

void TToolButton::UpdateLook() {
    const bool separator = FStyle == tbsSeparator;
    // Mouse events over a separator pass to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents, separator);
    TImageList* images = FToolBar ? FToolBar->Images() : nullptr;
    const bool captions = FToolBar && FToolBar->ShowCaptions();
    setAutoRaise(FToolBar && FToolBar->Flat());
    if (images)
        setIconSize(QSize(images->Width(), images->Height()));
    setIcon(images && !separator ? images->GetIcon(FImageIndex) : QIcon());
    setText(separator ? QString() : FCaption);
    setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    update();
}

// A separator keeps its own width and a button without AutoSize gets the bar's ButtonWidth. With
// AutoSize, the wider of image and shown caption counts, plus 8: an image of 16 and a caption of
// 40 give 48, the image alone 24.
int TToolButton::LayoutWidth() const {
    if (FStyle == tbsSeparator)
        return Width();
    if (!FAutoSize || !FToolBar)
        return FToolBar ? FToolBar->ButtonWidth() : Width();
    const TImageList* images = FToolBar->Images();
    const int imageWidth = images ? images->Width() : 0;
    const int textWidth = FToolBar->ShowCaptions() && !FCaption.isEmpty()
                              ? fontMetrics().horizontalAdvance(WithoutMnemonics(FCaption))
                              : 0;
    return std::max(imageWidth, textWidth) + 8;
}

void TToolButton::paintEvent(QPaintEvent* event) {
    if (FStyle != tbsSeparator) {
        QToolButton::paintEvent(event);
        return;
    }
    if (!FToolBar || !FToolBar->Flat())
        return;
    QPainter p(this);
    // At the default width of 8 the dark line falls on x = 3 and the light one on x = 4.
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 0, x, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 0, x + 1, height() - 1);
}

void TToolButton::resizeEvent(QResizeEvent* event) {
    QToolButton::resizeEvent(event);
    // A separator's width is its own; the bar moves the buttons after it.
    if (FStyle == tbsSeparator && FToolBar)
        FToolBar->RealignButtons();
}
