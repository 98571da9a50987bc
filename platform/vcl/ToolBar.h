#pragma once
// TToolBar and TToolButton: the class library's tool bar, a QWidget that
// lays out QToolButton-based buttons itself.
//
// TToolBar reproduces: Flat (buttons without a frame until the mouse is over
// them), ShowCaptions (captions under the images), ButtonHeight, ButtonWidth,
// Images, EdgeBorders (etched edges on the chosen sides; the buttons sit
// inside them), Align alTop by default, and the buttons parented on it laid
// out left to right in the order they were put there; hidden buttons take no
// space.
//
// TToolButton reproduces: Style (tbsButton, or tbsSeparator: an empty gap of
// its own Width, 8 by default, with an etched line when the bar is flat),
// AutoSize (a button as wide as its caption or image needs; otherwise
// ButtonWidth), Caption, ImageIndex (from the bar's Images), Visible, Enabled,
// Hint, OnClick, and Action: a bound button shows the action's caption, hint,
// image, enabled state and visibility and follows later changes of each of
// them (a property the action does not change keeps what was set on the
// button). A click runs OnClick when it is assigned (and is not the action's
// own OnExecute), otherwise executes the action; it runs inside the
// exception guard.

#include <QToolButton>
#include <QWidget>
#include <vector>

#include "ActnList.h"
#include "Controls.h"
#include "rtl/Method.h"

class TImageList;
class TToolButton;

using TEdgeBorders = unsigned;
constexpr TEdgeBorders ebLeft = 0x1;
constexpr TEdgeBorders ebTop = 0x2;
constexpr TEdgeBorders ebRight = 0x4;
constexpr TEdgeBorders ebBottom = 0x8;

class TToolBar : public QWidget, public TControl {
    Q_OBJECT
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE SetShowCaptions)
    Q_PROPERTY(int ButtonHeight READ ButtonHeight WRITE SetButtonHeight)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
public:
    explicit TToolBar(TComponent* AOwner);
    ~TToolBar() override;
    QObject* AsQObject() override { return this; }

    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool show);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int height);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int width);
    // Default: ebTop.
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders borders);
    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* images);

    // The buttons in their order on the bar.
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int index) const;

    // Places the buttons again.
    void RealignButtons();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TToolButton;
    void InsertButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    void RefreshButtons();

    bool FFlat = false;
    bool FShowCaptions = false;
    int FButtonHeight = 22;
    int FButtonWidth = 23;
    TEdgeBorders FEdgeBorders = ebTop;
    TImageList* FImages = nullptr;
    QMetaObject::Connection FImagesChanged;
    std::vector<TToolButton*> FButtons;
    bool FLayingOut = false;
};

enum TToolButtonStyle { tbsButton, tbsSeparator };

class TToolButton : public QToolButton, public TControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
public:
    explicit TToolButton(TComponent* AOwner);
    ~TToolButton() override;
    QObject* AsQObject() override { return this; }

    void SetParent(QWidget* parent) override;
    void SetVisible(bool visible) override;
    void SetAction(TAction* action) override;

    TToolButtonStyle Style() const { return FStyle; }
    // Becoming a separator sets the width to 8.
    void SetStyle(TToolButtonStyle style);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& caption);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);

    TToolBar* ToolBar() const { return FToolBar; }

    TNotifyEvent OnClick;
    // What a click does (see above).
    virtual void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TToolBar;
    void ActionChanged();
    void UpdateLook();
    // The width the bar gives the button.
    int LayoutWidth() const;

    TToolBar* FToolBar = nullptr;
    TToolButtonStyle FStyle = tbsButton;
    QString FCaption;
    int FImageIndex = -1;
    bool FAutoSize = false;
    TActionSeen FSeen;
};
