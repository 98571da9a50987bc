// The selection list's key index (TRowKeyIndex) against a search entry by
// entry under the frame's key rule, and what the frame does with it: a key
// kept across a reload that changes only its letter case stays checked, and
// the host's veto holds when multiple selection starts and on every F5.
#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "listframe/RowKeyIndex.h"
#include "listframe/RowSelection.h"

namespace {

// The search entry by entry: the first entry equal by the key rule.
int PlainIndexOf(const TVariantList& list, const Variant& key,
                 const TRowKeyRule& rule = TRowKeyRule()) {
    for (int i = 0; i < list.Count(); ++i)
        if (rule.Same(list.Get(i), key))
            return i;
    return -1;
}

Variant Key3(const Variant& a, const Variant& b, const Variant& c) {
    return VarArrayOf({a, b, c});
}

struct KeyCase {
    const char* name;
    QList<Variant> entries;
    QList<Variant> probes;
};

} // namespace

TEST(RowKeyIndex, AnswersAsTheSearchEntryByEntry) {
    const TDateTime jan31 = EncodeDate(2024, 1, 31);
    const KeyCase cases[] = {
        {"duplicates: the first wins",
         {Variant(7), Variant(8), Variant(7)},
         {Variant(7), Variant(8), Variant(9)}},
        {"texts differing only in case",
         {Variant("abc"), Variant("ABC"), Variant("Straße")},
         {Variant("aBc"), Variant("STRASSE"), Variant("straße"), Variant("ab")}},
        {"Null and Empty are keys of their own",
         {Null(), Variant(0), Variant(""), Unassigned()},
         {Null(), Unassigned(), Variant(0), Variant("")}},
        {"numbers and dates across their kinds",
         {Variant(1), Variant(2.5), Variant(Currency::FromScaled(30000)), Variant::FromDate(jan31),
          Variant(true)},
         {Variant(1.0), Variant(Currency::FromScaled(10000)), Variant(5.0 / 2), Variant(3),
          Variant(static_cast<double>(jan31)), Variant(-1), Variant(false), Variant(-0.0)}},
        {"texts against numbers read as numbers",
         {Variant(1), Variant("2"), Variant("x")},
         {Variant("1"), Variant("1.0"), Variant(2), Variant(2.0), Variant("X"), Variant(3)}},
        {"keys of three fields, element by element",
         {Key3(1, Variant::FromDate(jan31), 1), Key3(1, Variant::FromDate(jan31), 2),
          Key3(Variant("A"), 2, Null())},
         {Key3(1.0, Variant::FromDate(jan31), 2), Key3(1, Variant::FromDate(jan31), 3),
          Key3(Variant("a"), 2, Null()), Key3(Variant("a"), 2, 0), VarArrayOf({1, 2}), Variant(1)}},
        {"array bounds count",
         {VarArrayOf({1, 2})},
         {[] {
              Variant v = VarArrayCreate(1, 2);
              v.SetElement(1, 1);
              v.SetElement(2, 2);
              return v;
          }(),
          VarArrayOf({1, 2})}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TVariantList list;
        TRowKeyIndex index;
        for (int pad = 0; pad < 3; ++pad) // keys of another shape before the case's
            index.Add(list, VarArrayOf({Variant("pad"), pad}));
        for (const Variant& e : c.entries)
            index.Add(list, e);
        for (const Variant& p : c.probes + c.entries)
            EXPECT_EQ(index.IndexOf(list, p), PlainIndexOf(list, p)) << VarToStr(p).toStdString();
    }
}

TEST(RowKeyIndex, NumericKeysAtAScaleAndRemovalsInPlace) {
    // Keys of (numeric(…, 2), text): the entries come in as Doubles, the
    // probes as Currency and texts.
    const TRowKeyRule rule({2, -1});
    TVariantList list;
    TRowKeyIndex index;
    index.SetRule(rule);
    std::vector<Variant> keys;
    for (int i = 0; i < 400; ++i)
        keys.push_back(VarArrayOf({Variant(i * 1.1), Variant(QStringLiteral("k%1").arg(i % 7))}));
    // Adds and removals by the index in a fixed pseudo-random order, each
    // answer checked against the search entry by entry.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 6000; ++step) {
        const Variant& key = keys[next(static_cast<std::uint32_t>(keys.size()))];
        const Variant probe = VarArrayOf({Variant(Currency::FromDouble(key[0].AsDouble())),
                                          Variant(key[1].AsString().toUpper())});
        const int plain = PlainIndexOf(list, probe, rule);
        ASSERT_EQ(index.IndexOf(list, probe), plain) << step;
        if (plain >= 0 && next(3) != 0)
            index.Remove(list, plain);
        else
            index.Add(list, key);
    }
    for (const Variant& key : keys)
        EXPECT_EQ(index.IndexOf(list, key), PlainIndexOf(list, key, rule));
}

