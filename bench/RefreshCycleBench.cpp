// The ledger's whole refresh cycle at 10^5 and 10^6 rows, as a person's F5
// runs it in the ledger window that lwhost makes: the business method
// "lwFxjjthbtz_query" on the host's SQLite database (SQL, then the answer
// written as ADO XML), the module reading the answer into a recordset, and
// the data set and the grid bound and positioned on the row that was
// current (near the end, so the re-positioning looks at nearly every row).
//
// Printed per size: the time of each stage and its share of the cycle,
//   SQL                 the database's query alone (TLedgerDatabase)
//   ADO XML writing     the service's answer beyond its SQL
//   XML -> recordset    the module's XmlToRecordSet of that answer alone
//                       (the result variant, UTF-8 bytes)
//   bind and position   the rest of the module's part
// and the ratio
//   module's part (the refresh beyond the service's answer)
//       <= 1.5 x pugixml's own parse of the same answer (a document tree,
//                not walked: the library's limit, measured in the run)
// beside, for information, a raw single pass over the same bytes (memchr
// and std::from_chars into typed columns); and, at 10^6 rows,
//   lwhost --dump (the whole process, its output to a file)
//       <= 1.5 x an independent writer of the identical bytes with the
//                sqlite3 C API and std::to_chars (limits/LedgerDump.h),
// the two outputs compared byte for byte first.
// The program exits 1 when a ratio exceeds its limit. A refresh that fails
// (its message box, closed at once and reported) ends it with the failure.
//
// The sample databases are kept in the program's folder
// (refresh-cycle-<rows>.sqlite) and made again only when missing or of
// another size: making 10^6 rows takes some seconds.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <pugixml.hpp>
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
#include "limits/LedgerDump.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwXmlToRecordSet.h"
#include "rtl/SysUtils.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

