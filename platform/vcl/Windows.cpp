/*
 * Offers Windows-style calls on top of Qt for drawing and measuring text, growing rectangles and
 * scaling integers. DrawTextA translates the format bits into Qt flags, draws or only measures,
 * and returns a height based on the font's height, which the extent functions also use.
 */
#include "Windows.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdint>
#include <limits>

int DrawTextA(HDC dc, const QString& text, int count, const TRect* rect, unsigned format) {
    if (!dc || !rect)
        return 0;
    const QString shown = count < 0 ? text : text.left(count);

    int flags = 0;
    if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    // Bottom and vertical centring count only for a single line; other text starts at the top.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;

    const QRect r = rect->ToQRect();
    QRect bounds;
    // An empty rectangle is only measured, with its width, never below 0, as the layout width;
    // nothing is painted.
    if (rect->IsEmpty()) {
        bounds = dc->boundingRect(QRect(r.topLeft(), QSize(qMax(r.width(), 0), 0)), flags, shown);
    } else {
        dc->save();
        dc->setBrush(Qt::NoBrush);
        dc->setBackgroundMode(Qt::TransparentMode);
        dc->drawText(r, flags, shown, &bounds);
        dc->restore();
    }

    // The answer counts lines of the font's height, as Windows does (Qt's
    // own line box can be a pixel taller).
    const int lineHeight = dc->fontMetrics().height();
    if (format & DT_SINGLELINE) {
        if (format & DT_BOTTOM)
            return rect->Height();
        // The distance from the top of the rectangle to the bottom of the text: height 40 and line
        // height 16 give 12 + 16 = 28.
        if (format & DT_VCENTER)
            return (rect->Height() - lineHeight) / 2 + lineHeight;
        return lineHeight;
    }
    // The line count is the measured height divided by one Qt line: 51 / 17 gives 3, and a font
    // height of 16 makes the answer 48. At least one line is counted.
    const int qtLine = dc->boundingRect(QRect(), Qt::TextSingleLine, QStringLiteral("X")).height();
    const int lines = qtLine > 0 ? qMax(1, qRound(double(bounds.height()) / qtLine)) : 1;
    return lines * lineHeight;
}

int DrawTextA(HDC dc, const QString& text, const TRect& rect, unsigned format) {
    return DrawTextA(dc, text, -1, &rect, format);
}

// Each side moves, so the width grows by twice dx; negative values shrink the rectangle.
bool InflateRect(TRect& rect, int dx, int dy) {
    rect.Left -= dx;
    rect.Right += dx;
    rect.Top -= dy;
    rect.Bottom += dy;
    return true;
}

static TSize Extent(const QFontMetrics& fm, const QString& text) {
    return TSize{fm.horizontalAdvance(text), fm.height()};
}

TSize GetTextExtentPointA(const QFont& font, const QString& text) {
    return Extent(QFontMetrics(font), text);
}

TSize GetTextExtentPointA(HDC dc, const QString& text) {
    if (!dc)
        return {};
    return Extent(dc->fontMetrics(), text);
}

// Computes a * b / c, rounded to the nearest integer with halves away from zero: 5 * 1 / 2 becomes
// (5 + 1) / 2 = 3, and -5 gives -3. A zero divisor or a result outside int returns -1, which can
// also be a genuine result.
int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    // Working on unsigned magnitudes lets one rounding step serve both signs; the sign is put back
    // afterwards.
    const std::uint64_t magnitude =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t divisor = c < 0
                                      ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(c))
                                      : static_cast<std::uint64_t>(c);
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    const std::int64_t result =
        negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}
