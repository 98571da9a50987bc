/*
 * Opens reading connections on the C interfaces of SQLite and PostgreSQL and hands each out with a
 * read transaction already begun, so that what is read through it belongs to one state of the
 * data. The SQLite side fixes that state with a first read of its own; the PostgreSQL side adopts
 * a snapshot named by the caller. Failures are thrown as ENativeStatementError. The handle is
 * stored in the reader before it is checked, so the destructor also releases it when opening fails
 * halfway.
 */
#include "LedgerReadConnection.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>
#include <vector>

#include "NativeLedgerRows.h"

namespace {

// Reads the error kept on the connection, so it must run before another call on that connection
// replaces it. The texts are copied into QStrings before unwinding closes the handle.
[[noreturn]] void RaiseSqlite(sqlite3* connection) {
    throw ENativeStatementError{
        ENativeStatementError::Failed, QString::number(sqlite3_extended_errcode(connection)),
        QString::fromUtf8(sqlite3_errmsg(connection)), sqlite3_system_errno(connection)};
}

void RunPostgres(PGconn* connection, const QByteArray& sql, const TStatementValues& values,
                 int stallSeconds) {
    ExecutePostgres(connection, sql, values, stallSeconds);
}

} // namespace

// Two to four groups of hexadecimal digits joined by hyphens, such as "00000003-0000001B-1". The
// form admits no quote, which OpenPostgres needs when it puts the name into SQL text.
bool TLedgerReadConnection::IsSnapshotName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{1,16}(-[0-9A-F]{1,16}){1,3}$"));
    return form.match(name).hasMatch();
}

std::unique_ptr<TLedgerReadConnection> TLedgerReadConnection::OpenSqlite(const QString& file,
                                                                         int busyMs) {
    std::unique_ptr<TLedgerReadConnection> reader(new TLedgerReadConnection);
    const QByteArray path = file.toUtf8();
    if (sqlite3_open_v2(path.constData(), &reader->FSqlite,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // After a failed open SQLite normally still returns a handle that holds the error; it is
        // null only when memory for it could not be had.
        if (!reader->FSqlite)
            throw ENativeStatementError{ENativeStatementError::Failed, QString(),
                                        QStringLiteral("out of memory"), 0};
        RaiseSqlite(reader->FSqlite);
    }
    // Set before the first read, so that a lock held by a writer is waited for up to `busyMs`
    // instead of failing at once.
    sqlite3_busy_timeout(reader->FSqlite, busyMs);
    // Its rows are read once, in order: a small page cache of its own.
    sqlite3_exec(reader->FSqlite, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    // A plain BEGIN is deferred and locks nothing yet, hence the read after it.
    if (sqlite3_exec(reader->FSqlite, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        RaiseSqlite(reader->FSqlite);
    // The first read takes the shared lock.
    if (sqlite3_exec(reader->FSqlite, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        RaiseSqlite(reader->FSqlite);
    return reader;
}

std::unique_ptr<TLedgerReadConnection>
TLedgerReadConnection::OpenPostgres(const TDatabaseLocation& location, const QString& snapshot) {
    if (!IsSnapshotName(snapshot))
        throw ENativeStatementError{
            ENativeStatementError::Failed, QString(),
            QStringLiteral("the server's snapshot name \"%1\" is malformed").arg(snapshot.left(40)),
            0};
    // Owns the texts that the pointer arrays below borrow, so those are filled only once this list
    // is complete, and it must outlive the connect call.
    std::vector<std::pair<QByteArray, QByteArray>> parameters;
    const auto add = [&](const char* key, const QString& value) {
        // An empty value is left out altogether, so that libpq turns to its environment variables
        // and defaults for it.
        if (!value.isEmpty())
            parameters.push_back({QByteArray(key), value.toUtf8()});
    };
    add("host", location.Host);
    add("port", location.Port > 0 ? QString::number(location.Port) : QString());
    add("user", location.User);
    add("password", location.Password);
    add("dbname", location.DatabaseName);
    // The URL's checked options, "key=value;key=value".
    for (const QString& option :
         location.ConnectOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (equals > 0)
            parameters.push_back({option.left(equals).toUtf8(), option.mid(equals + 1).toUtf8()});
    }
    parameters.push_back({"client_encoding", "UTF8"});
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : parameters) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq finds the end of the arrays by the null key.
    keys.push_back(nullptr);
    values.push_back(nullptr);

    std::unique_ptr<TLedgerReadConnection> reader(new TLedgerReadConnection);
    reader->FStallSeconds = location.StallTimeoutSeconds;
    // The final 0 makes libpq take dbname as a plain name; otherwise a name holding "=" would be
    // expanded as a connection string.
    reader->FPostgres = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!reader->FPostgres || PQstatus(reader->FPostgres) != CONNECTION_OK)
        throw ENativeStatementError{ENativeStatementError::Failed, QString(),
                                    QString::fromUtf8(reader->FPostgres
                                                          ? PQerrorMessage(reader->FPostgres)
                                                          : "out of memory"),
                                    0};
    const int stall = reader->FStallSeconds;
    PGconn* connection = reader->FPostgres;
    RunPostgres(connection, "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", {}, stall);
    // set_config accepts bound values, which SET does not. Its `false` makes the setting last for
    // the session, beyond the current transaction.
    const auto setting = [&](const char* name, const QString& value) {
        RunPostgres(connection, "SELECT set_config($1, $2, false)",
                    {TStatementValue::Of(QByteArray(name)), TStatementValue::Of(value.toUtf8())},
                    stall);
    };
    setting("DateStyle", QStringLiteral("ISO"));
    // The unit matters: 5 is sent as "5s", while a bare 5 would mean milliseconds.
    setting("lock_timeout", QStringLiteral("%1s").arg(location.LockTimeoutSeconds));
    setting("statement_timeout", QStringLiteral("%1s").arg(location.StatementTimeoutSeconds));
    RunPostgres(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, stall);
    // PostgreSQL accepts this only before the transaction's first query and at REPEATABLE READ or
    // stricter, so it comes straight after BEGIN. The transaction that exported the snapshot must
    // still be open at this moment.
    RunPostgres(connection, "SET TRANSACTION SNAPSHOT '" + snapshot.toLatin1() + "'", {}, stall);
    return reader;
}

TLedgerReadConnection::~TLedgerReadConnection() {
    if (FSqlite) {
        // The result is ignored: after a failed open there may be no transaction to roll back, and
        // the handle must be closed either way.
        sqlite3_exec(FSqlite, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(FSqlite);
    }
    // Ending the session ends its transaction.
    if (FPostgres)
        PQfinish(FPostgres);
}
