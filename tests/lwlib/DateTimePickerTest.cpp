// The date picker, driven with real key and mouse events.
#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "lwlib/lwDateTimePicker.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/ToolBar.h"

namespace {

// Drives a date picker with synthetic keys and clicks, then compares its text, its stored
// date-time and the number of OnChange events. The fixture starts each test at 2024-03-01 15:30
// with a counter attached that also records the value at each event, which separates digits still
// pending from a part that has taken effect. Tests that send input first call ShowFocused, and
// ClickAt then picks the year, month or day part by its place in the text. Values set from code
// raise no event, so a test can load a new start value midway and count on from there.
struct ChangeCounter {
    int count = 0;
    TlwfDateTimePicker* picker = nullptr;
    // The value at each change.
    std::vector<TDateTime> seen;
    // Reads the picker from inside the event, so `seen` holds the value in force at the moment of
    // notification, not the one after the test's input has ended. With no picker set it only
    // counts.
    void Changed(TObject*) {
        ++count;
        if (picker)
            seen.push_back(picker->DateTime());
    }
};

class DateTimePickerTest : public ::testing::Test {
protected:
    // The handler is attached before the start value is set. A test that expects a count of 0
    // therefore also proves that this first SetDateTime raised nothing.
    void SetUp() override {
        changes.picker = &picker;
        picker.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
        picker.SetDateTime(EncodeDateTime(2024, 3, 1, 15, 30, 0));
    }

    // Keys and clicks depend on the part selected in a focused field, so this has to run before
    // them. A failed ASSERT ends only this helper, not the calling test.
    void ShowFocused() {
        picker.resize(100, 20);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        picker.activateWindow();
        picker.setFocus();
        // Window activation is granted by the window system some time after the request, so the
        // focus is polled for up to 5 seconds instead of being checked once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }, 5000));
    }

    // A click on the field at the middle of the text `before` + one more
    // character: that character's part.
    void ClickAt(const QString& before) {
        // The target is computed from font metrics: the left edge of the text, plus the width of
        // `before`, plus half a digit. ClickAt("2024-03-0") thus lands on the tenth character, the
        // last digit of the day. This holds only while the text is left-aligned and not scrolled
        // sideways.
        QLineEdit* edit = picker.findChild<QLineEdit*>();
        const QFontMetrics metrics(edit->font());
        const int left = edit->contentsRect().left() + edit->textMargins().left() + 2;
        const QPoint at(left + metrics.horizontalAdvance(before) +
                            metrics.horizontalAdvance('0') / 2,
                        edit->height() / 2);
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, at);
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

    // SetDate takes the day and ignores the time in its argument: 08:00 is dropped and the stored
    // 15:30 stays. SetTime is the mirror image, so the 1999 day below is dropped and only 09:15 is
    // taken over.
    picker.SetDate(EncodeDateTime(2024, 2, 29, 8, 0, 0));
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 2, 29, 15, 30, 0));
    picker.SetTime(EncodeDateTime(1999, 1, 1, 9, 15, 0));
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 2, 29, 9, 15, 0));
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DateTimePickerTest, OutOfRangeValueIsRefusedAndChangesNothing) {
    // The three refused values are the day after the end of year 9999, a value that is not a
    // number, and a day in the year 99, which is not read as 1999. Value and text are compared
    // afterwards because a refusal must come before either is touched.
    EXPECT_THROW(picker.SetDateTime(EncodeDate(9999, 12, 31) + 1), EConvertError);
    EXPECT_THROW(picker.SetDateTime(std::nan("")), EConvertError);
    EXPECT_THROW(picker.SetDateTime(EncodeDate(99, 12, 31)), EConvertError);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 1, 15, 30, 0));
    EXPECT_EQ(picker.text(), "2024-03-01");
}

