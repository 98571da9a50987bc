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

#include <QCoreApplication>
#include <memory>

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
constexpr int kRows = 1000000;
const QString kSort = QStringLiteral("EN_JE DESC");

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
        // Amounts in a scrambled order, so the sort moves rows.
        gList = new TBenchList(LedgerListStore(
            kRows, [](int i) { return static_cast<double>((i * 7919LL) % kRows) * 0.37; }));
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

BENCHMARK(BM_WalkAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_SelectAll)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_WalkSortedRange)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_ShiftRangeSorted)->Apply(ManualFastest<5, 1>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { FreeAndNil(gList); },
        {{"select all", "select all / clone walk building the keys, 10^6 rows", "BM_SelectAll",
          "BM_WalkAll"},
         {"sorted Shift-click range",
          "sorted Shift-click range / clone walk building the keys, 10^6 rows",
          "BM_ShiftRangeSorted", "BM_WalkSortedRange"}},
        kLimit);
}
