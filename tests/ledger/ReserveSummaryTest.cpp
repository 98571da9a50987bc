// The summary by account set: the model's sums and dates over hand-made rows
// (Null amounts and kinds, an account set without rows, one row, 10^6 rows in
// one set, dates up to 9999-12-31), and the summary frame over a ledger
// frame: its footer against the ledger's footer, and following a selection.
#include <gtest/gtest.h>

#include <QDate>
#include <QTest>
#include <cmath>

#include "LedgerTestService.h"
#include "RowStores.h"
#include "data/ADODB.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFooter.h"
#include "ledger/ReserveSummary.h"
#include "ledger/ReserveSummaryFrm.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "listframe/SelectionTotals.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

namespace {

// "yyyy-mm-dd" as a TDateTime.
TDateTime Day(const char* iso) {
    // The text must be a real ISO date: an invalid QDate answers 0 for year, month and day, and
    // those zeros would go straight into EncodeDate.
    const QDate d = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return EncodeDate(d.year(), d.month(), d.day());
}

// One hand-made ledger row. Three of the fields are Variants, so that a case can leave out the
// account set, the kind or the amount with Null().
struct TRow {
    Variant Book;
    const char* Date; // nullptr: Null
    Variant Kind;
    Variant Amount;
};

// Builds a store with the four columns given here. Code below depends on their order: column 0 is
// read as the account set by position.
std::shared_ptr<RowStore> Rows(const std::vector<TRow>& rows) {
    auto store = EmptyStore(
        {{"l_ztbh", adInteger}, {"d_rq", adDate}, {"l_tzlb", adInteger}, {"en_je", adDouble}});
    // AppendRow takes its values by position, so they must stay in the order of the column list
    // above.
    for (const TRow& r : rows)
        store->AppendRow(
            {r.Book, r.Date ? Variant::FromDate(Day(r.Date)) : Null(), r.Kind, r.Amount});
    return store;
}

// Turns a scaled 128-bit sum back into an amount, so that the tests can compare with plain
// literals.
double Shown(const TInt128& v) {
    return TReserveSummary::Shown(v);
}

TEST(ReserveSummaryTest, TotalsEachAccountSetThatHasRows) {
    const auto store = Rows({
        {3, "2024-01-31", 1, 1.25},
        {1, "9999-12-31", 1, 2.0},
        {3, "2024-03-31", 2, 0.5},
        {3, "2024-02-29", 1, Null()}, // counts, sums nothing
        {2, "2024-01-31", 1, 7.0},    // left out below
        {1, nullptr, Null(), 9.0},    // a Null kind: counts, sums nothing
        {Null(), "2023-12-31", 2, 0.25},
    });
    TReserveSummary summary;
    // A view with a null index pointer walks the rows in stored order. Rows count from 0, so row 4
    // is the fifth one, the only row of account set 2.
    summary.Build(store, TRowView{nullptr, store->RowCount()},
                  [](std::uint32_t row) { return row != 4; });

    struct TExpected {
        bool HasBook;
        std::int64_t Book;
        std::int64_t Rows;
        double Accrued, WrittenBack, Net;
        const char* First;
        const char* Last;
    };
    // The Null set comes first, then the numbered sets ascending, whatever the row order was. Set
    // 3 has three rows: 1.25 accrued (the Null amount adds nothing) and 0.5 written back, net
    // 0.75. The undated row of set 1 raises its count to 2 but leaves both of its dates at
    // 9999-12-31.
    const TExpected expected[] = {
        {false, 0, 1, 0, 0.25, -0.25, "2023-12-31", "2023-12-31"},
        {true, 1, 2, 2.0, 0, 2.0, "9999-12-31", "9999-12-31"},
        {true, 3, 3, 1.25, 0.5, 0.75, "2024-01-31", "2024-03-31"},
    };
    // An ASSERT, because the loop below indexes Entries() by the size of the expected table.
    ASSERT_EQ(summary.Entries().size(), std::size(expected)) << "account set 2 has no rows";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const TReserveSummaryEntry& e = summary.Entries()[i];
        EXPECT_EQ(e.HasBook, expected[i].HasBook);
        EXPECT_EQ(e.Book, expected[i].Book);
        EXPECT_EQ(e.Rows, expected[i].Rows);
        // Comparing doubles with == holds here, as amounts such as 1.25, 0.5 and 0.25 are exact in
        // binary.
        EXPECT_EQ(Shown(e.Accrued), expected[i].Accrued);
        EXPECT_EQ(Shown(e.WrittenBack), expected[i].WrittenBack);
        EXPECT_EQ(Shown(e.Net()), expected[i].Net);
        ASSERT_TRUE(e.HasDates);
        EXPECT_EQ(e.First, Day(expected[i].First));
        EXPECT_EQ(e.Last, Day(expected[i].Last));
    }
    // Seven rows less the one filtered out; the net is -0.25 + 2.0 + 0.75 = 2.5.
    EXPECT_EQ(summary.Total().Rows, 6);
    EXPECT_EQ(Shown(summary.Total().Net()), 2.5);