TEST_F(DateTimePickerTest, PublishedPropertiesByName) {
    // For a name that is not a declared property, setProperty stores a dynamic property and
    // returns false. The ASSERTs therefore catch a misspelt or missing property that would
    // otherwise seem to be set.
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
    // The Date property replaces only the day, so Time still reads 15:30 below. Like the direct
    // setters, changes made by property name raise no OnChange.
    ASSERT_TRUE(picker.setProperty("Date", EncodeDate(2023, 12, 31)));
    EXPECT_EQ(picker.property("Date").toDouble(), EncodeDate(2023, 12, 31));
    EXPECT_EQ(picker.property("Time").toDouble(), EncodeTime(15, 30, 0));
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DateTimePickerTest, ArrowKeyChangesTheDayAndRaisesOnChange) {
    ShowFocused();
    // Up and Down step whichever part is current, so the day has to be chosen first.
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
    // Selecting the day makes the typed digits replace "01". The 1 could still become 1x and
    // waits; the 5 completes the day and raises the event. Return then finds nothing pending,
    // which is why the count is 1 and not 2.
    picker.setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(&picker, "15");
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 15, 15, 30, 0));
}

TEST_F(DateTimePickerTest, AClickSelectsThePartAndDigitsReplaceIt) {
    ShowFocused();
    ClickAt("2024-03-0");
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::DaySection);
    EXPECT_EQ(picker.findChild<QLineEdit*>()->selectedText(), "01");
    // "2" may still become 2x: nothing happens yet.
    QTest::keyClick(&picker, Qt::Key_2);
    EXPECT_EQ(picker.text(), "2024-03-02");
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 3, 1));
    EXPECT_FALSE(picker.ChangePending());
    // Complete: the value changes; its OnChange waits for the pause.
    QTest::keyClick(&picker, Qt::Key_8);
    EXPECT_TRUE(picker.ChangePending());
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 28, 15, 30, 0));
    EXPECT_EQ(picker.text(), "2024-03-28");

    ClickAt("2024-0");
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::MonthSection);
    // A first digit no second can follow completes the month at once.
    QTest::keyClick(&picker, Qt::Key_7);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 7, 28));
    // ... and moves on to the day.
    EXPECT_EQ(picker.currentSection(), QDateTimeEdit::DaySection);

    ClickAt("20");
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::YearSection);
    // The year takes four digits; the part shows what was typed, padded.
    QTest::keyClicks(&picker, "202");
    EXPECT_EQ(picker.text(), "0202-07-28");
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 7, 28));
    QTest::keyClick(&picker, Qt::Key_6);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2026, 7, 28));
    EXPECT_EQ(picker.currentSection(), QDateTimeEdit::MonthSection);
    // Enter announces what was typed.
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_FALSE(picker.ChangePending());
    ASSERT_FALSE(changes.seen.empty());
    EXPECT_EQ(changes.seen.back(), EncodeDateTime(2026, 7, 28, 15, 30, 0));
}

// A whole date typed and entered is one change.
TEST_F(DateTimePickerTest, RetypedDateTakesEffectPartByPartAndEndsInTheMonth) {
    struct Case {
        TDateTime Start;
        const char* Typed;
        TDateTime Expected;
        int Changes;
    } cases[] = {
        // The day beyond February's end becomes its last day.
        {EncodeDate(2024, 3, 1), "2026-02-31", EncodeDate(2026, 2, 28), 1},
        {EncodeDate(2024, 3, 1), "2024-02-31", EncodeDate(2024, 2, 29), 1},
        // Separators may be left out: a complete part moves on by itself.
        {EncodeDate(2024, 3, 1), "20261130", EncodeDate(2026, 11, 30), 1},
        {EncodeDate(2024, 3, 1), "2024/4/31", EncodeDate(2024, 4, 30), 1},
        // The same date again changes nothing.
        {EncodeDate(2024, 3, 1), "2024-03-01", EncodeDate(2024, 3, 1), 0},
    };
    ShowFocused();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        picker.SetDateTime(c.Start);
        changes = ChangeCounter{0, &picker, {}};
        QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&picker, c.Typed);
        QTest::keyClick(&picker, Qt::Key_Return);
        EXPECT_EQ(picker.GetDate(), c.Expected);
        EXPECT_EQ(picker.text(), DateTimeToQDate(c.Expected).toString("yyyy-MM-dd"));
        EXPECT_EQ(changes.count, c.Changes);
        // Every change showed a whole date the user typed a part of.
        for (TDateTime value : changes.seen)
            EXPECT_GE(value, EncodeDate(2024, 1, 1));
    }
}

