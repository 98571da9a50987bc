// The host's business query at 10^5 and 10^6 ledger rows on both back ends:
// the time from the call of "lwFxjjthbtz_query" (every account set the user
// sees, every date, every kind) to its ADO XML answer, on the SQLite file
// and on the PostgreSQL server named by LW_PG_URL (make bench runs the
// private one of scripts/pg-test-server; without LW_PG_URL only SQLite is
// measured). Printed side by side with the module's own part of the
// refresh, reading that answer into a recordset.
//
// Limit measured in the same run, per back end, at 10^6 rows (at 10^5 the
// ratio is printed for information):
//   answer <= 1.1 x (the same rows read bare, one thread, with the sqlite3 C
//                    API or libpq and the service's own query, into plain
//                    vectors + a raw write of the same bytes from them:
//                    std::to_chars for every number into one buffer, checked
//                    byte-equal to the service's answer; limits/HostLimits.h)
// so that what the host adds around the database's C interface and its own
// writer (the cell checks, typed columns, the reconnecting wrapper) stays
// small; and
//   lwhost --screenshot over the whole date range, as a whole process
//          <= 1.0 x one thread's bare read of the same rows, every cell
//                   touched and nothing written (1.5 x below 4 cores),
//          <= 1.2 x the same with libpq on PostgreSQL. Prints every ratio against its limit and
//          exits 1 when one is
// exceeded or the raw write's bytes differ from the answer.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "data/AdoXml.h"
#include "data/Recordset.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "host/SqlLedgerDatabase.h"
#include "limits/HostLimits.h"
#include "rtl/SysUtils.h"

