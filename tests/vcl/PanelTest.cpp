/*
 * Compares the panel, the label and the clipboard wrapper with what Qt has for them: pixels
 * grabbed from the painted panel, the label's text and size, the system clipboard's text. The two
 * widgets have no owner, so their tests free them at the end.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "WidgetTestSupport.h"
#include "vcl/Clipbrd.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace {

TEST(Panel, BevelAndCentredCaption) {
    auto* panel = new TPanel(nullptr);
    panel->SetBounds(0, 0, 200, 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not vary with the screen's resolution, which keeps the tolerances for
    // the centring valid.
    font.setPixelSize(14);
    panel->SetFont(font);
    const QColor background = panel->palette().color(QPalette::Window);

    // Raised by default: an edge one pixel wide, children inside it.
    EXPECT_EQ(panel->BevelOuter(), bvRaised);
    EXPECT_EQ(panel->contentsRect(), QRect(1, 1, 198, 38));
    QImage shot = panel->grab().toImage();
    // Cuts 2 pixels off each side, so that the bevel does not count as ink.
    EXPECT_TRUE(InkBounds(shot.copy(2, 2, 196, 36), background).isEmpty()); // no caption
    EXPECT_EQ(shot.pixel(0, 0), panel->palette().color(QPalette::Light).rgb());
    EXPECT_EQ(shot.pixel(199, 39), panel->palette().color(QPalette::Dark).rgb());

    panel->SetBevelOuter(bvNone);
    panel->SetCaption(QStringLiteral("导航栏 Navigation"));
    EXPECT_EQ(panel->contentsRect(), QRect(0, 0, 200, 40));
    shot = panel->grab().toImage();
    EXPECT_EQ(shot.pixel(0, 0), background.rgb());
    const QRect ink = InkBounds(shot, background);
    ASSERT_FALSE(ink.isEmpty());
    // The box around the ink depends on the glyphs, so its middle may miss the panel's centre,
    // (100, 20), by 2 pixels across and 3 down.
    EXPECT_LE(qAbs(ink.center().x() - 100), 2);
    EXPECT_LE(qAbs(ink.center().y() - 20), 3);
    panel->Free();
}

TEST(Label, AutoSizeFollowsTheCaption) {
    auto* label = new TLabel(nullptr);
    label->SetBounds(8, 12, 1, 1);
    label->SetCaption(QStringLiteral("选择"));
    const int shortWidth = label->Width();
    label->SetCaption(QStringLiteral("选择账套 and a longer text"));
    EXPECT_EQ(label->Left(), 8);
    EXPECT_EQ(label->Top(), 12);
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_EQ(label->text(), QStringLiteral("选择账套 and a longer text"));
    // A single & marks an access key and is not shown; a doubled one stands for the character
    // itself.
    label->SetCaption(QStringLiteral("&File && more"));
    EXPECT_EQ(label->text(), QStringLiteral("File & more"));
    label->SetAutoSize(false);
    // Far too narrow for the next caption, so the label would grow if AutoSize were still on.
    label->SetWidth(5);
    label->SetCaption(QStringLiteral("A long caption again"));
    EXPECT_EQ(label->Width(), 5);
    label->Free();
}

TEST(Clipboard, AsTextIsTheSystemClipboardText) {
    Clipboard()->SetAsText(QStringLiteral("1,234,567.12"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1,234,567.12"));
    QGuiApplication::clipboard()->setText(QStringLiteral("风险金"));
    EXPECT_EQ(Clipboard()->AsText(), QStringLiteral("风险金"));
    EXPECT_EQ(Clipboard(), Clipboard());
}

} // namespace
