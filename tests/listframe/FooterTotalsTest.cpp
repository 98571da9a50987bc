// The ledger's footer under multiple selection takes the selection's running
// totals: after every tick, Ctrl-click, Shift-range, select-all/none and F5
// (with half the selected rows gone) the footer shows what a walk of the
// selected rows gives, exact to the shown cent, and the totals were answered
// without the walk. Rows with duplicate keys, a data set that is not an ADO
// one and a sum on a text column fall back to the walk (or show nothing).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ListFrameFixture.h"
#include "RowStores.h"
#include "data/DisplayFormat.h"
#include "data/RowStore.h"
#include "grid/DBGridEhFooter.h"

namespace {

constexpr int kCheckCol = 1; // 0 indicator, 1 "_Select", 2 account set, ...
constexpr int kDataCol = 3;
const QString kMask = QStringLiteral("#,##0.00");

// `rows` ledger rows: account set 1 + i % 7, a date per seven rows, kind
// 1 + i % 2, an amount of whole cents (some negative, some ending in 5 in
// the third decimal's place of their halves), key (account set, date, kind)
// unique unless `duplicate` gives row 1 the key of row 0.
RecordsetPtr LedgerRows(int rows, bool duplicate = false, int every = 1) {
    auto store = EmptyStore({{"L_ZTBH", adInteger},
                             {"D_RQ", adDate},
                             {"L_TZLB", adInteger},
                             {"EN_JE", adDouble},
                             {"VC_BZ", adVarWChar}});
    for (int i = 0; i < rows; i += every) {
        const int k = duplicate && i == 1 ? 0 : i;
        const double cents = static_cast<double>((i * 7919) % 100003 - 30000);
        store->AppendRow(
            {1 + k % 7, 45000.0 + k / 7, 1 + k % 2, cents / 100.0, QStringLiteral("Row%1").arg(i)});
    }
    return Recordset::Create(store);
}

// The ledger's footer: the row count, the accruals, the write-backs and the
// net, shown as "#,##0.00"; and, under the note, a sum of a text column.
void DeclareLedgerFooter(TBaseListFrame* f) {
    f->DBGridEh1->SetFooterRowCount(3);
    f->ColumnByField(QStringLiteral("l_ztbh"), false)->Footer()->SetValueType(fvtCount);
    const std::vector<std::pair<std::int64_t, int>> signs[] = {
        {{1, 1}}, {{2, 1}}, {{1, 1}, {2, -1}}};
    TColumnEh* amount = f->ColumnByField(QStringLiteral("en_je"), false);
    for (int r = 0; r < 3; ++r) {
        TColumnFooterEh* total = amount->Footers()->Items(r);
        total->SetValueType(fvtSum);
        total->SetSumSigns(QStringLiteral("l_tzlb"), signs[r]);
        total->SetDisplayFormat(kMask);
    }
    f->ColumnByField(QStringLiteral("vc_bz"), false)->Footer()->SetValueType(fvtSum);
}

struct TWalked {
    QString Count;
    QString Sums[3];
    std::int64_t Cents[2];
};

// What a walk of the rows gives: the selected ones (all without a
// selection), their cents added exactly.
TWalked Walk(TTestListFrame* f) {
    TADODataSet* ds = f->ADODataSet1;
    const bool all = !f->SelectList() || f->SelectList()->Count() == 0;
    std::int64_t count = 0;
    std::int64_t cents[2] = {0, 0};
    for (int r = 1; r <= ds->RecordCount(); ++r) {
        TDataSet::ActiveRecordScope at(*ds, r);
        if (!all && !f->IsSelected(f->CurrentKey()))
            continue;
        ++count;
        const double amount = ds->FieldByName(QStringLiteral("EN_JE"))->AsFloat();
        cents[ds->FieldByName(QStringLiteral("L_TZLB"))->AsInteger() - 1] +=
            static_cast<std::int64_t>(std::llround(amount * 100));
    }
    const TFloatFormat format(kMask);
    const auto text = [&](std::int64_t c) {
        return format.Format(static_cast<double>(c) / 100);
    };
    return {QString::number(count),
            {text(cents[0]), text(cents[1]), text(cents[0] - cents[1])},
            {cents[0], cents[1]}};
}

QString FooterText(TBaseListFrame* f, const char* field, int row) {
    const TColumnFooterEh* footer =
        f->ColumnByField(QString::fromLatin1(field), false)->Footers()->Find(row);
    return footer ? footer->Text() : QString();
}

void ClickCell(TDBGridEh* grid, int col, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "cell " << col << "," << row;
    QPoint local;
    QWidget* w = HitWidget(grid, Centre(r), &local);
    QTest::mouseClick(w, Qt::LeftButton, keys, local);
}

class FooterTotals : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient);
        F->Hook = [this](TDataSet*& ds) {
            F->ADODataSet1->SetRecordset(LedgerRows(Rows, Duplicate, Every));
            ds = F->ADODataSet1;
            return false;
        };
        DeclareLedgerFooter(F);
        Host.Show();
        F->RefreshList();
        F->SetMultiSelect(true);
        G = F->DBGridEh1;
    }
    // Whether the footer answers from the selection's totals now.
    bool FromTotals() {
        TFooterTotalsEh totals;
        return F->FooterTotals(G->FooterPanel()->Sums(), totals);
    }
    // The footer, once the event loop has brought it up, equals the walk.
    void ExpectWalk(const char* step) {
        const TWalked w = Walk(F);
        EXPECT_TRUE(QTest::qWaitFor([&] { return FooterText(F, "l_ztbh", 0) == w.Count; }, 2000))
            << step << ": count " << FooterText(F, "l_ztbh", 0).toStdString() << " walk "
            << w.Count.toStdString();
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(FooterText(F, "en_je", r), w.Sums[r]) << step << ", footer row " << r;
        // A sum of a text column shows nothing.
        EXPECT_EQ(FooterText(F, "vc_bz", 0), QString()) << step;
    }

    FrameHost Host;
    TTestListFrame* F = nullptr;
    TDBGridEh* G = nullptr;
    int Rows = 400;
    int Every = 1;
    bool Duplicate = false;
};