    // As a recordset: one row per entry, Null for the missing account set.
    const RecordsetPtr rs = summary.ToRecordset();
    ASSERT_EQ(rs->RecordCount(), 3);
    // Value takes the column first, then the row: (1, 2) is the row count of the third entry and
    // (4, 2) its net amount.
    EXPECT_TRUE(VarIsNull(rs->Rows().Value(0, 0)));
    EXPECT_EQ(rs->Rows().Value(1, 2).AsInteger(), 3);
    EXPECT_EQ(rs->Rows().Value(4, 2).AsDouble(), 0.75);
}

TEST(ReserveSummaryTest, OneRowAndNoRows) {
    TReserveSummary summary;
    const auto one = Rows({{5, "2024-06-30", 2, 3.5}});
    summary.Build(one, TRowView{nullptr, 1});
    ASSERT_EQ(summary.Entries().size(), 1u);
    // The single row is of kind 2, a write-back, so its 3.5 enters the net with a minus sign.
    EXPECT_EQ(Shown(summary.Entries()[0].Net()), -3.5);

    const auto none = Rows({});
    // The same summary object is built again on purpose: a second Build must replace the entries
    // and the total of the first, not add to them.
    summary.Build(none, TRowView{nullptr, 0});
    EXPECT_TRUE(summary.Entries().empty());
    EXPECT_EQ(summary.Total().Rows, 0);
    EXPECT_EQ(summary.ToRecordset()->RecordCount(), 0);
}

TEST(ReserveSummaryTest, AMillionRowsInOneSetSumExactly) {
    // 0.01 has no exact double: a running double sum of a million of them
    // drifts in the eighth decimal, the exact sum does not.
    auto store = Rows({});
    const int rows = 1'000'000;
    // Kinds alternate between 1 and 2, so each gets 500,000 rows of 0.01, which is 5000. The dates
    // run through 45000 to 45000 + 3999 = 48999 over and over.
    for (int i = 0; i < rows; ++i)
        store->AppendRow({7, Variant::FromDate(45000.0 + i % 4000), 1 + i % 2, 0.01});
    TReserveSummary summary;
    summary.Build(store, TRowView{nullptr, store->RowCount()});
    ASSERT_EQ(summary.Entries().size(), 1u);
    const TReserveSummaryEntry& e = summary.Entries()[0];
    EXPECT_EQ(e.Rows, rows);
    EXPECT_EQ(Shown(e.Accrued), 5000.0);
    EXPECT_EQ(Shown(e.WrittenBack), 5000.0);
    EXPECT_EQ(Shown(e.Net()), 0.0);
    EXPECT_EQ(e.First, 45000.0);
    EXPECT_EQ(e.Last, 48999.0);
}