namespace {

using namespace lwbench;

constexpr int kSmall = 100000;
constexpr int kLarge = 1000000;
const QDate kSampleDay(2024, 6, 30);
constexpr double kLimit = 1.1;
// lwhost --screenshot as a whole process over one thread's bare read.
constexpr double kOpenLimit = 1.0;         // 4 cores and more
constexpr double kOpenLimitTwoCores = 1.5; // fewer
constexpr double kPgOpenLimit = 1.2;

struct TBackend {
    std::string Name;
    int Rows = 0;
    std::unique_ptr<TLedgerDatabase> Database;
    QString Param;
    // The bare read: the SQLite file, or libpq's connection parameters.
    std::string File;
    QString Url; // lwhost's --database
    std::vector<std::pair<std::string, std::string>> Server;
    lwlimits::TBareQuery Query;
    QByteArray Answer; // the last answer, for the raw write and the module's part
    lwlimits::TBareRows Raw;
    bool RawWritten = false;
    bool RawEqual = false;
};

std::vector<std::unique_ptr<TBackend>> Backends;
QTemporaryDir* Folder = nullptr;
QString PgAdminConnection;
QStringList PgDatabases;

[[noreturn]] void Die(const QString& text) {
    std::fprintf(stderr, "bench_host: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}

QString AllBooksParam(TBackend& backend) {
    QStringList books;
    for (const TAccountBook& book : backend.Database->AccountSets()) {
        books << QString::number(book.Number);
        backend.Query.Books.push_back(book.Number);
    }
    std::sort(backend.Query.Books.begin(), backend.Query.Books.end());
    backend.Query.User =
        dynamic_cast<TSqlLedgerDatabase&>(*backend.Database).HostUser().toStdString();
    backend.Query.From = "2000-01-01";
    backend.Query.To = "2100-12-31";
    return QStringLiteral("<param><ztbh>%1</ztbh><begindate>2000-01-01</begindate>"
                          "<enddate>2100-12-31</enddate><l_tzlb>0</l_tzlb></param>")
        .arg(books.join(QLatin1Char(',')));
}

void AddSqlite(int rows) {
    auto backend = std::make_unique<TBackend>();
    backend->Name = "SQLite";
    backend->Rows = rows;
    const QString file = Folder->filePath(QStringLiteral("ledger-%1.sqlite").arg(rows));
    const TDatabaseLocation location(TDatabaseLocation::SQLite, file);
    InitializeLedgerDatabase(location, rows, kSampleDay);
    backend->Database = OpenLedgerDatabase(location);
    backend->File = file.toStdString();
    backend->Url = QStringLiteral("sqlite:") + file;
    backend->Param = AllBooksParam(*backend);
    Backends.push_back(std::move(backend));
}

QSqlDatabase PgConnection(const QString& name, const TDatabaseLocation& location,
                          const QString& database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(location.Host);
    if (location.Port > 0)
        db.setPort(location.Port);
    db.setUserName(location.User);
    if (!location.Password.isEmpty())
        db.setPassword(location.Password);
    db.setDatabaseName(database);
    if (!db.open())
        Die(QStringLiteral("%1: %2").arg(location.Shown, db.lastError().databaseText()));
    return db;
}

void AddPostgres(const TDatabaseLocation& admin, int rows) {
    auto backend = std::make_unique<TBackend>();
    backend->Name = "PostgreSQL";
    backend->Rows = rows;
    const QString database =
        QStringLiteral("lwbench_%1_%2").arg(QCoreApplication::applicationPid()).arg(rows);
    QSqlQuery create(QSqlDatabase::database(PgAdminConnection));
    if (!create.exec(QStringLiteral("CREATE DATABASE %1").arg(database)))
        Die(create.lastError().text());
    PgDatabases << database;

    TDatabaseLocation owner = admin;
    owner.DatabaseName = database;
    InitializeLedgerDatabase(owner, rows, kSampleDay);
    TDatabaseLocation reader = owner;
    reader.User = QString::fromLatin1(TSqlLedgerDatabase::ReaderRole);
    reader.Password.clear();
    backend->Database = OpenLedgerDatabase(reader);
    // The password from the password file, as the host's.
    if (!reader.Host.isEmpty())
        backend->Server.push_back({"host", reader.Host.toStdString()});
    if (reader.Port > 0)
        backend->Server.push_back({"port", std::to_string(reader.Port)});
    backend->Server.push_back({"user", reader.User.toStdString()});
    backend->Server.push_back({"dbname", database.toStdString()});
    backend->Url = QStringLiteral("postgresql://%1@%2:%3/%4")
                       .arg(reader.User, reader.Host, QString::number(reader.Port), database);
    backend->Param = AllBooksParam(*backend);
    Backends.push_back(std::move(backend));
}

void DropPostgres() {
    for (const auto& backend : Backends)
        backend->Database.reset();
    if (PgAdminConnection.isEmpty())
        return;
    // FORCE ends the bare connections as well.
    for (const QString& database : PgDatabases) {
        QSqlQuery drop(QSqlDatabase::database(PgAdminConnection));
        drop.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    }
    PgDatabases.clear();
}

void BM_Answer(benchmark::State& state, TBackend* backend) {
    TLedgerBusinessService service(*backend->Database);
    for (auto _ : state) {
        Variant result;
        QString error;
        if (service.Call(QString::fromLatin1(LedgerQueryMethod), backend->Param, result, error) !=
            0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        backend->Answer = result.AsUtf8();
        benchmark::DoNotOptimize(backend->Answer.size());
    }
    state.counters["rows"] = static_cast<double>(AdoXml::Read(backend->Answer)->RecordCount());
}

void BM_Raw(benchmark::State& state, TBackend* backend) {
    for (auto _ : state) {
        backend->Raw.Clear();
        std::string error;
        const bool read =
            backend->Server.empty()
                ? lwlimits::ReadSqliteRows(backend->File, backend->Query, &backend->Raw, error)
                : lwlimits::ReadPostgresRows(backend->Server, backend->Query, &backend->Raw, error);
        if (!read) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(backend->Raw.Books.data());
    }
}

void BM_RawWrite(benchmark::State& state, TBackend* backend) {
    if (backend->Raw.Books.empty() && backend->Rows > 0) {
        state.SkipWithError("the bare read did not run");
        return;
    }
    std::string out;
    for (auto _ : state) {
        const qsizetype head = backend->Answer.indexOf("<rs:data");
        out = lwlimits::WriteRows(backend->Raw, std::string_view(backend->Answer.constData(),
                                                                 static_cast<std::size_t>(head)));
        benchmark::DoNotOptimize(out.data());
    }
    backend->RawWritten = true;
    backend->RawEqual = out.size() == static_cast<std::size_t>(backend->Answer.size()) &&
                        std::memcmp(out.data(), backend->Answer.constData(), out.size()) == 0;
}

// One thread's bare read of the same rows, every cell touched and nothing
// written: the limit of the whole program's open.
void BM_BareTouch(benchmark::State& state, TBackend* backend) {
    double touched = 0;
    for (auto _ : state) {
        std::string error;
        const bool read =
            backend->Server.empty()
                ? lwlimits::ReadSqliteRows(backend->File, backend->Query, nullptr, error, &touched)
                : lwlimits::ReadPostgresRows(backend->Server, backend->Query, nullptr, error,
                                             &touched);
        if (!read) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    benchmark::DoNotOptimize(touched);
}

// The open as a person meets it: lwhost --screenshot over the whole date
// range, as a whole process (start, query, module's read, grid, picture).
void BM_Open(benchmark::State& state, TBackend* backend) {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/lwhost");
    const QString picture = Folder->filePath(QStringLiteral("open.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess host;
        host.setProcessEnvironment(environment);
        host.start(program,
                   {QStringLiteral("--database"), backend->Url, QStringLiteral("--from"),
                    QStringLiteral("1900-01-01"), QStringLiteral("--to"),
                    QStringLiteral("9999-12-31"), QStringLiteral("--screenshot"), picture});
        if (!host.waitForFinished(600000) || host.exitStatus() != QProcess::NormalExit ||
            host.exitCode() != 0) {
            state.SkipWithError(
                ("lwhost: " + host.readAllStandardError().trimmed().toStdString()).c_str());
            return;
        }
    }
}

// The module's part: its answer read into a recordset.
void BM_ModuleRead(benchmark::State& state, TBackend* backend) {
    for (auto _ : state)
        benchmark::DoNotOptimize(AdoXml::Read(backend->Answer)->RecordCount());
}

std::string Key(const char* what, const TBackend& backend) {
    return std::string(what) + "_" + backend.Name + "/" + std::to_string(backend.Rows);
}

void Register() {
    // The answer first: the writer and the module's part use it.
    for (const auto& backend : Backends) {
        const int repetitions = backend->Rows >= kLarge ? 2 : 3;
        for (const auto& [what, function] :
             std::vector<std::pair<const char*, void (*)(benchmark::State&, TBackend*)>>{
                 {"BM_Answer", BM_Answer},
                 {"BM_Raw", BM_Raw},
                 {"BM_RawWrite", BM_RawWrite},
                 {"BM_ModuleRead", BM_ModuleRead},
                 {"BM_BareTouch", BM_BareTouch},
                 {"BM_Open", BM_Open}})
            benchmark::RegisterBenchmark(Key(what, *backend).c_str(), function, backend.get())
                ->Iterations(1)
                ->Repetitions(repetitions)
                ->ReportAggregatesOnly(false)
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;

    QTemporaryDir folder;
    if (!folder.isValid())
        Die(QStringLiteral("no temporary folder"));
    Folder = &folder;

    TDatabaseLocation admin;
    const QString url = qEnvironmentVariable("LW_PG_URL");
    if (!url.isEmpty()) {
        QString error;
        if (!ParseDatabaseUrl(url, admin, error))
            Die(QStringLiteral("LW_PG_URL: ") + error);
        PgAdminConnection = QStringLiteral("bench-pg-admin");
        PgConnection(PgAdminConnection, admin, admin.DatabaseName);
    }
    std::fprintf(stderr, "bench_host: writing the samples (%s)...\n",
                 url.isEmpty() ? "SQLite only: LW_PG_URL is not set" : "SQLite and PostgreSQL");
    try {
        for (int rows : {kSmall, kLarge}) {
            AddSqlite(rows);
            if (!url.isEmpty())
                AddPostgres(admin, rows);
        }
    } catch (const Exception& e) {
        DropPostgres();
        Die(e.Message());
    }

    Register();
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto seconds = [&](const char* what, const TBackend& backend) {
        const auto it = reporter.Seconds.find(Key(what, backend));
        return it == reporter.Seconds.end() ? -1.0 : it->second;
    };
    const auto backendOf = [&](const char* name, int rows) -> const TBackend* {
        for (const auto& b : Backends)
            if (b->Name == name && b->Rows == rows)
                return b.get();
        return nullptr;
    };
    std::printf("\n%-9s %16s %18s %18s\n", "rows", "SQLite answer", "PostgreSQL answer",
                "module reads it");
    for (int rows : {kSmall, kLarge}) {
        const TBackend* sqlite = backendOf("SQLite", rows);
        const TBackend* pg = backendOf("PostgreSQL", rows);
        const double a = sqlite ? seconds("BM_Answer", *sqlite) : -1;
        const double b = pg ? seconds("BM_Answer", *pg) : -1;
        const double m = sqlite ? seconds("BM_ModuleRead", *sqlite) : -1;
        const auto shown = [](double s) {
            char text[32] = "-";
            if (s >= 0)
                std::snprintf(text, sizeof text, "%.1f ms", s * 1000.0);
            return std::string(text);
        };
        std::printf("%-9d %16s %18s %18s\n", rows, shown(a).c_str(), shown(b).c_str(),
                    shown(m).c_str());
    }

    std::vector<TRatioCheck> checks;
    for (const auto& backend : Backends) {
        const double answer = seconds("BM_Answer", *backend);
        const double raw = seconds("BM_Raw", *backend);
        const double write = seconds("BM_RawWrite", *backend);
        if (answer < 0 || raw < 0 || write < 0)
            continue; // filtered out
        const std::string label =
            backend->Name + " answer / (bare read + raw write) at " + std::to_string(backend->Rows);
        // The goal is the large answer's; the small one's ratio is shown.
        if (backend->Rows >= kLarge)
            checks.push_back({label, answer / (raw + write), kLimit});
        else
            std::printf("%s: %.3f (for information)\n", label.c_str(), answer / (raw + write));
        // The whole program's open against one thread's bare read.
        const double open = seconds("BM_Open", *backend);
        const double touch = seconds("BM_BareTouch", *backend);
        if (open >= 0 && touch > 0) {
            const std::string openLabel = backend->Name +
                                          " lwhost --screenshot / one thread's bare read at " +
                                          std::to_string(backend->Rows);
            // Two cores share the work of reading and showing less well.
            const double openLimit = backend->Name == "PostgreSQL"      ? kPgOpenLimit
                                     : QThread::idealThreadCount() >= 4 ? kOpenLimit
                                                                        : kOpenLimitTwoCores;
            if (backend->Rows >= kLarge)
                checks.push_back({openLabel, open / touch, openLimit});
            else
                std::printf("%s: %.3f (for information)\n", openLabel.c_str(), open / touch);
        }
        if (backend->RawWritten && !backend->RawEqual) {
            std::printf("%s at %d: the raw write's bytes differ from the answer\n",
                        backend->Name.c_str(), backend->Rows);
            checks.push_back({backend->Name + " raw write byte-equal to the answer", 2, 1});
        }
    }
    const int failures = (reporter.Errors ? 1 : 0) + PrintChecks(checks);
    DropPostgres();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
