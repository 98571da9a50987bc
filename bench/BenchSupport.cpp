/*
 * Turns finished benchmark runs into ratios and a verdict. TFastestReporter receives the runs and
 * keeps the lowest time per name in Seconds; PrintRatio and AddRatio look up two names there and
 * divide, so they belong after RunSpecifiedBenchmarks. PrintRatio judges its one ratio at once,
 * while AddRatio collects entries that PrintChecks later prints and counts.
 */
#include "BenchSupport.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>

namespace lwbench {

void DefaultToOffscreen() {
    // An empty value counts as unset. Qt reads the variable when the application object is built,
    // so this has to run before that.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void SetIterationTime(benchmark::State& state, Clock::time_point start) {
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

double Smallest(const std::vector<double>& v) {
    // The vector must hold at least one value, because the result of min_element is dereferenced.
    return *std::min_element(v.begin(), v.end());
}

benchmark::internal::Benchmark* RegisterRows(const char* name, void (*fn)(benchmark::State&),
                                             int rows, int iterations) {
    return benchmark::RegisterBenchmark(name, fn)
        ->Arg(rows)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
}

void TFastestReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred) {
            Errors = true;
            continue;
        }
        // Other aggregates are skipped: a standard deviation, for example, could be smaller than
        // any real run.
        if (run.run_type != Run::RT_Iteration && run.aggregate_name != "min")
            continue;
        // The adjusted time is per iteration in the run's own unit; 250 ms divided by 1000 gives
        // 0.25 s.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        const auto it = Seconds.find(name);
        if (it == Seconds.end() || seconds < it->second)
            Seconds[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
}

bool PrintRatio(const TFastestReporter& reporter, const char* name, const std::string& label,
                const std::string& product, const std::string& limit, double max) {
    const auto p = reporter.Seconds.find(product);
    const auto l = reporter.Seconds.find(limit);
    if (p == reporter.Seconds.end() || l == reporter.Seconds.end() || l->second <= 0) {
        std::printf("%s: runs missing, no ratio\n", name);
        return false;
    }
    const double ratio = p->second / l->second;
    std::printf("%s: %.3f (limit %.1f) %s\n", label.c_str(), ratio, max,
                ratio <= max ? "ok" : "TOO SLOW");
    return ratio <= max;
}

void AddRatio(std::vector<TRatioCheck>& checks, const TFastestReporter& reporter,
              const std::string& label, const std::string& product, const std::string& limit,
              double max) {
    const auto p = reporter.Seconds.find(product);
    const auto l = reporter.Seconds.find(limit);
    // A missing side adds no row and so no failure, unlike PrintRatio, which answers false.
    if (p != reporter.Seconds.end() && l != reporter.Seconds.end())
        checks.push_back({label, p->second / l->second, max});
}

int PrintChecks(const std::vector<TRatioCheck>& checks) {
    int failures = 0;
    std::printf("\n%-58s %10s %10s\n", "ratio", "measured", "limit");
    for (const TRatioCheck& c : checks) {
        const bool ok = c.Ratio <= c.Limit;
        failures += ok ? 0 : 1;
        std::printf("%-58s %10.3f %10.3f  %s\n", c.Label.c_str(), c.Ratio, c.Limit,
                    ok ? "ok" : "EXCEEDED");
    }
    return failures;
}

} // namespace lwbench
