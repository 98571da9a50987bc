/*
 * Checks integer scaling, rectangles, text drawing and measuring, and a canvas, by painting into
 * off-screen images and looking at the pixels. For the DrawTextA tests, Draw renders black text on
 * white and returns both the function's answer and the bounds of the ink, which are compared with
 * the box passed in. Ink is smaller than the line that holds it, so positions are checked with a
 * few pixels of tolerance.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <climits>

#include "WidgetTestSupport.h"
#include "vcl/Canvas.h"
#include "vcl/Windows.h"

namespace {

struct MulDivCase {
    int a, b, c, expected;
};

// Halves move away from zero on both sides, so -1.5 gives -2. A zero divisor and a result too
// large for int both answer -1, which is also a valid quotient, as in -1 * 1 / 2; a caller can't
// tell them apart by the value.
TEST(Windows, MulDivRoundsHalfAwayFromZero) {
    const MulDivCase cases[] = {
        {1, 1, 2, 1},      // 0.5
        {-1, 1, 2, -1},    // -0.5
        {1, -1, 2, -1},    // -0.5, sign from the multiplier
        {1, 1, -2, -1},    // -0.5, sign from the divisor
        {-1, -1, 2, 1},    // 0.5
        {-1, 1, -2, 1},    // 0.5
        {3, 1, 2, 2},      // 1.5
        {-3, 1, 2, -2},    // -1.5
        {5, 1, 4, 1},      // 1.25
        {7, 1, 4, 2},      // 1.75
        {-7, 1, 4, -2},    // -1.75
        {-5, 1, 4, -1},    // -1.25
        {2, 1, 3, 1},      // 0.667
        {1, 1, 3, 0},      // 0.333
        {18, 120, 96, 23}, // 22.5: rounds, unlike truncating scaling
        {10, 96, 96, 10},
        {0, 5, 7, 0},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // needs the 64-bit product
        {INT_MAX, 2, 3, 1431655765},          // 4294967294 / 3 = 1431655764.67
        {5, 5, 0, -1},                        // zero divisor
        {0, 0, 0, -1},
        {INT_MAX, 2, 1, -1}, // result does not fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(Windows, RectConvertsWithExclusiveRightAndBottom) {
    // QRect's right() is left + width - 1, here 10 + 30 - 1 = 39, while TRect's Right is one past
    // the last pixel, 40. Converting by copying right() would lose a pixel each way.
    const QRect q(10, 20, 30, 40); // right() 39, bottom() 59
    const TRect r(q);
    EXPECT_EQ(r, Rect(10, 20, 40, 60));
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_EQ(r.ToQRect(), q);

    TRect shrunk = r;
    // Each side moves by the amount, and negative amounts move inwards: left 10 becomes 12 and
    // right 40 becomes 38, so the width drops by 4.
    EXPECT_TRUE(InflateRect(shrunk, -2, -3));
    EXPECT_EQ(shrunk, Rect(12, 23, 38, 57));
    InflateRect(shrunk, 2, 3);
    EXPECT_EQ(shrunk, r);
}

// Renders `text` with DrawTextA into a white 200 x 60 image, rect inset by
// 10 pixels, and answers where the ink landed and what DrawTextA answered.
struct Drawn {
    // In image coordinates; empty when nothing was drawn.
    QRect ink;
    int result = 0;
};

QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    // Pixels rather than points, so sizes do not depend on the screen's dots per inch.
    font.setPixelSize(14);
    return font;
}

// Leaves a margin of 10 pixels inside the 200 x 60 image, so ink that strays out of the box can be
// seen.
const TRect Box = Rect(10, 10, 190, 50);

Drawn Draw(const QString& text, unsigned format, const TRect& box = Box) {
    QImage image(200, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(TestFont());
    p.setPen(Qt::black);
    Drawn d;
    d.result = DrawTextA(&p, text, box, format);
    // Painting ends before the image is read.
    p.end();
    d.ink = InkBounds(image);
    return d;
}

TEST(Windows, DrawTextPlacesTextByItsAlignmentFlags) {
    // The middle of Box is (100, 30).
    const int boxMidX = (Box.Left + Box.Right) / 2;
    const int boxMidY = (Box.Top + Box.Bottom) / 2;
    struct Case {
        unsigned format;
        char horizontal; // l, c, r
        char vertical;   // t, c, b
    };
    const Case cases[] = {
        {DT_LEFT | DT_SINGLELINE, 'l', 't'},
        {DT_CENTER | DT_SINGLELINE, 'c', 't'},
        {DT_RIGHT | DT_SINGLELINE, 'r', 't'},
        {DT_LEFT | DT_SINGLELINE | DT_VCENTER, 'l', 'c'},
        {DT_RIGHT | DT_SINGLELINE | DT_VCENTER, 'r', 'c'},
        {DT_CENTER | DT_SINGLELINE | DT_BOTTOM, 'c', 'b'},
        // Without DT_SINGLELINE vertical placement is ignored.
        {DT_LEFT | DT_VCENTER, 'l', 't'},
        {DT_CENTER | DT_BOTTOM, 'c', 't'},
    };
    for (const Case& c : cases) {
        // Capital H has no descender and is symmetrical, so the middle of its ink is close to the
        // middle of the text.
        const Drawn d = Draw(QStringLiteral("HHHH"), c.format);
        ASSERT_FALSE(d.ink.isEmpty()) << c.format;
        switch (c.horizontal) {
        case 'l':
            EXPECT_LE(d.ink.left() - Box.Left, 3) << c.format;
            break;
        case 'r':
            // Right is exclusive, so the last pixel inside the box is Right - 1, 189.
            EXPECT_LE(Box.Right - 1 - d.ink.right(), 3) << c.format;
            break;
        default:
            EXPECT_LE(qAbs(d.ink.center().x() - boxMidX), 2) << c.format;
        }
        switch (c.vertical) {
        case 't':
            EXPECT_LE(d.ink.top() - Box.Top, 5) << c.format;
            break;
        case 'b':
            EXPECT_LE(Box.Bottom - 1 - d.ink.bottom(), 5) << c.format;
            // Text left at the top of the box would fail here.
            EXPECT_GE(d.ink.top() - Box.Top, 10) << c.format;
            break;
        default:
            EXPECT_LE(qAbs(d.ink.center().y() - boxMidY), 3) << c.format;
        }
    }
}

TEST(Windows, DrawTextAnswersTheTextHeight) {
    const int line = QFontMetrics(TestFont()).height();
    EXPECT_EQ(Draw(QStringLiteral("Text"), DT_LEFT | DT_SINGLELINE).result, line);
    // Two lines from a line feed.
    EXPECT_EQ(Draw(QStringLiteral("one\ntwo"), DT_LEFT).result, 2 * line);
    // With DT_VCENTER: from the rectangle's top to the bottom of the text.
    const int centred = Draw(QStringLiteral("Text"), DT_SINGLELINE | DT_VCENTER).result;
    // The gap above the text is (40 - line) / 2; adding the line gives (40 + line) / 2, for
    // instance 28 for a line of 16. The tolerance of 1 covers halving an odd number.
    EXPECT_NEAR(centred, (Box.Height() + line) / 2, 1);
}

TEST(Windows, DrawTextBreaksWordsOnlyWithWordBreak) {
    // 60 pixels wide, too narrow for the whole text in one line.
    const TRect narrow = Rect(10, 0, 70, 60);
    const QString text = QStringLiteral("aaa bbb ccc ddd");
    const int line = QFontMetrics(TestFont()).height();
    const Drawn wrapped = Draw(text, DT_LEFT | DT_WORDBREAK, narrow);
    const Drawn single = Draw(text, DT_LEFT | DT_SINGLELINE, narrow);
    EXPECT_GE(wrapped.result, 2 * line);
    // Ink taller than one line shows that the words really were drawn on several lines, not just
    // counted in the answer.
    EXPECT_GT(wrapped.ink.height(), line);
    EXPECT_EQ(single.result, line);
    EXPECT_LT(single.ink.height(), line);
    // Clipped to the rectangle either way.
    EXPECT_GE(single.ink.left(), narrow.Left);
    EXPECT_LT(single.ink.right(), narrow.Right);
    EXPECT_LT(wrapped.ink.right(), narrow.Right);
}

TEST(Windows, DrawTextShowsAccessKeysUnlessNoPrefix) {
    // "&" is hidden without DT_NOPREFIX, so the text is narrower.
    const Drawn prefixed = Draw(QStringLiteral("A&&&B"), DT_LEFT | DT_SINGLELINE);
    // With prefixes on, "&&" draws one "&" and the next "&" marks B as the access key, so "A&&&B"
    // shows as "A&B". With DT_NOPREFIX all five characters are drawn.
    const Drawn literal = Draw(QStringLiteral("A&&&B"), DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    const Drawn plain = Draw(QStringLiteral("A&B"), DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_LT(prefixed.ink.width(), literal.ink.width());
    // The mark under B adds no width, so both show the same three characters.
    EXPECT_NEAR(prefixed.ink.width(), plain.ink.width(), 1);
}

TEST(Windows, DrawTextIntoAnEmptyRectangleDrawsNothing) {
    // Left and right are both 50, so the rectangle has a height but no width.
    const Drawn d = Draw(QStringLiteral("Text"), DT_LEFT | DT_SINGLELINE, Rect(50, 20, 50, 40));
    EXPECT_TRUE(d.ink.isEmpty());
}

TEST(Windows, TextExtentMeasuresInTheFontInUse) {
    QImage image(10, 10, QImage::Format_ARGB32);
    QPainter p(&image);
    QFont small = TestFont();
    p.setFont(small);
    const TSize a = GetTextExtentPointA(&p, QStringLiteral("ABCabc"));
    QFont big = small;
    big.setPixelSize(28);
    p.setFont(big);
    const TSize b = GetTextExtentPointA(&p, QStringLiteral("ABCabc"));
    EXPECT_GT(a.cx, 0);
    // The font doubles from 14 to 28 pixels; asking for more than one and a half times leaves room
    // for rounding in glyph sizes.
    EXPECT_GT(b.cx, a.cx * 3 / 2);
    EXPECT_GT(b.cy, a.cy * 3 / 2);
    EXPECT_EQ(GetTextExtentPointA(small, QString()).cx, 0);
    // An empty string has no width but still the height of a line.
    EXPECT_EQ(GetTextExtentPointA(small, QString()).cy, QFontMetrics(small).height());
}

TEST(Canvas, DrawsWithItsBrushAndFontColours) {
    QImage image(100, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    TCanvas canvas(&p);
    canvas.Font = TFont(TestFont(), clRed);
    canvas.Brush.Color = clBlue;
    canvas.FillRect(Rect(0, 0, 10, 10));
    // DrawTextA takes no colour, so the red must reach it from the canvas's font through Handle().
    DrawTextA(canvas.Handle(), QStringLiteral("HHH"), Rect(20, 0, 100, 40),
              DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    canvas.Brush.Color = clYellow;
    // Six W's are far wider than the 15 pixel rectangle, so the text has to be clipped.
    canvas.TextRect(Rect(0, 30, 15, 40), 2, 30, QStringLiteral("WWWWWW"));
    p.end();

    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white)); // Right is outside
    // The text is red, and DrawTextA left the background alone.
    const QRect ink = InkBounds(image.copy(20, 0, 80, 30));
    ASSERT_FALSE(ink.isEmpty());
    bool red = false;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            // The ink was found in a copy that starts at x = 20, so 20 is added to get back to the
            // image; y needs no shift. The copy leaves out the blue square and the yellow
            // rectangle.
            const QColor c = image.pixelColor(20 + x, y);
            // One strongly red pixel is enough, since smoothed glyph edges blend with the white.
            red = red || (c.red() > 200 && c.green() < 80 && c.blue() < 80);
            // The brush was blue when the text was drawn, so a filled background would show up as
            // blue here.
            EXPECT_FALSE(c.blue() > 200 && c.red() < 80) << x << "," << y;
        }
    EXPECT_TRUE(red);
    // TextRect filled its rectangle and clipped the text to it.
    EXPECT_EQ(image.pixelColor(0, 39), QColor(Qt::yellow));
    // Right of the rectangle at the height of the text, where unclipped W's would run.
    EXPECT_EQ(image.pixelColor(20, 35), QColor(Qt::white));
}

} // namespace