TEST_F(DateTimePickerTest, ATypedPartCountsWhenLeftOrEntered) {
    ShowFocused();
    QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
    // Two year digits, then Enter: the year of this century.
    QTest::keyClicks(&picker, "26");
    EXPECT_EQ(changes.count, 0);
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2026, 3, 1));

    // A month digit that may go on counts when the user moves to the day.
    picker.SetDateTime(EncodeDate(2024, 1, 31));
    changes = ChangeCounter{0, &picker, {}};
    ClickAt("2024-0");
    QTest::keyClick(&picker, Qt::Key_1);
    EXPECT_EQ(changes.count, 0);
    // Moving right leaves the month and so commits the pending 1. It equals the month already
    // stored, hence no event. Tab below leaves the part in the same way.
    QTest::keyClick(&picker, Qt::Key_Right);
    EXPECT_EQ(changes.count, 0) << "January was typed: no change";
    ClickAt("2024-0");
    QTest::keyClick(&picker, Qt::Key_1);
    QTest::keyClick(&picker, Qt::Key_Tab);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(picker.text(), "2024-01-31");

    // A day counts when the focus leaves the field.
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    picker.activateWindow();
    picker.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }, 5000));
    ClickAt("2024-01-");
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::DaySection);
    // January has a 30th and a 31st, so the 3 waits for a second digit. Losing the focus ends the
    // wait and commits it as day 3.
    QTest::keyClick(&picker, Qt::Key_3);
    EXPECT_EQ(changes.count, 0);
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.hasFocus(); }, 5000));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 1, 3));
}

TEST_F(DateTimePickerTest, APartThatGivesNoDateIsRefusedAndShowsTheValue) {
    ShowFocused();
    ClickAt("2024-03-0");
    ASSERT_EQ(picker.currentSection(), QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_0);
    EXPECT_EQ(picker.text(), "2024-03-00");
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(picker.text(), "2024-03-01");

    // Escape and Backspace take typed digits back.
    ClickAt("2024-0");
    QTest::keyClick(&picker, Qt::Key_1);
    EXPECT_EQ(picker.text(), "2024-01-01");
    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_EQ(picker.text(), "2024-03-01");
    QTest::keyClick(&picker, Qt::Key_1);
    QTest::keyClick(&picker, Qt::Key_Backspace);
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 3, 1));

    // A month of a shorter length shortens the day, and only that.
    picker.SetDateTime(EncodeDateTime(2024, 8, 31, 15, 30, 0));
    ClickAt("2024-0");
    QTest::keyClicks(&picker, "09");
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 9, 30, 15, 30, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count == 1; }, 5000));
}

TEST_F(DateTimePickerTest, DayPickedInTheCalendarRaisesOnChange) {
    ShowFocused();
    // With a calendar popup the picker is drawn as an editable combo box. Asking the style for the
    // arrow's rectangle with the same kind of option finds the place to click under whichever
    // style is active.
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
    // The calendar hands its keys to an inner view, so they are sent to the child that holds the
    // focus, or to the calendar itself if none does.
    QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
    // Right moves from March 1 to March 2, and Return picks that day and closes the popup. The two
    // keys together must give one event, and the time of day must survive the pick.
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar->isVisible(); }, 5000));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(picker.DateTime(), EncodeDateTime(2024, 3, 2, 15, 30, 0));
}

