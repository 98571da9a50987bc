// The selection's running totals (TSelectionTotals through TRowSelection):
// the shown decimals of a mask, exact sums that come back to zero in any
// order, sums declared on fields that hold no numbers, and a shown list
// whose totals follow real clicks, ranges, select-all/none and F5 exactly
// as a walk over the rows its footer counts would sum them.
#include <QApplication>
#include <cmath>
#include <gtest/gtest.h>

#include "ListFrameFixture.h"
#include "RowStores.h"
#include "data/AdoXml.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/RowSelection.h"

namespace {

// The ledger fixture's rows with amounts of many decimals.
std::shared_ptr<const RowStore> LedgerRows(const QString& xml) {
    return AdoXml::Read(xml)->SharedRows();
}

TInt128 ScaledOf(double v, int decimals) {
    return TInt128::FromLongDouble(static_cast<long double>(v) * std::pow(10.0L, decimals));
}

std::string Text(const TInt128& v) {
    return v.ToString();
}

} // namespace

TEST(SelectionTotals, ShownDecimalsOfAMask) {
    const std::pair<const char*, int> cases[] = {
        {"#,##0.00", 2},  {"0", 0},        {"#,##0.##", 2}, {"0.000;(0.000)", 3},
        {"\"x.\"0.0", 1}, {"0.00E+00", 2}, {"\\.0", 0},     {"", 0},
    };
    for (const auto& [mask, decimals] : cases)
        EXPECT_EQ(TSelectionTotals::ShownDecimals(QString::fromUtf8(mask)), decimals) << mask;
}

// Only a mask that shows every number with fixed decimals, unscaled, gives
// the footer exact totals.
TEST(SelectionTotals, FixedDecimalsOfAMask) {
    const std::pair<const char*, int> cases[] = {
        {"#,##0.00", 2},  {"0", 0},      {"\"E%\"0.0", 1}, {"\\%0.00", 2},    {"0.000;(0.000)", -1},
        {"0.00E+00", -1}, {"0.00%", -1}, {"#,##0,", -1},   {"#,##0,.00", -1}, {"#,##0.##", 2},
    };
    for (const auto& [mask, decimals] : cases)
        EXPECT_EQ(TSelectionTotals::FixedDecimals(QString::fromUtf8(mask)), decimals) << mask;
}

// The fast scaling (RealFits) against the general one (Real) at the
// decimals the footers keep: values at and a hair from powers of ten, ties,
// the bounds of 64 bits and of 10^15, non-finite ones, and a sweep of
// magnitudes. Where the fast one answers it must give the same integer, and
// it must answer for the amounts a ledger holds.
TEST(SelectionTotals, FastScalingEqualsTheGeneralOne) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.01,
                                  0.1,
                                  0.3,
                                  1e-3,
                                  2.5,
                                  -2.5,
                                  0.125,
                                  1000.0,
                                  -4690.37,
                                  123456789012.34,
                                  99999999999999.99,
                                  999999999999999.9,
                                  1e15 - 1,
                                  1e15,
                                  5e6,
                                  9.2e6,
                                  -9.3e6,
                                  1e7 + 0.125,
                                  9.2e18,
                                  1e30,
                                  NAN,
                                  INFINITY,
                                  -INFINITY};
    for (int k = -3; k <= 16; ++k) {
        const double power = std::pow(10.0, k);
        double below = power;
        double above = power;
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, INFINITY);
            values.insert(values.end(), {below, above, -below, -above});
        }
        values.insert(values.end(), {power, power * (1 - 1e-12), power * (1 + 1e-12), -power});
    }
    std::uint64_t seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const double magnitude = std::pow(10.0, -4 + unit * 20);
        values.push_back((seed & 1) ? -magnitude : magnitude);
        // Cents, as amounts are written.
        values.push_back(std::round(magnitude * 100) / 100);
    }
    for (const int decimals : {0, 2, 6, 8, 12, 14, 18}) {
        const TSelectionTotals::TScale scale(decimals);
        for (const double v : values) {
            std::int64_t fits = 0;
            if (scale.RealFits(v, fits)) {
                ASSERT_EQ(Text(TInt128(fits)), Text(scale.Real(v)))
                    << decimals << " decimals, " << std::hexfloat << v;
                continue;
            }
            // Amounts up to 10^6 at up to 12 decimals fit 64 bits: only those
            // at a hair from a power of ten leave the fast way.
            const double m = std::fabs(v);
            if (decimals <= 12 && m >= 1e-3 && m < 1e6) {
                const double power = std::pow(10.0, std::round(std::log10(m)));
                EXPECT_LE(std::fabs(m / power - 1), 2e-12)
                    << decimals << " decimals, " << std::hexfloat << v;
            }
        }
    }
    // The general one's own answers: a large amount kept to its 15th
    // significant digit, nothing for a non-finite one or one of 10^30.
    const TSelectionTotals::TScale twelve(12);
    EXPECT_EQ(Text(twelve.Real(123456789012.34)), "123456789012340000000000");
    EXPECT_EQ(Text(twelve.Real(0.1)), "100000000000");
    EXPECT_EQ(Text(twelve.Real(NAN)), "0");
    EXPECT_EQ(Text(twelve.Real(1e30)), "0");
}

