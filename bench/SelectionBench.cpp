// Bulk selection on 10^6 rows must cost at most 1.5 times walking a
// read-only recordset clone and building each row's key:
// - select all (a click on the "选择" title with nothing selected) against a
//   walk of a clone with the recordset's filter;
// - a Shift-click range over every row of a sorted list against a walk of a
//   clone with the recordset's filter and sort, from the first row to the
//   last.
// and, measured against the same work with nothing selected:
// - a paint of the screenful of rows at the end of the list (where a search
//   of the selection list costs most) with every row selected at most 1.2
//   times the paint with none;
// - F5 (RefreshList: the rows read again from an ADO XML answer, as the
//   ledger reads the service's, then the selection checked against them)
//   with every row selected at most 1.5 times F5 with none;
// - select all and F5 with every row selected, likewise, while the selection
//   keeps running totals of the amounts (all, and kind 1 minus kind 2).
// The list is a ledger list (key L_ZTBH, D_RQ, L_TZLB) with multi-select on,
// shown, so the grid takes part. Both sides are measured in the same run;
// the program prints the ratios and exits non-zero when one is above the
// limit.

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
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        QCoreApplication::processEvents();
        gList->SetMultiSelect(true);
    }
    return *gList;
}

// The walk alone: a read-only clone with the recordset's filter (and sort),
// every key of the rows from `from` to `to` built and dropped.
int WalkClone(TBenchList& list, bool withSort, int from, int to) {
    const Recordset& rs = *list.ADODataSet1->Recordset();
    const RecordsetPtr clone = rs.Clone(adLockReadOnly);
    if (!rs.Filter().isEmpty())
        clone->SetFilter(rs.Filter());
    if (withSort && !rs.Sort().isEmpty())
        clone->SetSort(rs.Sort());
    clone->SetAbsolutePosition(from);
    int keys = 0;
    while (!clone->adoEOF() && clone->AbsolutePosition() <= to) {
        Variant key;
        list.ReadRowKey(list.ADODataSet1, clone.get(), key);
        benchmark::DoNotOptimize(key);
        ++keys;
        clone->MoveNext();
    }
    return keys;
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

void BM_WalkAll(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    for (auto _ : state) {
        const auto start = Clock::now();
        const int keys = WalkClone(list, false, 1, kRows);
        SetIterationTime(state, start);
        if (keys != kRows)
            state.SkipWithError("the walk missed rows");
    }
}

void BM_SelectAll(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    for (auto _ : state) {
        list.SelectList()->Clear();
        const auto start = Clock::now();
        list.SelectTitleClick(check);
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != kRows)
            state.SkipWithError("select all missed rows");
    }
}

void BM_WalkSortedRange(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(kSort);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int keys = WalkClone(list, true, 1, kRows);
        SetIterationTime(state, start);
        if (keys != kRows)
            state.SkipWithError("the walk missed rows");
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
        const auto start = Clock::now();
        list.GridMouseDown(list.DBGridEh1, mbLeft, ssLeft | ssShift, x, y);
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != kRows)
            state.SkipWithError("the range missed rows");
    }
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
        const auto start = Clock::now();
        list.RefreshList();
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

// Totals of the amounts (all, and kind 1 minus kind 2) kept by the
// selection; `on` false forgets them.
void KeepTotals(TBenchList& list, bool on) {
    TRowSelection* selection = list.RowSelection();
    if (!on) {
        selection->ForgetTotals();
        return;
    }
    TRecordsetKeyRows rows(list.KeyFields(), *list.ADODataSet1->Recordset());
    selection->DeclareTotals(
        {{QStringLiteral("EN_JE"), 2 + TSelectionTotals::kGuardDigits, QString(), {}},
         {QStringLiteral("EN_JE"),
          2 + TSelectionTotals::kGuardDigits,
          QStringLiteral("L_TZLB"),
          {{1, 1}, {2, -1}}}},
        rows);
}

void BM_SelectAllWithTotals(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    TColumnEh* check = list.ColumnByField(QStringLiteral("_Select"), false);
    list.SelectList()->Clear();
    KeepTotals(list, true);
    for (auto _ : state) {
        list.RowSelection()->Clear();
        const auto start = Clock::now();
        list.SelectTitleClick(check);
        SetIterationTime(state, start);
        if (list.SelectList()->Count() != kRows || !list.RowSelection()->TotalsCurrent() ||
            list.RowSelection()->Totals().RowCount() != kRows)
            state.SkipWithError("select all missed rows or totals");
    }
    KeepTotals(list, false);
}

void BM_RefreshAllSelectedWithTotals(benchmark::State& state) {
    TBenchList& list = List();
    SelectEveryRow(list, true);
    KeepTotals(list, true);
    Refresh(state, true);
    if (!list.RowSelection()->TotalsCurrent() || list.RowSelection()->Totals().RowCount() != kRows)
        state.SkipWithError("the refresh lost the totals");
    KeepTotals(list, false);
    List().Answer.clear();
}

BENCHMARK(BM_WalkAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_SelectAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_WalkSortedRange)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_ShiftRangeSorted)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_PaintNoneSelected)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_PaintAllSelected)->Apply(ManualFastest<9, 1>);
BENCHMARK(BM_RefreshNoneSelected)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_RefreshAllSelected)->Apply(ManualFastest<3, 1>);
BENCHMARK(BM_SelectAllWithTotals)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_RefreshAllSelectedWithTotals)->Apply(ManualFastest<3, 1>);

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
    AddRatio(checks, reporter, "select all / clone walk building the keys, 10^6 rows",
             "BM_SelectAll", "BM_WalkAll", kLimit);
    AddRatio(checks, reporter, "sorted Shift-click range / clone walk building the keys",
             "BM_ShiftRangeSorted", "BM_WalkSortedRange", kLimit);
    AddRatio(checks, reporter, "paint, every row selected / none selected, 10^6 rows",
             "BM_PaintAllSelected", "BM_PaintNoneSelected", kPaintLimit);
    AddRatio(checks, reporter, "F5, every row selected / none selected, 10^6 rows",
             "BM_RefreshAllSelected", "BM_RefreshNoneSelected", kRefreshLimit);
    AddRatio(checks, reporter, "select all keeping totals / clone walk building the keys",
             "BM_SelectAllWithTotals", "BM_WalkAll", kLimit);
    AddRatio(checks, reporter, "F5, every row selected, totals kept / none selected",
             "BM_RefreshAllSelectedWithTotals", "BM_RefreshNoneSelected", kRefreshLimit);
    std::printf("heap per selected key after select-all, 10^6 rows: %.1f B (limit %.0f B)\n",
                keyBytes, kKeyBytesLimit);
    checks.push_back({"heap per selected key / 100 B, 10^6 rows", keyBytes / kKeyBytesLimit, 1.0});
    const int over = PrintChecks(checks);
    if (reporter.Errors)
        std::printf("a run failed\n");
    return over == 0 && !reporter.Errors ? 0 : 1;
}
