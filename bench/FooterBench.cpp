// The grid's footer totals at 10^6 ledger rows (about one account set per 750
// rows, a quarter of the rows write-backs in no regular pattern) cost at most
// 1.2 times a raw pass summing the same doubles: the product's side is the
// grid working out its footers as after a refresh (a row count, the
// accruals, the write-backs and the net, compensated sums over the rows of
// the data set's view) and painting the strip that shows them; the limit is
// one plain loop over the stored kind and amount vectors adding each amount
// to its kind's running total. Both are measured in the same run; the
// program prints the ratio and exits non-zero when it is above the limit.

#include <QImage>
#include <memory>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/DB.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"
#include "grid/DBGridEhFooter.h"

namespace {

using namespace lwbench;

constexpr double kLimit = 1.2;
constexpr int kRows = 1000000;

std::shared_ptr<RowStore> Ledger(int rows) {
    auto store = std::make_shared<RowStore>();
    const int ztbh = AddColumn(*store, "l_ztbh", adInteger);
    const int rq = AddColumn(*store, "d_rq", adDBTimeStamp);
    const int tzlb = AddColumn(*store, "l_tzlb", adInteger);
    const int je = AddColumn(*store, "en_je", adDouble);
    store->Reserve(static_cast<std::size_t>(rows));
    std::uint32_t seed = 12345;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        store->Column(ztbh).AppendInt(1 + i / 750);
        store->Column(rq).AppendReal(45000.0 + (i % 750) / 2);
        store->Column(tzlb).AppendInt((seed >> 24) < 64 ? 2 : 1);
        store->Column(je).AppendReal(static_cast<double>((seed >> 8) % 10000000) / 100.0);
    }
    store->CommitRows();
    return store;
}

struct Setup {
    std::shared_ptr<RowStore> Rows = Ledger(kRows);
    TADODataSet* DataSet = nullptr;
    TDataSource* Source = nullptr;
    TDBGridEh* Grid = nullptr;
    QImage Strip;

    Setup() {
        DataSet = new TADODataSet(nullptr);
        DataSet->SetEnableBCD(false);
        DataSet->SetRecordset(Recordset::Create(Rows));
        static_cast<TNumericField*>(DataSet->FieldByName(QStringLiteral("en_je")))
            ->SetDisplayFormat(QStringLiteral(",##0.00######"));
        Source = new TDataSource(nullptr);
        Source->SetDataSet(DataSet);
        Grid = new TDBGridEh(nullptr);
        for (const char* name : {"l_ztbh", "d_rq", "l_tzlb", "en_je"})
            Grid->Columns()->Add()->SetFieldName(QLatin1String(name));
        // The ledger's footer.
        Grid->SetFooterRowCount(3);
        Grid->Columns()->Items(0)->Footer()->SetValueType(fvtCount);
        const std::vector<std::pair<std::int64_t, int>> signs[] = {
            {{1, 1}}, {{2, 1}}, {{1, 1}, {2, -1}}};
        for (int r = 0; r < 3; ++r) {
            TColumnFooterEh* total = Grid->Columns()->Items(3)->Footers()->Items(r);
            total->SetValueType(fvtSum);
            total->SetSumSigns(QStringLiteral("l_tzlb"), signs[r]);
        }
        Grid->SetDataSource(Source);
        Grid->resize(900, 500);
        Grid->show();
        Strip = QImage(Grid->FooterPanel()->size(), QImage::Format_ARGB32);
    }
    ~Setup() {
        Free(Grid);
        Free(Source);
        Free(DataSet);
    }
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;
};

std::unique_ptr<Setup> gSetup;

Setup& TheSetup() {
    if (!gSetup)
        gSetup = std::make_unique<Setup>();
    return *gSetup;
}

void BM_FooterTotals(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        s.Grid->RecalcFooters();
        s.Grid->FooterPanel()->render(&s.Strip);
        benchmark::DoNotOptimize(s.Strip.constBits());
    }
    const TColumnFooterEh* net = s.Grid->Columns()->Items(3)->Footers()->Find(2);
    if (!net || !net->HasNumber())
        state.SkipWithError("no net total");
}
BENCHMARK(BM_FooterTotals)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

void BM_RawKindSums(benchmark::State& state) {
    Setup& s = TheSetup();
    const std::vector<std::int64_t>& kinds = s.Rows->Column(2).Ints();
    const std::vector<double>& amounts = s.Rows->Column(3).Reals();
    for (auto _ : state) {
        double accruals = 0, writeBacks = 0;
        const std::size_t n = amounts.size();
        for (std::size_t i = 0; i < n; ++i) {
            accruals += kinds[i] == 1 ? amounts[i] : 0.0;
            writeBacks += kinds[i] == 2 ? amounts[i] : 0.0;
        }
        const double net = accruals - writeBacks;
        benchmark::DoNotOptimize(net);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RawKindSums)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(
        argc, argv, [] { gSetup.reset(); },
        {{"footer totals", "footer totals at 10^6 rows / raw pass summing the same doubles",
          "BM_FooterTotals", "BM_RawKindSums"}},
        kLimit);
}
