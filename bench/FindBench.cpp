// A press of the find dialog's find button that finds nothing in 10^6 rows
// under "<全部>" must cost at most 2 times formatting the display text of
// every searched cell once: the search visits every other row once, tests
// each column's shown text and, for a formatted numeric column, its plain
// value; the grid does not follow the cursor meanwhile.
//
// The list is a ledger list (account set, date, kind with a pick list,
// amount with a display format, note), shown, so the grid takes part. The
// limit formats each searched cell's display text through its grid column,
// reading every row in place (ActiveRecordScope), the formatting alone. Both
// are measured in the same run; the program prints the ratio and exits
// non-zero above the limit.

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
#include "listframe/lwFindDialog.h"
#include "vcl/Application.h"

namespace {

constexpr double kLimit = 2.0;
constexpr int kRows = 1000000;

using Clock = std::chrono::steady_clock;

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
    const int bz = add("VC_BZ", adVarChar);
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        store->Column(ztbh).AppendInt(1 + i % 5);
        store->Column(rq).AppendReal(40000.0 + i / 10);
        store->Column(tzlb).AppendInt(1 + (i / 5) % 2);
        store->Column(je).AppendReal(i * 0.37);
        store->Column(bz).AppendText(QStringLiteral("note %1").arg(i % 1000));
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
        const char* columns[][2] = {{"L_ZTBH", "width=80;title=账套"},
                                    {"D_RQ", "width=80;title=日期"},
                                    {"L_TZLB", "width=60;title=类型"},
                                    {"EN_JE", "width=90;title=金额;align=right"},
                                    {"VC_BZ", "width=100;title=备注"}};
        for (const auto& c : columns)
            ApplyColumnSpec(ColumnByField(QLatin1String(c[0]), true), QString::fromUtf8(c[1]));
        TColumnEh* kind = ColumnByField(QStringLiteral("L_TZLB"), false);
        kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
        kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
    }

    void QueryRows(TDataSet*& ADataSet) {
        ADODataSet1->SetRecordset(Recordset::Create(FRows));
        if (auto* amount =
                dynamic_cast<TNumericField*>(ADODataSet1->FieldByName(QStringLiteral("EN_JE"))))
            amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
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
        gList->ADODataSet1->SetRecNo(1);
    }
    return *gList;
}

void BM_FormatEveryCell(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    TDBGridColumnsEh* columns = list.DBGridEh1->Columns();
    std::size_t total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int r = 1; r <= ds->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*ds, r);
            for (int c = 0; c < columns->Count(); ++c)
                total += static_cast<std::size_t>(columns->Items(c)->DisplayText().size());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(total);
}

void BM_FindNothingUnderAll(benchmark::State& state) {
    TBenchList& list = List();
    TDataSet* ds = list.ADODataSet1;
    TlwFindDialog* dialog = new TlwFindDialog(&list);
    dialog->AddScopeItem(QStringLiteral("All"), QStringLiteral("<全部>"));
    dialog->SetScope(QStringLiteral("All"));
    dialog->SetFindText(QStringLiteral("99999.999"));
    for (auto _ : state) {
        ds->SetRecNo(1);
        const auto start = Clock::now();
        list.DoFind(dialog);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (ds->RecNo() != 1 || ds->ControlsDisabled())
        state.SkipWithError("the press did not come back to the starting row");
    dialog->Free();
}

const auto kMin = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
};

BENCHMARK(BM_FormatEveryCell)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", kMin)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FindNothingUnderAll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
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

    const auto format = reporter.Fastest.find("BM_FormatEveryCell");
    const auto find = reporter.Fastest.find("BM_FindNothingUnderAll");
    if (format == reporter.Fastest.end() || find == reporter.Fastest.end() || format->second <= 0) {
        std::printf("find: runs missing, no ratio\n");
        return 1;
    }
    const double ratio = find->second / format->second;
    std::printf("find nothing under <全部> / display text of every cell once, 10^6 rows: %.3f "
                "(limit %.1f) %s\n",
                ratio, kLimit, ratio <= kLimit ? "ok" : "TOO SLOW");
    return ratio <= kLimit ? 0 : 1;
}
