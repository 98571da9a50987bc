/*
 * Copies the canvas's own font and colours to the painter at each drawing call, so a change to
 * Font or Brush takes effect with the next call. FillRect and TextRect do nothing without a
 * painter or for an empty rectangle.
 */
#include "Canvas.h"

#include <QFontMetrics>
#include <QPainter>

TCanvas::TCanvas(QPainter* painter) : FPainter(painter) {
    if (painter)
        Font = TFont(painter->font());
}

HDC TCanvas::Handle() {
    if (!FPainter)
        return nullptr;
    FPainter->setFont(Font);
    FPainter->setPen(ColorToQColor(Font.Color));
    FPainter->setBrush(ColorToQColor(Brush.Color));
    return FPainter;
}

void TCanvas::FillRect(const TRect& rect) {
    if (!FPainter || rect.IsEmpty())
        return;
    FPainter->fillRect(rect.ToQRect(), ColorToQColor(Brush.Color));
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const QString& text) {
    if (!FPainter || rect.IsEmpty())
        return;
    FillRect(rect);
    FPainter->save();
    FPainter->setClipRect(rect.ToQRect(), Qt::IntersectClip);
    FPainter->setFont(Font);
    FPainter->setPen(ColorToQColor(Font.Color));
    // QPainter places text by its baseline: y = 10 with an ascent of 12 draws at 22, which puts
    // the top at 10.
    FPainter->drawText(QPoint(x, y + FPainter->fontMetrics().ascent()), text);
    FPainter->restore();
}

TSize TCanvas::TextExtent(const QString& text) const {
    if (FPainter) {
        QFontMetrics fm(Font, FPainter->device());
        return TSize{fm.horizontalAdvance(text), fm.height()};
    }
    return GetTextExtentPointA(Font, text);
}
