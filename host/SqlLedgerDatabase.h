#pragma once
// TSqlLedgerDatabase: the host's database over Qt SQL (QSqlDatabase,
// QSqlQuery), on the embedded SQLite file (driver QSQLITE) or on a
// PostgreSQL server (driver QPSQL). The SQL is plain and the same for both;
// what differs (the driver, the current-time query, whether the host's
// connection may write) is the small dialect below. Every value is a bound
// parameter.
//
// Schema (the same statements on both back ends), created with the sample
// ledger of SampleLedger.h in one transaction:
//   lw_info            (vc_key, vc_value): schema version, the host's user
//   lw_account_set     (l_ztbh, vc_name, l_order)
//   lw_user            (vc_code, vc_name, l_order)
//   lw_user_grant      (vc_user, l_ztbh, l_grant): which user sees which
//                      account set, with which grant bits
//   lw_dictionary_name (vc_name): the dictionaries the database knows
//   lw_dictionary      (vc_name, vc_code, vc_text, l_order)
//   lw_fxjjthbtz       (l_ztbh, d_rq, l_tzlb, en_jtqdwjz, en_jtjz, en_zcfe,
//                      en_jtbl, en_je), primary key (l_ztbh, d_rq, l_tzlb)
// The ledger rows are written in multi-row INSERT statements of
// InsertBatchRows rows each.
//
// SQLite: an empty file gets the schema and the sample on first use.
// PostgreSQL: the host's connection only reads. Its session is read-only,
// and it should log in as the reading role (ReaderRole) that the explicit
// initialization (InitializePostgres, lwhost --init-database) creates with
// SELECT on the seven tables and nothing more. An empty database is refused
// with a pointer to that step.
//
// Answers are the same on both back ends: the amounts are read as doubles
// (NUMERIC values written from doubles read back as the same doubles, since
// the sample's values fit the columns' scales), dates as day numbers of
// TDateTime, the current time from a text of the database's local time, and
// rows in the order of ORDER BY l_ztbh, d_rq, l_tzlb. Every cell is checked
// against its column (LedgerCells.h): one that is not what the column holds
// fails the call with one message naming the row, the column and the value.
//
// Ledger queries read their rows on the databases' own C interfaces, on the
// driver's connection (its handle), so that no value goes through a
// QVariant (NativeLedgerRows.h); the rest goes through Qt SQL. They take
// the account sets in groups of at most QueryGroupSize numbers in ascending
// order, so the groups' sorted answers follow each other in the final
// order: on SQLite as "IN (?, ?, ...)" with one bound placeholder per
// number, on PostgreSQL as one bound array ("= ANY($1)"); no value is ever
// part of the statement's text, and a query writes nothing. All statements of one query run in one
// read transaction (SQLite: BEGIN, whose shared lock or snapshot lasts to its COMMIT; PostgreSQL:
// REPEATABLE READ READ ONLY), so the answer is one committed state of the ledger even when a writer
// commits between them. Each group first looks for a row whose day the ledger cannot hold (an
// integer, a text that is no day from 0100-01-01 to 9999-12-31): such a row lies outside every date
// range and would vanish; it refuses the answer as a bad cell does.
//
// A server session waits at most lock_timeout for a lock another session
// holds and runs a statement at most statement_timeout (the URL's, see
// LedgerDatabase.h); either ends the call with one message naming the
// server. A ledger query that receives no bytes from the server for
// stall_timeout ends with one message naming the server and the stalled
// link; its connection is dropped (not probed, not asked again), and the
// next call makes a new one.
//
// A server connection that fails is probed: when the server dropped it
// (stopped, restarted, the backend ended), the call opens the connection
// again and runs once more (every call only reads, so repeating it is
// harmless); when that fails too, the call raises one message saying the
// connection is lost, and the next call tries again. Messages never hold a
// password: the URL's password (plain and percent-encoded) and PGPASSWORD
// are cut out of every driver text, and line breaks are folded.
//
// A server statement that failed is kept until the connection is known to
// be alive: a lost connection's driver is dropped first, so that freeing the
// statement is not attempted on it (the driver would print its own second
// message on stderr).
//
// A large ledger query (at least ParallelMinimumRows rows estimated from the
// table's size and the share of account sets asked) reads on several
// connections at once (SetReadConnections): the account sets in ascending
// order are cut into ranges, which the connections take in key order, each
// as soon as it is open; each range reads its blocks, and the blocks are
// handed on in key order, so the answer is the bytes one connection gives.
// A fixed number of blocks circulate, which bounds the rows read ahead.
// All connections read one state: the query's own connection takes it
// first (SQLite in rollback-journal mode: its shared lock, kept to its
// COMMIT, lets no writer commit while the others start; PostgreSQL: its
// REPEATABLE READ snapshot, exported, which the others set as theirs); a
// WAL file is read on one connection. A range that fails ends the whole
// answer with its one message (no rows handed on after it), and a
// connection that cannot be opened takes no range. The threads come from
// the work pool (rtl/WorkPool.h), each one free when the query starts: a
// worker waits on the query's thread and never sits queued (with none free
// the ranges are read in order on the query's thread); one such query runs
// at a time (another reads on one connection meanwhile).
//
// Otherwise not thread-safe; one connection per object (and the query's
// extra ones while it reads), closed and removed with it.

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "LedgerDatabase.h"

