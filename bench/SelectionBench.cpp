// Bulk selection on 10^6 rows, with the ledger's footer declared (the row
// count, the accruals, the write-backs and the net, which follow the
// selection), against limits written without the product:
// - select all (a click on the "选择" title with nothing selected, and the
//   footer brought up to date) at most 1.5 times a pass over the raw columns
//   that packs each row's key into 64 bits, puts it into a hash set and sums
//   the amounts (lwlimits::TPackedKeySet);
// - a Shift-click range over every row of a sorted list likewise, the limit
//   taking the rows in the sorted order;
// and, measured against the same grid in the same run:
// - a tick of one check box (the footer brought up to date and the grid
//   repainted) at most 1.2 times the repaint alone;
// - a paint of the screenful of rows at the end of the list (where a search
//   of the selection list costs most) with every row selected at most 1.2
//   times the paint with none;
// - F5 (RefreshList: the rows read again from an ADO XML answer, as the
//   ledger reads the service's, then the selection checked against them and
//   the footer worked out) with every row selected at most 1.5 times F5 with
//   multiple selection on and nothing selected.
// The list is a ledger list (key L_ZTBH, D_RQ, L_TZLB) with multi-select on,
// shown, so the grid takes part. The program prints the ratios and exits
// non-zero when one is above the limit.

#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/ADOInt.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEhFooter.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "limits/PackedKeySet.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.5;
constexpr double kPaintLimit = 1.2;
constexpr double kRefreshLimit = 1.5;
constexpr int kRows = 1000000;
constexpr double kKeyBytesLimit = 100; // heap per selected key, its index included
const QString kSort = QStringLiteral("EN_JE DESC");

TBenchList* gList = nullptr;

TBenchList& List() {
    if (!gList) {
        // Amounts in a scrambled order, so the sort moves rows.
        const int books = RealisticAccountSets(kRows);
        gList = new TBenchList(
            LedgerListStore(
                kRows, [](int i) { return static_cast<double>((i * 7919LL) % kRows) * 0.37; },
                false, books),
            books);
        TlwFxjjthbtzFrm::DeclareTotals(*gList);
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        QCoreApplication::processEvents();
        gList->SetMultiSelect(true);
        QCoreApplication::processEvents();
    }
    return *gList;
}

// The limit: the packed keys of the rows (all stored rows, or the rows of
// the list's order) into a hash set, and their amounts summed, in one pass
// over the raw columns.
std::size_t PackedKeyPass(TBenchList& list, bool inOrder, lwlimits::TPackedKeyTotals& totals) {
    const RowStore& store = list.ADODataSet1->Recordset()->Rows();
    const auto ints = [&](const char* name) {
        return store.Column(store.IndexOf(QString::fromLatin1(name))).Ints().data();
    };
    const auto reals = [&](const char* name) {
        return store.Column(store.IndexOf(QString::fromLatin1(name))).Reals().data();
    };
    const TRowView view = list.ADODataSet1->RowView();
    static lwlimits::TPackedKeySet set;
    totals = set.Build(ints("L_ZTBH"), reals("D_RQ"), ints("L_TZLB"), reals("EN_JE"),
                       inOrder ? view.Perm : nullptr, inOrder ? view.Count : store.RowCount());
    return totals.Keys;
}

// Lets the deferred footer update (and the repaint it asks for) run.
void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The footer's row count (the first footer row under 账套).
double FooterCount(TBenchList& list) {
    return list.ColumnByField(QStringLiteral("L_ZTBH"), false)->Footers()->Items(0)->Number();
}

std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap that select-all on every row adds, per selected key: the
// selection list and the frame's index of it, measured on the fresh list
// (nothing selected before, so no storage of an earlier selection is
// reused).
double HeapPerSelectedKey() {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    list.SelectList()->Clear();
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    list.SelectTitleClick(check);
    // A membership question, as the next paint asks: the index is complete.
    Variant key;
    list.GetCurrentKey(key);
    benchmark::DoNotOptimize(list.IsSelected(key));
    const std::size_t after = HeapInUse();
    const int keys = list.SelectList()->Count();
    if (keys != kRows)
        return 1e9 + keys; // the selection is wrong: over any limit
    return static_cast<double>(after - before) / keys;
}

