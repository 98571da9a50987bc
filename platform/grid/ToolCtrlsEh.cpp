/*
 * Draws one small cell button with the application's current style. The arguments are first turned
 * into a single style option holding rectangle, palette and state flags, and the button style then
 * decides which primitives are painted with it. Nothing is kept between calls, so a call depends
 * only on its arguments and on the application's palette and style at that moment.
 */
#include "ToolCtrlsEh.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

bool UseButtonsBitmapCache = true;

void PaintButtonControlEh(HDC Canvas, const TRect& ABox, TColor ParentColor,
                          TDrawButtonControlStyleEh Style, int DownButton, bool Flat, bool Active,
                          bool Enabled, TCheckBoxState State) {
    if (!Canvas || ABox.IsEmpty())
        return;
    const QRect ARect = ABox.ToQRect();
    // clNone leaves whatever is already painted behind the button.
    if (ParentColor != clNone)
        Canvas->fillRect(ARect, ColorToQColor(ParentColor));

    QStyleOptionButton opt;
    opt.rect = ARect;
    opt.palette = QApplication::palette();
    opt.palette.setCurrentColorGroup(Enabled ? QPalette::Active : QPalette::Disabled);
    opt.state = QStyle::State_None;
    if (Enabled)
        opt.state |= QStyle::State_Enabled;
    if (Active)
        opt.state |= QStyle::State_Active;
    // Pressed wins over raised: DownButton 2 with Flat false gives a sunken button, and the raised
    // edge appears only when the button is neither pressed nor flat.
    if (DownButton != 0)
        opt.state |= QStyle::State_Sunken;
    else if (!Flat)
        opt.state |= QStyle::State_Raised;
    if (Flat)
        opt.features |= QStyleOptionButton::Flat;

    QStyle* style = QApplication::style();
    switch (Style) {
    case bcsCheckboxEh:
        // State is read for check boxes only; the other styles ignore it.
        switch (State) {
        case cbChecked:
            opt.state |= QStyle::State_On;
            break;
        case cbGrayed:
            opt.state |= QStyle::State_NoChange;
            break;
        case cbUnchecked:
            opt.state |= QStyle::State_Off;
            break;
        }
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, Canvas);
        break;
    case bcsDropDownEh:
    case bcsUpDownEh:
    case bcsEllipsisEh:
    case bcsPlusEh:
    case bcsMinusEh: {
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, Canvas);
        QStyle::PrimitiveElement arrow = QStyle::PE_IndicatorArrowDown;
        // Both signs are tree branches with children, and the open flag turns plus into minus. The
        // break skips the arrow below.
        if (Style == bcsPlusEh || Style == bcsMinusEh) {
            QStyleOption branch(opt);
            branch.state |= QStyle::State_Children;
            if (Style == bcsMinusEh)
                branch.state |= QStyle::State_Open;
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, Canvas);
            break;
        }
        if (Style == bcsEllipsisEh) {
            // Keeps the caller's pen unchanged.
            Canvas->save();
            Canvas->setPen(opt.palette.color(Enabled ? QPalette::Active : QPalette::Disabled,
                                             QPalette::ButtonText));
            Canvas->drawText(ARect, Qt::AlignCenter, QStringLiteral("..."));
            Canvas->restore();
            break;
        }
        QStyleOption arrowOpt(opt);
        // Insets the arrow from the button's edge: a 16 by 16 button leaves 12 by 12 for it.
        arrowOpt.rect = ARect.adjusted(2, 2, -2, -2);
        style->drawPrimitive(arrow, &arrowOpt, Canvas);
        break;
    }
    }
}
