// TStringList::IndexOf answers from an index once the list is longer than a
// handful of items. It must answer exactly what a plain search item by item
// answers (the first item equal without regard to case), and see every change
// of the list made after the index was built.
#include <gtest/gtest.h>

#include <cstdint>

#include "rtl/Classes.h"
#include "rtl/StrUtils.h"

namespace {

// The plain search: the first item that compares equal.
int PlainIndexOf(const TStringList& list, const QString& s) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.CaseSensitive() ? list[i] == s : AnsiCompareText(list[i], s) == 0)
            return i;
    return -1;
}

// Fills `list` with `items` after `padding` distinct filler items, so that the
// list is long enough to be searched through its index.
void Fill(TStringList& list, const QStringList& items, int padding = 40) {
    list.Clear();
    for (int i = 0; i < padding; ++i)
        list.Add(QStringLiteral("filler %1").arg(i));
    for (const QString& s : items)
        list.Add(s);
}

struct IndexCase {
    const char* name;
    QStringList items;
    QStringList probes;
};

} // namespace

TEST(StringListIndex, AnswersAsThePlainSearch) {
    const IndexCase cases[] = {
        {"duplicates: the first wins",
         {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("8")},
         {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}},
        {"case only: the first wins, any case finds it",
         {QStringLiteral("abc"), QStringLiteral("ABC"), QStringLiteral("Abc")},
         {QStringLiteral("aBC"), QStringLiteral("ABC"), QStringLiteral("ab")}},
        {"an empty text (a Null field's text) and blanks",
         {QStringLiteral(" "), QString(), QStringLiteral("  x")},
         {QString(), QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("  X")}},
        {"texts of other kinds stay texts",
         {QStringLiteral("1"), QStringLiteral("01"), QStringLiteral("1.0"), QStringLiteral("True"),
          QStringLiteral("2024-01-31")},
         {QStringLiteral("1"), QStringLiteral("1.00"), QStringLiteral("TRUE"),
          QStringLiteral("true"), QStringLiteral("-1"), QStringLiteral("2024-01-31")}},
        {"letters beyond ASCII",
         {QStringLiteral("Straße"), QStringLiteral("ΣΑΣ"), QStringLiteral("账套一"),
          QStringLiteral("Ǆ"), QString::fromUtf8("\xF0\x90\x90\x80"), QStringLiteral("\u212A")},
         {QStringLiteral("STRASSE"), QStringLiteral("straße"), QStringLiteral("σας"),
          QStringLiteral("σασ"), QStringLiteral("账套一"), QStringLiteral("ǆ"), QStringLiteral("ǅ"),
          QString::fromUtf8("\xF0\x90\x90\xA8"), QStringLiteral("k"), QStringLiteral("K")}},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool caseSensitive : {false, true}) {
            TStringList list;
            list.SetCaseSensitive(caseSensitive);
            Fill(list, c.items);
            for (const QString& p : c.probes + c.items)
                EXPECT_EQ(list.IndexOf(p), PlainIndexOf(list, p))
                    << p.toStdString() << (caseSensitive ? " (case sensitive)" : "");
        }
    }
}

TEST(StringListIndex, LargeListAndShortLists) {
    TStringList list;
    for (int i = 0; i < 100000; ++i)
        list.Add(QStringLiteral("Key%1").arg(i));
    list.Add(QStringLiteral("KEY5")); // a second "key5": the first stays the answer
    EXPECT_EQ(list.IndexOf(QStringLiteral("key5")), 5);
    EXPECT_EQ(list.IndexOf(QStringLiteral("KEY99999")), 99999);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Key100000")), -1);
    EXPECT_EQ(list.IndexOf(QString()), -1);

    // Empty and short lists (searched item by item) answer the same way.
    TStringList shortList;
    EXPECT_EQ(shortList.IndexOf(QString()), -1);
    shortList.SetCommaText(QStringLiteral("a,B,a"));
    EXPECT_EQ(shortList.IndexOf(QStringLiteral("A")), 0);
    EXPECT_EQ(shortList.IndexOf(QStringLiteral("b")), 1);
    EXPECT_EQ(shortList.IndexOf(QStringLiteral("c")), -1);
}

