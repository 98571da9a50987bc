// Speed and memory goals of the summary by account set and its chart at
// 10^6 rows and about 1,333 account sets (one per 750 rows):
// - the summary (TReserveSummary::Build) within 1.2 x one pass grouping the
//   raw columns by account set in an array (limits/ReserveLimits.h);
// - the chart's series (TReserveSeries::Build) within 1.2 x one pass
//   bucketing the raw columns by account set and month;
// - drawing the chart page (TReserveChartView: the series set and drawn at
//   1200x700) within 1.5 x Qt Charts drawing the same lines built by hand;
// - the summary window (table and chart page) over those rows adds at most
//   20 MB to the process's peak.
#include <QCoreApplication>
#include <QTabWidget>
#include <sys/resource.h>

#include "BenchSupport.h"
#include "data/ADODB.h"
#include "data/Recordset.h"
#include "ledger/ReserveSeries.h"
#include "ledger/ReserveSummary.h"
#include "limits/ReserveLimits.h"
#include "listframe/Base_ListFrame.h"
#include "module/ReserveChartView.h"
#include "module/lwReserveSummaryForm.h"
#include "vcl/Component.h"
#include "vcl/Controls.h"

using namespace lwbench;

namespace {

constexpr int kRows = 1'000'000;
constexpr double kLimit = 1.2;
constexpr double kDrawLimit = 1.5;
constexpr double kMemoryLimitMB = 20;

// Amounts run from 1000.00 (i = 0) to 4689.64 (i = 9972) and then repeat every 9,973 rows, so they
// are reproducible from run to run and mostly not whole numbers.
double Amount(int i) {
    return 1000.0 + (i % 9973) * 0.37;
}

// Input shared by every run below, prepared once outside the timed loops. The member initialiser
// makes Store before the constructor body runs, and the body relies on that order: the column
// ranges and Series come from Store, and Lines comes from Series.
struct TSetup {
    std::shared_ptr<RowStore> Store =
        LedgerListStore(kRows, &Amount, false, RealisticAccountSets(kRows));
    std::int64_t MaxBook = 0;
    int FirstMonth = 0;
    int LastMonth = 0;
    TReserveSeries Series;
    std::vector<lwlimits::TLimitLine> Lines;

    TSetup() {
        const auto& books = Store->Column(0).Ints();
        // The array passes are handed the largest account set number. Dereferencing max_element,
        // like the date extremes below, needs at least one row, which the fixed kRows provides.
        MaxBook = *std::max_element(books.begin(), books.end());
        const auto& dates = Store->Column(1).Reals();
        FirstMonth = TReserveSeries::MonthOf(*std::min_element(dates.begin(), dates.end()));
        LastMonth = TReserveSeries::MonthOf(*std::max_element(dates.begin(), dates.end()));
        Series.Build(Store, TRowView{nullptr, Store->RowCount()});
        // Lines holds the same values as Series in the form DrawChart takes. Converting them here
        // keeps that work out of the hand-built chart's time.
        for (const TReserveSeries::TLine& l : Series.Lines()) {
            lwlimits::TLimitLine line;
            line.Name = l.Kind == TReserveSeries::TLineKind::Book ? QString::number(l.Book)
                        : l.Kind == TReserveSeries::TLineKind::Others
                            ? TReserveChartView::OthersName()
                            : TReserveChartView::TotalName();
            for (std::size_t i = 0; i < l.Values.size(); ++i) {
                // MonthEnd gives a day number counted from 1899-12-30, which becomes local
                // midnight in milliseconds since the epoch. For example, day 45322 is 2024-01-31.
                const QDate end =
                    QDate(1899, 12, 30)
                        .addDays(static_cast<qint64>(TReserveSeries::MonthEnd(Series.Months()[i])));
                line.X.push_back(
                    static_cast<double>(QDateTime(end, QTime(0, 0)).toMSecsSinceEpoch()));
                line.Y.push_back(l.Values[i]);
            }
            Lines.push_back(std::move(line));
        }
    }
};
// Filled by the first call of Setup(). In main that call comes from the window measurement, so no
// timed run pays for building the rows. References from Setup() end with the reset in main.
std::unique_ptr<TSetup> gSetup;
TSetup& Setup() {
    if (!gSetup)
        gSetup = std::make_unique<TSetup>();
    return *gSetup;
}

// Each iteration starts from a new summary, so the time covers a whole build and the release of
// its result, with nothing reused from the previous one.
void BM_Summary(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        TReserveSummary summary;
        summary.Build(s.Store, TRowView{nullptr, s.Store->RowCount()});
        benchmark::DoNotOptimize(summary.Entries().data());
    }
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

// Reads the same four columns of the same store as raw arrays, and takes the number of decimals
// from TReserveSummary so that both sides keep equal precision.
void BM_SummaryLimit(benchmark::State& state) {
    TSetup& s = Setup();
    const RowStore& r = *s.Store;
    for (auto _ : state) {
        auto groups = lwlimits::GroupByBook(
            r.Column(0).Ints().data(), r.Column(1).Reals().data(), r.Column(2).Ints().data(),
            r.Column(3).Reals().data(), r.RowCount(), s.MaxBook, TReserveSummary::KeptDecimals());
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_SummaryLimit)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

void BM_Series(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        TReserveSeries series;
        series.Build(s.Store, TRowView{nullptr, s.Store->RowCount()});
        benchmark::DoNotOptimize(series.Lines().data());
    }
}
BENCHMARK(BM_Series)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

// The month range and the largest account set number were found in TSetup, so this pass gets them
// for free, while BM_Series starts from the rows alone.
void BM_SeriesLimit(benchmark::State& state) {
    TSetup& s = Setup();
    const RowStore& r = *s.Store;
    for (auto _ : state) {
        auto cells = lwlimits::BucketByBookAndMonth(
            r.Column(0).Ints().data(), r.Column(1).Reals().data(), r.Column(2).Ints().data(),
            r.Column(3).Reals().data(), r.RowCount(), s.MaxBook, s.FirstMonth, s.LastMonth);
        benchmark::DoNotOptimize(cells.data());
    }
}
BENCHMARK(BM_SeriesLimit)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<7>);

