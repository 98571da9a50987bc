// Where a shown form lies: where it fits the screen's available area it
// stays; otherwise it moves just enough, and shrinks where it is larger.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "vcl/Component.h"
#include "vcl/Forms.h"
#include "vcl/Screen.h"
#include "vcl/WindowPlacement.h"

namespace {

TEST(WindowPlacementTest, FitRectToAreaMovesJustEnoughAndShrinksWhenLarger) {
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* What;
        QRect Outer, Area, Expected;
    } cases[] = {
        {"fits: stays", {100, 100, 870, 500}, screen, {100, 100, 870, 500}},
        // The window: 46 px beyond the right edge of a 1280 screen.
        {"right edge", {456, 204, 870, 500}, screen, {410, 204, 870, 500}},
        {"beyond the right edge", {456, 204, 870, 500}, {0, 0, 1280, 600}, {410, 100, 870, 500}},
        {"beyond the left and top", {-50, -20, 400, 300}, screen, {0, 0, 400, 300}},
        // At 144 dots per inch: 1305 x 750, wider than the screen.
        {"wider", {456, 204, 1305, 750}, screen, {0, 204, 1280, 750}},
        {"larger", {456, 204, 1305, 750}, {0, 0, 1280, 720}, {0, 0, 1280, 720}},
        // A task bar at the top and a second screen's offset.
        {"area below a bar", {100, 10, 400, 300}, {0, 30, 1280, 994}, {100, 30, 400, 300}},
        {"second screen", {1300, 900, 400, 300}, {1280, 0, 1024, 768}, {1300, 468, 400, 300}},
        {"no area", {10, 10, 400, 300}, QRect(), {10, 10, 400, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitRectToArea(c.Outer, c.Area), c.Expected) << c.What;
}

class ShownFormTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (FForm)
            FForm->Free();
        Screen->SetPixelsPerInch(FPixelsPerInch);
    }

    // A form with the given bounds, shown; answers its frame's rectangle.
    QRect Show(const QRect& bounds) {
        FForm = Create<TForm>(nullptr);
        FForm->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        FForm->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm));
        // The second fit, once the frame is known, runs after the show.
        const QRect area = Area();
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(FForm->frameGeometry()); }, 5000));
        return FForm->frameGeometry();
    }

    QRect Area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    TForm* FForm = nullptr;
    int FPixelsPerInch = Screen->PixelsPerInch();
};

TEST_F(ShownFormTest, AFormThatFitsKeepsItsPlaceAndSize) {
    const QRect area = Area();
    const QRect bounds(area.left() + 40, area.top() + 50, area.width() / 2, area.height() / 2);
    const QRect frame = Show(bounds);
    EXPECT_EQ(FForm->geometry(), bounds);
    EXPECT_TRUE(area.contains(frame));
}

TEST_F(ShownFormTest, AFormBeyondTheEdgesMovesJustEnough) {
    const QRect area = Area();
    // 46 px beyond the right edge and 20 beyond the bottom.
    const QSize size(area.width() / 2, area.height() / 2);
    const QRect bounds(area.right() - size.width() + 46, area.bottom() - size.height() + 20,
                       size.width(), size.height());
    const QRect frame = Show(bounds);
    EXPECT_EQ(FForm->size(), size);
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y();
    // Just enough: the frame touches the right and bottom edges.
    EXPECT_EQ(frame.right(), area.right());
    EXPECT_EQ(frame.bottom(), area.bottom());
}

TEST_F(ShownFormTest, AFormLargerThanTheScreenIsShrunkToIt) {
    // The ledger window's 870 x 500 at 144 dots per inch, made larger than
    // the screen whatever its size.
    Screen->SetPixelsPerInch(144);
    const QRect area = Area();
    const int width = std::max(ScaleBy96(870), area.width() + 100);
    const int height = std::max(ScaleBy96(500), area.height() + 100);
    const QRect frame = Show(QRect(456, 204, width, height));
    EXPECT_EQ(frame, area);
    EXPECT_LT(FForm->width(), width);
    EXPECT_LT(FForm->height(), height);

    // Hidden and shown again it stays within the screen.
    FForm->Hide();
    FForm->SetBounds(area.right() - 10, 204, 300, 200);
    FForm->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm));
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(FForm->frameGeometry()); }, 5000));
    EXPECT_EQ(FForm->size(), QSize(300, 200));
}

} // namespace
