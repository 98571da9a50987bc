#pragma once
// TCanvas: the class library's drawing surface, over a QPainter that someone
// else began (a paint event, a QImage in a test). It keeps the class
// library's drawing state, Font (with its colour), Brush.Color and Pen.Color,
// and applies it to the painter for each drawing call. Handle() answers the
// painter with that state applied, for the Windows drawing functions
// (DrawTextA(Canvas->Handle(), ...)): font, the font colour as the text pen,
// the brush colour as the brush.
//
// Without a painter a canvas still measures text (TextExtent, TextWidth,
// TextHeight) with its font.

#include <QFont>
#include <QString>

#include "Graphics.h"
#include "Windows.h"
#include "rtl/System.h"

class QPainter;

// A font with the class library's Font.Color.
class TFont : public QFont {
public:
    TFont() = default;
    TFont(const QFont& font, TColor color = clWindowText) : QFont(font), Color(color) {}
    TColor Color = clWindowText;
};

struct TBrush {
    TColor Color = clWhite;
};

struct TPen {
    TColor Color = clBlack;
};

class TCanvas : public TObject {
public:
    TCanvas() = default;
    explicit TCanvas(QPainter* painter);

    QPainter* Painter() const { return FPainter; }
    void SetPainter(QPainter* painter) { FPainter = painter; }

    // The painter with Font, font colour and Brush applied; nullptr without one.
    HDC Handle();

    TFont Font;
    TBrush Brush;
    TPen Pen;

    // Fills the rectangle with Brush.Color.
    void FillRect(const TRect& rect);
    // Fills the rectangle with Brush.Color, then draws `text` with its top-left
    // corner at (x, y) in Font, clipped to the rectangle.
    void TextRect(const TRect& rect, int x, int y, const QString& text);

    TSize TextExtent(const QString& text) const;
    int TextWidth(const QString& text) const { return TextExtent(text).cx; }
    int TextHeight(const QString& text) const { return TextExtent(text).cy; }

private:
    QPainter* FPainter = nullptr;
};