class QSqlError;
class TSampleLedger;
struct TNativeRowSink;
struct TStatementValue;
struct ENativeStatementError;
struct sqlite3;
struct pg_conn;

// What differs between back ends.
struct TSqlDialect {
    const char* Driver;
    // One row, one column: the database's current local date and time as
    // the text "yyyy-mm-dd hh:mm:ss[.zzz]".
    const char* CurrentDateTime;
    // One statement that reads the database's own catalogue, so that a
    // damaged or locked file fails here, before anything is written to it.
    const char* ReadCatalogue;
    // Begins the one read transaction of a ledger query: one state of the
    // ledger for all its statements.
    const char* BeginReading;
    // The condition (of f.d_rq, with two placeholders for FirstDay and
    // PastLastDay) that holds for a row whose day the ledger cannot show.
    const char* BadDayCondition;
    const char* FirstDay;
    const char* PastLastDay;
    // A shared server: the host's connection only reads, the schema is made
    // by the explicit initialization, and a dropped connection is made again.
    bool Server;
};

class TSqlLedgerDatabase : public TLedgerDatabase {
public:
    // Account-set numbers per ledger statement.
    static constexpr int QueryGroupSize = 500;
    // Ledger rows per INSERT statement of the sample (8 parameters each).
    static constexpr int InsertBatchRows = 250;
    // The schema version this host reads and writes.
    static constexpr int SchemaVersion = 1;
    // The PostgreSQL role the host reads as, unless the initialization names
    // another (TDatabaseLocation::ReaderRole).
    static constexpr const char* ReaderRole = "lwhost_reader";

    // Opens (and creates) the SQLite file; see OpenLedgerDatabase. A valid
    // `sampleDate` is the day a written sample ends on (else the database's
    // date).
    static std::unique_ptr<TSqlLedgerDatabase> OpenSqlite(const QString& file, qint64 seedRows,
                                                          const QDate& sampleDate = QDate());
    // Opens a prepared PostgreSQL database for reading; see OpenLedgerDatabase.
    static std::unique_ptr<TSqlLedgerDatabase> OpenPostgres(const TDatabaseLocation& location);
    // The explicit preparation of a PostgreSQL database (see
    // InitializeLedgerDatabase); `readerPassword` (empty to leave the role's
    // password as it is) becomes the reading role's password.
    static TLedgerInitialization InitializePostgres(const TDatabaseLocation& location,
                                                    qint64 seedRows, const QString& readerPassword,
                                                    const QDate& sampleDate = QDate());
    ~TSqlLedgerDatabase() override;
    TSqlLedgerDatabase(const TSqlLedgerDatabase&) = delete;
    TSqlLedgerDatabase& operator=(const TSqlLedgerDatabase&) = delete;

    TAccountBooks AccountSets() override;
    std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery& query) override;
    void QueryLedgerBlocks(const TLedgerQuery& query, const TLedgerBlockSink& sink) override;
    std::optional<TDictionaryEntries> Dictionary(const QString& name) override;
    TDateTime DatabaseDate() override;
    qint64 LedgerRowCount() override;

    // The host's user, as the database names it.
    QString HostUser() const { return FHostUser; }
    // Whether opening wrote the schema and the sample.
    bool SampleWritten() const { return FSampleWritten; }
    // Replaces the whole content by `sample`, in one transaction.
    void WriteSample(const TSampleLedger& sample);
    // The connection, for callers that run statements of their own (tools,
    // tests); it stays this object's.
    QSqlDatabase Connection() const { return FDatabase; }
    // Called after each statement of a ledger query has been read, with its
    // number from 0, inside the query's read transaction (for callers that
    // watch the statements, e.g. a writer that must commit between them). A
    // query read on several connections calls it with -1 once its state is
    // taken, before the other connections start, then after each range has
    // been handed on, with the range's number.
    using TStatementObserver = std::function<void(int statement)>;
    void SetStatementObserver(TStatementObserver observer) {
        FStatementObserver = std::move(observer);
    }
    // The connections a large ledger query reads on at once (0: one per
    // core, QThread::idealThreadCount(), at most MaxReadConnections), and
    // the estimated rows below which it reads on one connection only.
    void SetReadConnections(int count, qint64 minimumRows = ParallelMinimumRows);
    static constexpr qint64 ParallelMinimumRows = 50000;
    static constexpr int MaxReadConnections = 4;
    // How long an SQLite connection waits for a lock another process holds.
    static constexpr int SqliteBusyMs = 3000;

