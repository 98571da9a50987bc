#pragma once
// TLedgerDatabase: everything the host reads from its database, behind one
// small interface, so that the business service and the host's start-up do
// not care which back end answers. The implementation is TSqlLedgerDatabase
// (SqlLedgerDatabase.h) over Qt SQL, its ledger query on the databases' own
// C interfaces, on the embedded SQLite file or on a PostgreSQL server shared
// by many hosts.
//
// Every call answers the state of the database at that moment; failures of
// the database raise EDatabaseError with the database's own message (never
// a password).
//
// The database URL (the --database and --init-database options):
// - "sqlite:PATH" names an SQLite file (a relative path is taken from the
//   current directory);
// - "postgresql://[user[:password]@][host][:port][/database][?parameters]"
//   (or "postgres://") names a PostgreSQL database. What the URL leaves out
//   comes from libpq's own sources: PGHOST, PGPORT, PGUSER, PGDATABASE, and
//   the password from PGPASSWORD or the password file (PGPASSFILE,
//   ~/.pgpass), which libpq reads when the URL holds no password. The
//   parameters understood are sslmode, connect_timeout (seconds; 10 when not
//   given), lock_timeout (seconds a statement waits for a lock another
//   session holds; 5 when not given) and statement_timeout (seconds a
//   statement may run; 300 when not given) and stall_timeout (seconds a
//   ledger query waits for the next bytes of its answer; 30 when not
//   given); any other is refused, so nothing
//   from the command line goes into the connection string unchecked. A
//   statement that meets either timeout fails with one message naming the
//   server, and so does a link that delivers nothing for stall_timeout (a
//   proxy or a network path that stops forwarding without closing): the
//   host never hangs on a shared server.
// RedactedDatabaseUrl gives the text to show in messages, without a password.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/RowStore.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/DateUtils.h"

// A validated ledger query: the account sets (at least one), the date range
// (both ends included; a begin after the end finds nothing) and the kind (0
// every kind, 1 accruals, 2 write-backs).
struct TLedgerQuery {
    QList<int> AccountSets;
    QDate From;
    QDate To;
    int Kind = 0;
};

// Receives the ledger rows of a query a block at a time (QueryLedgerBlocks):
// `restart` says that the rows handed before are void (the database was
// asked again). The sink may keep the block (it is not changed afterwards).
using TLedgerBlockSink =
    std::function<void(const std::shared_ptr<const RowStore>& block, bool restart)>;
// The most rows of one block.
inline constexpr std::size_t LedgerBlockRows = 65536;

// One dictionary entry: the stored code and the shown text.
struct TDictionaryEntry {
    QString Code;
    QString Text;

    friend bool operator==(const TDictionaryEntry&, const TDictionaryEntry&) = default;
};
using TDictionaryEntries = QList<TDictionaryEntry>;

class TLedgerDatabase {
public:
    virtual ~TLedgerDatabase() = default;

    // The account sets the host's user may see, with the user's grant bits,
    // in the order the picker shows them.
    virtual TAccountBooks AccountSets() = 0;
    // The ledger rows of the query, sorted by account set, date and kind,
    // as columns l_ztbh (integer), d_rq (date), l_tzlb (integer) and the
    // five amounts en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, en_je (floating
    // point). Only account sets the user may see give rows.
    virtual std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery& query) = 0;
    // The same rows handed to `sink` in order, a block of at most
    // LedgerBlockRows rows at a time (the rows of the answer are never all
    // held at once). By default one block of QueryLedger.
    virtual void QueryLedgerBlocks(const TLedgerQuery& query, const TLedgerBlockSink& sink) {
        sink(QueryLedger(query), true);
    }
    // The entries of a dictionary in its order; nullopt for a dictionary the
    // database does not know (a known one may be empty).
    virtual std::optional<TDictionaryEntries> Dictionary(const QString& name) = 0;
    // The database's current local date and time, from its own clock.
    virtual TDateTime DatabaseDate() = 0;
    // The number of ledger rows, every account set counted.
    virtual qint64 LedgerRowCount() = 0;
};

// An empty row store with the eight ledger columns, as every back end
// answers them: l_ztbh, l_tzlb adInteger; d_rq adDBTimeStamp (midnight of
// the day, shown as the date); the five amounts adDouble. The three key
// columns are marked as keys; all name the ledger table as their base.
std::shared_ptr<RowStore> NewLedgerRowStore();

