// The date picker, driven with real key and mouse events.
#include <QCalendarWidget>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

#include "lwlib/lwDateTimePicker.h"
#include "rtl/SysUtils.h"

namespace {

struct ChangeCounter {
    int count = 0;
    void Changed(TObject*) { ++count; }
};

class DateTimePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        picker.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
        picker.SetDateTime(EncodeDateTime(2024, 3, 1, 15, 30, 0));
    }

    void ShowFocused() {
        picker.resize(100, 20);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.activateWindow();
        picker.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }, 5000));
    }

    TlwfDateTimePicker picker{nullptr};
    ChangeCounter changes;
};

TEST_F(DateTimePickerTest, SetDateTimeShowsTheDayAndRaisesNothing) {
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 1, 15, 30, 0));
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 3, 1));
    EXPECT_EQ(picker.Time(), EncodeTime(15, 30, 0));
    EXPECT_EQ(picker.text(), "2024-03-01");
    EXPECT_TRUE(picker.calendarPopup());

    picker.SetDate(EncodeDateTime(2024, 2, 29, 8, 0, 0));
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 2, 29, 15, 30, 0));
    picker.SetTime(EncodeDateTime(1999, 1, 1, 9, 15, 0));
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 2, 29, 9, 15, 0));
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DateTimePickerTest, OutOfRangeValueIsRefusedAndChangesNothing) {
    EXPECT_THROW(picker.SetDateTime(EncodeDate(9999, 12, 31) + 1), EConvertError);
    EXPECT_THROW(picker.SetDateTime(std::nan("")), EConvertError);
    EXPECT_THROW(picker.SetDateTime(EncodeDate(99, 12, 31)), EConvertError);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 1, 15, 30, 0));
    EXPECT_EQ(picker.text(), "2024-03-01");
}

TEST_F(DateTimePickerTest, PublishedPropertiesByName) {
    ASSERT_TRUE(picker.setProperty("DateMode", dmUpDown));
    EXPECT_FALSE(picker.calendarPopup());
    ASSERT_TRUE(picker.setProperty("DateMode", dmComboBox));
    EXPECT_TRUE(picker.calendarPopup());
    ASSERT_TRUE(picker.setProperty("DateFormat", dfLong));
    EXPECT_EQ(picker.text(), QString::fromUtf8("2024年3月1日"));
    ASSERT_TRUE(picker.setProperty("DateFormat", dfShort));
    EXPECT_EQ(picker.text(), "2024-03-01");
    ASSERT_TRUE(picker.setProperty("CalAlignment", dtaRight));
    EXPECT_EQ(picker.CalAlignment(), dtaRight);
    ASSERT_TRUE(picker.setProperty("Kind", dtkDate));
    ASSERT_TRUE(picker.setProperty("ParseInput", true));
    EXPECT_TRUE(picker.ParseInput());
    ASSERT_TRUE(picker.setProperty("Date", EncodeDate(2023, 12, 31)));
    EXPECT_EQ(picker.property("Date").toDouble(), EncodeDate(2023, 12, 31));
    EXPECT_EQ(picker.property("Time").toDouble(), EncodeTime(15, 30, 0));
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DateTimePickerTest, ArrowKeyChangesTheDayAndRaisesOnChange) {
    ShowFocused();
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Up);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 2, 15, 30, 0));
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 1, 15, 30, 0));
    // The day stops at the first of the month: nothing changed, nothing raised.
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 3, 1));
}

TEST_F(DateTimePickerTest, TypedDayCountsOnceWhenEntered) {
    ShowFocused();
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&picker, "15");
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 15, 15, 30, 0));
}

TEST_F(DateTimePickerTest, DayPickedInTheCalendarRaisesOnChange) {
    ShowFocused();
    QStyleOptionComboBox option;
    option.initFrom(&picker);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect arrow = picker.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxArrow, &picker);
    ASSERT_TRUE(arrow.isValid());
    QTest::mouseClick(&picker, Qt::LeftButton, Qt::NoModifier, arrow.center());
    QCalendarWidget* calendar = picker.calendarWidget();
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 5000));
    QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 5000));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 2, 15, 30, 0));
}

} // namespace
