// Peak memory of the ledger's refresh at 10^6 rows on the real path: the
// host's business service on its SQLite database writes the answer, the
// module reads it into a recordset and binds it to the grid of the ledger
// window that lwhost makes. Measured:
//   open     the window made, its filters set and shown (the first query);
//   F5 1-20  the refresh action pressed twenty times in a row in the open
//            window (the old rows are still there while the new ones come;
//            what one refresh frees must not pile up for the next).
// Each peak is the process's high-water mark of resident memory during that
// refresh above what it held before the window was made, against
//   B = 1.5 x (the answer's bytes + 52 bytes a row)
// measured in the same run (the answer's bytes are what the service wrote).
// Prints every peak, the answer and the ratios of the open and of the
// highest F5, and exits 1 when a ratio exceeds its limit. The high-water
// mark is reset through /proc/self/clear_refs; where that is refused the
// program says so and exits 1. A refresh that fails (the module's message
// box, closed at once and reported on stderr) ends the program with that
// failure.
//
// Runs in any build (the i386 one too): `bench_refresh_memory [rows]`.
// The sample database is shared with bench_refresh_cycle
// (refresh-cycle-<rows>.sqlite in the program's folder).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RefreshSample.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "host/GridDump.h"
#include "host/HeadlessDialogs.h"
#include "host/HostOptions.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "host/ModuleLibrary.h"
#include "host/WindowFilters.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

constexpr double kLimit = 1.5;
constexpr double kColumnBytesPerRow = 52;
constexpr int kPresses = 20;

[[noreturn]] void Die(const QString& text) {
    std::fprintf(stderr, "bench_refresh_memory: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
double StatusBytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot read /proc/self/status"));
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
    Die(QStringLiteral("/proc/self/status has no %1").arg(QLatin1String(key)));
}

void ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        Die(QStringLiteral("cannot reset the peak through /proc/self/clear_refs"));
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct TPeaks {
    int Rows = 0;
    double AnswerBytes = 0;
    double Open = 0;
    std::vector<double> Refreshes;
};
TPeaks Result;

void BM_RefreshPeak(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::unique_ptr<TLedgerDatabase> database = lwbench::OpenRefreshSample(rows);
    const TAccountBooks books = database->AccountSets();
    TLedgerBusinessService service(*database);
    double answerBytes = 0;
    THostServices services;
    const TBusinessVariantService real = service.AsVariantService();
    services.BusinessVariantService = [&](const QString& method, const QString& param,
                                          Variant& result, QString& error) {
        const int code = real(method, param, result, error);
        if (code >= 0 && method == QString::fromLatin1(LedgerQueryMethod))
            answerBytes = static_cast<double>(result.AsUtf8().size());
        return code;
    };
    services.AccountBooks = books;
    services.LibraryDir = QCoreApplication::applicationDirPath();
    RegisterHostServices(services);
    QString error;
    const TFxjjthbtzProc entry =
        LoadModuleEntry(ModuleLibraryFile(QCoreApplication::applicationDirPath()), error);
    if (!entry)
        Die(error);
    THostOptions options;
    options.From = QDate(2000, 1, 1);
    options.To = QDate(2100, 12, 31);

    // Every dialog is closed at once and reported; an error among them ends
    // the run with its message.
    const THeadlessDialogs dialogs;
    const auto failed = [&](const QString& what) {
        if (dialogs.Errors() > 0)
            Die(QStringLiteral("%1 failed (its message is above)").arg(what));
    };
    for (auto _ : state) {
        Settle();
        const double base = StatusBytes("VmRSS");
        ResetPeak();
        TForm* window = entry(L"", 0, nullptr);
        if (!window)
            Die(QStringLiteral("the module answered no window"));
        window->resize(870, 500);
        if (ApplyWindowFilters(window, options, books, error) != TFilterResult::Applied)
            Die(error);
        window->Show();
        Settle();
        failed(QStringLiteral("the open"));
        Result = {};
        Result.Open = StatusBytes("VmHWM") - base;
        TDBGridEh* grid = FindFirstGrid(window);
        TDataSet* ds = grid ? grid->DataSet() : nullptr;
        if (!ds || ds->RecordCount() < rows * 9 / 10)
            Die(QStringLiteral("the window shows %1 rows of %2")
                    .arg(ds ? ds->RecordCount() : 0)
                    .arg(rows));
        const int shown = ds->RecordCount();
        TAction* refresh = nullptr;
        for (TComponent* owner = grid->Owner(); owner && !refresh; owner = owner->Owner())
            refresh = dynamic_cast<TAction*>(owner->FindComponent(QStringLiteral("acRefresh")));
        if (!refresh)
            Die(QStringLiteral("the ledger frame has no acRefresh"));

        for (int press = 1; press <= kPresses; ++press) {
            ResetPeak();
            refresh->Execute();
            Settle();
            failed(QStringLiteral("F5 #%1").arg(press));
            Result.Refreshes.push_back(StatusBytes("VmHWM") - base);
            if (grid->DataSet() != ds || ds->RecordCount() != shown)
                Die(QStringLiteral("F5 #%1 shows %2 rows of %3")
                        .arg(press)
                        .arg(grid->DataSet() ? grid->DataSet()->RecordCount() : 0)
                        .arg(shown));
        }
        Result.Rows = shown;
        Result.AnswerBytes = answerBytes;
        window->Free();
        Settle();
    }
    ClearHostServices();
    state.counters["open_MB"] = Result.Open / 1e6;
    if (!Result.Refreshes.empty())
        state.counters["F5_max_MB"] =
            *std::max_element(Result.Refreshes.begin(), Result.Refreshes.end()) / 1e6;
    state.counters["answer_MB"] = Result.AnswerBytes / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    lwbench::DefaultToOffscreen();
    QCoreApplication::setApplicationName(QStringLiteral("bench_refresh_memory"));
    TQtApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rows = 1000000;
    if (argc > 1)
        rows = std::atoi(argv[1]);
    if (rows <= 0)
        Die(QStringLiteral("the row count must be a positive number"));
    benchmark::RegisterBenchmark("BM_RefreshPeak", BM_RefreshPeak)
        ->Arg(rows)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const Exception& e) {
        Die(e.Message());
    }
    if (Result.Rows == 0)
        return 1;
    const double bound = Result.AnswerBytes + kColumnBytesPerRow * Result.Rows;
    std::printf("\nrefresh of %d rows: answer %.1f MB, answer + %.0f B a row = %.1f MB\n",
                Result.Rows, Result.AnswerBytes / 1e6, kColumnBytesPerRow, bound / 1e6);
    std::printf("  peak of the open %.1f MB (%d-bit build), of F5 1-%d:", Result.Open / 1e6,
                static_cast<int>(sizeof(void*) * 8), kPresses);
    for (double peak : Result.Refreshes)
        std::printf(" %.0f", peak / 1e6);
    std::printf(" MB\n");
    const double highest = *std::max_element(Result.Refreshes.begin(), Result.Refreshes.end());
    const std::vector<lwbench::TRatioCheck> checks = {
        {"open peak / (answer + 52 B a row)", Result.Open / bound, kLimit},
        {"highest of 20 F5 peaks / (answer + 52 B a row)", highest / bound, kLimit}};
    const int failures = lwbench::PrintChecks(checks);
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
