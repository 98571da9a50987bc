// What the speed-goal programs share: the ledger-shaped rows they measure on,
// the registration of their runs, a console reporter (Google Benchmark's
// ConsoleReporter) that keeps the fastest run of each benchmark, and the
// printing of every ratio against its limit, from which the exit code
// follows.
#pragma once

#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/RowStore.h"
#include "vcl/Application.h"

namespace lwbench {

using Clock = std::chrono::steady_clock;

// --- the raw limits' date reading ------------------------------------------------

// Days from 1970-01-01 of a proleptic Gregorian date, with no library in the
// way: what the limits of the reading benchmarks measure against.
inline std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The proleptic Gregorian date of a day counted from 1970-01-01 (the
// inverse of DaysFromCivil), for the limits that write dates by hand.
inline void CivilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Writes the date of a whole-day TDateTime as "yyyy-mm-dd" into `out` (10
// characters).
inline void WriteIsoDate(double dateTime, char* out) {
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(static_cast<std::int64_t>(dateTime) + DaysFromCivil(1899, 12, 30), y, m, d);
    const auto two = [](unsigned v, char* at) {
        at[0] = static_cast<char>('0' + v / 10);
        at[1] = static_cast<char>('0' + v % 10);
    };
    two(static_cast<unsigned>(y) / 100, out);
    two(static_cast<unsigned>(y) % 100, out + 2);
    out[4] = '-';
    two(m, out + 5);
    out[7] = '-';
    two(d, out + 8);
}

// "yyyy-mm-ddThh:nn:ss" (the time may be missing when `n` says the text is
// shorter) as a TDateTime.
inline double ParseIsoDateTime(const char* t, std::size_t n = SIZE_MAX) {
    const auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len && i < n; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const std::int64_t days = DaysFromCivil(num(0, 4), static_cast<unsigned>(num(5, 2)),
                                            static_cast<unsigned>(num(8, 2))) -
                              DaysFromCivil(1899, 12, 30);
    const int seconds = n >= 19 ? num(11, 2) * 3600 + num(14, 2) * 60 + num(17, 2) : 0;
    return static_cast<double>(days) + seconds / 86400.0;
}

// --- rows ----------------------------------------------------------------------

// Adds an empty column `name` of `type` to `store`; returns its index.
inline int AddColumn(RowStore& store, const char* name, DataTypeEnum type) {
    TColumnInfo c;
    c.Name = QLatin1String(name);
    c.Type = type;
    return store.AddColumn(c);
}

// The rows of a ledger list with unique keys: L_ZTBH, D_RQ and L_TZLB,
// 2 * `accountSets` rows per date (every account set times two kinds), then
// EN_JE from `amount` of the row number and, with `withNote`, VC_BZ
// "note <row % 1000>". Defined here rather than in BenchSupport.cpp so that
// the programs without the data layer do not need it to link.
inline std::shared_ptr<RowStore> LedgerListStore(int rows, double (*amount)(int),
                                                 bool withNote = false, int accountSets = 5) {
    auto store = std::make_shared<RowStore>();
    const int ztbh = AddColumn(*store, "L_ZTBH", adInteger);
    const int rq = AddColumn(*store, "D_RQ", adDBTimeStamp);
    const int tzlb = AddColumn(*store, "L_TZLB", adInteger);
    const int je = AddColumn(*store, "EN_JE", adDouble);
    const int bz = withNote ? AddColumn(*store, "VC_BZ", adVarChar) : -1;
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        store->Column(ztbh).AppendInt(1 + i % accountSets);
        store->Column(rq).AppendReal(40000.0 + i / (2 * accountSets));
        store->Column(tzlb).AppendInt(1 + (i / accountSets) % 2);
        store->Column(je).AppendReal(amount(i));
        if (withNote)
            store->Column(bz).AppendText(QStringLiteral("note %1").arg(i % 1000));
    }
    store->CommitRows();
    return store;
}

// Account sets of a realistic ledger at `rows` rows: about one per 750 rows,
// at least 1,000 at 10^6 rows.
inline int RealisticAccountSets(int rows) {
    return rows >= 750000 ? rows / 750 : std::max(5, rows / 750);
}

// --- running -------------------------------------------------------------------

// Makes QT_QPA_PLATFORM "offscreen" unless it is set: the programs that show
// widgets run without a display.
void DefaultToOffscreen();

// Sets the current iteration's manual time to the time since `start`.
void SetIterationTime(benchmark::State& state, Clock::time_point start);

// The smallest of `v`, the "min" statistic.
double Smallest(const std::vector<double>& v);

// For BENCHMARK(fn)->Apply(KeepFastest<7>): repeats the benchmark and
// reports only the aggregates, among them "min": the fastest repetition is
// the least disturbed measure of the work on a busy machine.
template <int Repetitions> void KeepFastest(benchmark::internal::Benchmark* b) {
    b->Repetitions(Repetitions)->ComputeStatistics("min", Smallest)->ReportAggregatesOnly(true);
}

// For BENCHMARK(fn)->Apply(ManualFastest<5, 1>): manual time in
// milliseconds, `Iterations` iterations a repetition (0: as many as the
// library picks), the fastest of `Repetitions` kept.
template <int Repetitions, int Iterations = 0>
void ManualFastest(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    if (Iterations > 0)
        b->Iterations(Iterations);
    KeepFastest<Repetitions>(b);
}

// Registers `fn` as `name` at `rows` rows, `iterations` iterations a run, in
// milliseconds.
benchmark::internal::Benchmark* RegisterRows(const char* name, void (*fn)(benchmark::State&),
                                             int rows, int iterations);

// Prints as the console reporter does and keeps the fastest time of each
// benchmark in seconds, by its name with "/<argument>" when it has one
// ("BM_Sort3/100000"): over its runs and its "min" aggregate. A failed run
// counts nowhere but in Errors.
class TFastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    std::map<std::string, double> Seconds;
    bool Errors = false;
};

// --- ratios --------------------------------------------------------------------

// The fastest `product` over the fastest `limit` as one line,
// "<label>: <ratio> (limit <max>) ok|TOO SLOW", or "<name>: runs missing, no
// ratio" when either is missing or the limit took no time. True when the
// ratio is there and within `max`.
bool PrintRatio(const TFastestReporter& reporter, const char* name, const std::string& label,
                const std::string& product, const std::string& limit, double max);

// One ratio line of PrintRatio.
struct TRatioLine {
    const char* Name;
    std::string Label;
    const char* Product;
    const char* Limit;
};

// The main of a program that shows widgets: runs the benchmarks inside an
// application (DefaultToOffscreen), lets `cleanUp` free what they built while
// the application still stands, then prints "a run failed" when one did and
// every ratio line. Answers the exit code: 0 when no run failed and every
// ratio is within `max`. Defined here so that BenchSupport.cpp does not need
// the widgets to link.
inline int RunWidgetBenchmarks(int argc, char** argv, void (*cleanUp)(),
                               const std::vector<TRatioLine>& ratios, double max) {
    DefaultToOffscreen();
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    cleanUp();

    bool ok = !reporter.Errors;
    if (reporter.Errors)
        std::printf("a run failed\n");
    for (const TRatioLine& r : ratios)
        ok = PrintRatio(reporter, r.Name, r.Label, r.Product, r.Limit, max) && ok;
    return ok ? 0 : 1;
}

// One row of the ratio table of PrintChecks.
struct TRatioCheck {
    std::string Label;
    double Ratio;
    double Limit;
};

// Adds the fastest `product` over the fastest `limit` to `checks` when both
// ran (a filter may have left one out).
void AddRatio(std::vector<TRatioCheck>& checks, const TFastestReporter& reporter,
              const std::string& label, const std::string& product, const std::string& limit,
              double max);

// Prints `checks` as a table "ratio measured limit", each row ok or
// EXCEEDED; returns how many exceed their limit.
int PrintChecks(const std::vector<TRatioCheck>& checks);

} // namespace lwbench