TEST_F(FooterTotals, EveryChangeOfTheSelectionShowsTheWalkFromTheTotals) {
    ExpectWalk("multi-select on (the current row)");
    EXPECT_TRUE(FromTotals());

    struct Step {
        const char* Name;
        int Col;
        int Row;
        Qt::KeyboardModifiers Keys;
    };
    const Step steps[] = {
        {"tick row 3", kCheckCol, 3, Qt::NoModifier},
        {"tick row 5", kCheckCol, 5, Qt::NoModifier},
        {"untick row 3", kCheckCol, 3, Qt::NoModifier},
        {"Ctrl-click row 2", kDataCol, 2, Qt::ControlModifier},
        {"Ctrl-click row 2 again", kDataCol, 2, Qt::ControlModifier},
        {"plain click row 4 (anchor)", kDataCol, 4, Qt::NoModifier},
        {"Shift-click row 9 (range 4..9)", kDataCol, 9, Qt::ShiftModifier},
        {"Shift-click row 1 (range 1..4)", kDataCol, 1, Qt::ShiftModifier},
        {"untick row 2", kCheckCol, 2, Qt::NoModifier},
    };
    for (const Step& s : steps) {
        ClickCell(G, s.Col, s.Row, s.Keys);
        ExpectWalk(s.Name);
        EXPECT_TRUE(FromTotals()) << s.Name;
    }
    ASSERT_EQ(F->SelectList()->Count(), 3);

    // The "选择" title: none, then every row.
    ClickCell(G, kCheckCol, 0);
    ASSERT_EQ(F->SelectList()->Count(), 0);
    ExpectWalk("select none");
    ClickCell(G, kCheckCol, 0);
    ASSERT_EQ(F->SelectList()->Count(), Rows);
    ExpectWalk("select all");
    EXPECT_TRUE(FromTotals());
    ClickCell(G, kCheckCol, 7);
    ExpectWalk("untick one of all");
    EXPECT_TRUE(FromTotals());

    // F5 with every other row gone: half the selected keys are dropped.
    Every = 2;
    F->acRefresh->Execute();
    ASSERT_EQ(F->ADODataSet1->RecordCount(), Rows / 2);
    ASSERT_EQ(F->SelectList()->Count(), Rows / 2 - 1);
    ExpectWalk("F5, half the rows gone");
    EXPECT_TRUE(FromTotals());
    ClickCell(G, kCheckCol, 2);
    ExpectWalk("tick after F5");
    EXPECT_TRUE(FromTotals());

    // A footer changed: the totals follow the new sums.
    F->ColumnByField(QStringLiteral("en_je"), false)
        ->Footers()
        ->Items(2)
        ->SetSumSigns(QStringLiteral("l_tzlb"), {{2, 1}, {1, -1}});
    QCoreApplication::processEvents();
    EXPECT_TRUE(FromTotals());
    const TWalked w = Walk(F);
    EXPECT_EQ(FooterText(F, "en_je", 2),
              TFloatFormat(kMask).Format(static_cast<double>(w.Cents[1] - w.Cents[0]) / 100));
}