// The summary's one pass (64-bit sums with a 128-bit spill) against the
// ledger footer's running totals (TSelectionTotals declared as its signed
// sums) fed the same rows set by set: a table of row sets, each also in
// reverse order and under a selection of every third row.
TEST(ReserveSummaryTest, SumsEqualTheFootersTotalsSetBySet) {
    // The Nulls recur at the coprime steps 7, 11, 13 and 17, so they meet in many combinations;
    // row 0 has date, kind and amount Null at once. Set 0 occurs beside the Null set and must not
    // be merged with it. Kind 3 belongs to neither of the sums declared below.
    std::vector<TRow> mixed;
    for (int i = 0; i < 300; ++i)
        mixed.push_back({i % 7 == 6 ? Null() : Variant(i % 5), i % 11 == 0 ? nullptr : "2024-05-31",
                         i % 13 == 0 ? Null() : Variant(1 + i % 3),
                         i % 17 == 0 ? Null() : Variant(0.01 * i + 1000.37)});
    // 9.1e6 at 12 decimals: two of one sign in a row pass 2^63 either way.
    std::vector<TRow> overflowing;
    // Rows i and i + 1 of a pair share j but differ in kind, so each kind gets the same run of
    // signs. In units of 9.1e6 its running sum goes 1, 2, 1, 0, -1, -2, -1, 0. One unit scaled is
    // 9.1e18 and still fits below 2^63, about 9.22e18; two units do not.
    for (int i = 0; i < 40; ++i) {
        const int j = i / 2 % 8; // + + - - - - + + for each kind
        overflowing.push_back({1, "2024-01-31", 1 + i % 2, (j < 2 || j >= 6 ? 1 : -1) * 9.1e6 + i});
    }
    const struct {
        const char* Name;
        std::vector<TRow> Rows;
    } cases[] = {
        {"null amounts, kinds, dates, sets", mixed},
        {"one row", {{4, "2024-02-29", 2, 12.345}}},
        {"all in one set",
         {{9, "2024-01-01", 1, 0.1}, {9, "2024-01-02", 1, 0.2}, {9, "2024-01-03", 2, 0.3}}},
        {"near 9999-12",
         {{2, "9999-12-31", 1, 1.5}, {2, "9999-11-30", 2, 0.25}, {3, "9999-12-01", 1, 1e14}}},
        {"at a hair from powers of ten",
         {{1, "2024-01-31", 1, 999.9999999999999},
          {1, "2024-01-31", 2, 1e15},
          {2, "2024-01-31", 1, 1e-3}}},
        {"sums past 64 bits", overflowing},
        {"large and odd set numbers",
         {{Variant(std::int64_t{1} << 40), "2024-01-31", 1, 5.5}, {-3, "2024-01-31", 2, 1.0}}},
    };
    // Both sums read the same amount column and are told apart by the kind: index 0 takes kind 1,
    // index 1 takes kind 2. Scaled(0) and Scaled(1) below rely on this order. Sharing
    // KeptDecimals() with the summary puts both sides on the same scale.
    const std::vector<TAmountSum> sums = {
        {QStringLiteral("en_je"),
         TReserveSummary::KeptDecimals(),
         QStringLiteral("l_tzlb"),
         {{1, 1}}},
        {QStringLiteral("en_je"),
         TReserveSummary::KeptDecimals(),
         QStringLiteral("l_tzlb"),
         {{2, 1}}},
    };
    for (const auto& c : cases) {
        const auto store = Rows(c.Rows);
        // The view gets only a bare pointer into this vector, so the vector must outlive the walks
        // and not be resized. For three rows it holds 2, 1, 0.
        std::vector<std::uint32_t> reversed(store->RowCount());
        for (std::size_t i = 0; i < reversed.size(); ++i)
            reversed[i] = static_cast<std::uint32_t>(reversed.size() - 1 - i);
        const std::function<bool(std::uint32_t)> everyThird = [](std::uint32_t row) {
            return row % 3 == 0;
        };
        // An empty Keep stands for every row. The loops below test it before calling it, since
        // calling an empty std::function throws.
        const struct {
            const char* Name;
            TRowView View;
            std::function<bool(std::uint32_t)> Keep;
        } walks[] = {{"stored order", {nullptr, store->RowCount()}, {}},
                     {"reversed", {reversed.data(), reversed.size()}, {}},
                     {"selected", {nullptr, store->RowCount()}, everyThird}};
        for (const auto& w : walks) {
            SCOPED_TRACE(std::string(c.Name) + ", " + w.Name);
            TReserveSummary summary;
            summary.Build(store, w.View, w.Keep);
            const TColumnData& books = store->Column(0);
            std::int64_t rows = 0;
            for (const TReserveSummaryEntry& e : summary.Entries()) {
                // A new totals object for each entry, fed only that entry's rows in the order of
                // the walk.
                TSelectionTotals footer;
                footer.Declare(store, sums);
                for (std::size_t i = 0; i < w.View.Count; ++i) {
                    const std::uint32_t row = w.View.Row(i);
                    // IsNull(row) == HasBook is true exactly when the two disagree: a Null row
                    // against a numbered entry, or a numbered row against the Null entry. That
                    // test comes before Int(row), so a Null cell is never read as a number.
                    if ((w.Keep && !w.Keep(row)) || books.IsNull(row) == e.HasBook ||
                        (e.HasBook && books.Int(row) != e.Book))
                        continue;
                    footer.AddRow(row);
                }
                EXPECT_EQ(e.Rows, footer.RowCount()) << e.Book;
                // The text of the scaled integers is compared, not their doubles: a double holds
                // 15 to 17 digits and could hide a difference in the last ones.
                EXPECT_EQ(e.Accrued.ToString(), footer.Scaled(0).ToString()) << e.Book;
                EXPECT_EQ(e.WrittenBack.ToString(), footer.Scaled(1).ToString()) << e.Book;
                rows += e.Rows;
            }
            // The checks per entry would miss a row that landed in no entry, so the whole walk is
            // totalled once more and compared with the entry counts together and with Total().
            TSelectionTotals all;
            all.Declare(store, sums);
            for (std::size_t i = 0; i < w.View.Count; ++i)
                if (!w.Keep || w.Keep(w.View.Row(i)))
                    all.AddRow(w.View.Row(i));
            EXPECT_EQ(rows, all.RowCount()) << "each row in one entry";
            EXPECT_EQ(summary.Total().Rows, all.RowCount());
            EXPECT_EQ(summary.Total().Accrued.ToString(), all.Scaled(0).ToString());
            EXPECT_EQ(summary.Total().WrittenBack.ToString(), all.Scaled(1).ToString());
        }
    }
}

