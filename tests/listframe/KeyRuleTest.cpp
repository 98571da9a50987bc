// The frame's key rule (TRowKeyRule): pairs of keys under a field's scale,
// every field type that can be a key read both ways (from the data set's
// field, as the current row, and from the stored rows, as a walk) against
// Locate, and a frame keyed on a numeric field used with real clicks, F5,
// the footer's row filter and "复制表格".
#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "listframe/RowKeyIndex.h"
#include "listframe/RowKeys.h"

namespace {

// The argument counts ten-thousandths, the unit of Currency: 11000 is 1.1 and 11050 is 1.105.
Variant Money(qint64 scaled) {
    return Variant(Currency::FromScaled(scaled));
}

struct PairCase {
    const char* name;
    // One entry for each key field, in the order of the fields. -1 stands for a field without a
    // scale.
    std::vector<int> scales;
    Variant a, b;
    bool same;
};

// One key column KEY of the given schema datatype, a NAME per row and an
// amount.
QString KeyXml(const QString& datatype, const QStringList& values) {
    // Numbers the rows from 1, so row 1 is n1 with amount 100 and row 2 is n2 with 200. The values
    // go into the attributes unescaped and must not contain an apostrophe, an ampersand or a
    // less-than sign.
    QString rows;
    for (int i = 0; i < values.size(); ++i)
        rows += QStringLiteral("\t<z:row KEY='%1' NAME='n%2' EN_JE='%3'/>\n")
                    .arg(values[i])
                    .arg(i + 1)
                    .arg((i + 1) * 100);
    // Only the schema text passes through arg(datatype); the rows are joined on afterwards, so a
    // percent sign in them would not be taken for a placeholder. KEY is declared as never null,
    // which means this data cannot cover null keys.
    return QStringLiteral(
               "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
               " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
               " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\n"
               "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\n"
               "<s:AttributeType name='KEY' rs:number='1' rs:writeunknown='true'>\n"
               "  <s:datatype %1 rs:maybenull='false'/></s:AttributeType>\n"
               "<s:AttributeType name='NAME' rs:number='2' rs:writeunknown='true'>\n"
               "  <s:datatype dt:type='string' dt:maxLength='20'/></s:AttributeType>\n"
               "<s:AttributeType name='EN_JE' rs:number='3' rs:writeunknown='true'>\n"
               "  <s:datatype dt:type='number' rs:dbtype='numeric' rs:scale='2' "
               "rs:precision='18' dt:maxLength='19' rs:fixedlength='true'/></s:AttributeType>\n"
               "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\n<rs:data>\n")
               .arg(datatype) +
           rows + QStringLiteral("</rs:data>\n</xml>\n");
}

const QString kNumeric2 =
    QStringLiteral("dt:type='number' rs:dbtype='numeric' rs:scale='2' "
                   "rs:precision='10' dt:maxLength='19' rs:fixedlength='true'");

} // namespace

