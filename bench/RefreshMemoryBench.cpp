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
//
// Each F5 is also timed, from the action's execute until the refresh is done
// and the grid repainted (the same settling of the event loop after which
// its peak is read; the clock is read into a fixed array, nothing
// allocated). The median of the twenty, against
//   one thread's bare read of the same rows with the sqlite3 C API, every
//   cell touched and nothing written (limits/HostLimits.h), the fastest of
//   3, with the query the window's F5 asks (its account sets, the user, its
//   dates; every kind)
// must stay <= 1.0 x (1.5 x below 4 cores); the bare read's rows must be the
// rows the window shows.
//
// Prints every peak, the answer and the ratios of the open, of the highest
// F5 and of the F5's time, and exits 1 when a ratio exceeds its limit. The
// high-water mark is reset through /proc/self/clear_refs; where that is
// refused the program says so and exits 1. A refresh that fails (the
// module's message box, closed at once and reported on stderr) ends the
// program with that failure.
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
#include <QThread>
#include <algorithm>
#include <array>
#include <chrono>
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
#include "host/SqlLedgerDatabase.h"
#include "host/WindowFilters.h"
#include "limits/HostLimits.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

constexpr double kLimit = 1.5;
constexpr double kColumnBytesPerRow = 52;
constexpr int kPresses = 20;
// The F5's median time over one thread's bare read.
constexpr double kTimeLimit = 1.0;         // 4 cores and more
constexpr double kTimeLimitTwoCores = 1.5; // fewer
constexpr int kBareReads = 3;

using Clock = std::chrono::steady_clock;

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
    std::array<double, kPresses> Seconds{}; // of each F5
    double BareSeconds = 0;                 // the fastest bare read
};
TPeaks Result;

// The fastest of kBareReads bare reads of what `param` (the window's query)
// asks; ends the program when they read other than `shown` rows.
double BareRead(const QString& param, TLedgerDatabase& database, int rows, int shown) {
    TLedgerQuery query;
    QString error;
    if (!ParseLedgerQuery(param, query, error))
        Die(error);
    if (query.Kind != 0)
        Die(QStringLiteral("the window asks kind %1; the bare read reads every kind")
                .arg(query.Kind));
    lwlimits::TBareQuery bare;
    for (int book : query.AccountSets)
        bare.Books.push_back(book);
    std::sort(bare.Books.begin(), bare.Books.end());
    bare.User = dynamic_cast<TSqlLedgerDatabase&>(database).HostUser().toStdString();
    bare.From = query.From.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    bare.To = query.To.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string file = lwbench::RefreshSampleFile(rows).toStdString();
    std::string failure;
    {
        lwlimits::TBareRows read;
        if (!lwlimits::ReadSqliteRows(file, bare, &read, failure))
            Die(QString::fromStdString(failure));
        if (read.Books.size() != static_cast<std::size_t>(shown))
            Die(QStringLiteral("the bare read reads %1 rows, the window shows %2")
                    .arg(read.Books.size())
                    .arg(shown));
    }
    double fastest = 0;
    double touched = 0;
    for (int i = 0; i < kBareReads; ++i) {
        const Clock::time_point start = Clock::now();
        if (!lwlimits::ReadSqliteRows(file, bare, nullptr, failure, &touched))
            Die(QString::fromStdString(failure));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (i == 0 || seconds < fastest)
            fastest = seconds;
    }
    benchmark::DoNotOptimize(touched);
    return fastest;
}

void BM_RefreshPeak(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::unique_ptr<TLedgerDatabase> database = lwbench::OpenRefreshSample(rows);
    const TAccountBooks books = database->AccountSets();
    TLedgerBusinessService service(*database);
    double answerBytes = 0;
    // What the open asked (a shared copy of the module's text, nothing
    // allocated); every F5 must ask the same.
    QString asked;
    bool askedOther = false;
    THostServices services;
    const TBusinessVariantService real = service.AsVariantService();
    services.BusinessVariantService = [&](const QString& method, const QString& param,
                                          Variant& result, QString& error) {
        const int code = real(method, param, result, error);
        if (code >= 0 && method == QString::fromLatin1(LedgerQueryMethod)) {
            answerBytes = static_cast<double>(result.AsUtf8().size());
            if (asked.isNull())
                asked = param;
            else if (param != asked)
                askedOther = true;
        }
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
            const Clock::time_point start = Clock::now();
            refresh->Execute();
            Settle();
            Result.Seconds[static_cast<std::size_t>(press - 1)] =
                std::chrono::duration<double>(Clock::now() - start).count();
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
        if (askedOther)
            Die(QStringLiteral("an F5 asked other rows than the open"));
        Result.BareSeconds = BareRead(asked, *database, rows, shown);
    }
    ClearHostServices();
    state.counters["open_MB"] = Result.Open / 1e6;
    if (!Result.Refreshes.empty())
        state.counters["F5_max_MB"] =
            *std::max_element(Result.Refreshes.begin(), Result.Refreshes.end()) / 1e6;
    state.counters["answer_MB"] = Result.AnswerBytes / 1e6;
    state.counters["bare_read_ms"] = Result.BareSeconds * 1e3;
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
    std::array<double, kPresses> times = Result.Seconds;
    std::sort(times.begin(), times.end());
    const double median = (times[kPresses / 2 - 1] + times[kPresses / 2]) / 2;
    std::printf("  F5 1-%d:", kPresses);
    for (double seconds : Result.Seconds)
        std::printf(" %.0f", seconds * 1e3);
    std::printf(" ms, median %.1f ms; bare read (fastest of %d) %.1f ms\n", median * 1e3,
                kBareReads, Result.BareSeconds * 1e3);
    const double highest = *std::max_element(Result.Refreshes.begin(), Result.Refreshes.end());
    // Two cores share the work of reading and showing less well.
    const double timeLimit = QThread::idealThreadCount() >= 4 ? kTimeLimit : kTimeLimitTwoCores;
    const std::vector<lwbench::TRatioCheck> checks = {
        {"open peak / (answer + 52 B a row)", Result.Open / bound, kLimit},
        {"highest of 20 F5 peaks / (answer + 52 B a row)", highest / bound, kLimit},
        {"F5 with nothing changed / one thread's bare read at " + std::to_string(rows),
         median / Result.BareSeconds, timeLimit}};
    const int failures = lwbench::PrintChecks(checks);
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