void BM_LimitAll(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    for (auto _ : state) {
        lwlimits::TPackedKeyTotals totals;
        const auto start = Clock::now();
        const std::size_t keys = PackedKeyPass(list, false, totals);
        SetIterationTime(state, start);
        benchmark::DoNotOptimize(totals);
        if (keys != kRows)
            state.SkipWithError("the limit missed rows");
    }
}

void BM_SelectAll(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    for (auto _ : state) {
        list.SelectList()->Clear();
        Settle();
        const auto start = Clock::now();
        list.SelectTitleClick(check);
        Settle();
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != kRows || FooterCount(list) != kRows)
            state.SkipWithError("select all missed rows");
    }
}

void BM_LimitSortedRange(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(kSort);
    for (auto _ : state) {
        lwlimits::TPackedKeyTotals totals;
        const auto start = Clock::now();
        const std::size_t keys = PackedKeyPass(list, true, totals);
        SetIterationTime(state, start);
        benchmark::DoNotOptimize(totals);
        if (keys != kRows)
            state.SkipWithError("the limit missed rows");
    }
}

// A plain click on the last row, then Shift-clicks on the first one: the
// grid makes the clicked row current before the mouse-down handler runs.
void BM_ShiftRangeSorted(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    list.ADODataSet1->SetSort(kSort);
    ds->SetRecNo(kRows);
    QCoreApplication::processEvents();
    // A point of the first data row in a data column.
    TDBGridEh* grid = list.DBGridEh1;
    const TRect title = grid->CellRect(2, 0);
    const int x = (title.Left + title.Right) / 2;
    int y = 0;
    while (y < grid->height() && grid->MouseCoord(x, y).Y != 1)
        ++y;
    if (y == grid->height() || grid->MouseCoord(x, y).X < 2) {
        state.SkipWithError("the grid shows no data cell");
        return;
    }
    list.GridMouseDown(list.DBGridEh1, mbLeft, ssLeft, x, y);
    ds->SetRecNo(1);
    for (auto _ : state) {
        Settle();
        const auto start = Clock::now();
        list.GridMouseDown(list.DBGridEh1, mbLeft, ssLeft | ssShift, x, y);
        Settle();
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != kRows || FooterCount(list) != kRows)
            state.SkipWithError("the range missed rows");
    }
}

// A point of the check box of the first data row.
bool CheckBoxPoint(TBenchList& list, int& x, int& y) {
    TDBGridEh* grid = list.DBGridEh1;
    const TRect title = grid->CellRect(1, 0);
    x = (title.Left + title.Right) / 2;
    for (y = 0; y < grid->height(); ++y)
        if (grid->MouseCoord(x, y).Y == 1)
            return grid->MouseCoord(x, y).X == 1;
    return false;
}

// Every row selected; then each run ticks (or unticks) the check box of the
// first shown row, the footer follows and the grid repaints, or (`tick`
// false) the grid repaints alone.
void Toggle(benchmark::State& state, bool tick) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    list.SelectList()->Clear();
    list.SelectTitleClick(check);
    list.ADODataSet1->SetRecNo(1);
    Settle();
    int x = 0, y = 0;
    if (!CheckBoxPoint(list, x, y)) {
        state.SkipWithError("the grid shows no check box");
        return;
    }
    const double before = FooterCount(list);
    for (auto _ : state) {
        const auto start = Clock::now();
        // Ten a run: one takes about a millisecond.
        for (int i = 0; i < 10; ++i) {
            // The tick repaints the grid through the event loop (Refresh),
            // the repaint alone the same way.
            if (tick)
                list.GridMouseDown(list.DBGridEh1, mbLeft, ssLeft, x, y);
            else
                list.DBGridEh1->Refresh();
            Settle();
            const QImage image = list.DBGridEh1->grab().toImage();
            benchmark::DoNotOptimize(image.constBits());
        }
        SetIterationTime(state, start);
    }
    // An even number of ticks: the footer is back where it was.
    if (FooterCount(list) != before || list.SelectList()->Count() != kRows)
        state.SkipWithError("the ticks lost the footer");
}
void BM_RepaintAlone(benchmark::State& state) {
    Toggle(state, false);
}
void BM_TickAndRepaint(benchmark::State& state) {
    Toggle(state, true);
}