// Runs each pair through Same in both orders and compares the hashes where the pair is meant to be
// equal.
TEST(RowKeyRule, NumbersAreEqualAtTheFieldsScaleAndEqualKeysHashAlike) {
    // At scale 2 both 1.1 and 1.1000000001 come to 110 hundredths and are the same key, while 1.11
    // comes to 111. At scale 6 the values 1.123456 and 1.123458 must stay apart, though both round
    // to 1.1235 at four decimals. 9007199254740993 is 2^53 + 1, which no Double can hold, so
    // comparing it as a Double would make it equal to its neighbour.
    const PairCase cases[] = {
        {"Currency and Double at scale 2", {2}, Money(11000), Variant(1.1), true},
        {"Double and a BCD 1.10 text", {2}, Variant(1.1), Variant("1.10"), true},
        {"Currency and Double without a scale", {-1}, Money(11000), Variant(1.1), true},
        {"Currency and Double at scale 4", {4}, Money(33001), Variant(3.3001), true},
        {"noise below the scale", {2}, Variant(1.1), Variant(1.1000000001), true},
        {"noise without a scale", {-1}, Variant(1.1), Variant(1.1000000001), false},
        {"a different cent", {2}, Variant(1.1), Variant(1.11), false},
        {"half a cent rounds alike both ways", {2}, Money(11050), Variant(1.105), true},
        {"an integer against its Double", {0}, Variant(7), Variant(7.0), true},
        {"an integer against Currency at scale 2", {2}, Variant(3), Money(30000), true},
        {"scale 6 tells what four decimals do not",
         {6},
         Variant(1.123456),
         Variant(1.123458),
         false},
        {"scale 6 Currency against Double", {6}, Money(11234), Variant(1.1234), true},
        {"beyond the scaled range by Double value", {2}, Variant(1e16), Variant(1e16), true},
        {"large integers exactly",
         {0},
         Variant(static_cast<long long>(9007199254740993LL)),
         Variant(static_cast<long long>(9007199254740992LL)),
         false},
        {"a large integer against its Double neighbour",
         {-1},
         Variant(static_cast<long long>(9007199254740993LL)),
         Variant(9007199254740992.0),
         false},
        {"an integer against Currency without a scale", {-1}, Variant(3), Money(30000), true},
        {"texts without regard to case", {-1}, Variant("Row1"), Variant("rOW1"), true},
        {"Null is only Null", {2}, Null(), Null(), true},
        {"Null is not Empty", {2}, Null(), Unassigned(), false},
        {"Null is not 0", {2}, Null(), Variant(0), false},
        {"Booleans by truth, True is -1", {-1}, Variant(true), Variant(-1), true},
        {"dates by value", {-1}, Variant::FromDate(45000.5), Variant(45000.5), true},
        {"arrays under each field's scale",
         {2, -1},
         VarArrayOf({Money(11000), Variant("A")}),
         VarArrayOf({Variant(1.1), Variant("a")}),
         true},
        {"arrays: the second field differs",
         {2, -1},
         VarArrayOf({Money(11000), Variant("A")}),
         VarArrayOf({Variant(1.1), Variant("b")}),
         false},
        {"an array is not a scalar", {2}, VarArrayOf({Variant(1)}), Variant(1), false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRowKeyRule rule(c.scales);
        EXPECT_EQ(rule.Same(c.a, c.b), c.same);
        EXPECT_EQ(rule.Same(c.b, c.a), c.same);
        // Every key must equal itself, Null and arrays included, or an entry could not be found
        // again by its own value.
        EXPECT_TRUE(rule.Same(c.a, c.a));
        // A text can be the same key as a number, as "1.10" and 1.1 are at scale 2, but the two
        // are not required to hash alike. Code that looks keys up by hash cannot count on finding
        // such a pair.
        const bool mixed = c.a.IsString() != c.b.IsString();
        if (c.same && !mixed) {
            // Equal keys with different hashes would be missed in a hash lookup. Unequal keys may
            // share a hash, so nothing is checked for them.
            EXPECT_EQ(rule.Hash(c.a), rule.Hash(c.b));
        }
    }
}

// For each type, loads a small list, reads every key both ways, checks the two against Locate and
// against each other, and finally takes the same keys through select all, painting and refresh.
TEST(RowKeyRule, EveryKeyFieldTypeReadBothWaysMatchesAsLocateDoes) {
    struct TypeCase {
        const char* name;
        QString datatype;
        // The values must differ from each other under the field's type and also without regard to
        // case, since each row is expected to match itself alone.
        QStringList values;
    };
    const TypeCase cases[] = {
        {"int", QStringLiteral("dt:type='int' dt:maxLength='4'"), {"1", "2", "3"}},
        {"i2", QStringLiteral("dt:type='i2' dt:maxLength='2'"), {"-1", "0", "30000"}},
        {"i8",
         QStringLiteral("dt:type='i8' dt:maxLength='8'"),
         {"9007199254740993", "9007199254740992", "1"}},
        {"ui1", QStringLiteral("dt:type='ui1' dt:maxLength='1'"), {"0", "7", "255"}},
        {"numeric scale 2", kNumeric2, {"1.1", "2.2", "3.3"}},
        {"numeric scale 4",
         QStringLiteral("dt:type='number' rs:dbtype='numeric' rs:scale='4' rs:precision='18' "
                        "dt:maxLength='19'"),
         {"1.1", "2.2", "3.3001"}},
        {"numeric scale 6",
         QStringLiteral("dt:type='number' rs:dbtype='numeric' rs:scale='6' rs:precision='18' "
                        "dt:maxLength='19'"),
         {"1.123456", "1.123458", "2.5"}},
        {"decimal scale 2",
         QStringLiteral("dt:type='number' rs:dbtype='decimal' rs:scale='2' rs:precision='10' "
                        "dt:maxLength='19'"),
         {"0.1", "0.2", "0.3"}},
        {"currency",
         QStringLiteral("dt:type='number' rs:dbtype='currency' dt:maxLength='8'"),
         {"1.1", "2.2", "3.3"}},
        {"float", QStringLiteral("dt:type='float' dt:maxLength='8'"), {"1.1", "2.2", "3.3"}},
        {"r4", QStringLiteral("dt:type='r4' dt:maxLength='4'"), {"1.1", "2.2", "3.3"}},
        {"dateTime",
         QStringLiteral("dt:type='dateTime' rs:dbtype='variantdate' dt:maxLength='16'"),
         {"2024-01-31T00:00:00", "2024-01-31T12:30:00", "2024-02-01T00:00:00"}},
        {"date",
         QStringLiteral("dt:type='date' dt:maxLength='6'"),
         {"2024-01-31", "2024-02-01", "2025-12-31"}},
        {"boolean", QStringLiteral("dt:type='boolean' dt:maxLength='2'"), {"True", "False"}},
        {"string", QStringLiteral("dt:type='string' dt:maxLength='10'"), {"a", "B", "ab"}},
        {"uuid",
         QStringLiteral("dt:type='uuid' dt:maxLength='16'"),
         {"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-00000000000A}"}},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHost host;
        auto* f = host.Add(alClient, QStringLiteral("KEY"));
        // The data has to be in place before RefreshList, which loads it.
        f->Xml = KeyXml(c.datatype, c.values);
        f->RefreshList();
        TADODataSet* ds = f->ADODataSet1;
        ASSERT_EQ(ds->RecordCount(), c.values.size());
        // Taken after the load, because the rule is derived from the opened data set and the
        // reader works on its record set.
        const TRowKeyRule rule = KeyRuleOf(ds, f->KeyFields());
        const TRowKeyReader reader(f->KeyFields(), *ds->Recordset());
        std::vector<Variant> current, stored;
        for (int r = 1; r <= ds->RecordCount(); ++r) {
            // Makes record r the active one for this block, so that CurrentKey reads that row.
            // Record numbers start at 1, the two vectors at 0.
            TDataSet::ActiveRecordScope at(*ds, r);
            current.push_back(f->CurrentKey());
            Variant k;
            // The reader wants the position of the stored row, which ActiveRow gives, and not the
            // record number r.
            reader.ReadStored(static_cast<std::uint32_t>(ds->ActiveRow()), k);
            stored.push_back(k);
        }
        for (int r = 0; r < ds->RecordCount(); ++r) {
            SCOPED_TRACE(r + 1);
            for (const Variant* key : {&current[r], &stored[r]}) {
                // Both readings must lead Locate to the same record. Partial matching is not asked
                // for, so "a" must not stop at "ab".
                ASSERT_TRUE(ds->Locate(QStringLiteral("KEY"), *key, loCaseInsensitive));
                EXPECT_EQ(ds->RecNo(), r + 1);
            }
            EXPECT_TRUE(rule.Same(current[r], stored[r]));
            EXPECT_EQ(rule.Hash(current[r]), rule.Hash(stored[r]));
            for (int s = 0; s < ds->RecordCount(); ++s)
                if (s != r) {
                    // Compares the current reading of one row with the stored reading of every
                    // other, so two neighbouring keys that fall together in either reading are
                    // caught.
                    EXPECT_FALSE(rule.Same(current[r], stored[s])) << s + 1;
                }
        }
        // Select all (the walk's keys), then every row paints checked (the
        // current row's keys), and F5 keeps them all.
        f->SetMultiSelect(true);
        // Switching multiple selection on may already have put the current row in the list. A
        // title click with some rows selected clears them, so the list is emptied first to make
        // the click select all.
        f->SelectList()->Clear();
        f->SelectTitleClick(f->ColumnByField(QStringLiteral("_Select"), false));
        ASSERT_EQ(f->SelectList()->Count(), ds->RecordCount());
        for (int r = 1; r <= ds->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*ds, r);
            EXPECT_TRUE(f->IsCurrentRowSelected()) << r;
        }
        f->RefreshList();
        EXPECT_EQ(f->SelectList()->Count(), ds->RecordCount());
    }
}