TEST(StringListIndex, EveryChangeAfterASearchIsSeen) {
    TStringList list;
    Fill(list, {QStringLiteral("alpha"), QStringLiteral("beta")});
    ASSERT_EQ(list.IndexOf(QStringLiteral("BETA")), 41); // the index is built here

    struct Change {
        const char* name;
        void (*apply)(TStringList&);
        const char* probe;
        int expected;
    };
    const Change changes[] = {
        {"Add", [](TStringList& l) { l.Add(QStringLiteral("gamma")); }, "GAMMA", 42},
        {"Insert moves the later items",
         [](TStringList& l) { l.Insert(0, QStringLiteral("first")); }, "beta", 42},
        {"Put replaces the text", [](TStringList& l) { l.Put(1, QStringLiteral("renamed")); },
         "filler 0", -1},
        {"Delete", [](TStringList& l) { l.Delete(0); }, "first", -1},
        {"an earlier duplicate now wins",
         [](TStringList& l) { l.Insert(0, QStringLiteral("Alpha")); }, "alpha", 0},
        {"case sensitivity", [](TStringList& l) { l.SetCaseSensitive(true); }, "ALPHA", -1},
        {"case insensitivity again", [](TStringList& l) { l.SetCaseSensitive(false); }, "ALPHA", 0},
        {"changes inside an update",
         [](TStringList& l) {
             l.BeginUpdate();
             l.Delete(0);
             l.Add(QStringLiteral("inside"));
             l.EndUpdate();
         },
         "INSIDE", 43},
        {"CommaText",
         [](TStringList& l) {
             QString text;
             for (int i = 0; i < 30; ++i)
                 text += QStringLiteral("k%1,").arg(i);
             l.SetCommaText(text + QStringLiteral("Z"));
         },
         "z", 30},
        {"Clear", [](TStringList& l) { l.Clear(); }, "z", -1},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply(list);
        const QString probe = QString::fromUtf8(c.probe);
        EXPECT_EQ(list.IndexOf(probe), c.expected);
        EXPECT_EQ(list.IndexOf(probe), PlainIndexOf(list, probe));
    }
}

// IndexOfInteger answers IndexOf of the value's decimal text, for lists of
// close values (a table), of far-apart ones (a hash), short and long, with
// texts that only look like numbers, and sees a change after it was built.
TEST(StringListIndex, IndexOfIntegerAnswersAsIndexOfTheDecimalText) {
    const QStringList lists[] = {
        {},
        {QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("01"), QStringLiteral(" 1"), QStringLiteral("+1"), QStringLiteral("1 "),
         QStringLiteral("1.0"), QStringLiteral("-0"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("-5"), QStringLiteral("x"), QStringLiteral("-5"), QStringLiteral("0"),
         QStringLiteral("9223372036854775807"), QStringLiteral("-9223372036854775808"),
         QStringLiteral("9223372036854775808")},
        {QStringLiteral("1000000"), QStringLiteral("3"), QStringLiteral("7")},
    };
    const qint64 probes[] = {0, 1, 2, 3, -5, 7, 1000000, 999999, -1, INT64_MAX, INT64_MIN};
    for (const QStringList& items : lists) {
        SCOPED_TRACE(items.join(u'|').toStdString());
        for (int padding : {0, 40}) {
            TStringList list;
            Fill(list, items, padding);
            for (qint64 p : probes)
                EXPECT_EQ(list.IndexOfInteger(p), list.IndexOf(QString::number(p))) << p;
        }
    }

    TStringList list;
    for (int i = 1; i <= 2000; ++i)
        list.Add(QString::number(i));
    EXPECT_EQ(list.IndexOfInteger(1333), 1332);
    list.Insert(0, QStringLiteral("1333"));
    EXPECT_EQ(list.IndexOfInteger(1333), 0);
    EXPECT_EQ(list.IndexOfInteger(1), 1);
    list.Put(1, QStringLiteral("5000000000"));
    EXPECT_EQ(list.IndexOfInteger(1), -1);
    EXPECT_EQ(list.IndexOfInteger(5000000000), 1);
    list.Clear();
    EXPECT_EQ(list.IndexOfInteger(1333), -1);
}