const QSize kPicture(1200, 700);

// The view is created and sized once. Handing over the series is repeated inside the loop, so its
// cost counts together with the drawing.
void BM_ChartDraw(benchmark::State& state) {
    TSetup& s = Setup();
    TReserveChartView view(nullptr);
    view.resize(kPicture);
    for (auto _ : state) {
        view.SetSeries(s.Series, {});
        const QImage image = view.RenderImage(kPicture);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartDraw)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<5>);

void BM_ChartDrawLimit(benchmark::State& state) {
    TSetup& s = Setup();
    for (auto _ : state) {
        const QImage image = lwlimits::DrawChart(s.Lines, kPicture, ScaleBy96(2));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ChartDrawLimit)->Unit(benchmark::kMillisecond)->Apply(KeepFastest<5>);

// Linux reports ru_maxrss in kilobytes, so 204800 becomes 200 MB. It is a high-water mark that
// doesn't fall when memory is released, so a growth shows only if nothing earlier reached a higher
// peak.
double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The summary window over a frame showing the rows: table and chart page.
// Answers what it added to the peak, in MB.
double WindowPeakGrowth() {
    // The rows must exist before the first reading of the peak, otherwise building them would
    // count as growth of the window.
    TSetup& s = Setup();
    TForm* owner = Create<TForm>(nullptr);
    TBaseListFrame* source = Create<TBaseListFrame>(owner);
    auto* data = new TADODataSet(source);
    data->SetRecordset(Recordset::Create(s.Store));
    source->dsData->SetDataSet(data);
    // Read after the frame and its data set are in place, so that only the summary window falls
    // between the two readings.
    const double before = PeakMB();
    auto* summary = Create<TlwReserveSummaryForm>(owner, source);
    summary->Show();
    summary->Pages->setCurrentIndex(1);
    // Showing and switching pages leaves layout and paint events queued. They have to be handled
    // before the peak is read, and handling them can post further ones, hence several passes.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const double growth = PeakMB() - before;
    owner->Free();
    return growth;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, because Qt chooses its platform plugin while that
    // object is constructed.
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Measured first, while the peak is still that of the rows.
    const double growth = WindowPeakGrowth();
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Releases the rows while the application object still exists; left to static destruction,
    // they would outlive it.
    gSetup.reset();

    bool ok = !reporter.Errors;
    if (reporter.Errors)
        std::printf("a run failed\n");
    // PrintRatio stands before "&& ok" so that it is called, and its line printed, even when an
    // earlier check has failed. The next two do the same.
    ok = PrintRatio(reporter, "summary",
                    "summary at 10^6 rows / raw pass grouping by account set in an array",
                    "BM_Summary", "BM_SummaryLimit", kLimit) &&
         ok;
    ok = PrintRatio(reporter, "series",
                    "chart series at 10^6 rows / raw pass bucketing by account set and month",
                    "BM_Series", "BM_SeriesLimit", kLimit) &&
         ok;
    ok = PrintRatio(reporter, "chart", "chart page drawn / Qt Charts drawing the same lines",
                    "BM_ChartDraw", "BM_ChartDrawLimit", kDrawLimit) &&
         ok;
    const bool memoryOk = growth <= kMemoryLimitMB;
    std::printf("summary window peak growth: %.1f MB (limit %.0f MB) %s\n", growth, kMemoryLimitMB,
                memoryOk ? "ok" : "TOO LARGE");
    // The exit status is 0 only if no run failed, all three ratios held and the growth was within
    // its limit; exactly 20 MB still passes.
    return ok && memoryOk ? 0 : 1;
}