TEST(RowSelection, ToggleAddsOrRemovesTheFirstEqualEntry) {
    TRowSelection selection;
    selection.SetRule(TRowKeyRule({2}));
    EXPECT_TRUE(selection.Toggle(Variant(1.1)));
    EXPECT_TRUE(selection.Toggle(Variant(2.2)));
    selection.Add(Variant(1.1));
    EXPECT_FALSE(selection.Toggle(Variant(Currency::FromScaled(11000))));
    ASSERT_EQ(selection.Count(), 2);
    EXPECT_EQ(selection.List().Get(0), Variant(2.2));
    EXPECT_TRUE(selection.Contains(Variant("1.10")));
    EXPECT_TRUE(selection.Remove(Variant(1.1)));
    EXPECT_FALSE(selection.Remove(Variant(1.1)));
    EXPECT_EQ(selection.IndexOf(Variant(2.2)), 0);
}

TEST(RowKeyIndex, ManyKeysAndChangesMadeBesideTheIndex) {
    TVariantList list;
    TRowKeyIndex index;
    for (int i = 0; i < 100000; ++i)
        index.Add(list, Key3(1 + i % 1326, Variant::FromDate(40000 + i / 1326), 1 + i % 2));
    EXPECT_EQ(index.IndexOf(list, list.Get(99999)), 99999);
    EXPECT_EQ(index.IndexOf(list, Key3(1, Variant::FromDate(40000), 1)), 0);
    EXPECT_EQ(index.IndexOf(list, Key3(1, Variant::FromDate(40000), 3)), -1);

    // A host changes the list itself: the index sees it.
    list.Delete(0);
    EXPECT_EQ(index.IndexOf(list, Key3(1, Variant::FromDate(40000), 1)), -1);
    EXPECT_EQ(index.IndexOf(list, list.Get(0)), 0);
    list.Put(5, Variant("moved"));
    EXPECT_EQ(index.IndexOf(list, Variant("MOVED")), 5);
    list.Insert(0, Variant("MOVED"));
    EXPECT_EQ(index.IndexOf(list, Variant("moved")), 0);
    list.Clear();
    EXPECT_EQ(index.IndexOf(list, Variant("moved")), -1);
    list.Add(Variant(4));
    EXPECT_EQ(index.IndexOf(list, Variant(4.0)), 0);
}

namespace {

// A shown list keyed by its text column VC_BZ ("Row1" .. "Row8").
class SelectionKeys : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient, QStringLiteral("VC_BZ"));
        Host.Show();
        F->RefreshList();
    }
    QStringList Selected() const {
        QStringList out;
        for (int i = 0; i < F->SelectList()->Count(); ++i)
            out << VarToStr(F->SelectList()->Get(i));
        return out;
    }
    TCheckBoxState CheckOf(const QString& marker) {
        EXPECT_TRUE(GoTo(F->ADODataSet1, QStringLiteral("VC_BZ"), marker)) << marker.toStdString();
        TColCellParamsEh params;
        F->SelectColumnGetCellParams(nullptr, false, &params);
        return params.CheckboxState;
    }
    FrameHost Host;
    TTestListFrame* F = nullptr;
};

} // namespace

TEST_F(SelectionKeys, AKeyWhoseCaseChangesStaysSelectedAndChecked) {
    F->SetMultiSelect(true);
    ASSERT_EQ(Selected(), QStringList{QStringLiteral("Row1")});
    F->Xml.replace(QStringLiteral("'Row1'"), QStringLiteral("'ROW1'"));
    F->RefreshList();
    // The kept key is the row's key now, and the row shows checked.
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("ROW1")});
    EXPECT_EQ(CheckOf(QStringLiteral("ROW1")), cbChecked);
    EXPECT_EQ(CheckOf(QStringLiteral("Row2")), cbUnchecked);
    EXPECT_TRUE(F->IsSelected(Variant("row1")));
}