TEST(ReserveSummaryTest, MissingColumnIsAClearError) {
    // The view is empty, so the error has to come from looking up the columns and not from reading
    // a row.
    const auto store = EmptyStore({{"l_ztbh", adInteger}});
    TReserveSummary summary;
    // A try block in place of EXPECT_THROW, because the message must name the missing column.
    // FAIL() returns from the test when nothing is thrown.
    try {
        summary.Build(store, TRowView{nullptr, 0});
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("d_rq")));
    }
}

// Puts a ledger frame and a summary frame that reads from it on one form, both fed by a test
// service. The service is registered before the frames are created, and the ledger is loaded
// before the summary is attached to it.
class ReserveSummaryFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        THostServices services;
        services.BusinessService = FService.AsService();
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        RegisterHostServices(services);
        TNumberFormat separators;
        SetNumberFormat(separators);
        FForm = Create<TForm>(nullptr);
        FForm->resize(700, 300);
        // Amounts whose double sums differ from their exact sums in the last
        // shown digit unless summed with care.
        const struct {
            int Book;
            const char* Date;
            int Kind;
            double Amount;
        } rows[] = {{1, "2024-01-31", 1, 0.10000001}, {3, "2024-02-29", 1, 1234567.12345671},
                    {1, "2024-03-31", 2, 0.20000002}, {5, "2024-03-31", 1, 0.30000003},
                    {3, "2024-04-30", 2, 1.00000001}, {5, "2024-05-31", 2, 0.00000001}};
        // The six rows fall into sets 1, 3 and 5, two each. Kind 1 adds up to 1234567.52345675 and
        // kind 2 to 1.20000004, so the net is 1234566.32345671.
        for (const auto& r : rows) {
            TLedgerTestRow row;
            row.Book = r.Book;
            row.Date = QString::fromLatin1(r.Date);
            row.Kind = r.Kind;
            row.Amount = r.Amount;
            FService.Rows << row;
        }
        FLedger = dynamic_cast<TlwFxjjthbtzFrm*>(
            CreateFxjjthbtzFrm(FForm, 1, TBuildParamEvent(FForm, [](QString& param) {
                                   param = QStringLiteral("<param><ztbh>1,3,5</ztbh></param>");
                                   return true;
                               })));
        FLedger->RefreshList();
        FSummary = Create<TReserveSummaryFrm>(FForm);
        // SetSource fills the summary at once: the first test reads its three records without a
        // call to CheckSource.
        FSummary->SetSource(FLedger);
    }
    void TearDown() override {
        // The form goes first, while the services and the number format its frames were set up
        // with are still in place.
        FForm->Free();
        ResetNumberFormat();
        ClearHostServices();
    }

    // Passing false means that a missing column is not created but answered with nullptr, so the
    // field must be one the summary has.
    QString SummaryFooter(const char* field) const {
        return FSummary->ColumnByField(QString::fromLatin1(field), false)
            ->Footers()
            ->Items(0)
            ->Text();
    }
    // The ledger's footer texts are brought up to date before they are read. Row 0 holds the
    // accrued sum, row 1 the written-back sum and row 2 the net.
    QString LedgerFooter(int row) const {
        FLedger->UpdateFooterRows();
        return FLedger->ColumnByField(QStringLiteral("en_je"), false)
            ->Footers()
            ->Items(row)
            ->Text();
    }

    TLedgerTestService FService;
    TForm* FForm = nullptr;
    TlwFxjjthbtzFrm* FLedger = nullptr;
    TReserveSummaryFrm* FSummary = nullptr;
};

