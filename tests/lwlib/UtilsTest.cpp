// Text, variant and date routines, and the variant list.
#include <gtest/gtest.h>

#include <vector>

#include "lwlib/lwUtils.h"
#include "lwlib/lwVariantList.h"
#include "rtl/SysUtils.h"

namespace {

// Checks the splitting, choosing and date-text helpers with fixed inputs, and the variant list
// through adding, inserting, replacing, deleting, clearing and searching. List positions start at
// 0, and an index outside the list throws EListError without changing it. The event test counts
// items from inside the handler, which shows that the list is already up to date when it notifies.
TEST(StrToArray, KeepsEveryPartIncludingEmptyOnes) {
    struct Case {
        QString text, separator;
        QStringList expected;
    } cases[] = {
        {"", "|", {}},
        {"a", "|", {"a"}},
        {"a|b|c", "|", {"a", "b", "c"}},
        {"a||b", "|", {"a", "", "b"}},
        {"a|", "|", {"a", ""}},
        {"|a", "|", {"", "a"}},
        {"|", "|", {"", ""}},
        {" a | b ", "|", {" a ", " b "}},
        {QString::fromUtf8("风险金|计提|回补"),
         "|",
         {QString::fromUtf8("风险金"), QString::fromUtf8("计提"), QString::fromUtf8("回补")}},
        {"a, b,,c", ", ", {"a", "b,,c"}},
        {"aXbxc", "x", {"aXb", "c"}},
        {"a|b", "", {"a|b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToArray(c.text, c.separator), c.expected)
            << "\"" << c.text.toStdString() << "\" by \"" << c.separator.toStdString() << "\"";
}

TEST(IIF, AnswersACopyOfTheChosenValue) {
    const Variant key = VarArrayOf({1, "a"});
    Variant chosen = IIF(true, key, Null());
    EXPECT_EQ(chosen, key);
    // Changes element 0 of the copy from 1 to 2. If the two variants shared their elements, `key`
    // would show the 2 as well.
    chosen.SetElement(0, 2);
    EXPECT_EQ(key[0], Variant(1));
    EXPECT_TRUE(IIF(false, key, Null()).IsNull());
}

TEST(lwDateToStr, GivesTheIsoDayWithoutTime) {
    EXPECT_EQ(lwDateToStr(EncodeDate(2024, 2, 29)), "2024-02-29");
    // One minute before midnight must still give the same day: the time is cut off, not rounded.
    EXPECT_EQ(lwDateToStr(EncodeDateTime(2023, 12, 31, 23, 59, 0)), "2023-12-31");
    // Before day 0 the fraction is still the time of day: -1.25 is
    // 1899-12-29 06:00.
    EXPECT_EQ(lwDateToStr(-1.25), "1899-12-29");
}

TEST(TVariantList, AddGetDeleteKeepOrder) {
    TVariantList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Add(10), 0);
    EXPECT_EQ(list.Add("b"), 1);
    EXPECT_EQ(list.Add(Null()), 2);
    // Inserting at 0 shifts the rest, giving 5, 10, "b", Null. Deleting index 1 then removes the
    // 10, and the items behind it move down by one.
    list.Insert(0, 5);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Get(0), Variant(5));
    list.Delete(1);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), Variant(5));
    EXPECT_EQ(list.Get(1), Variant("b"));
    EXPECT_TRUE(list.Get(2).IsNull());
    // Three items are left, so 2 is the last valid index and 3 is the first one refused.
    EXPECT_THROW(list.Get(3), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TVariantList, OnChangeHearsEveryChangeAfterItIsMade) {
    TVariantList list;
    std::vector<int> counts;
    list.OnChange = TNotifyEvent(&list, [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        // Count is read during the event. Add gives 1, Insert 2, Put replaces an item and stays at
        // 2, Delete gives 1 and Clear 0; the failed Delete and the second Clear add no entry.
        counts.push_back(list.Count());
    });
    list.Add(1);
    list.Insert(0, 2);
    list.Put(1, 3);
    list.Delete(0);
    EXPECT_THROW(list.Delete(5), EListError); // no change, no event
    list.Clear();
    list.Clear(); // already empty: no change
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 2, 1, 0}));
}

TEST(TVariantList, IndexOfComparesArraysElementByElement) {
    TVariantList list;
    list.Add(VarArrayOf({1, QString::fromUtf8("计提"), Variant::FromDate(EncodeDate(2024, 3, 1))}));
    list.Add(VarArrayOf({1, QString::fromUtf8("回补"), Variant::FromDate(EncodeDate(2024, 3, 1))}));
    list.Add(VarArrayOf({2, "x"}));
    list.Add("7");
    list.Add(Null());

    struct Case {
        const char* what;
        Variant key;
        // Index of the first equal item, or -1. Arrays match only with the same length and equal
        // elements, while single values are compared across types, so the number 7 finds the text
        // "7" at index 3. Null and Empty are different keys.
        int expected;
    } cases[] = {
        {"equal array, a new copy",
         VarArrayOf({1, QString::fromUtf8("回补"), Variant::FromDate(EncodeDate(2024, 3, 1))}), 1},
        {"first of two",
         VarArrayOf({1, QString::fromUtf8("计提"), Variant::FromDate(EncodeDate(2024, 3, 1))}), 0},
        {"one element differs",
         VarArrayOf({1, QString::fromUtf8("回补"), Variant::FromDate(EncodeDate(2024, 3, 2))}), -1},
        {"shorter array", VarArrayOf({2}), -1},
        {"longer array", VarArrayOf({2, "x", 3}), -1},
        {"text case matters", VarArrayOf({2, "X"}), -1},
        {"array against a scalar", VarArrayOf({7}), -1},
        {"scalar", Variant(7), 3},
        {"Null", Null(), 4},
        {"Empty", Variant(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.IndexOf(c.key), c.expected) << c.what;

    // With the first array gone, the second moves from index 1 to 0, and the search must report
    // its present position.
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(VarArrayOf(
                  {1, QString::fromUtf8("回补"), Variant::FromDate(EncodeDate(2024, 3, 1))})),
              0);
}

} // namespace
