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

#include <memory>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "listframe/Base_ListFrame.h"
#include "listframe/lwFindDialog.h"
#include "vcl/Application.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 2.0;
constexpr int kRows = 1000000;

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
        gList = new TBenchList(LedgerListStore(
            kRows, [](int i) { return i * 0.37; }, true));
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
        SetIterationTime(state, start);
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
        SetIterationTime(state, start);
    }
    if (ds->RecNo() != 1 || ds->ControlsDisabled())
        state.SkipWithError("the press did not come back to the starting row");
    dialog->Free();
}

BENCHMARK(BM_FormatEveryCell)->Apply(ManualFastest<5, 1>);
BENCHMARK(BM_FindNothingUnderAll)->Apply(ManualFastest<5, 1>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { FreeAndNil(gList); },
        {{"find", "find nothing under <全部> / display text of every cell once, 10^6 rows",
          "BM_FindNothingUnderAll", "BM_FormatEveryCell"}},
        kLimit);
}