TEST_F(SelectionKeys, AKeptEntryBecomesItsRowsCurrentKey) {
    F->SetMultiSelect(true);
    F->SelectList()->Clear();
    F->SelectList()->Add(Variant("row3"));
    F->SelectList()->Add(Variant("ROW1"));
    QTest::keyClick(F->DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(Selected(), (QStringList{QStringLiteral("Row3"), QStringLiteral("Row1")}));
}

TEST_F(SelectionKeys, ARefreshOfTheCurrentRowThatIsGoneStaysWhereTheReloadLeftIt) {
    // The reload leaves the data set on its last row.
    F->OnRefresh = TRefreshEvent(F, [this](TDataSet*& ds) {
        F->QueryRows(ds);
        ds->Last();
    });
    ASSERT_TRUE(GoTo(F->ADODataSet1, QStringLiteral("VC_BZ"), QStringLiteral("Row5")));
    F->Xml = WithoutRow(F->Xml, QStringLiteral("Row5"));
    F->RefreshData(Null());
    EXPECT_EQ(Current(F->ADODataSet1), QStringLiteral("Row8"));
    // A key given and gone: the old record number instead.
    ASSERT_TRUE(GoTo(F->ADODataSet1, QStringLiteral("VC_BZ"), QStringLiteral("Row3")));
    F->Xml = WithoutRow(F->Xml, QStringLiteral("Row3"));
    F->RefreshData(Variant("Row3"));
    EXPECT_EQ(Current(F->ADODataSet1), QStringLiteral("Row4"));
}

TEST_F(SelectionKeys, TheVetoHoldsWhenSelectionStartsAndOnEveryF5) {
    QStringList asked;
    bool refuseRow1 = true;
    F->OnCanSelect = TCanSelectEvent(F, [&](const Variant& key, bool& can) {
        asked << VarToStr(key);
        if (refuseRow1 && VarToStr(key) == QStringLiteral("Row1"))
            can = false;
    });
    ASSERT_EQ(Current(F->ADODataSet1), QStringLiteral("Row1"));
    F->SetMultiSelect(true);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Row1")});
    EXPECT_TRUE(Selected().isEmpty());

    // F5 on the refused current row leaves the list empty, every time.
    for (int round = 0; round < 2; ++round) {
        const int refreshes = F->RefreshCount;
        QTest::keyClick(F->DBGridEh1, Qt::Key_F5);
        ASSERT_EQ(F->RefreshCount, refreshes + 1);
        EXPECT_TRUE(Selected().isEmpty()) << round;
    }
    // With nothing selected the commands that act on the first key stay off.
    F->acEdit->OnExecute = TNotifyEvent(F, [](TObject*) {});
    F->acSelectUpdate(F->acEdit);
    EXPECT_FALSE(F->acEdit->Enabled());

    // A row the host allows is selected by F5.
    refuseRow1 = false;
    QTest::keyClick(F->DBGridEh1, Qt::Key_F5);
    EXPECT_EQ(Selected(), QStringList{QStringLiteral("Row1")});
    F->acSelectUpdate(F->acEdit);
    EXPECT_TRUE(F->acEdit->Enabled());
    // A host that puts a Null key first: the commands have no key to act on.
    F->SelectList()->Insert(0, Null());
    F->acSelectUpdate(F->acEdit);
    EXPECT_FALSE(F->acEdit->Enabled());
    F->SelectList()->Delete(0);

    // The host refuses it now: the next F5 drops it and does not add it back.
    refuseRow1 = true;
    QTest::keyClick(F->DBGridEh1, Qt::Key_F5);
    EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(SelectionKeys, ARefreshKeepsTheListsOrderAndEveryEntryStillThere) {
    F->SetMultiSelect(true);
    TColumnEh* check = F->ColumnByField(QStringLiteral("_Select"), false);
    F->SelectList()->Clear();
    F->SelectTitleClick(check);
    const QStringList all = {QStringLiteral("Row1"), QStringLiteral("Row2"), QStringLiteral("Row3"),
                             QStringLiteral("Row4"), QStringLiteral("Row5"), QStringLiteral("Row6"),
                             QStringLiteral("Row7"), QStringLiteral("Row8")};
    ASSERT_EQ(Selected(), all);
    // Unchanged rows in the list's order: everything stays as it is.
    F->RefreshList();
    EXPECT_EQ(Selected(), all);

    // A host adds a second entry equal to one there; the rows come back in
    // reverse order, one fewer, one key in capitals.
    F->SelectList()->Add(Variant("row3"));
    F->Xml = Reversed(WithoutRow(F->Xml, QStringLiteral("Row5")));
    F->Xml.replace(QStringLiteral("'Row2'"), QStringLiteral("'ROW2'"));
    F->RefreshList();
    EXPECT_EQ(Selected(),
              (QStringList{QStringLiteral("Row1"), QStringLiteral("ROW2"), QStringLiteral("Row3"),
                           QStringLiteral("Row4"), QStringLiteral("Row6"), QStringLiteral("Row7"),
                           QStringLiteral("Row8"), QStringLiteral("Row3")}));
    EXPECT_TRUE(F->IsSelected(Variant("ROW8")));
    EXPECT_FALSE(F->IsSelected(Variant("Row5")));
}