// Typing a whole date raises one OnChange: after the typing has paused, or
// at once on Enter, on leaving the field, on an arrow key (which adds its
// step) or when an action executes. The value itself follows each part.
TEST_F(DateTimePickerTest, ATypedDateIsAnnouncedOnceAfterThePauseOrAtOnce) {
    enum Then { Pause, Enter, Leave, ArrowUp };
    const struct {
        const char* typed;
        Then then;
        TDateTime announced; // 0: nothing
    } cases[] = {
        {"20261130", Pause, EncodeDate(2026, 11, 30)},
        {"2026-02-31", Pause, EncodeDate(2026, 2, 28)},
        {"2024-03-01", Pause, 0}, // the same date
        {"20261130", Enter, EncodeDate(2026, 11, 30)},
        {"20261130", Leave, EncodeDate(2026, 11, 30)},
        // The half-typed day 3 is applied, then stepped.
        {"2026113", ArrowUp, EncodeDate(2026, 11, 4)},
    };
    QLineEdit other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " then " + std::to_string(c.then));
        picker.SetDateTime(EncodeDateTime(2024, 3, 1, 15, 30, 0));
        changes = ChangeCounter{0, &picker, {}};
        ShowFocused();
        QElapsedTimer typing;
        typing.start();
        QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&picker, c.typed);
        // Nothing yet (unless this run was slower than the pause itself).
        if (typing.elapsed() < TlwfCommonCalendar::TypingPauseMs / 2) {
            EXPECT_EQ(changes.count, 0);
        }
        switch (c.then) {
        case Pause:
            EXPECT_TRUE(picker.ChangePending() || c.announced == 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.ChangePending(); }, 5000));
            break;
        case Enter:
            QTest::keyClick(&picker, Qt::Key_Return);
            break;
        case Leave:
            other.activateWindow();
            other.setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !picker.hasFocus(); }, 5000));
            break;
        case ArrowUp:
            QTest::keyClick(&picker, Qt::Key_Up);
            break;
        }
        EXPECT_FALSE(picker.ChangePending());
        QApplication::processEvents();
        ASSERT_EQ(changes.count, c.announced != 0 ? 1 : 0);
        if (c.announced != 0) {
            EXPECT_EQ(changes.seen.front(), c.announced + EncodeTime(15, 30, 0));
        }
        EXPECT_EQ(picker.GetDate(), c.announced != 0 ? c.announced : EncodeDate(2024, 3, 1));
    }
}

// Tool buttons take no focus: a click on one while a typed date waits for
// its pause announces the date before the action runs.
TEST_F(DateTimePickerTest, AnActionExecutedWhileAChangeWaitsSeesTheNewDate) {
    struct Probe {
        ChangeCounter* changes;
        int countSeen = -1;
        TDateTime lastSeen = 0;
        void Execute(TObject*) {
            countSeen = changes->count;
            lastSeen = changes->seen.empty() ? 0 : changes->seen.back();
        }
    } probe{&changes};
    auto* owner = new TComponent(nullptr);
    auto* action = new TAction(owner);
    action->OnExecute = TNotifyEvent(&probe, &Probe::Execute);
    QWidget window;
    window.resize(300, 80);
    auto* bar = new TToolBar(owner);
    bar->SetParent(&window);
    auto* button = new TToolButton(owner);
    button->SetCaption(QStringLiteral("打印"));
    button->SetAction(action);
    button->SetParent(bar);
    picker.setParent(&window);
    // The fixture's picker and the owned controls leave before the window.
    const auto restore = qScopeGuard([&] {
        picker.setParent(nullptr);
        owner->Free();
    });
    picker.setGeometry(10, 45, 120, 24);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    picker.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.hasFocus(); }, 5000));

    const struct {
        const char* typed;
        TDateTime expected;
    } cases[] = {
        {"20261130", EncodeDate(2026, 11, 30)},
        // A part still half typed counts too.
        {"2025-06-1", EncodeDate(2025, 6, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        changes = ChangeCounter{0, &picker, {}};
        probe.countSeen = -1;
        QTest::keyClick(&picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&picker, c.typed);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(picker.hasFocus());
        EXPECT_EQ(probe.countSeen, 1);
        EXPECT_EQ(probe.lastSeen, c.expected + EncodeTime(15, 30, 0));
        EXPECT_FALSE(picker.ChangePending());
        QApplication::processEvents();
        EXPECT_EQ(changes.count, 1);
    }
}

} // namespace
