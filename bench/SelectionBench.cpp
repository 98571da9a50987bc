// Bulk selection on 10^6 rows must cost at most 1.5 times walking a
// read-only recordset clone and building each row's key:
// - select all (a click on the "选择" title with nothing selected) against a
//   walk of a clone with the recordset's filter;
// - a Shift-click range over every row of a sorted list against a walk of a
//   clone with the recordset's filter and sort, from the first row to the
//   last.
// The list is a ledger list (key L_ZTBH, D_RQ, L_TZLB) with multi-select on,
// shown, so the grid takes part. Both sides are measured in the same run;
// the program prints the ratios and exits non-zero when one is above the
// limit.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "data/ADODB.h"
#include "data/ADOInt.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Base_ListFrame.h"
#include "vcl/Application.h"

namespace {

constexpr double kLimit = 1.5;
constexpr int kRows = 1000000;
const QString kSort = QStringLiteral("EN_JE DESC");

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
        store->Column(je).AppendReal(static_cast<double>((i * 7919LL) % kRows) * 0.37);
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
        OnRefresh = TRefreshEvent(this, &TBenchList::QueryRows);
        for (const char* name : {"L_ZTBH", "D_RQ", "L_TZLB", "EN_JE"})
            ApplyColumnSpec(ColumnByField(QLatin1String(name), true),
                            QStringLiteral("width=90;align=right"));
    }

    void QueryRows(TDataSet*& ADataSet) {
        ADODataSet1->SetRecordset(Recordset::Create(FRows));
        ADataSet = ADODataSet1;
    }

    TADODataSet* ADODataSet1;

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

void Seconds(benchmark::State& state, Clock::time_point start) {
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

void BM_WalkAll(benchmark::State& state) {
    TBenchList& list = List();
    list.ADODataSet1->SetSort(QString());
    for (auto _ : state) {
        const auto start = Clock::now();
        const int keys = WalkClone(list, false, 1, kRows);
        Seconds(state, start);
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
        Seconds(state, start);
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
        Seconds(state, start);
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
        Seconds(state, start);
        if (list.SelectList()->Count() != kRows)
            state.SkipWithError("the range missed rows");
    }
}

const auto kMin = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
};

#define LW_SELECTION_BENCH(fn)                                                                     \
    BENCHMARK(fn)                                                                                  \
        ->UseManualTime()                                                                          \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Iterations(1)                                                                            \
        ->Repetitions(5)                                                                           \
        ->ComputeStatistics("min", kMin)                                                           \
        ->ReportAggregatesOnly(true)

LW_SELECTION_BENCH(BM_WalkAll);
LW_SELECTION_BENCH(BM_SelectAll);
LW_SELECTION_BENCH(BM_WalkSortedRange);
LW_SELECTION_BENCH(BM_ShiftRangeSorted);

// Keeps the fastest repetition of each run for the ratio: on a busy machine
// the minimum is the least disturbed measure of the work itself.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.error_occurred)
                Failed = true;
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" &&
                !run.error_occurred)
                Fastest[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> Fastest;
    bool Failed = false;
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

    struct Pair {
        const char* name;
        const char* product;
        const char* limit;
    };
    bool ok = !reporter.Failed;
    if (reporter.Failed)
        std::printf("a run failed\n");
    for (const Pair& p :
         {Pair{"select all", "BM_SelectAll", "BM_WalkAll"},
          Pair{"sorted Shift-click range", "BM_ShiftRangeSorted", "BM_WalkSortedRange"}}) {
        const auto product = reporter.Fastest.find(p.product);
        const auto limit = reporter.Fastest.find(p.limit);
        if (product == reporter.Fastest.end() || limit == reporter.Fastest.end() ||
            limit->second <= 0) {
            std::printf("%s: runs missing, no ratio\n", p.name);
            ok = false;
            continue;
        }
        const double ratio = product->second / limit->second;
        std::printf("%s / clone walk building the keys, 10^6 rows: %.3f (limit %.1f) %s\n", p.name,
                    ratio, kLimit, ratio <= kLimit ? "ok" : "TOO SLOW");
        ok = ok && ratio <= kLimit;
    }
    return ok ? 0 : 1;
}
