// A list refresh that re-positions by key on 10^6 rows, the ledger's footer
// declared (rows, the 计提 and 回补 totals, the net), must cost beyond the
// refresh handler's own time at most 1.2 times a limit written on plain
// arrays (limits/KeyScan.h): one pass that finds a three-part key by typed
// comparisons and sums the amounts by kind. The refresh reads the current
// key, lets the handler reload, checks the selection, locates once and
// totals the footer; nothing else may walk the rows.
//
// The list is a ledger list (key L_ZTBH, D_RQ, L_TZLB; sorting on) whose
// handler reloads the rows as a fresh recordset, as the ledger does after
// reading the service's answer; the list is shown, so the grid takes part.
// The current row lies near the end, so the locate scans nearly every row.
// Both are measured in the same run; the program prints the ratio and exits
// non-zero above the limit.

#include <memory>
#include <vector>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "limits/KeyScan.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.2;
constexpr int kRows = 1000000;
constexpr int kCurrent = kRows - 10;

TBenchList* gList = nullptr;

TBenchList& List() {
    if (!gList) {
        const int books = RealisticAccountSets(kRows);
        gList = new TBenchList(LedgerListStore(
                                   kRows, [](int i) { return i * 0.37; }, false, books),
                               books);
        gList->SetSortEnabled(true);
        // The ledger's footer rows, as the ledger frame declares them.
        TlwFxjjthbtzFrm::DeclareTotals(*gList);
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        gList->ADODataSet1->SetRecNo(kCurrent);
    }
    return *gList;
}

template <typename T>
lwlimits::TColumn<T> Raw(const TColumnData& column, const std::vector<T>& values) {
    return {values.data(), column.HasNulls() ? column.Nulls().data() : nullptr};
}

void BM_KeyScanLimit(benchmark::State& state) {
    TBenchList& list = List();
    const RowStore& rows = list.ADODataSet1->Recordset()->Rows();
    const TColumnData& book = rows.Column(rows.IndexOf(QStringLiteral("L_ZTBH")));
    const TColumnData& date = rows.Column(rows.IndexOf(QStringLiteral("D_RQ")));
    const TColumnData& kind = rows.Column(rows.IndexOf(QStringLiteral("L_TZLB")));
    const TColumnData& amount = rows.Column(rows.IndexOf(QStringLiteral("EN_JE")));
    // The key of a row near the end of the rows as stored.
    const std::size_t at = rows.RowCount() - 10;
    lwlimits::TKeyScan found;
    for (auto _ : state) {
        const auto start = Clock::now();
        found = lwlimits::ScanKeyAndTotals(rows.RowCount(), Raw(book, book.Ints()),
                                           Raw(date, date.Reals()), Raw(kind, kind.Ints()),
                                           Raw(amount, amount.Reals()), book.Int(at), date.Real(at),
                                           kind.Int(at));
        SetIterationTime(state, start);
        benchmark::DoNotOptimize(found);
    }
    if (found.Row != at || found.Rows != rows.RowCount())
        state.SkipWithError("the scan did not find the row");
}

void BM_RefreshBeyondHandler(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    ds->SetRecNo(kCurrent);
    for (auto _ : state) {
        list.HandlerTime = {};
        const auto start = Clock::now();
        list.RefreshData(Null());
        const auto total = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(total - list.HandlerTime).count());
    }
    if (list.ADODataSet1->RecNo() != kCurrent)
        state.SkipWithError("the refresh did not keep the row");
}

BENCHMARK(BM_KeyScanLimit)->Apply(ManualFastest<7>);
BENCHMARK(BM_RefreshBeyondHandler)->Apply(ManualFastest<7>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { FreeAndNil(gList); },
        {{"list refresh",
          "list refresh beyond its handler, footer declared / one typed key scan with the "
          "footer's sums, 10^6 rows",
          "BM_RefreshBeyondHandler", "BM_KeyScanLimit"}},
        kLimit);
}
