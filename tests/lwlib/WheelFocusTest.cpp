// The wheel over the value combo box and the date picker: it changes a
// control only while that control has the focus; over an unfocused one it
// changes nothing, does not focus it and scrolls the scrolling parent.
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "rtl/SysUtils.h"

namespace {

struct ChangeCounter {
    int count = 0;
    void Changed(TObject*) { ++count; }
};

// One notch towards the user (down), delivered as the window system
// delivers it: spontaneous and through the application's notify (as QTest
// sends keys), so an ignored wheel goes on to the parents.
void WheelDown(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

// A scroll area with a tall page: the control at the top, an edit below it.
class WheelFocusTest : public ::testing::Test {
protected:
    void Build(QWidget* control) {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        control->setMinimumSize(120, 24);
        layout->addWidget(control);
        FEdit = new QLineEdit;
        layout->addWidget(FEdit);
        layout->addSpacing(2000);
        FArea.setWidget(page);
        FArea.resize(300, 200);
        FArea.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FArea));
        FArea.activateWindow();
        FEdit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return FEdit->hasFocus(); }, 5000));
    }

    void Focus(QWidget* control) {
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 5000));
    }

    int Scrolled() const { return FArea.verticalScrollBar()->value(); }

    QScrollArea FArea;
    QLineEdit* FEdit = nullptr;
    ChangeCounter FChanges;
};

TEST_F(WheelFocusTest, ComboBoxChangesOnlyWithTheFocus) {
    auto* box = new TlwComboBoxValue(nullptr);
    box->SetStyle(csDropDownList);
    box->AddItemValue(QStringLiteral("全部"), QStringLiteral("0"));
    box->AddItemValue(QStringLiteral("计提"), QStringLiteral("1"));
    box->AddItemValue(QStringLiteral("回补"), QStringLiteral("2"));
    box->SetItemIndex(0);
    box->OnChange = TNotifyEvent(&FChanges, &ChangeCounter::Changed);
    Build(box);
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus);

    for (int i = 0; i < 3; ++i)
        WheelDown(box);
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(FChanges.count, 0);
    EXPECT_FALSE(box->hasFocus());
    EXPECT_TRUE(FEdit->hasFocus());
    EXPECT_GT(Scrolled(), 0) << "the wheel did not reach the scroll area";

    Focus(box);
    const int before = Scrolled();
    WheelDown(box);
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(box->Value(), "1");
    EXPECT_EQ(FChanges.count, 1);
    EXPECT_EQ(Scrolled(), before);
}

TEST_F(WheelFocusTest, DatePickerChangesOnlyWithTheFocus) {
    auto* picker = new TlwfDateTimePicker(nullptr);
    picker->SetDateTime(EncodeDate(2026, 3, 10));
    picker->OnChange = TNotifyEvent(&FChanges, &ChangeCounter::Changed);
    Build(picker);
    EXPECT_EQ(picker->focusPolicy(), Qt::StrongFocus);

    for (int i = 0; i < 5; ++i)
        WheelDown(picker);
    EXPECT_EQ(picker->DateTime(), EncodeDate(2026, 3, 10));
    EXPECT_EQ(picker->text(), "2026-03-10");
    EXPECT_EQ(FChanges.count, 0);
    EXPECT_FALSE(picker->hasFocus());
    EXPECT_GT(Scrolled(), 0) << "the wheel did not reach the scroll area";

    Focus(picker);
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    const int before = Scrolled();
    WheelDown(picker);
    EXPECT_EQ(picker->DateTime(), EncodeDate(2026, 3, 9));
    EXPECT_EQ(FChanges.count, 1);
    EXPECT_EQ(Scrolled(), before);
}

} // namespace
