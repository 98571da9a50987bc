/*
 * Paints a panel's bevel and caption and keeps its contents margins in step with the bevel. The
 * constructor's one-pixel margins match the default raised bevel; SetBevelOuter recomputes them,
 * and paintEvent centres the caption within them.
 */
#include "ExtCtrls.h"

#include <QPainter>

TPanel::TPanel(TComponent* AOwner) : QWidget(nullptr), TControl(AOwner, this) {
    SetBounds(0, 0, 185, 41);
    setContentsMargins(1, 1, 1, 1);
}

TPanel::~TPanel() = default;

void TPanel::SetCaption(const QString& caption) {
    FCaption = caption;
    update();
}

void TPanel::SetBevelOuter(TBevelCut bevel) {
    FBevelOuter = bevel;
    const int m = bevel == bvNone ? 0 : 1;
    setContentsMargins(m, m, m, m);
    // Must follow the margin change, so that aligned controls are laid out again for the new
    // margins.
    AlignControls(this);
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (FBevelOuter != bvNone) {
        const QColor light = palette().color(QPalette::Light);
        const QColor dark = palette().color(QPalette::Dark);
        const QColor topLeft = FBevelOuter == bvRaised ? light : dark;
        const QColor bottomRight = FBevelOuter == bvRaised ? dark : light;
        p.setPen(topLeft);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        // Drawn second, so this colour also takes the bottom-left and top-right corner pixels that
        // both pairs of lines share.
        p.setPen(bottomRight);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    if (!FCaption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   FCaption);
    }
}