TEST_F(FooterTotals, ChangesBesideTheFrameAreCountedAgain) {
    // A host edits the selection list itself: the totals are worked out once
    // more and stay right.
    F->SelectList()->Clear();
    for (int r : {2, 6, 11}) {
        TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
        F->SelectList()->Add(F->CurrentKey());
    }
    ExpectWalk("a host's list");
    EXPECT_TRUE(FromTotals());
    ClickCell(G, kCheckCol, 3);
    ExpectWalk("tick after the host's list");
}

// Whether two keys are the same in every respect: element kinds and values.
bool SameExactly(const Variant& a, const Variant& b) {
    if (a.IsArray() != b.IsArray())
        return false;
    if (!a.IsArray())
        return a.Type() == b.Type() && a == b;
    if (a.ElementCount() != b.ElementCount())
        return false;
    for (int i = 0; i < a.ElementCount(); ++i)
        if (a[i].Type() != b[i].Type() || !(a[i] == b[i]))
            return false;
    return true;
}

// The selection list's entries, in order.
std::vector<Variant> Entries(TTestListFrame* f) {
    std::vector<Variant> out;
    for (int i = 0; i < f->SelectList()->Count(); ++i)
        out.push_back(f->SelectList()->Get(i));
    return out;
}

// The key of record number `recNo`.
Variant KeyAt(TTestListFrame* f, int recNo) {
    TDataSet::ActiveRecordScope at(*f->ADODataSet1, recNo);
    return f->CurrentKey();
}

TEST_F(FooterTotals, EveryRowHeldAsRowsReadsTicksAndRefreshesAsKeysWould) {
    ClickCell(G, kCheckCol, 0);
    ClickCell(G, kCheckCol, 0);
    ASSERT_EQ(F->SelectList()->Count(), Rows);
    EXPECT_TRUE(F->RowSelection()->HoldsRows());
    ExpectWalk("select all");
    EXPECT_TRUE(FromTotals());

    // Untick a row, then F5 with the same rows: still held, the same list.
    ClickCell(G, kCheckCol, 4);
    const int unticked = F->ADODataSet1->RecNo();
    const Variant gone = KeyAt(F, unticked);
    EXPECT_FALSE(F->IsSelected(gone));
    EXPECT_TRUE(F->RowSelection()->HoldsRows());
    const std::vector<Variant> before = Entries(F);
    F->acRefresh->Execute();
    EXPECT_TRUE(F->RowSelection()->HoldsRows());
    ASSERT_EQ(F->SelectList()->Count(), Rows - 1);
    ExpectWalk("F5, the same rows");
    EXPECT_TRUE(FromTotals());
    EXPECT_FALSE(F->IsSelected(gone));
    // A host reads each entry as the key of its row, in the stored order.
    const std::vector<Variant> after = Entries(F);
    for (int i = 0; i < Rows - 1; ++i) {
        const Variant key = KeyAt(F, i + 1 < unticked ? i + 1 : i + 2);
        ASSERT_TRUE(SameExactly(after[static_cast<std::size_t>(i)], key)) << "entry " << i;
        ASSERT_TRUE(SameExactly(before[static_cast<std::size_t>(i)], key)) << "entry " << i;
    }
    // Ticked again: appended at the end.
    ClickCell(G, kCheckCol, 4);
    ASSERT_EQ(F->SelectList()->Count(), Rows);
    EXPECT_TRUE(SameExactly(F->SelectList()->Get(Rows - 1), gone));
    ExpectWalk("ticked again");
    EXPECT_TRUE(FromTotals());

    // A host's edit of the list: keys from then on, the footer still right.
    F->SelectList()->Delete(0);
    EXPECT_FALSE(F->RowSelection()->HoldsRows());
    ASSERT_EQ(F->SelectList()->Count(), Rows - 1);
    EXPECT_FALSE(F->IsSelected(KeyAt(F, unticked == 1 ? 2 : 1)));
    EXPECT_TRUE(SameExactly(F->SelectList()->Get(0), KeyAt(F, unticked <= 2 ? 3 : 2)));
    ExpectWalk("a host's delete");
    ClickCell(G, kCheckCol, 6);
    ExpectWalk("a tick after the host's delete");
}