TEST(SelectionTotals, ExactInAnyOrderAndNothingFromFieldsWithoutNumbers) {
    QString xml = FixtureText("ledger.xml");
    xml.replace(QStringLiteral("EN_JE='100.5'"), QStringLiteral("EN_JE='0.1'"));
    xml.replace(QStringLiteral("EN_JE='20'"), QStringLiteral("EN_JE='0.2'"));
    xml.replace(QStringLiteral("EN_JE='30.25'"), QStringLiteral("EN_JE='123456789012.34'"));
    TSelectionTotals totals;
    totals.Declare(LedgerRows(xml),
                   {{QStringLiteral("EN_JE"), 6, QString(), {}},
                    {QStringLiteral("EN_JE"), 2, QStringLiteral("L_TZLB"), {{1, 1}, {2, -1}}},
                    {QStringLiteral("VC_BZ"), 2, QString(), {}},
                    {QStringLiteral("EN_JE"), 2, QStringLiteral("D_RQ"), {{1, 1}}},
                    {QStringLiteral("NOSUCH"), 2, QString(), {}}});
    ASSERT_TRUE(totals.Valid());
    EXPECT_TRUE(totals.Usable(0));
    EXPECT_TRUE(totals.Usable(1));
    EXPECT_FALSE(totals.Usable(2)) << "a text field";
    EXPECT_FALSE(totals.Usable(3)) << "a date as the sign field";
    EXPECT_FALSE(totals.Usable(4)) << "a missing field";

    totals.AddRow(0);
    totals.AddRow(1);
    EXPECT_EQ(Text(totals.Scaled(0)), "300000"); // 0.1 + 0.2 is 0.3 exactly
    EXPECT_EQ(totals.Rounded(0, 2), 0.3);
    EXPECT_EQ(Text(totals.Scaled(1)), "-10"); // 0.1 - 0.2
    totals.AddRow(2);
    totals.AddRow(6); // a Null amount counts nothing, its row does
    totals.AddRow(7);
    EXPECT_EQ(totals.RowCount(), 5);
    EXPECT_EQ(Text(totals.Scaled(0)), "123456789007640000"); // 0.3 + ...012.34 - 5
    // Away again in another order: exactly nothing left.
    for (std::uint32_t row : {2u, 7u, 0u, 6u, 1u})
        totals.RemoveRow(row);
    for (int i = 0; i < totals.Count(); ++i)
        EXPECT_EQ(Text(totals.Scaled(i)), "0") << i;
    EXPECT_EQ(totals.RowCount(), 0);
    totals.AddRow(99); // beyond the rows: ignored
    EXPECT_EQ(totals.RowCount(), 0);
}

// Many rows added in one pass sum exactly as rows added one by one: amounts
// scaled within 64 bits, past 10^15 and 64 bits, Nulls, every sign.
TEST(SelectionTotals, AddRowsSumsAsAddRowDoes) {
    const auto store = EmptyStore({{"EN_JE", adDouble}, {"L_TZLB", adInteger}});
    const double amounts[] = {0.1,    -0.2,  0.125, 2.5e-7, 123456789012.34, 9.99e14,
                              1.5e15, -3e17, 1e20,  1e-3,   999999999.995,   -0.005};
    const Variant kinds[] = {1, 2, 3, Null()};
    std::vector<std::uint32_t> rows;
    for (std::uint32_t i = 0; i < 20000; ++i) {
        const Variant amount = i % 13 == 12 ? Null() : Variant(amounts[i % 12] * (1 + i % 7));
        store->AppendRow({amount, kinds[i % 4]});
        rows.push_back(i);
    }
    rows.push_back(20000); // beyond the rows: ignored by both
    for (int decimals : {2, 6, 12}) {
        const std::vector<TAmountSum> sums = {
            {QStringLiteral("EN_JE"), decimals, QString(), {}},
            {QStringLiteral("EN_JE"), decimals, QStringLiteral("L_TZLB"), {{1, 1}, {2, -1}}},
            {QStringLiteral("EN_JE"), decimals, QStringLiteral("L_TZLB"), {{3, 2}}}};
        TSelectionTotals one, many;
        one.Declare(store, sums);
        many.Declare(store, sums);
        for (std::uint32_t row : rows)
            one.AddRow(row);
        many.AddRows(rows.data(), rows.size());
        EXPECT_EQ(many.RowCount(), one.RowCount()) << decimals;
        for (int i = 0; i < one.Count(); ++i)
            EXPECT_EQ(Text(many.Scaled(i)), Text(one.Scaled(i))) << decimals << " sum " << i;
    }
}