// Selects every row (or none) and puts the last row current, shown.
void SelectEveryRow(TBenchList& list, bool every) {
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    list.SelectList()->Clear();
    if (every)
        list.SelectTitleClick(check);
    list.ADODataSet1->SetSort(QString());
    list.ADODataSet1->SetRecNo(kRows);
    QCoreApplication::processEvents();
}

void Paint(benchmark::State& state, bool every) {
    TBenchList& list = List();
    SelectEveryRow(list, every);
    const int selected = list.SelectList()->Count();
    for (auto _ : state) {
        // Ten paints a run: one takes about a millisecond.
        const auto start = Clock::now();
        for (int i = 0; i < 10; ++i) {
            const QImage image = list.DBGridEh1->grab().toImage();
            benchmark::DoNotOptimize(image.constBits());
        }
        SetIterationTime(state, start);
    }
    if (selected != (every ? kRows : 0))
        state.SkipWithError("the selection is not what the paint needs");
}
void BM_PaintNoneSelected(benchmark::State& state) {
    Paint(state, false);
}
void BM_PaintAllSelected(benchmark::State& state) {
    Paint(state, true);
}

void Refresh(benchmark::State& state, bool every) {
    TBenchList& list = List();
    SelectEveryRow(list, every);
    if (list.Answer.isEmpty())
        list.Answer = AdoXml::WriteText(*list.ADODataSet1->Recordset());
    for (auto _ : state) {
        Settle();
        const auto start = Clock::now();
        list.RefreshList();
        Settle();
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != (every ? kRows : 1))
            state.SkipWithError("the refresh lost selected rows");
    }
}
void BM_RefreshNoneSelected(benchmark::State& state) {
    Refresh(state, false);
}
void BM_RefreshAllSelected(benchmark::State& state) {
    Refresh(state, true);
    List().Answer.clear();
}

BENCHMARK(BM_LimitAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_SelectAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_LimitSortedRange)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_ShiftRangeSorted)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_RepaintAlone)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_TickAndRepaint)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_PaintNoneSelected)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_PaintAllSelected)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_RefreshNoneSelected)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_RefreshAllSelected)->Apply(ManualFastest<3, 1>);

} // namespace

int main(int argc, char** argv) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    const double keyBytes = HeapPerSelectedKey();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);
    std::vector<TRatioCheck> checks;
    AddRatio(checks, reporter, "select all, footer / packed-key hash set + sums, 10^6 rows",
             "BM_SelectAll", "BM_LimitAll", kLimit);
    AddRatio(checks, reporter, "sorted Shift-click range, footer / packed-key hash set + sums",
             "BM_ShiftRangeSorted", "BM_LimitSortedRange", kLimit);
    AddRatio(checks, reporter, "tick, footer and repaint / repaint alone, 10^6 rows",
             "BM_TickAndRepaint", "BM_RepaintAlone", kPaintLimit);
    AddRatio(checks, reporter, "paint, every row selected / none selected, 10^6 rows",
             "BM_PaintAllSelected", "BM_PaintNoneSelected", kPaintLimit);
    AddRatio(checks, reporter, "F5, every row selected / none selected, 10^6 rows",
             "BM_RefreshAllSelected", "BM_RefreshNoneSelected", kRefreshLimit);
    std::printf("heap per selected key after select-all, 10^6 rows: %.1f B (limit %.0f B)\n",
                keyBytes, kKeyBytesLimit);
    checks.push_back({"heap per selected key / 100 B, 10^6 rows", keyBytes / kKeyBytesLimit, 1.0});
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