TEST_F(FooterTotals, AShiftRangeOverASortedListKeepsTheGridsOrderThroughF5) {
    F->SetSortEnabled(true);
    F->ADODataSet1->SetSort(QStringLiteral("EN_JE DESC"));
    ClickCell(G, kDataCol, 2);
    const int from = F->ADODataSet1->RecNo();
    ClickCell(G, kDataCol, 9, Qt::ShiftModifier);
    ASSERT_EQ(F->ADODataSet1->RecNo(), from + 7);
    ASSERT_EQ(F->SelectList()->Count(), 8);
    EXPECT_TRUE(F->RowSelection()->HoldsRows());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(SameExactly(F->SelectList()->Get(i), KeyAt(F, from + i))) << "entry " << i;
    ExpectWalk("a sorted range");
    EXPECT_TRUE(FromTotals());
    // Every row shown outside the range paints unticked, those in it ticked.
    for (int r = std::max(1, from - 3); r <= from + 10; ++r) {
        TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
        EXPECT_EQ(F->IsCurrentRowSelected(), r >= from && r < from + 8) << "record " << r;
    }

    // F5: the new rows come in the stored order, the entries keep theirs.
    const std::vector<Variant> before = Entries(F);
    F->acRefresh->Execute();
    const std::vector<Variant> after = Entries(F);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(SameExactly(after[i], before[i])) << "entry " << i;
    ExpectWalk("F5 after a sorted range");
    EXPECT_TRUE(FromTotals());

    // F5 with half the rows gone (every other stored row).
    Every = 2;
    F->acRefresh->Execute();
    int kept = 0;
    for (const Variant& key : before)
        kept += F->IsSelected(key) ? 1 : 0;
    EXPECT_EQ(F->SelectList()->Count(), kept);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 8);
    ExpectWalk("F5, half the rows gone");
}

class FooterTotalsDuplicateKeys : public FooterTotals {
protected:
    void SetUp() override {
        Duplicate = true;
        FooterTotals::SetUp();
    }
};

TEST_F(FooterTotalsDuplicateKeys, RowsSharingAKeyAreWalked) {
    // Rows 1 and 2 (record numbers) share a key: a tick of one shows both
    // as selected, and the footer counts both, by the walk.
    ClickCell(G, kCheckCol, 1);
    ClickCell(G, kCheckCol, 2);
    ExpectWalk("tick the shared key");
    EXPECT_FALSE(FromTotals());
    EXPECT_EQ(FooterText(F, "l_ztbh", 0), QStringLiteral("2"));
    ClickCell(G, kCheckCol, 0);
    ClickCell(G, kCheckCol, 0);
    ExpectWalk("select all with a shared key");
    // Unticking one of the two takes one entry: its twin keeps both ticked.
    ClickCell(G, kCheckCol, 1);
    ASSERT_EQ(F->SelectList()->Count(), Rows - 1);
    EXPECT_TRUE(F->IsSelected(KeyAt(F, 1)));
    EXPECT_TRUE(F->IsSelected(KeyAt(F, 2)));
    for (int r = 1; r <= 3; ++r) {
        TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
        EXPECT_TRUE(F->IsCurrentRowSelected()) << "record " << r;
    }
    ExpectWalk("untick one of a shared key");
    F->acRefresh->Execute();
    ASSERT_EQ(F->SelectList()->Count(), Rows - 1);
    ExpectWalk("F5 with a shared key");
}

// Whether rows' keys are unique, by the key rule, for each kind of column.
TEST(RowKeysUnique, EqualKeysByTheRuleAreFoundInEveryKindOfColumn) {
    struct Case {
        const char* Name;
        DataTypeEnum Type;
        std::vector<Variant> Keys;
        bool Unique;
    };
    const Case cases[] = {
        {"integers", adInteger, {Variant(1), Variant(2), Variant(3)}, true},
        {"integers, one twice", adInteger, {Variant(1), Variant(2), Variant(1)}, false},
        {"texts", adVarWChar, {Variant(QStringLiteral("a1")), Variant(QStringLiteral("b1"))}, true},
        {"texts by case",
         adVarWChar,
         {Variant(QStringLiteral("b2")), Variant(QStringLiteral("a1")),
          Variant(QStringLiteral("A1"))},
         false},
        {"floats", adDouble, {Variant(0.5), Variant(1.5), Variant(-0.5)}, true},
        {"zero and minus zero", adDouble, {Variant(0.0), Variant(-0.0)}, false},
        {"null twice", adInteger, {Null(), Variant(0), Null()}, false},
        {"null and zero", adInteger, {Null(), Variant(0)}, true},
        {"currency", adCurrency, {Variant(1.25), Variant(1.2500)}, false},
    };
    for (const Case& c : cases) {
        auto store = std::make_shared<RowStore>();
        TColumnInfo info;
        info.Name = QStringLiteral("K");
        info.Type = c.Type;
        store->AddColumn(info);
        for (const Variant& key : c.Keys)
            store->AppendRow({key});
        RecordsetPtr rs = Recordset::Create(store);
        TStringList fields;
        fields.Add(QStringLiteral("K"));
        const int scale = c.Type == adInteger ? 0 : (c.Type == adCurrency ? 4 : -1);
        EXPECT_EQ(RowKeysUnique(fields, *rs, TRowKeyRule({scale})), c.Unique) << c.Name;
    }
}

} // namespace
