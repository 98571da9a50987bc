// A list refresh that re-positions by key on 10^6 rows must cost, beyond the
// refresh handler's own time, at most 1.2 times one Locate of that key: the
// refresh reads the current key, lets the handler reload, checks the
// selection and locates once; nothing else may walk the rows.
//
// The list is a ledger list (key L_ZTBH, D_RQ, L_TZLB; sorting on) whose
// handler reloads the rows as a fresh recordset, as the ledger does after
// reading the service's answer; the list is shown, so the grid takes part.
// The current row lies near the end, so the locate scans nearly every row.
// The locate alone is measured with the data set's controls disabled (the
// grid does not follow), the locate's own work. Both are measured in the
// same run; the program prints the ratio and exits non-zero above the limit.

#include <memory>

#include "BenchList.h"
#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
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
        gList->resize(900, 600);
        gList->show();
        gList->RefreshList();
        gList->ADODataSet1->SetRecNo(kCurrent);
    }
    return *gList;
}

void BM_Locate(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    ds->SetRecNo(kCurrent);
    const Variant key = list.CurrentKey();
    ds->DisableControls();
    for (auto _ : state) {
        ds->SetRecNo(1);
        const auto start = Clock::now();
        const bool found = ds->Locate(QStringLiteral("L_ZTBH;D_RQ;L_TZLB"), key, loCaseInsensitive);
        SetIterationTime(state, start);
        benchmark::DoNotOptimize(found);
    }
    ds->EnableControls();
    if (ds->RecNo() != kCurrent)
        state.SkipWithError("the locate did not find the row");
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

BENCHMARK(BM_Locate)->Apply(ManualFastest<7>);
BENCHMARK(BM_RefreshBeyondHandler)->Apply(ManualFastest<7>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { FreeAndNil(gList); },
        {{"list refresh", "list refresh beyond its handler / one locate, 10^6 rows",
          "BM_RefreshBeyondHandler", "BM_Locate"}},
        kLimit);
}
