#pragma once
// TControl: the class library's control as a mixin over the QWidget a visual
// class is. `class TLabel : public QLabel, public TControl` passes itself as
// the widget. TControl gives the class library's properties: Parent, Align,
// Visible, Enabled, bounds, Hint/ShowHint, TabOrder, Font, Color, PopupMenu
// and SetZOrder.
//
// Align: the children of a parent with Align other than alNone are laid out
// whenever the parent is resized or one of them changes, in the class
// library's order: alTop (by Top), alBottom, alLeft (by Left), alRight, and
// alClient filling what is left.
//
// Sizes are in pixels; callers scale 96-dpi sizes with ScaleBy96.

#include <QFont>
#include <QString>

#include "Component.h"
#include "Graphics.h"

class QWidget;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
public:
    TControl(TComponent* AOwner, QWidget* self);
    ~TControl() override;

    QWidget* Widget() const { return FWidget; }
    QObject* AsQObject() override;

    QWidget* Parent() const;
    virtual void SetParent(QWidget* parent);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool visible);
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
    // shows the short one.
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool show);

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int order);

    QFont Font() const;
    void SetFont(const QFont& font);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    bool CanFocus() const;
    void SetFocus();

    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    // Brings the control to the front (TopMost) or sends it to the back among
    // its siblings. Frames override it to move their action lists too.
    virtual void SetZOrder(bool TopMost);

    // Lays out the aligned children of `parent` now.
    static void AlignControls(QWidget* parent);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    QWidget* FWidget;
    TAlign FAlign = alNone;
    bool FVisible = true;
    QString FHint;
    bool FShowHint = false;
    int FTabOrder = -1;
    TColor FColor = clBtnFace;
    TPopupMenu* FPopupMenu = nullptr;
};

// Short and long parts of a hint text ("short|long"); without "|" both are
// the whole text.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// A 96-dpi size scaled by Screen->PixelsPerInch / 96, truncated.
int ScaleBy96(int size);
