#pragma once
// The Windows API pieces that the module's painting and layout code calls,
// as thin functions over QPainter and QFontMetrics with the original flag
// values and results: TRect and TSize, DrawTextA, InflateRect,
// GetTextExtentPointA and MulDiv.
//
// A device context (HDC) is a QPainter: DrawTextA uses its font, its pen as
// the text colour, and draws with a transparent background.

#include <QRect>
#include <QString>

class QFont;
class QPainter;

// A rectangle as Windows keeps it: Right and Bottom lie just outside (a QRect's
// right() and bottom() are inclusive, hence the conversions).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int left, int top, int right, int bottom)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    explicit TRect(const QRect& r)
        : Left(r.left()), Top(r.top()), Right(r.left() + r.width()), Bottom(r.top() + r.height()) {}

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }

    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// The class library's Rect(Left, Top, Right, Bottom).
constexpr TRect Rect(int left, int top, int right, int bottom) {
    return TRect(left, top, right, bottom);
}

struct TSize {
    int cx = 0;
    int cy = 0;
    friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

using HDC = QPainter*;

// DrawTextA formats.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOPREFIX = 0x800;

// Draws `text` (its first `count` characters; -1 for all of it) inside `rect`,
// clipped to it. Horizontal placement by DT_LEFT/DT_CENTER/DT_RIGHT; DT_VCENTER
// and DT_BOTTOM only with DT_SINGLELINE (other text starts at the top); lines
// break at line feeds, and also between words at the right edge with
// DT_WORDBREAK; DT_SINGLELINE keeps it on one line. Without DT_NOPREFIX "&"
// underlines the next character and "&&" shows "&". Answers the height of the
// text (its lines times the font's height), or with DT_SINGLELINE and
// DT_VCENTER/DT_BOTTOM the distance from rect's top to the bottom of the
// text. Nothing is drawn into an empty rectangle.
int DrawTextA(HDC dc, const QString& text, int count, const TRect* rect, unsigned format);
int DrawTextA(HDC dc, const QString& text, const TRect& rect, unsigned format);

// Grows the rectangle by dx on the left and right and dy on the top and
// bottom (negative values shrink it).
bool InflateRect(TRect& rect, int dx, int dy);

// Width and height of a line of text: the advance of its characters and the
// font's height (ascent plus descent).
TSize GetTextExtentPointA(const QFont& font, const QString& text);
TSize GetTextExtentPointA(HDC dc, const QString& text);

// (a * b) / c with a 64-bit intermediate, rounded to the nearest whole number,
// halves away from zero; -1 when c is 0 or the result does not fit 32 bits.
int MulDiv(int a, int b, int c);