namespace {

using lwbench::ParseIsoDateTime;

constexpr double kLimit = 1.5;
constexpr double kDumpLimit = 1.5;
constexpr int kSizes[] = {100000, 1000000};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

[[noreturn]] void Die(const QString& text) {
    std::fprintf(stderr, "bench_refresh_cycle: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}

// --- the limit and the raw pass ------------------------------------------------

// pugixml's own parse of the answer into a document tree.
std::size_t PugixmlParse(const QByteArray& xml) {
    pugi::xml_document doc;
    doc.load_buffer(xml.constData(), static_cast<std::size_t>(xml.size()), pugi::parse_default,
                    pugi::encoding_utf8);
    return doc.first_child() ? 1 : 0;
}

// The answer's columns as plain typed vectors: the integers, the timestamp
// (as a day number) and the amounts, each with its null flags.
struct TRawColumns {
    std::vector<std::string> Names;
    std::vector<char> Kinds; // 'i' integer, 'd' date and time, 'f' floating point
    std::vector<std::vector<std::int64_t>> Ints;
    std::vector<std::vector<double>> Reals;
    std::vector<std::vector<std::uint8_t>> Nulls;
};

// One pass over the bytes: the schema's names and types, then every row's
// attributes found with memchr and converted with std::from_chars.
TRawColumns RawRead(const QByteArray& xml) {
    TRawColumns raw;
    const char* p = xml.constData();
    const char* const end = p + xml.size();
    const std::string_view all(p, static_cast<std::size_t>(xml.size()));
    const std::size_t dataAt = all.find("<rs:data");
    for (std::size_t at = all.find("<s:AttributeType name='"); at < dataAt;
         at = all.find("<s:AttributeType name='", at + 1)) {
        const std::size_t name = at + 23;
        raw.Names.emplace_back(all.substr(name, all.find('\'', name) - name));
        const std::size_t type = all.find("dt:type='", name) + 9;
        const std::string_view t = all.substr(type, all.find('\'', type) - type);
        raw.Kinds.push_back(t == "int" || t == "i4" || t == "i8" ? 'i'
                            : t == "dateTime"                    ? 'd'
                                                                 : 'f');
    }
    const std::size_t columns = raw.Names.size();
    raw.Ints.resize(columns);
    raw.Reals.resize(columns);
    raw.Nulls.resize(columns);
    p += dataAt == std::string_view::npos ? xml.size() : dataAt;
    while ((p = static_cast<const char*>(
                std::memchr(p + 1, '<', static_cast<std::size_t>(end - p - 1))))) {
        if (end - p < 6 || std::memcmp(p, "<z:row", 6) != 0)
            continue;
        p += 6;
        std::size_t c = 0;
        for (;;) {
            while (*p == ' ')
                ++p;
            if (*p == '/' || *p == '>')
                break;
            const char* eq =
                static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
            const std::string_view name(p, static_cast<std::size_t>(eq - p));
            const char* v = eq + 2;
            const char* close =
                static_cast<const char*>(std::memchr(v, '\'', static_cast<std::size_t>(end - v)));
            while (c < columns && raw.Names[c] != name) {
                raw.Nulls[c].push_back(1);
                (raw.Kinds[c] == 'i' ? raw.Ints[c].push_back(0) : raw.Reals[c].push_back(0));
                ++c;
            }
            if (c < columns) {
                raw.Nulls[c].push_back(0);
                if (raw.Kinds[c] == 'i') {
                    std::int64_t x = 0;
                    std::from_chars(v, close, x);
                    raw.Ints[c].push_back(x);
                } else if (raw.Kinds[c] == 'd') {
                    raw.Reals[c].push_back(
                        ParseIsoDateTime(v, static_cast<std::size_t>(close - v)));
                } else {
                    double x = 0;
                    std::from_chars(v, close, x);
                    raw.Reals[c].push_back(x);
                }
                ++c;
            }
            p = close + 1;
        }
        for (; c < columns; ++c) {
            raw.Nulls[c].push_back(1);
            (raw.Kinds[c] == 'i' ? raw.Ints[c].push_back(0) : raw.Reals[c].push_back(0));
        }
    }
    return raw;
}

// --- the window over a sample database ---------------------------------------

// The ledger window as lwhost makes it, over a kept sample database of
// `rows` rows, its filters choosing every row.
class TCycle {
public:
    explicit TCycle(int rows) : FRows(rows) {
        FDatabase = lwbench::OpenRefreshSample(rows);
        FBooks = FDatabase->AccountSets();
        FService = std::make_unique<TLedgerBusinessService>(*FDatabase);
        for (const TAccountBook& book : FBooks)
            FQuery.AccountSets << book.Number;
        FQuery.From = QDate(2000, 1, 1);
        FQuery.To = QDate(2100, 12, 31);

        THostServices services;
        // The host's own service, answering UTF-8 bytes.
        services.BusinessVariantService = [this](const QString& method, const QString& param,
                                                 Variant& result, QString& error) {
            const Clock::time_point start = Clock::now();
            const int code = FService->Call(method, param, result, error);
            if (method == QString::fromLatin1(LedgerQueryMethod)) {
                FServiceSeconds += Seconds(start, Clock::now());
                FAnswer = result;
            }
            return code;
        };
        services.AccountBooks = FBooks;
        services.LibraryDir = QCoreApplication::applicationDirPath();
        RegisterHostServices(services);

        QString error;
        const TFxjjthbtzProc entry =
            LoadModuleEntry(ModuleLibraryFile(QCoreApplication::applicationDirPath()), error);
        if (!entry)
            Die(error);
        FWindow = entry(L"", 0, nullptr);
        if (!FWindow)
            Die(QStringLiteral("the module answered no window"));
        FWindow->resize(870, 500);
        THostOptions options;
        options.From = FQuery.From;
        options.To = FQuery.To;
        if (ApplyWindowFilters(FWindow, options, FBooks, error) != TFilterResult::Applied)
            Die(error);
        FWindow->Show();
        Settle();
        Failed("the open");
        FGrid = FindFirstGrid(FWindow);
        TDataSet* ds = FGrid ? FGrid->DataSet() : nullptr;
        if (!ds || ds->RecordCount() < rows * 9 / 10)
            Die(QStringLiteral("the window shows %1 rows of %2")
                    .arg(ds ? ds->RecordCount() : 0)
                    .arg(rows));
        FShownRows = ds->RecordCount();
        for (TComponent* owner = FGrid->Owner(); owner && !FRefresh; owner = owner->Owner())
            FRefresh = dynamic_cast<TAction*>(owner->FindComponent(QStringLiteral("acRefresh")));
        if (!FRefresh)
            Die(QStringLiteral("the ledger frame has no acRefresh"));
        // The current row near the end: the refresh locates it again.
        ds->Last();
        ds->MoveBy(-10);
        FAnswerUtf8 = FAnswer.AsUtf8();
        // The raw pass reads the same rows and columns the module reads.
        const TRawColumns raw = RawRead(FAnswerUtf8);
        if (raw.Names.size() != 8 || raw.Nulls[0].size() != static_cast<std::size_t>(FShownRows))
            Die(QStringLiteral("the raw pass read %1 columns of %2 rows")
                    .arg(raw.Names.size())
                    .arg(raw.Nulls.empty() ? 0 : raw.Nulls[0].size()));
    }
    ~TCycle() {
        if (FWindow)
            FWindow->Free();
        ClearHostServices();
    }
    TCycle(const TCycle&) = delete;
    TCycle& operator=(const TCycle&) = delete;

    // Ends the program when a dialog reported an error since the window was
    // made (a refresh that failed shows its message box, closed at once).
    void Failed(const char* what) const {
        if (FDialogs.Errors() > 0)
            Die(QStringLiteral("%1 failed (its message is above)").arg(QLatin1String(what)));
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // One F5: answers the whole cycle's seconds and the service's share.
    void Refresh(double& total, double& service) {
        FServiceSeconds = 0;
        const Clock::time_point start = Clock::now();
        FRefresh->Execute();
        Settle();
        total = Seconds(start, Clock::now());
        service = FServiceSeconds;
        Failed("a refresh");
    }

    int Rows() const { return FRows; }
    int ShownRows() const { return FShownRows; }
    TDBGridEh* Grid() const { return FGrid; }
    TLedgerDatabase& Database() { return *FDatabase; }
    const TLedgerQuery& Query() const { return FQuery; }
    const Variant& Answer() const { return FAnswer; }
    const QByteArray& AnswerUtf8() const { return FAnswerUtf8; }

private:
    // Every dialog is closed at once and reported on stderr.
    THeadlessDialogs FDialogs;
    int FRows;
    int FShownRows = 0;
    std::unique_ptr<TLedgerDatabase> FDatabase;
    TAccountBooks FBooks;
    std::unique_ptr<TLedgerBusinessService> FService;
    TLedgerQuery FQuery;
    double FServiceSeconds = 0;
    Variant FAnswer;
    QByteArray FAnswerUtf8;
    TForm* FWindow = nullptr;
    TDBGridEh* FGrid = nullptr;
    TAction* FRefresh = nullptr;
};

// --- measurements ---------------------------------------------------------------

// The window of the size being measured; made when a measurement of
// another size starts (the one before is freed first).
std::unique_ptr<TCycle> Window;

TCycle& Cycle(const benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    if (!Window || Window->Rows() != rows) {
        Window.reset();
        Window = std::make_unique<TCycle>(rows);
    }
    return *Window;
}

// The fastest of each, per size.
struct TBest {
    int Shown = 0;
    double Total = std::numeric_limits<double>::max();
    double Service = 0;
    double Module = std::numeric_limits<double>::max();
    double Sql = std::numeric_limits<double>::max();
    double Read = std::numeric_limits<double>::max();
    double Parse = std::numeric_limits<double>::max();
    double Raw = std::numeric_limits<double>::max();
    double HostDump = std::numeric_limits<double>::max();
    double LimitDump = std::numeric_limits<double>::max();
};
std::map<int, TBest> Best;

void BM_RefreshCycle(benchmark::State& state) {
    TCycle& cycle = Cycle(state);
    TBest& best = Best[cycle.Rows()];
    best.Shown = cycle.ShownRows();
    for (auto _ : state) {
        double total = 0, service = 0;
        cycle.Refresh(total, service);
        state.SetIterationTime(total);
        if (total < best.Total) {
            best.Total = total;
            best.Service = service;
        }
        best.Module = std::min(best.Module, total - service);
    }
    state.counters["rows"] = cycle.Grid()->DataSet()->RecordCount();
}

// Timed by hand so that each stage keeps its own fastest run.
template <typename F> void Measured(benchmark::State& state, double TBest::*best, F&& work) {
    TCycle& cycle = Cycle(state);
    double& fastest = Best[cycle.Rows()].*best;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        work(cycle);
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        fastest = std::min(fastest, seconds);
    }
}

void BM_Sql(benchmark::State& state) {
    Measured(state, &TBest::Sql, [](TCycle& cycle) {
        benchmark::DoNotOptimize(cycle.Database().QueryLedger(cycle.Query()).get());
    });
}

void BM_XmlToRecordSet(benchmark::State& state) {
    Measured(state, &TBest::Read, [](TCycle& cycle) {
        RecordsetPtr rows;
        XmlToRecordSet(cycle.Answer(), rows);
        benchmark::DoNotOptimize(rows.get());
    });
}

void BM_PugixmlParse(benchmark::State& state) {
    Measured(state, &TBest::Parse,
             [](TCycle& cycle) { benchmark::DoNotOptimize(PugixmlParse(cycle.AnswerUtf8())); });
}

void BM_RawPass(benchmark::State& state) {
    Measured(state, &TBest::Raw, [](TCycle& cycle) {
        TRawColumns raw = RawRead(cycle.AnswerUtf8());
        benchmark::DoNotOptimize(raw.Nulls.data());
    });
}

// The dumps' files, in a temporary folder.
QString DumpFile(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}

QString SampleFile(int rows) {
    return QStringLiteral("%1/refresh-cycle-%2.sqlite")
        .arg(QCoreApplication::applicationDirPath())
        .arg(rows);
}

// lwhost --dump of every row of the sample, as a whole process.
void DumpWithHost(int rows) {
    QProcess host;
    host.setStandardOutputFile(DumpFile("host.txt"));
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lwhost"),
               {QStringLiteral("--database"), QStringLiteral("sqlite:") + SampleFile(rows),
                QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--to"),
                QStringLiteral("2100-12-31"), QStringLiteral("--dump")});
    if (!host.waitForFinished(600000) || host.exitStatus() != QProcess::NormalExit ||
        host.exitCode() != 0)
        Die(QStringLiteral("lwhost --dump failed (exit code %1)").arg(host.exitCode()));
}

void DumpWithLimit(int rows) {
    const QByteArray out = QFile::encodeName(DumpFile("limit.txt"));
    FILE* file = std::fopen(out.constData(), "wb");
    std::string error;
    const bool ok =
        file && lwlimits::WriteLedgerDump(QFile::encodeName(SampleFile(rows)).constData(),
                                          "2000-01-01", "2100-12-31", file, error);
    if (!file || std::fclose(file) != 0 || !ok)
        Die(QStringLiteral("the limit's dump failed: %1").arg(QString::fromStdString(error)));
}

void BM_HostDump(benchmark::State& state) {
    Measured(state, &TBest::HostDump, [](TCycle& cycle) { DumpWithHost(cycle.Rows()); });
}

void BM_LimitDump(benchmark::State& state) {
    Cycle(state);
    DumpWithLimit(static_cast<int>(state.range(0)));
    QFile host(DumpFile("host.txt")), limit(DumpFile("limit.txt"));
    if (!host.open(QIODevice::ReadOnly) || !limit.open(QIODevice::ReadOnly) ||
        host.readAll() != limit.readAll())
        Die(QStringLiteral("the limit's dump is not byte for byte lwhost's"));
    Measured(state, &TBest::LimitDump, [](TCycle& cycle) { DumpWithLimit(cycle.Rows()); });
}

void RegisterAll() {
    using TFunction = void (*)(benchmark::State&);
    const std::pair<const char*, TFunction> all[] = {{"BM_RefreshCycle", BM_RefreshCycle},
                                                     {"BM_Sql", BM_Sql},
                                                     {"BM_XmlToRecordSet", BM_XmlToRecordSet},
                                                     {"BM_PugixmlParse", BM_PugixmlParse},
                                                     {"BM_RawPass", BM_RawPass}};
    // Every measurement of one size before the next size; the dumps (the
    // host's first, then the limit's) at the largest.
    for (int rows : kSizes)
        for (const auto& [name, function] : all)
            benchmark::RegisterBenchmark(name, function)
                ->Arg(rows)
                ->Iterations(rows >= 1000000 ? 2 : 5)
                ->Repetitions(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const auto& [name, function] :
         {std::pair<const char*, TFunction>{"BM_HostDump", BM_HostDump},
          std::pair<const char*, TFunction>{"BM_LimitDump", BM_LimitDump}})
        benchmark::RegisterBenchmark(name, function)
            ->Arg(kSizes[1])
            ->Iterations(1)
            ->Repetitions(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(QStringLiteral("bench_refresh_cycle"));
    TQtApplication app(argc, argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const Exception& e) {
        Die(e.Message());
    }
    Window.reset();

    int failures = 0;
    for (const auto& [rows, b] : Best) {
        if (b.Parse == std::numeric_limits<double>::max() ||
            b.Total == std::numeric_limits<double>::max())
            continue; // filtered out
        std::printf("\nrefresh cycle at %d rows (%d shown): %.3f s\n", rows, b.Shown, b.Total);
        const double xmlWrite = std::max(0.0, b.Service - b.Sql);
        const double bind = std::max(0.0, (b.Total - b.Service) - b.Read);
        const struct {
            const char* Name;
            double Seconds;
        } stages[] = {{"SQL", std::min(b.Sql, b.Service)},
                      {"ADO XML writing", xmlWrite},
                      {"XML -> recordset", b.Read},
                      {"bind and position", bind}};
        for (const auto& s : stages)
            std::printf("  %-20s %9.3f s %6.1f %%\n", s.Name, s.Seconds,
                        100.0 * s.Seconds / b.Total);
        const double ratio = b.Module / b.Parse;
        const bool ok = ratio <= kLimit;
        failures += ok ? 0 : 1;
        std::printf("  module's part %.3f s / pugixml's parse %.3f s = %.3f (limit %.1f)  %s\n",
                    b.Module, b.Parse, ratio, kLimit, ok ? "ok" : "EXCEEDED");
        if (b.Raw != std::numeric_limits<double>::max())
            std::printf("  (for information: a raw single pass into typed columns %.3f s, "
                        "XmlToRecordSet %.3f s)\n",
                        b.Raw, b.Read);
    }
    const auto large = Best.find(kSizes[1]);
    if (large != Best.end() && large->second.HostDump != std::numeric_limits<double>::max() &&
        large->second.LimitDump != std::numeric_limits<double>::max()) {
        const double ratio = large->second.HostDump / large->second.LimitDump;
        const bool ok = ratio <= kDumpLimit;
        failures += ok ? 0 : 1;
        std::printf("\nlwhost --dump at %d rows %.3f s / the independent writer %.3f s = %.2f "
                    "(limit %.1f)  %s\n",
                    kSizes[1], large->second.HostDump, large->second.LimitDump, ratio, kDumpLimit,
                    ok ? "ok" : "EXCEEDED");
    }
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
