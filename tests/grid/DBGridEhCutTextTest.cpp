// Texts that the grid's right edge cuts, in the rows and in the footer: they
// end in "…" at the edge (checked on the painted pixels), so that what is
// left cannot be read as a whole value, and a tool tip over such a cell
// shows the whole text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolTip>

#include "GridFixture.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEhFooter.h"

namespace {

bool Red(const QColor& c) {
    return c.red() > 150 && c.green() < 120 && c.blue() < 120;
}

// The red pixels of `image` inside `area`: how many, the rightmost column,
// and the height of the red marks within `band` pixels left of it.
struct RedText {
    int Count = 0;
    int Right = -1;
    int TailHeight = 0;
};

RedText Measure(const QImage& image, const QRect& area, int band) {
    RedText t;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Red(image.pixelColor(x, y))) {
                ++t.Count;
                t.Right = std::max(t.Right, x);
            }
    int top = area.bottom() + 1;
    int bottom = area.top() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = std::max(area.left(), t.Right - band + 1); x <= t.Right; ++x)
            if (Red(image.pixelColor(x, y))) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    t.TailHeight = bottom >= top ? bottom - top + 1 : 0;
    return t;
}

class CutTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        TNumberFormat separators;
        separators.DecimalSeparator = QStringLiteral(".");
        separators.ThousandSeparator = QStringLiteral(",");
        SetNumberFormat(separators);
    }
    void TearDown() override { ResetNumberFormat(); }
};

TEST_F(CutTextTest, ACutTextEndsInAnEllipsisAtTheEdgeAndItsToolTipShowsItWhole) {
    GridFixture f(30);
    f.Grid->SetFontColor(clRed);
    dynamic_cast<TNumericField*>(f.DataSet->FieldByName(QStringLiteral("AMT")))
        ->SetDisplayFormat(QStringLiteral(",0.000000"));
    // AMT (right-aligned, "3.000000" in row 2) is 200 wide and starts
    // `shown` pixels before the edge; the footer's total under it as well.
    f.Grid->SetFooterRowCount(1);
    f.Grid->SetFooterFont(TFont(f.Grid->font(), clRed));
    TColumnEh* amount = f.Grid->Columns()->Items(4);
    amount->Footer()->SetValueType(fvtSum);
    // A footer beside it, so that the total cannot spread to the left.
    f.Grid->Columns()->Items(3)->Footer()->SetValueType(fvtStaticText);
    f.Grid->Columns()->Items(3)->Footer()->SetValue(QStringLiteral("-"));
    const int cut = f.Grid->viewport()->width();
    const QString whole = QStringLiteral("3.000000");
    const int textWidth = f.Grid->fontMetrics().horizontalAdvance(whole);
    struct {
        const char* Name;
        int Width;   // AMT's width
        int Shown;   // pixels of it in view
        bool Elided; // too few for the whole text
    } cases[] = {{"the text's left half in view", textWidth + 8, textWidth / 2 + 4, true},
                 {"only the column's empty left part in view", 200, textWidth / 2 + 4, true},
                 {"room for the whole text", 200, textWidth + 12, false}};
    // Once as the grid draws cells, once drawn over by a handler that draws
    // its own text (as the list frame does) through DrawCellText.
    const auto ownText = [&](TObject*, const TRect& rect, int, TColumnEh* column, TGridDrawState) {
        TRect text = rect;
        InflateRect(text, -2, -1);
        f.Grid->Canvas()->FillRect(rect);
        f.Grid->DrawCellText(text, column->DisplayText(), DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    };
    for (const bool handler : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            SCOPED_TRACE(handler ? "drawn by a handler" : "drawn by the grid");
            f.Grid->OnDrawColumnCell =
                handler ? TDrawColumnEhCellEvent(f.Grid, ownText) : TDrawColumnEhCellEvent();
            amount->SetWidth(c.Width);
            f.Grid->Columns()->Items(3)->SetWidth(cut - c.Shown - 3 * 80);
            QApplication::processEvents();
            const TRect cell = f.Grid->CellRect(5, 2);
            ASSERT_FALSE(cell.IsEmpty());
            const int left = cell.Left;
            const int edge = f.Grid->viewport()->x() + cut;
            ASSERT_EQ(left, edge - c.Shown);
            const QImage image = Render(f.Grid);
            const int ellipsis = f.Grid->fontMetrics().horizontalAdvance(QStringLiteral("…"));
            const RedText row = Measure(
                image, QRect(left, cell.Top, c.Shown, cell.Bottom - cell.Top), ellipsis - 1);
            // Drawn, and ending before the edge instead of running under it.
            EXPECT_GT(row.Count, 0);
            EXPECT_LT(row.Right, edge - 1);
            // "…" is a row of dots on the line; digits stand higher.
            const int digit = f.Grid->fontMetrics().ascent() / 2;
            if (c.Elided) {
                EXPECT_LT(row.TailHeight, digit);
            } else {
                EXPECT_GE(row.TailHeight, digit);
            }

            TDBGridEhFooter* strip = f.Grid->FooterPanel();
            const QImage footer = strip->grab().toImage();
            const int footerLeft = left - strip->x();
            const RedText total = Measure(
                footer, QRect(footerLeft, 1, edge - strip->x() - footerLeft, strip->height() - 2),
                ellipsis - 1);
            EXPECT_GT(total.Count, 0);
            EXPECT_LT(total.Right, edge - strip->x() - 1);
            if (f.Grid->fontMetrics().horizontalAdvance(amount->Footer()->Text()) > c.Shown - 5) {
                EXPECT_LT(total.TailHeight, digit);
            } else {
                EXPECT_GE(total.TailHeight, digit);
            }
        }

    // A tool tip over the cut cell shows its whole text; over a whole cell,
    // none.
    f.Grid->OnDrawColumnCell = TDrawColumnEhCellEvent();
    amount->SetWidth(textWidth + 8);
    f.Grid->Columns()->Items(3)->SetWidth(cut - (textWidth / 2 + 4) - 3 * 80);
    QApplication::processEvents();
    f.Grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.Grid));
    const TRect cell = f.Grid->CellRect(5, 2);
    QWidget* viewport = f.Grid->viewport();
    QTest::mouseMove(viewport, viewport->mapFrom(f.Grid, QPoint(cell.Left + 3, Centre(cell).y())));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), whole);
    const TRect uncut = f.Grid->CellRect(1, 2);
    QTest::mouseMove(viewport, viewport->mapFrom(f.Grid, Centre(uncut)));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    // The footer's cut total as well.
    TDBGridEhFooter* strip = f.Grid->FooterPanel();
    (void)strip->grab();
    QTest::mouseMove(strip, QPoint(cell.Left + 3 - strip->x(), strip->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), amount->Footer()->Text());
}

} // namespace