private:
    // The read transaction of one ledger query; rolled back unless End()ed.
    class TReadSnapshot {
    public:
        explicit TReadSnapshot(TSqlLedgerDatabase& database);
        ~TReadSnapshot();
        TReadSnapshot(const TReadSnapshot&) = delete;
        TReadSnapshot& operator=(const TReadSnapshot&) = delete;
        void End();

    private:
        TSqlLedgerDatabase& FDatabase;
        bool FOpen = true;
    };

    TSqlLedgerDatabase(const TSqlDialect& dialect, const QString& description);

    void OpenFile(const QString& file);
    void OpenServer(const TDatabaseLocation& location, bool reading);
    void StartSession();
    // Opens the connection again; raises with `what` when it cannot.
    void Reconnect(const QString& what);
    bool ConnectionAlive();
    // Frees the failed statements kept; on a lost connection the driver is
    // replaced by a closed copy first.
    void DropFailedQueries(bool connectionLost);
    // Runs a call that reads; see the header comment for a dropped
    // connection.
    void Reading(const std::function<void()>& body);
    // Creates and fills an empty database (when `mayWrite`); checks the
    // version of a filled one.
    void Prepare(bool mayWrite, qint64 seedRows, const QDate& sampleDate = QDate());
    // WriteSample; with `onlyWhenEmpty` nothing is written (false) when the
    // database holds tables once the write lock is taken.
    bool WriteSample(const TSampleLedger& sample, bool onlyWhenEmpty);
    void ReadHostUser();
    void GrantReader(const QString& role, const QString& readerPassword);
    QSqlQuery Prepared(const QString& statement);
    // The C-interface handles of a read connection (one of the two set).
    struct TLedgerHandles {
        sqlite3* Sqlite = nullptr;
        pg_conn* Postgres = nullptr;
    };
    // The handle of the driver's own connection; raises without one.
    TLedgerHandles Handles() const;
    // The statements of one range of account sets (at most QueryGroupSize):
    // the check for days the ledger cannot hold, then the rows. Raises
    // ENativeStatementError; touches nothing of this object but reads its
    // settings, so ranges run on several threads at once.
    void ReadLedgerRange(const TLedgerHandles& on, const QList<int>& numbers,
                         const TLedgerQuery& request, const TNativeRowSink& rows) const;
    QString NativeReason(const ENativeStatementError& error) const;
    // The ledger query: the answer whole, or, with a sink, in blocks of
    // LedgerBlockRows handed to it as they fill.
    std::shared_ptr<RowStore> ReadLedger(const TLedgerQuery& request, const TLedgerBlockSink* sink);
    // Inside the query's read transaction: what the other connections need
    // to read its state (the SQLite file, the exported PostgreSQL
    // snapshot), or a null text when the query reads on this connection
    // only (a small answer, a WAL file).
    QString SharedState(qsizetype accountSets);
    // Reads the ranges on `connections` connections at once and hands their
    // blocks in key order; raises with one message when a range fails.
    void ReadInParallel(const TLedgerHandles& main, const QString& shared, int connections,
                        const QList<int>& numbers, const TLedgerQuery& request,
                        const std::function<void(const std::shared_ptr<RowStore>&)>& handBlock);
    int ReadConnections() const;
    void Execute(const QString& statement, const QString& what);
    // The driver's text of an error, on one line, without secrets.
    QString Reason(const QSqlError& error) const;
    QString Reason(const QString& nativeCode, const QString& databaseText,
                   const QString& driverText, int systemError) const;
    QString Redacted(QString text) const;
    [[noreturn]] void Fail(const QString& what, const QString& reason) const;
    // Fails with the query's error; the query is kept (see the header).
    [[noreturn]] void Fail(const QString& what, const QSqlQuery& query);

    TSqlDialect FDialect;
    QString FDescription; // names the database in messages
    QString FConnection;
    QSqlDatabase FDatabase;
    bool FReading = false; // a server connection of the host: read-only session
    int FLockTimeout = DefaultLockTimeoutSeconds;           // seconds, server sessions
    int FStatementTimeout = DefaultStatementTimeoutSeconds; // seconds, server sessions
    int FStallTimeout = DefaultStallTimeoutSeconds;         // seconds, server ledger queries
    bool FStalled = false;       // the last ledger statement met a stalled link
    TDatabaseLocation FLocation; // a server's, for the query's other connections
    int FReadConnections = 0;
    double FEstimatedRows = 0; // of the query being read on several connections
    qint64 FParallelMinimumRows = ParallelMinimumRows;
    QStringList FSecrets; // texts that never appear in a message
    QString FHostUser;
    bool FSampleWritten = false;
    TStatementObserver FStatementObserver;
    std::vector<QSqlQuery> FFailedQueries;
};