namespace {

// Grid columns with the check-box column first: 0 indicator, 1 "_Select".
constexpr int kCheckCol = 1;
// The first column of real data, which stands at 2 only while the check-box column is shown.
constexpr int kDataCol = 2;

// Sends a real click to whichever widget lies at the centre of the cell. Row 0 is the title row,
// so row 2 is the second record. The grid must be shown, or the cell has no rectangle; the
// assertion then leaves this helper only, and the calling test runs on with the failure recorded.
void ClickCell(TDBGridEh* grid, int col, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "cell " << col << "," << row;
    QPoint local;
    QWidget* w = HitWidget(grid, Centre(r), &local);
    QTest::mouseClick(w, Qt::LeftButton, keys, local);
}

// A shown list keyed on numeric(10, 2) values 1.1, 2.2, 3.3 with multiple
// selection on.
class NumericKeys : public ::testing::Test {
protected:
    // The host is shown before any cell is clicked, and multiple selection comes on after the rows
    // are loaded, so the current row is taken into the list. The first test counts on that one
    // entry.
    void SetUp() override {
        F = Host.Add(alClient, QStringLiteral("KEY"));
        F->Xml = KeyXml(kNumeric2, {"1.1", "2.2", "3.3"});
        Host.Show();
        F->RefreshList();
        F->SetMultiSelect(true);
        G = F->DBGridEh1;
    }
    // The rows the footer and the copy take.
    int RowsInSelection() {
        int n = 0;
        for (int r = 1; r <= F->ADODataSet1->RecordCount(); ++r) {
            // RowInSelection is asked while its row is the active record, as it would be during a
            // walk over the data.
            TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
            n += F->RowInSelection(r) ? 1 : 0;
        }
        return n;
    }
    // Counts the rows that would paint with a checked box by calling the column's cell handler for
    // each record, so it tests what the user sees and not the list itself.
    int CheckedRows() {
        int n = 0;
        for (int r = 1; r <= F->ADODataSet1->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
            // A fresh object for each row, so the state of one row cannot be counted again for the
            // next.
            TColCellParamsEh p;
            F->SelectColumnGetCellParams(nullptr, false, &p);
            n += p.CheckboxState == cbChecked ? 1 : 0;
        }
        return n;
    }
    FrameHost Host;
    // F and G point into what Host holds and are valid only as long as it lives.
    TTestListFrame* F = nullptr;
    TDBGridEh* G = nullptr;
};

} // namespace

