#pragma once
// The ledger rows of one statement, read on the database's own C interface
// (sqlite3, libpq) rather than through Qt SQL, so that no value goes through
// a QVariant on the way: every cell of a row is read as the column holds it
// and checked as TLedgerCells checks it; a row whose cells are anything but
// the plain case (a text amount, a date of another form, a value out of its
// column's range) is handed to TLedgerCells as the Qt driver would give it,
// so the same cells are taken and refused, with the same message.
//
// The statement's values are bound (integers, texts, NULL); none is ever
// part of its text.
//
// PostgreSQL: the statement runs on libpq's asynchronous interface, one row
// at a time (single-row mode), waiting on the connection's socket for at
// most `stallSeconds` for the next bytes; a link that delivers nothing for
// that long (a proxy or a network path that stops forwarding and keeps the
// socket open) ends the statement with ENativeStatementError::Stalled, and
// the connection is shut down (its socket closed for both directions), so
// that nothing waits on it again; its owner drops it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class RowStore;
struct sqlite3;
struct pg_conn;

// One bound value of a statement.
struct TStatementValue {
    enum TType { Null, Integer, Text };
    TType Type = Null;
    std::int64_t Number = 0;
    QByteArray Bytes; // UTF-8

    static TStatementValue Of(std::int64_t number) { return {Integer, number, {}}; }
    static TStatementValue Of(const QByteArray& text) { return {Text, 0, text}; }
};
using TStatementValues = std::vector<TStatementValue>;

// Where the rows go: the store to append the next row to, and what to do
// after each row (e.g. hand a full block on).
struct TNativeRowSink {
    std::function<RowStore&()> Store;
    std::function<void()> RowAppended;
};

// A statement the database refused or could not finish.
struct ENativeStatementError {
    enum TKind {
        Failed,  // the database's error: Code and Text
        Refused, // a cell is not what its column holds: Text is the sentence
        Stalled, // no bytes came within the bound
    };
    TKind Kind = Failed;
    QString Code;        // SQLite: the extended result code; PostgreSQL: the SQLSTATE
    QString Text;        // the database's message
    int SystemError = 0; // SQLite: sqlite3_system_errno
};

// Runs `sql` (placeholders "?") on `connection` and appends its rows;
// raises ENativeStatementError.
void ReadSqliteLedgerRows(sqlite3* connection, const QByteArray& sql,
                          const TStatementValues& values, const TNativeRowSink& sink);
// Runs `sql` (placeholders $1, $2, ...) on `connection`, which must be idle,
// and appends its rows; raises ENativeStatementError.
void ReadPostgresLedgerRows(pg_conn* connection, const QByteArray& sql,
                            const TStatementValues& values, int stallSeconds,
                            const TNativeRowSink& sink);
// Runs a statement whose rows (if any) are not wanted, on the same terms.
void ExecutePostgres(pg_conn* connection, const QByteArray& sql, const TStatementValues& values,
                     int stallSeconds);