namespace {

constexpr int kCheckCol = 1;
constexpr int kDataCol = 3;

void ClickCell(TDBGridEh* grid, int col, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "cell " << col << "," << row;
    QPoint local;
    QWidget* w = HitWidget(grid, Centre(r), &local);
    QTest::mouseClick(w, Qt::LeftButton, keys, local);
}

// A shown ledger list with multiple selection on and totals of the amounts
// (all, and kind 1 minus kind 2) declared.
class Totals : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient);
        F->Xml.replace(QStringLiteral("EN_JE='30.25'"), QStringLiteral("EN_JE='30.123456'"));
        Host.Show();
        F->RefreshList();
        F->SetMultiSelect(true);
        G = F->DBGridEh1;
        TRecordsetKeyRows rows(F->KeyFields(), *F->ADODataSet1->Recordset());
        F->RowSelection()->DeclareTotals(
            {{QStringLiteral("EN_JE"), 2 + TSelectionTotals::kGuardDigits, QString(), {}},
             {QStringLiteral("EN_JE"),
              2 + TSelectionTotals::kGuardDigits,
              QStringLiteral("L_TZLB"),
              {{1, 1}, {2, -1}}}},
            rows);
    }
    // The totals the footer's walk takes: every row that RowInSelection
    // counts, amounts exact at six decimals.
    void ExpectTotalsOfTheWalk(const char* step) {
        SCOPED_TRACE(step);
        const TRowSelection* s = F->RowSelection();
        ASSERT_TRUE(s->TotalsCurrent());
        TDataSet* ds = F->ADODataSet1;
        TInt128 all, net;
        std::int64_t rows = 0;
        for (int r = 1; r <= ds->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*ds, r);
            if (F->SelectList()->Count() == 0 || !F->RowInSelection(r))
                continue;
            ++rows;
            TField* amount = ds->FieldByName(QStringLiteral("EN_JE"));
            if (amount->IsNull())
                continue;
            const TInt128 v = ScaledOf(amount->AsFloat(), 6);
            all += v;
            net += ds->FieldByName(QStringLiteral("L_TZLB"))->AsInteger() == 1 ? v : -v;
        }
        EXPECT_EQ(Text(s->Totals().Scaled(0)), Text(all));
        EXPECT_EQ(Text(s->Totals().Scaled(1)), Text(net));
        EXPECT_EQ(s->Totals().RowCount(), F->SelectList()->Count() == 0 ? 0 : rows);
    }
    FrameHost Host;
    TTestListFrame* F = nullptr;
    TDBGridEh* G = nullptr;
};

} // namespace

TEST_F(Totals, FollowClicksRangesSelectAllNoneAndF5) {
    ExpectTotalsOfTheWalk("the current row, selected when multiple selection started");
    ClickCell(G, kDataCol, 3, Qt::ControlModifier);
    ClickCell(G, kCheckCol, 8);
    ExpectTotalsOfTheWalk("a Ctrl click and a check box");
    ClickCell(G, kCheckCol, 1);
    ExpectTotalsOfTheWalk("a check box that deselects");
    ClickCell(G, kDataCol, 2);
    ExpectTotalsOfTheWalk("a plain click");
    ClickCell(G, kDataCol, 6, Qt::ShiftModifier);
    ExpectTotalsOfTheWalk("a Shift range");
    F->SetSortEnabled(true);
    F->ADODataSet1->SetSort(QStringLiteral("EN_JE DESC"));
    ClickCell(G, kDataCol, 2);
    ClickCell(G, kDataCol, 5, Qt::ShiftModifier);
    ExpectTotalsOfTheWalk("a Shift range in sorted order");
    ClickCell(G, kCheckCol, 0);
    ExpectTotalsOfTheWalk("select none");
    ClickCell(G, kCheckCol, 0);
    ExpectTotalsOfTheWalk("select all");

    // F5 with one row gone, one refused and the amounts changed.
    F->Xml = WithoutRow(F->Xml, QStringLiteral("Row4"));
    F->Xml.replace(QStringLiteral("EN_JE='7'"), QStringLiteral("EN_JE='7.5'"));
    F->OnCanSelect = TCanSelectEvent(F, [](const Variant& key, bool& can) {
        can = !(key[0].AsInteger() == 1 && key[2].AsInteger() == 2); // Row2
    });
    QTest::keyClick(G, Qt::Key_F5);
    ExpectTotalsOfTheWalk("F5");
    ClickCell(G, kCheckCol, 3);
    ExpectTotalsOfTheWalk("a check box after F5");

    // A host edits the list itself: the totals say they are out of date
    // until they are counted again.
    F->SelectList()->Delete(0);
    EXPECT_FALSE(F->RowSelection()->TotalsCurrent());
    TRecordsetKeyRows rows(F->KeyFields(), *F->ADODataSet1->Recordset());
    F->RowSelection()->RecountTotals(rows);
    ExpectTotalsOfTheWalk("counted again");
}
