/*
 * Pins down how the string list splits and joins delimited text, treats lines, looks up items and
 * name=value pairs, and reports changes. The splitting rules are checked by a table whose rows go
 * through a fresh list each; the writing tests then feed the written text back in to show that
 * nothing is lost. The editing tests work on one list step by step, so each expectation depends on
 * the calls before it. The last test attaches a counting observer to see how nested updates merge
 * their notifications.
 */
#include <gtest/gtest.h>

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// Turns the list into one value, so a single comparison covers the count, the order and the texts.
QStringList Items(const TStrings& list) {
    return list.ToStringList();
}

// The delimiter must be set before the text, because the text is split at once with the settings
// in force. The quote character stays at its default, the double quote.
QStringList Split(const QString& text, QChar delimiter) {
    TStringList list;
    list.SetDelimiter(delimiter);
    list.SetDelimitedText(text);
    return Items(list);
}

struct SplitCase {
    const char* name;
    QString text;
    QChar delimiter;
    QStringList expected;
};

// Each row is one input with its full result. Failures don't stop the loop, so one run shows every
// rule that broke, by row name.
TEST(DelimitedText, FollowsTheListSplittingRule) {
    // The least obvious pair is "a;" and "a; ". In the first the separator is the very last
    // character and adds an empty item, giving a and "". In the second a blank follows, is
    // skipped, and the text ends with no further item, giving just a.
    const SplitCase cases[] = {
        // 1. leading blanks (anything up to the space) are skipped
        {"leading blanks", QStringLiteral(" \t\r\n a,b"), u',', {"a", "b"}},
        {"control characters are blanks",
         QStringLiteral("\x01\x1f"
                        "a"),
         u',',
         {"a"}},
        {"only blanks", QStringLiteral("  "), u',', {}},
        {"empty text", QString(), u';', {}},
        // 2. quoted items
        {"quoted item keeps blanks", QStringLiteral("\"a b\",c"), u',', {"a b", "c"}},
        {"quoted item keeps separators", QStringLiteral("\"a,b\",c"), u',', {"a,b", "c"}},
        {"doubled quote is one", QStringLiteral("\"say \"\"hi\"\"\""), u',', {"say \"hi\""}},
        {"empty quoted item", QStringLiteral("\"\""), u',', {""}},
        {"unclosed quote runs to the end", QStringLiteral("\"a b,c"), u',', {"a b,c"}},
        {"text after a closing quote is the next item",
         QStringLiteral("\"x\"y,z"),
         u',',
         {"x", "y", "z"}},
        {"quoted column setting", QStringLiteral("\"title=A B\";x=1"), u';', {"title=A B", "x=1"}},
        // 3. unquoted items end at the separator or a blank
        {"blank ends an item", QStringLiteral("a b,c"), u',', {"a", "b", "c"}},
        {"quote inside an item is ordinary", QStringLiteral("ab\"c,d"), u',', {"ab\"c", "d"}},
        {"title with a blank", QStringLiteral("TITLE=A B"), u';', {"TITLE=A", "B"}},
        {"column settings",
         QStringLiteral("Width=30;Title=选择;Checkbox=true;Index=0"),
         u';',
         {"Width=30", "Title=选择", "Checkbox=true", "Index=0"}},
        {"comma inside a ;-separated item",
         QStringLiteral("title=a,b;width=3"),
         u';',
         {"title=a,b", "width=3"}},
        // 4. blanks around the separator; a final separator adds one empty item
        {"blanks after the separator", QStringLiteral("a, b"), u',', {"a", "b"}},
        {"blanks around the separator", QStringLiteral("a ,  b"), u',', {"a", "b"}},
        {"trailing separator", QStringLiteral("a;"), u';', {"a", ""}},
        {"separator then blanks at the end", QStringLiteral("a; "), u';', {"a"}},
        {"quoted then trailing separator", QStringLiteral("\"a\" ,"), u',', {"a", ""}},
        // 5. empty items
        {"two separators", QStringLiteral("a;;b"), u';', {"a", "", "b"}},
        {"leading separator", QStringLiteral(";a"), u';', {"", "a"}},
        {"separator alone", QStringLiteral(","), u',', {"", ""}},
        {"blank between separators", QStringLiteral("a, ,b"), u',', {"a", "", "b"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(Split(c.text, c.delimiter), c.expected) << c.name;
}

// An unquoted blank ends an item whatever the separator is, so a setting whose value contains a
// blank must be quoted to stay whole.
TEST(DelimitedText, UpperCasedColumnSettingsSplitAtTheBlank) {
    EXPECT_EQ(Split(UpperCase(QStringLiteral("title=A B")), u';'), QStringList({"TITLE=A", "B"}));
}

// Writing must quote each item that reading would cut or alter: those with a blank, a control
// character, the separator or a quote. The text is then read back to prove the round trip.
TEST(DelimitedText, WritingQuotesWhatReadingWouldCut) {
    const QStringList items = {"a b", "c;d", "say \"x\"", "", "plain", "tab\there", "选择"};
    TStringList list;
    list.SetDelimiter(u';');
    list.Assign(items);
    const QString text = list.DelimitedText();
    // Quotes inside an item are doubled, so say "x" becomes "say ""x""". The empty item needs no
    // quotes here, as the two separators around it already mark it.
    EXPECT_EQ(text, QStringLiteral("\"a b\";\"c;d\";\"say \"\"x\"\"\";;plain;\"tab\there\";选择"));
    EXPECT_EQ(Split(text, u';'), items);

    TStringList single;
    single.Add(QString());
    // A lone empty item has no separator to mark it. Written bare it would be an empty text, which
    // reads back as no items at all, so it is written as a pair of quotes.
    EXPECT_EQ(single.DelimitedText(), QStringLiteral("\"\""));
    EXPECT_EQ(Split(single.DelimitedText(), u','), QStringList({""}));
    EXPECT_EQ(TStringList().DelimitedText(), QString());
}

TEST(DelimitedText, CustomQuoteAndCommaText) {
    TStringList list;
    list.SetDelimiter(u'|');
    list.SetQuoteChar(u'\'');
    // With the single quote in force, 'a|b' keeps its separator, 'it''s' gives it's, and the
    // double quote before c is an ordinary character.
    list.SetDelimitedText(QStringLiteral("'a|b'|'it''s'|\"c"));
    EXPECT_EQ(Items(list), QStringList({"a|b", "it's", "\"c"}));

    // Comma text is split with a comma and double quotes, whatever the list's own delimiter and
    // quote character are.
    list.SetCommaText(QStringLiteral("x, \"y z\",w"));
    EXPECT_EQ(Items(list), QStringList({"x", "y z", "w"}));
    EXPECT_EQ(list.CommaText(), QStringLiteral("x,\"y z\",w"));
    // CommaText leaves the list's own settings alone.
    EXPECT_EQ(list.Delimiter(), u'|');
    EXPECT_EQ(list.QuoteChar(), u'\'');
    EXPECT_EQ(list.DelimitedText(), QStringLiteral("x|'y z'|w"));
}

TEST(StringList, TextSplitsAndJoinsLines) {
    TStringList list;
    // A CR LF pair counts as one break, and a lone LF or CR as one each. The final break closes d
    // and adds no empty line, so there are four items.
    list.SetText(QStringLiteral("a\r\nb\nc\rd\n"));
    EXPECT_EQ(Items(list), QStringList({"a", "b", "c", "d"}));
    list.SetText(QStringLiteral("x\n\ny"));
    EXPECT_EQ(Items(list), QStringList({"x", "", "y"}));
    // Set explicitly so that the expected text doesn't depend on the default line break. Each line
    // gets one, the last included.
    list.SetLineBreak(QStringLiteral("\n"));
    EXPECT_EQ(list.Text(), QStringLiteral("x\n\ny\n"));
    list.SetText(QString());
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, EditingAndLookup) {
    TStringList list;
    TObject marker;
    EXPECT_EQ(list.Add(QStringLiteral("Alpha")), 0);
    EXPECT_EQ(list.AddObject(QStringLiteral("Beta"), &marker), 1);
    // Inserting at the front moves Beta from index 1 to 2, and its object must move with it.
    list.Insert(0, QStringLiteral("Zero"));
    EXPECT_EQ(Items(list), QStringList({"Zero", "Alpha", "Beta"}));
    EXPECT_EQ(list[2], QStringLiteral("Beta"));
    EXPECT_EQ(list.Objects(2), &marker);
    EXPECT_EQ(list.IndexOfObject(&marker), 2);

    EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("gamma")), -1);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ALPHA")), -1);
    list.SetCaseSensitive(false);

    list.SetStrings(2, QStringLiteral("Gamma"));
    EXPECT_EQ(list.Objects(2), &marker) << "replacing the text keeps the object";
    list.Delete(0);
    EXPECT_EQ(Items(list), QStringList({"Alpha", "Gamma"}));

    // Two items are left, so 0 and 1 are valid for reading. Insert also accepts 2, the position
    // after the last item, and fails only from 3 on.
    EXPECT_THROW(list.Strings(2), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    EXPECT_THROW(list.Insert(3, QStringLiteral("x")), EListError);
    try {
        list.Get(5);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    list.Insert(2, QStringLiteral("End"));
    EXPECT_EQ(list.Count(), 3);
    // Adding a list to itself must take just the three items it had at the start; reading on while
    // it grows would never end.
    list.AddStrings(list);
    EXPECT_EQ(list.Count(), 6);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, NamesAndValues) {
    TStringList list;
    list.SetCommaText(QStringLiteral("Width=30,Title=a=b,plain"));
    EXPECT_EQ(list.Names(1), QStringLiteral("Title"));
    EXPECT_EQ(list.ValueFromIndex(1), QStringLiteral("a=b"));
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.Values(QStringLiteral("WIDTH")), QStringLiteral("30"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("plain")), -1);
    // The three calls take the three paths. The name width matches Width regardless of case and
    // the whole item is rewritten in the new spelling; Align is not found and is appended; an
    // empty value removes Title.
    list.SetValues(QStringLiteral("width"), QStringLiteral("40"));
    list.SetValues(QStringLiteral("Align"), QStringLiteral("left"));
    list.SetValues(QStringLiteral("Title"), QString());
    EXPECT_EQ(Items(list), QStringList({"width=40", "plain", "Align=left"}));
}

// Counts both notifications and remembers the list's size at the last change; -1 means that no
// change was heard. The size is read through the sender, so the list must pass itself.
struct Observer : TObject {
    int changes = 0;
    int changings = 0;
    int countSeen = -1;
    void Change(TObject* sender) {
        ++changes;
        countSeen = dynamic_cast<TStrings*>(sender)->Count();
    }
    void Changing(TObject*) { ++changings; }
};

TEST(StringList, ObserversHearOneChangePerOutermostUpdate) {
    TStringList list;
    Observer o;
    list.OnChange = TNotifyEvent(&o, &Observer::Change);
    list.OnChanging = TNotifyEvent(&o, &Observer::Changing);

    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("b"));
    EXPECT_EQ(o.changes, 2) << "outside an update every change is told";
    EXPECT_EQ(o.changings, 2);

    // The events point at this very object, so assigning a fresh value clears the counters and
    // keeps the list connected.
    o = Observer();
    // Starting from a and b: adding c, deleting the first, replacing b with B and adding d leaves
    // B, c and d. The one notification comes after all four edits, so the observer sees three
    // items.
    list.BeginUpdate();
    list.Add(QStringLiteral("c"));
    list.BeginUpdate();
    list.Delete(0);
    list.SetStrings(0, QStringLiteral("B"));
    list.EndUpdate();
    EXPECT_EQ(o.changes, 0) << "an inner EndUpdate tells nothing";
    list.Add(QStringLiteral("d"));
    EXPECT_EQ(o.changes, 0);
    list.EndUpdate();
    EXPECT_EQ(o.changes, 1);
    EXPECT_EQ(o.changings, 1);
    EXPECT_EQ(o.countSeen, 3);

    o = Observer();
    list.SetDelimitedText(QStringLiteral("x;y;z"));
    list.SetText(QStringLiteral("p\nq"));
    EXPECT_EQ(o.changes, 2) << "each bulk assignment is one change";

    o = Observer();
    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(o.changes, 0) << "an update without changes tells nothing";
    // The surplus call must not push the count below zero, or the next BeginUpdate would only
    // bring it back to zero and hold nothing back.
    EXPECT_EQ(list.UpdateCount(), 0);
}

} // namespace
