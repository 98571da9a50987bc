#pragma once
// TLedgerReadConnection: one more read connection of a ledger query that
// reads on several connections at once, on the database's C interface,
// opened in the state the query's first connection reads:
// - SQLite (rollback journal): the file opened read-only, BEGIN and a first
//   read, which takes its shared lock. While the first connection holds its
//   own shared lock (from its first read to its COMMIT) no writer can
//   commit, so every connection that starts meanwhile reads that same state.
//   (In WAL mode a reader's snapshot begins at its own first read; such a
//   file is read on one connection only.)
// - PostgreSQL: the connection parameters of the host's connection (the
//   password from the URL, PGPASSWORD or the password file, as libpq reads
//   them), a read-only session with the same lock_timeout and
//   statement_timeout, DateStyle ISO, then BEGIN ISOLATION LEVEL REPEATABLE
//   READ READ ONLY and SET TRANSACTION SNAPSHOT to the snapshot the first
//   connection exported (pg_export_snapshot). The snapshot's name is the
//   server's own text, checked to be hexadecimal digits and "-" before it
//   goes into the statement (SET TRANSACTION SNAPSHOT takes no parameter).
// Closed (its transaction rolled back) with the object. Raises
// ENativeStatementError when it cannot be opened. Used by one thread at a
// time.

#include <QString>
#include <memory>

#include "LedgerDatabase.h"

struct sqlite3;
struct pg_conn;

class TLedgerReadConnection {
public:
    static std::unique_ptr<TLedgerReadConnection> OpenSqlite(const QString& file, int busyMs);
    static std::unique_ptr<TLedgerReadConnection> OpenPostgres(const TDatabaseLocation& location,
                                                               const QString& snapshot);
    ~TLedgerReadConnection();
    TLedgerReadConnection(const TLedgerReadConnection&) = delete;
    TLedgerReadConnection& operator=(const TLedgerReadConnection&) = delete;

    sqlite3* Sqlite() const { return FSqlite; }
    pg_conn* Postgres() const { return FPostgres; }

    // Whether `name` reads as a snapshot name of pg_export_snapshot.
    static bool IsSnapshotName(const QString& name);

private:
    TLedgerReadConnection() = default;

    sqlite3* FSqlite = nullptr;
    pg_conn* FPostgres = nullptr;
    int FStallSeconds = DefaultStallTimeoutSeconds;
};
