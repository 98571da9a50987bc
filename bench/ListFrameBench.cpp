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

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ADODB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

namespace {

constexpr double kLimit = 1.2;
constexpr int kRows = 1000000;
constexpr int kCurrent = kRows - 10;

using Clock = std::chrono::steady_clock;

// Ledger rows with unique keys: ten rows per date, five account sets times
// two kinds.
std::shared_ptr<RowStore> LedgerStore(int rows) {
    auto store = std::make_shared<RowStore>();
    const auto add = [&](const char* name, DataTypeEnum type) {
        TColumnInfo c;
        c.Name = QLatin1String(name);
        c.Type = type;
        return store->AddColumn(c);
    };
    const int ztbh = add("L_ZTBH", adInteger);
    const int rq = add("D_RQ", adDBTimeStamp);
    const int tzlb = add("L_TZLB", adInteger);
    const int je = add("EN_JE", adDouble);
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        store->Column(ztbh).AppendInt(1 + i % 5);
        store->Column(rq).AppendReal(40000.0 + i / 10);
        store->Column(tzlb).AppendInt(1 + (i / 5) % 2);
        store->Column(je).AppendReal(i * 0.37);
    }
    store->CommitRows();
    return store;
}

class TBenchList : public TBaseListFrame {
public:
    explicit TBenchList(std::shared_ptr<const RowStore> rows)
        : TBaseListFrame(nullptr), FRows(std::move(rows)) {
        ADODataSet1 = new TADODataSet(this);
        ADODataSet1->SetEnableBCD(false);
        SetLookField(QStringLiteral("L_ZTBH,D_RQ,L_TZLB"));
        SetSortEnabled(true);
        OnRefresh = TRefreshEvent(this, &TBenchList::QueryRows);
        for (const char* name : {"L_ZTBH", "D_RQ", "L_TZLB", "EN_JE"})
            ApplyColumnSpec(ColumnByField(QLatin1String(name), true),
                            QStringLiteral("width=90;align=right"));
    }

    void QueryRows(TDataSet*& ADataSet) {
        const auto start = Clock::now();
        ADODataSet1->SetRecordset(Recordset::Create(FRows));
        ADataSet = ADODataSet1;
        HandlerTime += Clock::now() - start;
    }

    TADODataSet* ADODataSet1;
    Clock::duration HandlerTime{};

private:
    std::shared_ptr<const RowStore> FRows;
};

TBenchList* gList = nullptr;

TBenchList& List() {
    if (!gList) {
        gList = new TBenchList(LedgerStore(kRows));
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
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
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

const auto kMin = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
};

BENCHMARK(BM_Locate)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", kMin)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RefreshBeyondHandler)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ComputeStatistics("min", kMin)
    ->ReportAggregatesOnly(true);

// Keeps the fastest repetition of each run for the ratio: on a busy machine
// the minimum is the least disturbed measure of the work itself.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred)
                Fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Fastest;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeAndNil(gList);

    const auto locate = reporter.Fastest.find("BM_Locate");
    const auto refresh = reporter.Fastest.find("BM_RefreshBeyondHandler");
    if (locate == reporter.Fastest.end() || refresh == reporter.Fastest.end() ||
        locate->second <= 0) {
        std::printf("list refresh: runs missing, no ratio\n");
        return 1;
    }
    const double ratio = refresh->second / locate->second;
    std::printf("list refresh beyond its handler / one locate, 10^6 rows: %.3f (limit %.1f) %s\n",
                ratio, kLimit, ratio <= kLimit ? "ok" : "TOO SLOW");
    return ratio <= kLimit ? 0 : 1;
}