TEST_F(ReserveSummaryFrameTest, FooterEqualsTheLedgersFooter) {
    ASSERT_EQ(FSummary->DBGridEh1->DataSet()->RecordCount(), 3);
    EXPECT_EQ(SummaryFooter("en_jt"), LedgerFooter(0));
    EXPECT_EQ(SummaryFooter("en_hb"), LedgerFooter(1));
    EXPECT_EQ(SummaryFooter("en_je"), LedgerFooter(2));
    EXPECT_EQ(SummaryFooter("l_hs"), QStringLiteral("6"));
    // The account sets show by name, as in the ledger.
    FSummary->DBGridEh1->DataSet()->First();
    EXPECT_EQ(FSummary->ColumnByField(QStringLiteral("l_ztbh"), false)->DisplayText(),
              FLedger->ColumnByField(QStringLiteral("l_ztbh"), false)->PickList()->Strings(0));
    // Nothing changed: no rebuild.
    EXPECT_FALSE(FSummary->CheckSource());
}

TEST_F(ReserveSummaryFrameTest, FollowsTheSelectionAndANewQuery) {
    FLedger->SetMultiSelect(true);
    FLedger->DBGridEh1->DataSet()->First();
    FLedger->RowSelection()->Add(FLedger->CurrentKey());
    // The first call notices the new selection and schedules a rebuild; the second finds it
    // already scheduled and answers false.
    ASSERT_TRUE(FSummary->CheckSource());
    EXPECT_FALSE(FSummary->CheckSource()) << "one rebuild per turn of the event loop";
    // The rebuild needs the event loop, which this macro keeps running until nothing is pending or
    // five seconds have passed.
    QTRY_VERIFY_WITH_TIMEOUT(!FSummary->RebuildPending(), 5000);
    ASSERT_EQ(FSummary->DBGridEh1->DataSet()->RecordCount(), 1);
    EXPECT_EQ(SummaryFooter("l_hs"), QStringLiteral("1"));
    EXPECT_EQ(SummaryFooter("en_je"), LedgerFooter(2));

    FLedger->RowSelection()->Clear();
    // Keeps the first two rows, one of set 1 and one of set 3, hence the row count of 2 below.
    FService.Rows.resize(2);
    FLedger->RefreshList();
    // Rows still selected after the reload would narrow the summary, so the selection is emptied
    // before the check.
    if (FLedger->RowSelection()->Count() > 0)
        FLedger->RowSelection()->Clear();
    ASSERT_TRUE(FSummary->CheckSource());
    QTRY_VERIFY_WITH_TIMEOUT(!FSummary->RebuildPending(), 5000);
    EXPECT_EQ(SummaryFooter("l_hs"), QStringLiteral("2"));
    EXPECT_EQ(SummaryFooter("en_je"), LedgerFooter(2));
}

} // namespace