// Goes through the selection with 1, 2, 3, 2 and 1 rows and checks that the list, the painted
// boxes and the row filter give the same count.
TEST_F(NumericKeys, SelectAllF5ClicksFooterAndCopyAgreeOnTheSelectedRows) {
    // The current row and a Ctrl click: keys read from the data set's
    // field (Currency); F5 checks them against the rows' keys (Double).
    ASSERT_EQ(F->SelectList()->Count(), 1);
    // Ctrl adds the second row to the first one, which is already in the list.
    ClickCell(G, kDataCol, 2, Qt::ControlModifier);
    ASSERT_EQ(F->SelectList()->Count(), 2);
    QTest::keyClick(G, Qt::Key_F5);
    EXPECT_EQ(F->SelectList()->Count(), 2);
    EXPECT_EQ(CheckedRows(), 2);

    ClickCell(G, kCheckCol, 0); // some selected: none
    ClickCell(G, kCheckCol, 0); // none selected: all
    ASSERT_EQ(F->SelectList()->Count(), 3);
    EXPECT_EQ(CheckedRows(), 3);
    EXPECT_EQ(RowsInSelection(), 3);

    // The list now holds the keys that select all read from the stored rows, so this refresh
    // checks the other origin of keys than the one above.
    QTest::keyClick(G, Qt::Key_F5);
    EXPECT_EQ(F->SelectList()->Count(), 3);
    EXPECT_EQ(CheckedRows(), 3);

    // A Ctrl click on row 2 deselects it; its check box does so for row 3.
    ClickCell(G, kDataCol, 2, Qt::ControlModifier);
    EXPECT_EQ(F->SelectList()->Count(), 2);
    ClickCell(G, kCheckCol, 3);
    EXPECT_EQ(F->SelectList()->Count(), 1);
    EXPECT_EQ(CheckedRows(), 1);
    EXPECT_EQ(RowsInSelection(), 1);

    // 复制表格 copies the titles and the one selected row (amount 100).
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The clipboard was filled with a single line beforehand, so a copy that did nothing would
    // give one line and fail the count below.
    F->CopyTableClick(nullptr);
    const QStringList lines =
        QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    // Only the first row has 100 in it; the other amounts are 200 and 300. This shows which row
    // was copied and not merely that one was.
    EXPECT_TRUE(lines[1].contains(QStringLiteral("100"))) << lines[1].toStdString(); // row 1
}

// Three texts go in. After the refresh "4.4" is gone because no row has that key, and the two that
// fit the first row remain as separate entries.
TEST_F(NumericKeys, EntriesThatMatchTheSameRowButNotEachOtherAreBothKept) {
    // "1.10" and "1.1" are different texts, and both read as the row's 1.1.
    F->SelectList()->Clear();
    F->SelectList()->Add(Variant("1.10"));
    F->SelectList()->Add(Variant("1.1"));
    F->SelectList()->Add(Variant("4.4"));
    QTest::keyClick(G, Qt::Key_F5);
    ASSERT_EQ(F->SelectList()->Count(), 2);
    // Each kept entry is the row's key now.
    for (int i = 0; i < 2; ++i) {
        // The text has been replaced by the numeric key of the row, so both entries now read 1.1.
        EXPECT_FALSE(F->SelectList()->Get(i).IsString()) << i;
        EXPECT_DOUBLE_EQ(F->SelectList()->Get(i).AsDouble(), 1.1) << i;
    }
}
