// The value combo box, driven with real key and mouse events.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "ModalDialogWatcher.h"
#include "lwlib/lwComboBoxValue.h"
#include "rtl/SysUtils.h"

namespace {

// Checks a combo box that pairs each shown item with a value, and above all when it raises
// OnChange: for the user's keys, clicks and typing, but not for changes made by code.
// ChangeCounter receives the event and keeps the count and the last sender. The fixture fills the
// box with three items valued "0" to "2" and connects the counter. Tests that send input call
// ShowFocused first, since the box needs a visible window and the focus.
struct ChangeCounter {
    int count = 0;
    TObject* sender = nullptr;
    void Changed(TObject* s) {
        ++count;
        sender = s;
    }
};

// The kind box of the ledger window.
class ComboBoxValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.SetStyle(csDropDownList);
        box.SetDropDownCount(16);
        box.SetItemHeight(12);
        box.AddItemValue(QString::fromUtf8("全部"), "0");
        box.AddItemValue(QString::fromUtf8("计提"), "1");
        box.AddItemValue(QString::fromUtf8("回补"), "2");
        box.OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
    }

    // Exposure and focus arrive later from the window system, so both are waited for instead of
    // assumed. The ASSERT macros require a function returning void.
    void ShowFocused() {
        box.resize(100, 20);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        box.activateWindow();
        box.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box.hasFocus(); }, 5000));
    }

    TlwComboBoxValue box{nullptr};
    ChangeCounter changes;
};

TEST_F(ComboBoxValueTest, AddingItemsChoosesNothing) {
    EXPECT_EQ(box.Items(), (QStringList{QString::fromUtf8("全部"), QString::fromUtf8("计提"),
                                        QString::fromUtf8("回补")}));
    EXPECT_EQ(box.Values(), (QStringList{"0", "1", "2"}));
    // A plain QComboBox selects the first item added to it when it is empty; this one must stay at
    // -1.
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.Value(), "");
    EXPECT_EQ(box.Text(), "");
}

TEST_F(ComboBoxValueTest, ValueChoosesTheItemWithThatValueOrNone) {
    box.SetItemIndex(0);
    EXPECT_EQ(box.Value(), "0");
    EXPECT_EQ(box.Text(), QString::fromUtf8("全部"));

    box.SetValue("2");
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(box.Text(), QString::fromUtf8("回补"));
    EXPECT_EQ(box.Value(), "2");

    // No item has the value "9", so the earlier choice is dropped and not kept.
    box.SetValue("9");
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.Value(), "");
    EXPECT_EQ(box.Text(), "");

    box.SetText(QString::fromUtf8("计提"));
    EXPECT_EQ(box.Value(), "1");
    // Three items allow indexes 0 to 2; 7 is beyond them and also ends in no choice.
    box.SetItemIndex(7);
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(changes.count, 0) << "changes from code raise no OnChange";
}

TEST_F(ComboBoxValueTest, PublishedPropertiesReadAndWriteByName) {
    EXPECT_EQ(box.property("Style").toInt(), csDropDownList);
    EXPECT_EQ(box.property("DropDownCount").toInt(), 16);
    EXPECT_EQ(box.maxVisibleItems(), 16);
    EXPECT_EQ(box.property("ItemHeight").toInt(), 12);
    // setProperty answers true only for a declared property, so a misspelt or unpublished name
    // stops the test here.
    ASSERT_TRUE(box.setProperty("Value", "1"));
    EXPECT_EQ(box.property("ItemIndex").toInt(), 1);
    EXPECT_EQ(box.property("Text").toString(), QString::fromUtf8("计提"));
    EXPECT_EQ(box.property("Value").toString(), "1");
    EXPECT_EQ(box.property("Values").toStringList(), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(changes.count, 0);
}

TEST_F(ComboBoxValueTest, ValuesFollowItemsByIndex) {
    TlwComboBoxValue other(nullptr);
    other.SetStyle(csDropDownList);
    other.SetItems({"a", "b", "c"});
    // Two values for three items: the item at index 2 has no partner.
    other.SetValues({"x", "y"});
    other.SetItemIndex(2);
    EXPECT_EQ(other.Value(), "") << "an item without a value reads \"\"";
    other.SetValue("y");
    EXPECT_EQ(other.ItemIndex(), 1);
    other.SetValues({"x", "y", "z", "w"});
    // "w" stands at index 3 while the items end at 2, so the choice made by "y" is given up.
    other.SetValue("w");
    EXPECT_EQ(other.ItemIndex(), -1) << "a value beyond the items belongs to no item";
    other.SetItems({"d"});
    EXPECT_EQ(other.ItemIndex(), -1);
}

TEST_F(ComboBoxValueTest, OnChangeFollowsTheUsersKeys) {
    ShowFocused();
    box.SetItemIndex(0);
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(changes.count, 1);
    // The cast converts to the TObject base, whose address may differ from that of the box.
    EXPECT_EQ(changes.sender, static_cast<TObject*>(&box));
    EXPECT_EQ(box.Value(), "1");
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(box.Value(), "2");
    box.SetValue("0");
    EXPECT_EQ(changes.count, 2);
}

TEST_F(ComboBoxValueTest, OnChangeFollowsTheUsersClickInTheList) {
    ShowFocused();
    box.SetValue("0");
    box.showPopup();
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 5000));
    // Taken only once the list is visible, when its rows have been laid out. The rectangle is in
    // viewport coordinates, which is why the click goes to the viewport.
    const QRect row = view->visualRect(box.model()->index(2, 0));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 5000));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(box.ItemIndex(), 2);
    EXPECT_EQ(box.Value(), "2");
}

TEST_F(ComboBoxValueTest, TypingInTheEditFieldRaisesOnChangeAndAddsNoItem) {
    // The fixture's csDropDownList has no edit field to type into; the style must change before
    // lineEdit is used.
    box.SetStyle(csDropDown);
    ShowFocused();
    ASSERT_NE(box.lineEdit(), nullptr);
    QTest::keyClicks(box.lineEdit(), "ab");
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    // Each of the two letters raises the event; the lower bound leaves open whether Return raises
    // another.
    EXPECT_GE(changes.count, 2);
    EXPECT_EQ(box.Text(), "ab");
    EXPECT_EQ(box.Items().size(), 3);
    EXPECT_EQ(box.Value(), "");
}

TEST_F(ComboBoxValueTest, ExceptionInOnChangeGoesToTheApplicationNotToQt) {
    ShowFocused();
    box.SetItemIndex(0);
    box.OnChange =
        TNotifyEvent(&changes, [](TObject*) { throw Exception(QString::fromUtf8("查询失败")); });
    // Must exist before the key press, because the message dialog appears while that key is being
    // handled.
    ModalDialogWatcher watcher;
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, QString::fromUtf8("查询失败"));
    // The choice had already moved when the handler threw, and it is not taken back.
    EXPECT_EQ(box.Value(), "1");
}

} // namespace