// The session timeouts of a PostgreSQL URL without lock_timeout or
// statement_timeout.
inline constexpr int DefaultLockTimeoutSeconds = 5;
inline constexpr int DefaultStatementTimeoutSeconds = 300;
// The bound of a PostgreSQL URL without stall_timeout.
inline constexpr int DefaultStallTimeoutSeconds = 30;

// Where the database is.
struct TDatabaseLocation {
    enum TKind { Default, SQLite, PostgreSQL };

    TDatabaseLocation() = default;
    TDatabaseLocation(TKind kind, const QString& path = QString()) : Kind(kind), Path(path) {}

    TKind Kind = Default;
    QString Path; // the SQLite file, absolute
    // PostgreSQL: the parts the URL gives; empty (or Port -1) leaves a part
    // to libpq's defaults. Password is empty unless the URL holds one.
    QString Host;
    int Port = -1;
    QString User;
    QString Password;
    QString DatabaseName;
    // libpq connection options from the URL's checked parameters,
    // "key=value;key=value" as QSqlDatabase::setConnectOptions takes them.
    QString ConnectOptions;
    // --init-database on PostgreSQL: the reading role to prepare; empty for
    // TSqlLedgerDatabase::ReaderRole. One role reads every ledger database
    // of a server it is granted, so ledgers of different owners on one
    // server take roles of their own.
    QString ReaderRole;
    // The session's lock_timeout and statement_timeout, in seconds.
    int LockTimeoutSeconds = DefaultLockTimeoutSeconds;
    int StatementTimeoutSeconds = DefaultStatementTimeoutSeconds;
    // The seconds a ledger query waits for the next bytes from the server.
    int StallTimeoutSeconds = DefaultStallTimeoutSeconds;
    // The URL as it may be shown (no password).
    QString Shown;
};

// Reads a --database URL. Answers false with a one-line reason (never the
// password of a URL), beginning with `option`, for anything but the two
// forms above.
bool ParseDatabaseUrl(const QString& url, TDatabaseLocation& location, QString& error,
                      const QString& option = QStringLiteral("--database"));
// Whether `name` may be a reading role: a letter or "_", then letters,
// digits and "_", at most 63 characters, not beginning with "pg_" (the
// server's own roles). Such a name needs no escaping inside double quotes.
bool IsReaderRoleName(const QString& name);
// The URL as it may be shown: a password in it is removed.
QString RedactedDatabaseUrl(const QString& url);

// The default database file: ledger.sqlite in the user's application data
// folder (created when missing). Empty when no folder could be made.
QString DefaultDatabaseFile();

// Opens the database at `location` (the default file for Default) for the
// host's reading. A new or empty SQLite file gets the schema and the sample
// ledger; with `seedRows` above 0 its sample is replaced by a new one of
// that many ledger rows (see SampleLedger.h). A PostgreSQL database is only
// read: it must have been prepared by InitializeLedgerDatabase, and
// `seedRows` must be 0. Raises EDatabaseError with a message naming the
// database when it cannot be opened, read or filled.
std::unique_ptr<TLedgerDatabase> OpenLedgerDatabase(const TDatabaseLocation& location,
                                                    qint64 seedRows = 0);

// What InitializeLedgerDatabase did.
struct TLedgerInitialization {
    bool SampleWritten = false; // the schema and the sample were (re)written
    qint64 LedgerRows = 0;
    // PostgreSQL: the role the host reads as, and whether its password was
    // set from ReaderPasswordVariable.
    QString ReaderRole;
    bool ReaderPasswordSet = false;
};

// The environment variable whose value InitializeLedgerDatabase gives the
// reading role as its password (stored as the verifier libpq makes on the
// client for the server's password_encryption; the password itself never
// reaches the server).
inline constexpr const char* ReaderPasswordVariable = "LWHOST_READER_PASSWORD";

// The explicit preparation of a database (lwhost --init-database): an empty
// database gets the schema and the sample ledger in one transaction (with
// `seedRows` above 0 the sample of that size replaces what is there); a
// filled one is checked. On PostgreSQL it then makes sure that the reading
// role (location.ReaderRole, else TSqlLedgerDatabase::ReaderRole) exists,
// may log in, is read-only by default, and may read the ledger's tables and
// nothing more; the URL's
// role must be allowed to create tables and roles. A valid `sampleDate` is
// the day a written sample ends on (so that two databases get the same
// sample); otherwise the database's own date. Raises EDatabaseError.
TLedgerInitialization InitializeLedgerDatabase(const TDatabaseLocation& location,
                                               qint64 seedRows = 0,
                                               const QDate& sampleDate = QDate());
