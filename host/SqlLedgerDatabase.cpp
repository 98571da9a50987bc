#include "SqlLedgerDatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <libpq-fe.h>
#include <mutex>
#include <sqlite3.h>

#include "LedgerCells.h"
#include "LedgerReadConnection.h"
#include "NativeLedgerRows.h"
#include "PostgresPassword.h"
#include "SampleLedger.h"
#include "rtl/PooledTask.h"
#include "rtl/SysUtils.h"
#include "rtl/WorkPool.h"

namespace {

// The system's error number behind the last failed call of an SQLite
// connection (0 when unknown).
int SqliteSystemError(const QSqlDatabase& database) {
    if (!database.isValid() || !database.driver())
        return 0;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection ? sqlite3_system_errno(connection) : 0;
}

// The SQL, all of it. Plain SQL that SQLite and PostgreSQL both accept.

const char* const CreateStatements[] = {
    "CREATE TABLE lw_info (vc_key VARCHAR(40) NOT NULL PRIMARY KEY, "
    "vc_value VARCHAR(200) NOT NULL)",
    "CREATE TABLE lw_account_set (l_ztbh INTEGER NOT NULL PRIMARY KEY, "
    "vc_name VARCHAR(200) NOT NULL, l_order INTEGER NOT NULL)",
    "CREATE TABLE lw_user (vc_code VARCHAR(32) NOT NULL PRIMARY KEY, "
    "vc_name VARCHAR(100) NOT NULL, l_order INTEGER NOT NULL)",
    "CREATE TABLE lw_user_grant (vc_user VARCHAR(32) NOT NULL, l_ztbh INTEGER NOT NULL, "
    "l_grant INTEGER NOT NULL, PRIMARY KEY (vc_user, l_ztbh))",
    "CREATE TABLE lw_dictionary_name (vc_name VARCHAR(50) NOT NULL PRIMARY KEY)",
    "CREATE TABLE lw_dictionary (vc_name VARCHAR(50) NOT NULL, vc_code VARCHAR(50) NOT NULL, "
    "vc_text VARCHAR(200) NOT NULL, l_order INTEGER NOT NULL, PRIMARY KEY (vc_name, vc_code))",
    "CREATE TABLE lw_fxjjthbtz (l_ztbh INTEGER NOT NULL, d_rq DATE NOT NULL, "
    "l_tzlb INTEGER NOT NULL, en_jtqdwjz NUMERIC(20,10), en_jtjz NUMERIC(20,4), "
    "en_zcfe NUMERIC(20,8), en_jtbl NUMERIC(20,10), en_je NUMERIC(20,8), "
    "PRIMARY KEY (l_ztbh, d_rq, l_tzlb))",
};
// In the order that drops them safely.
const char* const Tables[] = {"lw_fxjjthbtz",  "lw_dictionary", "lw_dictionary_name",
                              "lw_user_grant", "lw_user",       "lw_account_set",
                              "lw_info"};

const char* const InsertInfo = "INSERT INTO lw_info (vc_key, vc_value) VALUES (?, ?)";
const char* const InsertAccountSet =
    "INSERT INTO lw_account_set (l_ztbh, vc_name, l_order) VALUES (?, ?, ?)";
const char* const InsertUser = "INSERT INTO lw_user (vc_code, vc_name, l_order) VALUES (?, ?, ?)";
const char* const InsertGrant =
    "INSERT INTO lw_user_grant (vc_user, l_ztbh, l_grant) VALUES (?, ?, ?)";
const char* const InsertDictionaryName = "INSERT INTO lw_dictionary_name (vc_name) VALUES (?)";
const char* const InsertDictionaryEntry =
    "INSERT INTO lw_dictionary (vc_name, vc_code, vc_text, l_order) VALUES (?, ?, ?, ?)";
// The rows' placeholder groups go where %1 stands.
const char* const InsertLedgerRows =
    "INSERT INTO lw_fxjjthbtz (l_ztbh, d_rq, l_tzlb, en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, "
    "en_je) VALUES %1";
// One mark for each column of the insert above. WriteSample binds by position, so a new column
// changes the column list, this group and the bindings together.
const char* const LedgerRowPlaceholders = "(?, ?, ?, ?, ?, ?, ?, ?)";

const char* const SelectInfo = "SELECT vc_value FROM lw_info WHERE vc_key = ?";
const char* const SelectAccountSets =
    "SELECT a.l_ztbh, a.vc_name, g.l_grant FROM lw_account_set a "
    "JOIN lw_user_grant g ON g.l_ztbh = a.l_ztbh WHERE g.vc_user = ? "
    "ORDER BY a.l_order, a.l_ztbh";
const char* const SelectDictionaryKnown =
    "SELECT COUNT(*) FROM lw_dictionary_name WHERE vc_name = ?";
const char* const SelectDictionary = "SELECT vc_code, vc_text FROM lw_dictionary "
                                     "WHERE vc_name = ? ORDER BY l_order, vc_code";
const char* const SelectLedgerCount = "SELECT COUNT(*) FROM lw_fxjjthbtz";
// The ledger query: the placeholder list of the account sets goes where %1
// stands; the user, the two dates and (with a kind) the kind are bound after
// the account sets.
const char* const SelectLedger =
    "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = f.l_ztbh "
    "WHERE f.l_ztbh IN (%1) AND g.vc_user = ? AND f.d_rq >= ? AND f.d_rq <= ?%2 "
    "ORDER BY f.l_ztbh, f.d_rq, f.l_tzlb";
const char* const LedgerKindCondition = " AND f.l_tzlb = ?";
// The rows of the same account sets (and kind) whose day the ledger cannot
// hold: no text of a day from 0100-01-01 to 9999-12-31 (an integer, a
// number, a text of another form, NULL; on PostgreSQL a day outside that
// range). They are outside every date range the query can ask for, so the
// query itself never sees them; one found refuses the answer. The
// placeholder list goes where %1 stands, the kind's condition where %2
// stands and the dialect's condition on the day where %3 stands; the user,
// the kind and the two bounds are bound after the account sets.
const char* const SelectLedgerBadDay =
    "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = f.l_ztbh "
    "WHERE f.l_ztbh IN (%1) AND g.vc_user = ?%2 AND %3 LIMIT 1";
// The same two statements on PostgreSQL, the group of account sets bound as
// one array ($1), then the user ($2), the two days ($3, $4) and (where %1
// stands, with a kind) the kind ($5).
const char* const PgSelectLedger =
    "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = f.l_ztbh "
    "WHERE f.l_ztbh = ANY($1::integer[]) AND g.vc_user = $2 AND f.d_rq >= $3::date "
    "AND f.d_rq <= $4::date%1 ORDER BY f.l_ztbh, f.d_rq, f.l_tzlb";
// The check looks at each granted account set's ends of the key (days
// before $3, after $4, NULL) through the primary key, three probes an
// account set, rather than at every row of the group.
const char* const PgSelectLedgerBadDay =
    "SELECT x.* FROM unnest($1::integer[]) AS b(l_ztbh) "
    "JOIN lw_user_grant g ON g.l_ztbh = b.l_ztbh AND g.vc_user = $2 CROSS JOIN LATERAL ("
    "(SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f WHERE f.l_ztbh = b.l_ztbh AND f.d_rq < $3::date%1 "
    "ORDER BY f.d_rq LIMIT 1) UNION ALL "
    "(SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f WHERE f.l_ztbh = b.l_ztbh AND f.d_rq > $4::date%1 "
    "ORDER BY f.d_rq DESC LIMIT 1) UNION ALL "
    "(SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f WHERE f.l_ztbh = b.l_ztbh AND f.d_rq IS NULL%1 LIMIT 1)) x LIMIT 1";
const char* const PgLedgerKindCondition = " AND f.l_tzlb = $5";
const char* const CommitReading = "COMMIT";
const char* const RollbackReading = "ROLLBACK";

// Touches no table, so a failure points to the connection and not to the ledger.
const char* const Probe = "SELECT 1";

// PostgreSQL only: the reading role and its rights, and the host's session.
// The role's name goes where %1 stands, in double quotes, checked by
// IsReaderRoleName first (letters, digits and "_" only); the database's name
// is quoted by the server (format %I); the password is a verifier made by
// libpq, of base64 characters and "$:-" only (checked before use).
const char* const ReadOnlySession = "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
// A setting of the session (lock_timeout, statement_timeout), both values
// bound.
const char* const SetSessionSetting = "SELECT set_config(?, ?, false)";
const char* const SelectRole =
    "SELECT rolsuper OR rolcreaterole OR rolcreatedb OR rolreplication OR rolbypassrls "
    "FROM pg_roles WHERE rolname = ?";
const char* const CreateReader = "CREATE ROLE %1 LOGIN";
const char* const AllowReaderLogin = "ALTER ROLE %1 LOGIN";
const char* const SetReaderPassword = "ALTER ROLE %1 PASSWORD '%2'";
const char* const ReaderReadOnly = "ALTER ROLE %1 SET default_transaction_read_only = on";
const char* const GrantReaderConnect =
    "DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %1', "
    "current_database()); END $$";
const char* const GrantReaderSchema = "GRANT USAGE ON SCHEMA public TO %1";
// Nobody but the owner creates objects beside the ledger (PostgreSQL 15's
// default; older servers let everyone).
const char* const RevokePublicCreate = "REVOKE CREATE ON SCHEMA public FROM PUBLIC";
const char* const RevokeReaderTables =
    "REVOKE ALL ON lw_info, lw_account_set, lw_user, lw_user_grant, lw_dictionary_name, "
    "lw_dictionary, lw_fxjjthbtz FROM %1";
const char* const GrantReaderTables =
    "GRANT SELECT ON lw_info, lw_account_set, lw_user, lw_user_grant, lw_dictionary_name, "
    "lw_dictionary, lw_fxjjthbtz TO %1";

// SQLite's days are texts: a text that begins with "9999-12-31" and goes on
// with a time of day still sorts below "9999-12-31~"; numbers sort below
// every text, and a text without its "-" after four digits ("10000-01-01")
// is no day.
const TSqlDialect SqliteDialect = {"QSQLITE",
                                   "SELECT datetime('now', 'localtime')",
                                   "SELECT count(*) FROM sqlite_master",
                                   "BEGIN",
                                   "(f.d_rq < ? OR f.d_rq > ? OR substr(f.d_rq, 5, 1) IS NOT '-')",
                                   "0100-01-01",
                                   "9999-12-31~",
                                   false};
const TSqlDialect PostgresDialect = {"QPSQL",
                                     "SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS.MS')",
                                     "SELECT count(*) FROM pg_catalog.pg_tables",
                                     "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY",
                                     "(f.d_rq < ? OR f.d_rq > ? OR f.d_rq IS NULL)",
                                     "0100-01-01",
                                     "9999-12-31",
                                     true};

// Keys of lw_info. A ledger without the first is refused by Prepare, one without the second by
// ReadHostUser.
const char* const VersionKey = "schema_version";
const char* const HostUserKey = "host_user";

} // namespace

// Opens nothing yet. A password in PGPASSWORD is used by libpq without passing through this code,
// so it is noted here for Redacted before any message can be made.
TSqlLedgerDatabase::TSqlLedgerDatabase(const TSqlDialect& dialect, const QString& description)
    : FDialect(dialect), FDescription(description) {
    // Qt registers connections by name, and adding one under a name in use replaces the earlier
    // one. The counter gives each object its own: lwhost-ledger-1, lwhost-ledger-2 and so on.
    static int serial = 0;
    FConnection = QStringLiteral("lwhost-ledger-%1").arg(++serial);
    const QString environment = qEnvironmentVariable("PGPASSWORD");
    if (FDialect.Server && !environment.isEmpty())
        FSecrets << environment;
}

TSqlLedgerDatabase::~TSqlLedgerDatabase() {
    if (FDatabase.isValid()) {
        FDatabase.close();
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnection);
    }
    // After the driver: nothing is freed on a closed connection.
    FFailedQueries.clear();
}

// The entries of FSecrets must not be empty: replacing an empty string would put the stars between
// all characters. Each place that adds one checks this.
QString TSqlLedgerDatabase::Redacted(QString text) const {
    for (const QString& secret : FSecrets)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

QString TSqlLedgerDatabase::Reason(const QSqlError& error) const {
    return Reason(error.nativeErrorCode(), error.databaseText(), error.driverText(),
                  FDialect.Server ? 0 : SqliteSystemError(FDatabase));
}

QString TSqlLedgerDatabase::Reason(const QString& nativeCode, const QString& databaseText,
                                   const QString& driverText, int systemError) const {
    // SQLite says "disk I/O error" for every failed write; the system's own
    // cause is more use, above all a file-size limit (its temporary files
    // and the journal meet it as the file does).
    if (!FDialect.Server) {
        const int code = nativeCode.toInt();
        if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_FULL) {
            const int cause = systemError;
            if (cause == EFBIG)
                return QStringLiteral("File too large: a file of the database would exceed the "
                                      "file-size limit of this process (ulimit -f)");
            if (cause == ENOSPC)
                return QStringLiteral("No space left on device: the database's folder or the "
                                      "temporary folder is full");
        }
    }
    // The server's two timeouts, said so that the user knows what to do.
    if (FDialect.Server && nativeCode == QLatin1String("55P03"))
        return QStringLiteral("another session holds a lock on the ledger; gave up after %1 s "
                              "(lock_timeout in the URL)")
            .arg(FLockTimeout);
    if (FDialect.Server && nativeCode == QLatin1String("57014") &&
        databaseText.contains(QLatin1String("statement timeout")))
        return QStringLiteral("the statement ran longer than %1 s (statement_timeout in the URL)")
            .arg(FStatementTimeout);
    QString text = databaseText.trimmed();
    if (text.isEmpty())
        text = driverText.trimmed();
    // libpq's messages come in lines (a reason, then a hint): one sentence
    // each, on one line.
    QString folded;
    for (const QString& part : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = part.simplified();
        if (line.isEmpty())
            continue;
        if (!folded.isEmpty())
            folded += QString::fromLatin1(".:!?").contains(folded.back()) ? QStringLiteral(" ")
                                                                          : QStringLiteral(". ");
        folded += line;
    }
    if (folded.isEmpty())
        folded = QStringLiteral("no reason given");
    return Redacted(folded);
}

// Always throws, and callers rely on it: the code after a failed check assumes that the check
// held. The whole message is redacted, because some reasons, such as the text of a bad cell, do
// not come through Reason.
void TSqlLedgerDatabase::Fail(const QString& what, const QString& reason) const {
    throw EDatabaseError(
        Redacted(QStringLiteral("Database %1: %2: %3").arg(FDescription, what, reason)));
}

void TSqlLedgerDatabase::Fail(const QString& what, const QSqlQuery& query) {
    FFailedQueries.push_back(query);
    Fail(what, Reason(query.lastError()));
}

// The file may be written. An empty or new one gets the sample, and seedRows above zero replaces
// the ledger that is there. An invalid sampleDate means the database's own date.
std::unique_ptr<TSqlLedgerDatabase>
TSqlLedgerDatabase::OpenSqlite(const QString& file, qint64 seedRows, const QDate& sampleDate) {
    std::unique_ptr<TSqlLedgerDatabase> db(new TSqlLedgerDatabase(SqliteDialect, file));
    db->OpenFile(file);
    db->Prepare(true, seedRows, sampleDate);
    return db;
}

// Opens for reading only. The session is made read-only, and Prepare refuses a database without a
// ledger instead of filling it.
std::unique_ptr<TSqlLedgerDatabase>
TSqlLedgerDatabase::OpenPostgres(const TDatabaseLocation& location) {
    std::unique_ptr<TSqlLedgerDatabase> db(new TSqlLedgerDatabase(PostgresDialect, location.Shown));
    db->OpenServer(location, true);
    db->Prepare(false, 0);
    return db;
}

TLedgerInitialization TSqlLedgerDatabase::InitializePostgres(const TDatabaseLocation& location,
                                                             qint64 seedRows,
                                                             const QString& readerPassword,
                                                             const QDate& sampleDate) {
    std::unique_ptr<TSqlLedgerDatabase> db(new TSqlLedgerDatabase(PostgresDialect, location.Shown));
    if (!readerPassword.isEmpty())
        db->FSecrets << readerPassword;
    db->OpenServer(location, false);
    db->Prepare(true, seedRows, sampleDate);
    const QString role =
        location.ReaderRole.isEmpty() ? QString::fromLatin1(ReaderRole) : location.ReaderRole;
    db->GrantReader(role, readerPassword);
    TLedgerInitialization result;
    result.SampleWritten = db->FSampleWritten;
    result.LedgerRows = db->LedgerRowCount();
    result.ReaderRole = role;
    result.ReaderPasswordSet = !readerPassword.isEmpty();
    return result;
}

void TSqlLedgerDatabase::OpenFile(const QString& file) {
    if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(FDialect.Driver)))
        Fail(QStringLiteral("cannot be opened"),
             QStringLiteral("the Qt SQL driver %1 is not installed")
                 .arg(QString::fromLatin1(FDialect.Driver)));
    // Checked again here, for the default file and for what changed since
    // the command line was read.
    const QFileInfo info(file);
    if (info.exists() && !info.isFile())
        Fail(QStringLiteral("cannot be opened"), QStringLiteral("it is not a regular file"));
    FDatabase = QSqlDatabase::addDatabase(QString::fromLatin1(FDialect.Driver), FConnection);
    FDatabase.setDatabaseName(file);
    // Another process writing the file holds it locked; wait a little for it,
    // then say so rather than keep the user waiting.
    FDatabase.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqliteBusyMs));
    if (!FDatabase.open())
        Fail(QStringLiteral("cannot be opened"), Reason(FDatabase.lastError()));
}

void TSqlLedgerDatabase::OpenServer(const TDatabaseLocation& location, bool reading) {
    if (!location.Password.isEmpty()) {
        FSecrets << location.Password;
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(location.Password));
        if (encoded != location.Password)
            FSecrets << encoded;
    }
    if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(FDialect.Driver)))
        Fail(QStringLiteral("cannot be opened"),
             QStringLiteral("the Qt SQL driver %1 is not installed (package libqt6sql6-psql)")
                 .arg(QString::fromLatin1(FDialect.Driver)));
    FReading = reading;
    FDatabase = QSqlDatabase::addDatabase(QString::fromLatin1(FDialect.Driver), FConnection);
    // Parts the URL leaves out stay unset: libpq takes them from its
    // environment variables and, for the password, from the password file.
    if (!location.Host.isEmpty())
        FDatabase.setHostName(location.Host);
    if (location.Port > 0)
        FDatabase.setPort(location.Port);
    if (!location.User.isEmpty())
        FDatabase.setUserName(location.User);
    if (!location.Password.isEmpty())
        FDatabase.setPassword(location.Password);
    if (!location.DatabaseName.isEmpty())
        FDatabase.setDatabaseName(location.DatabaseName);
    FDatabase.setConnectOptions(location.ConnectOptions);
    FLockTimeout = location.LockTimeoutSeconds;
    FStatementTimeout = location.StatementTimeoutSeconds;
    FStallTimeout = location.StallTimeoutSeconds;
    FLocation = location;
    if (!FDatabase.open())
        Fail(QStringLiteral("cannot be opened"), Reason(FDatabase.lastError()));
    StartSession();
}

void TSqlLedgerDatabase::StartSession() {
    if (FReading)
        Execute(QString::fromLatin1(ReadOnlySession), QStringLiteral("cannot be read"));
    // No statement waits for ever on a lock another session holds, nor runs
    // without a bound.
    for (const auto& [name, seconds] : {std::pair{"lock_timeout", FLockTimeout},
                                        std::pair{"statement_timeout", FStatementTimeout}}) {
        QSqlQuery set = Prepared(QString::fromLatin1(SetSessionSetting));
        set.addBindValue(QString::fromLatin1(name));
        set.addBindValue(QStringLiteral("%1s").arg(seconds));
        if (!set.exec())
            Fail(QStringLiteral("cannot be read"), set);
    }
}

void TSqlLedgerDatabase::Reconnect(const QString& what) {
    FFailedQueries.clear();
    FDatabase.close();
    if (!FDatabase.open())
        Fail(what, Reason(FDatabase.lastError()));
    StartSession();
}

// The open flag does not show that the server has gone away, so a statement is sent to find out.
// In a transaction that has failed, PostgreSQL refuses this statement too, so Reading belongs
// outside transactions.
bool TSqlLedgerDatabase::ConnectionAlive() {
    if (!FDatabase.isOpen())
        return false;
    QSqlQuery probe(FDatabase);
    return probe.exec(QString::fromLatin1(Probe));
}

void TSqlLedgerDatabase::Reading(const std::function<void()>& body) {
    if (!FDialect.Server) {
        try {
            body();
        } catch (...) {
            FFailedQueries.clear();
            throw;
        }
        return;
    }
    // A connection that could not be made again last time.
    if (!FDatabase.isOpen())
        Reconnect(QStringLiteral("cannot be opened"));
    const auto once = [&] {
        try {
            body();
            return true;
        } catch (const EDatabaseError&) {
            // A stalled link is not asked again: the connection goes, and
            // the next call makes a new one.
            if (FStalled) {
                FStalled = false;
                DropFailedQueries(true);
                throw;
            }
            const bool lost = !ConnectionAlive();
            DropFailedQueries(lost);
            if (!lost)
                throw;
            return false;
        } catch (...) {
            DropFailedQueries(!ConnectionAlive());
            throw;
        }
    };
    if (once())
        return;
    Reconnect(QStringLiteral("the connection to the server was lost and cannot be made again"));
    if (!once())
        Fail(QStringLiteral("the connection to the server was lost"),
             QStringLiteral("it broke again at once"));
}

void TSqlLedgerDatabase::DropFailedQueries(bool connectionLost) {
    // A prepared statement is freed on the server when its query goes; on a
    // lost connection that cannot be done and the driver would say so on
    // stderr beside the call's own message. So the lost connection's driver
    // goes first (with it the statements' server side), then the queries.
    if (connectionLost && FDatabase.isValid()) {
        const QString lost = FConnection;
        static int serial = 0;
        FConnection =
            lost.section(QLatin1Char('#'), 0, 0) + QLatin1Char('#') + QString::number(++serial);
        FDatabase = QSqlDatabase::cloneDatabase(lost, FConnection);
        QSqlDatabase::removeDatabase(lost);
    }
    FFailedQueries.clear();
}

TSqlLedgerDatabase::TReadSnapshot::TReadSnapshot(TSqlLedgerDatabase& database)
    : FDatabase(database) {
    QSqlQuery begin(FDatabase.FDatabase);
    if (!begin.exec(QString::fromLatin1(FDatabase.FDialect.BeginReading)))
        FDatabase.Fail(QStringLiteral("cannot start a transaction"), begin);
}

TSqlLedgerDatabase::TReadSnapshot::~TReadSnapshot() {
    // A failed call: its statements read nothing more. A connection the
    // driver found lost has nothing to roll back (the call says why).
    if (FOpen && FDatabase.FDatabase.isOpen()) {
        QSqlQuery rollback(FDatabase.FDatabase);
        rollback.exec(QString::fromLatin1(RollbackReading));
    }
}

void TSqlLedgerDatabase::TReadSnapshot::End() {
    QSqlQuery commit(FDatabase.FDatabase);
    if (!commit.exec(QString::fromLatin1(CommitReading)))
        FDatabase.Fail(QStringLiteral("cannot end a transaction"), commit);
    FOpen = false;
}

QSqlQuery TSqlLedgerDatabase::Prepared(const QString& statement) {
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        Fail(QStringLiteral("cannot prepare a statement"), query);
    return query;
}

void TSqlLedgerDatabase::Execute(const QString& statement, const QString& what) {
    QSqlQuery query(FDatabase);
    if (!query.exec(statement))
        Fail(what, query);
}

void TSqlLedgerDatabase::Prepare(bool mayWrite, qint64 seedRows, const QDate& sampleDate) {
    // Reading the catalogue reads the file, so a file that is damaged, locked
    // or no database at all fails here and is never written to.
    {
        QSqlQuery probe(FDatabase);
        if (!probe.exec(QString::fromLatin1(FDialect.ReadCatalogue)) || !probe.next())
            Fail(QStringLiteral("cannot be read"), probe);
        // An open statement would keep the tables locked for the sample's
        // DROP TABLE.
        probe.finish();
    }
    const QStringList tables = FDatabase.tables(QSql::Tables);
    if (FDatabase.lastError().isValid())
        Fail(QStringLiteral("cannot be read"), Reason(FDatabase.lastError()));

    const bool empty = tables.isEmpty();
    if (!empty && !tables.contains(QStringLiteral("lw_info"), Qt::CaseInsensitive))
        Fail(QStringLiteral("cannot be used"),
             QStringLiteral("it holds tables but is no lwhost ledger database"));

    if (empty || seedRows > 0) {
        if (!mayWrite)
            Fail(QStringLiteral("cannot be used"),
                 empty ? QStringLiteral("it holds no ledger yet; prepare it once with lwhost "
                                        "--init-database URL, as a role that may create tables")
                       : QStringLiteral("the host's connection does not write; give the sample "
                                        "size to lwhost --init-database"));
        const QDate today = sampleDate.isValid() ? sampleDate : DateTimeToQDate(DatabaseDate());
        // Another host may have filled the empty file meanwhile: then it is
        // read as it is.
        if (WriteSample(TSampleLedger(today, seedRows), seedRows == 0))
            return;
    }

    QSqlQuery version = Prepared(QString::fromLatin1(SelectInfo));
    version.addBindValue(QString::fromLatin1(VersionKey));
    if (!version.exec())
        Fail(QStringLiteral("cannot be read"), version);
    const QString found = version.next() ? version.value(0).toString() : QString();
    if (found != QString::number(SchemaVersion))
        Fail(QStringLiteral("cannot be used"),
             QStringLiteral("its schema version is \"%1\", this host reads version %2")
                 .arg(found)
                 .arg(SchemaVersion));
    ReadHostUser();
}

void TSqlLedgerDatabase::ReadHostUser() {
    QSqlQuery user = Prepared(QString::fromLatin1(SelectInfo));
    user.addBindValue(QString::fromLatin1(HostUserKey));
    if (!user.exec())
        Fail(QStringLiteral("cannot be read"), user);
    if (!user.next())
        Fail(QStringLiteral("cannot be used"), QStringLiteral("it names no host user"));
    FHostUser = user.value(0).toString();
}

namespace {

// Running the query sets the count of added values back, so a caller can use one prepared query in
// a loop and add its values from the first mark each time. The callback is expected to throw.
void Exec(QSqlQuery& query, const QString& what,
          const std::function<void(const QString&, const QSqlError&)>& fail) {
    if (!query.exec())
        fail(what, query.lastError());
}

// LedgerInsert(2) ends in two groups joined by a comma, 16 marks in all. The number of rows must
// be at least 1, since VALUES without a group is no valid SQL.
QString LedgerInsert(int rows) {
    QStringList groups;
    for (int i = 0; i < rows; ++i)
        groups << QString::fromLatin1(LedgerRowPlaceholders);
    return QString::fromLatin1(InsertLedgerRows).arg(groups.join(QStringLiteral(", ")));
}

} // namespace

// Replaces whatever ledger is there, without asking whether the database is empty.
void TSqlLedgerDatabase::WriteSample(const TSampleLedger& sample) {
    WriteSample(sample, false);
}

bool TSqlLedgerDatabase::WriteSample(const TSampleLedger& sample, bool onlyWhenEmpty) {
    // On SQLite the write lock is taken at once (BEGIN IMMEDIATE): a second
    // host starting on the same new file waits for it (within the busy
    // timeout) instead of failing at its first write, and then finds the
    // sample in place.
    const bool begun = FDialect.Server
                           ? FDatabase.transaction()
                           : QSqlQuery(FDatabase).exec(QStringLiteral("BEGIN IMMEDIATE"));
    if (!begun)
        Fail(QStringLiteral("cannot start a transaction"),
             Reason(FDialect.Server ? FDatabase.lastError() : QSqlQuery(FDatabase).lastError()));
    if (onlyWhenEmpty && !FDatabase.tables(QSql::Tables).isEmpty()) {
        FDatabase.rollback();
        return false;
    }
    // Inside the transaction a failure names its step; the message is made
    // once, outside.
    struct TStepFailed {
        QString Text;
    };
    const auto fail = [this](const QString& what, const QSqlError& error) {
        throw TStepFailed{what + QStringLiteral(": ") + Reason(error)};
    };
    try {
        const QStringList existing = FDatabase.tables(QSql::Tables);
        for (const char* table : Tables) {
            if (!existing.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
                continue;
            QSqlQuery drop(FDatabase);
            if (!drop.exec(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table)))
                fail(QStringLiteral("DROP TABLE"), drop.lastError());
        }
        for (const char* statement : CreateStatements) {
            QSqlQuery create(FDatabase);
            if (!create.exec(QString::fromLatin1(statement)))
                fail(QStringLiteral("CREATE TABLE"), create.lastError());
        }

        const auto prepared = [&](const QString& statement) {
            QSqlQuery query(FDatabase);
            if (!query.prepare(statement))
                fail(QStringLiteral("prepare"), query.lastError());
            return query;
        };

        QSqlQuery info = prepared(QString::fromLatin1(InsertInfo));
        for (const auto& [key, value] : {std::pair{VersionKey, QString::number(SchemaVersion)},
                                         std::pair{HostUserKey, sample.HostUser()}}) {
            info.addBindValue(QString::fromLatin1(key));
            info.addBindValue(value);
            Exec(info, QStringLiteral("lw_info"), fail);
        }

        QSqlQuery users = prepared(QString::fromLatin1(InsertUser));
        int order = 0;
        for (const TSampleUser& user : sample.Users()) {
            users.addBindValue(user.Code);
            users.addBindValue(user.Name);
            users.addBindValue(++order);
            Exec(users, QStringLiteral("lw_user"), fail);
        }

        QSqlQuery sets = prepared(QString::fromLatin1(InsertAccountSet));
        QSqlQuery grants = prepared(QString::fromLatin1(InsertGrant));
        order = 0;
        for (const TSampleAccountSet& set : sample.AccountSets()) {
            sets.addBindValue(set.Number);
            sets.addBindValue(set.Name);
            sets.addBindValue(++order);
            Exec(sets, QStringLiteral("lw_account_set"), fail);
            if (set.Visible) {
                grants.addBindValue(sample.HostUser());
                grants.addBindValue(set.Number);
                grants.addBindValue(static_cast<int>(set.Grant));
                Exec(grants, QStringLiteral("lw_user_grant"), fail);
            }
        }
        for (const TSampleLedger::TGrant& grant : sample.Grants()) {
            grants.addBindValue(grant.User);
            grants.addBindValue(grant.AccountSet);
            grants.addBindValue(static_cast<int>(grant.Grant));
            Exec(grants, QStringLiteral("lw_user_grant"), fail);
        }

        QSqlQuery names = prepared(QString::fromLatin1(InsertDictionaryName));
        QSqlQuery entries = prepared(QString::fromLatin1(InsertDictionaryEntry));
        for (const auto& [name, list] : sample.Dictionaries()) {
            names.addBindValue(name);
            Exec(names, QStringLiteral("lw_dictionary_name"), fail);
            order = 0;
            for (const TDictionaryEntry& entry : list) {
                entries.addBindValue(name);
                entries.addBindValue(entry.Code);
                entries.addBindValue(entry.Text);
                entries.addBindValue(++order);
                Exec(entries, QStringLiteral("lw_dictionary"), fail);
            }
        }

        // The ledger rows, InsertBatchRows to a statement; the last one
        // takes what is left.
        QSqlQuery full = prepared(LedgerInsert(InsertBatchRows));
        QList<TSampleLedgerRow> batch;
        batch.reserve(InsertBatchRows);
        const auto flush = [&]() {
            QSqlQuery last;
            QSqlQuery* query = &full;
            if (batch.size() < InsertBatchRows) {
                last = prepared(LedgerInsert(static_cast<int>(batch.size())));
                query = &last;
            }
            int p = 0;
            for (const TSampleLedgerRow& row : batch) {
                query->bindValue(p++, row.AccountSet);
                query->bindValue(p++, row.Date);
                query->bindValue(p++, row.Kind);
                query->bindValue(p++, row.UnitValue);
                query->bindValue(p++, row.Base);
                query->bindValue(p++, row.Units);
                query->bindValue(p++, row.Ratio);
                query->bindValue(p++, row.Amount);
            }
            Exec(*query, QStringLiteral("lw_fxjjthbtz"), fail);
            batch.clear();
        };
        sample.ForEachRow([&](const TSampleLedgerRow& row) {
            batch << row;
            if (batch.size() == InsertBatchRows)
                flush();
        });
        if (!batch.isEmpty())
            flush();

        // SQLite's COMMIT runs as a statement of ours, as BEGIN IMMEDIATE
        // does: the driver's own commit drops SQLite's error code, and with
        // it the system's cause of a failed write (a file-size limit met
        // when the pages are first written, at the commit).
        if (FDialect.Server) {
            if (!FDatabase.commit())
                fail(QStringLiteral("COMMIT"), FDatabase.lastError());
        } else {
            QSqlQuery commit(FDatabase);
            if (!commit.exec(QStringLiteral("COMMIT")))
                fail(QStringLiteral("COMMIT"), commit.lastError());
        }
    } catch (const TStepFailed& failed) {
        FDatabase.rollback();
        Fail(QStringLiteral("cannot be filled with the sample ledger"), failed.Text);
    } catch (...) {
        FDatabase.rollback();
        throw;
    }
    FSampleWritten = true;
    ReadHostUser();
    return true;
}

void TSqlLedgerDatabase::GrantReader(const QString& role, const QString& readerPassword) {
    const QString what = QStringLiteral("the reading role %1 cannot be prepared").arg(role);
    if (!IsReaderRoleName(role))
        Fail(what, QStringLiteral("it is no role name (letters, digits and _, at most 63, not "
                                  "beginning with a digit or pg_)"));
    // Checked above: nothing in the name needs escaping.
    const QString quoted = u'"' + role + u'"';
    const auto statement = [&quoted](const char* text) {
        const QString sql = QString::fromLatin1(text);
        return sql.contains(QLatin1String("%1")) ? sql.arg(quoted) : sql;
    };
    if (!FDatabase.transaction())
        Fail(QStringLiteral("cannot start a transaction"), Reason(FDatabase.lastError()));
    try {
        QSqlQuery existing = Prepared(QString::fromLatin1(SelectRole));
        existing.addBindValue(role);
        if (!existing.exec())
            Fail(what, existing);
        if (!existing.next()) {
            Execute(statement(CreateReader), what);
        } else {
            // A role of that name made elsewhere must not read with more
            // rights than reading.
            if (existing.value(0).toBool())
                Fail(what, QStringLiteral("the role exists with rights beyond reading "
                                          "(superuser, creating roles or databases, "
                                          "replication or bypassing row security); take "
                                          "them away first"));
            Execute(statement(AllowReaderLogin), what);
        }
        if (!readerPassword.isEmpty()) {
            QString why;
            const QString verifier = PostgresPasswordVerifier(FDatabase, role, readerPassword, why);
            if (verifier.isEmpty())
                Fail(what, QStringLiteral("the password verifier cannot be made: ") + why);
            // What goes into the statement's text: the verifier's own
            // characters only (base64 and "$:-" of SCRAM, hex of MD5).
            static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9+/=$:-]+$"));
            if (!safe.match(verifier).hasMatch())
                Fail(what, QStringLiteral("the password verifier is malformed"));
            Execute(statement(SetReaderPassword).arg(verifier), what);
        }
        for (const char* text : {ReaderReadOnly, GrantReaderConnect, GrantReaderSchema,
                                 RevokePublicCreate, RevokeReaderTables, GrantReaderTables})
            Execute(statement(text), what);
        if (!FDatabase.commit())
            Fail(what, Reason(FDatabase.lastError()));
    } catch (...) {
        FDatabase.rollback();
        throw;
    }
}

TAccountBooks TSqlLedgerDatabase::AccountSets() {
    TAccountBooks books;
    Reading([&]() {
        books.clear();
        QSqlQuery query = Prepared(QString::fromLatin1(SelectAccountSets));
        query.addBindValue(FHostUser);
        if (!query.exec())
            Fail(QStringLiteral("account sets"), query);
        while (query.next()) {
            std::int32_t number = 0;
            std::int32_t grant = 0;
            if (!ReadLedgerInteger(query.value(0), number))
                Fail(QStringLiteral("account sets"),
                     QStringLiteral("\"%1\" in lw_account_set.l_ztbh is not an account-set "
                                    "number")
                         .arg(query.value(0).toString()));
            if (!ReadLedgerInteger(query.value(2), grant) || grant < 0)
                Fail(QStringLiteral("account sets"),
                     QStringLiteral("the grant \"%1\" of account set %2 in "
                                    "lw_user_grant.l_grant is not a set of grant bits")
                         .arg(query.value(2).toString(), QString::number(number)));
            books << TAccountBook{number, query.value(1).toString(), static_cast<unsigned>(grant)};
        }
        if (query.lastError().isValid())
            Fail(QStringLiteral("account sets"), query);
    });
    return books;
}

namespace {

// What one range of a query read on several connections hands on: its
// blocks in order, then whether it is done and why it failed.
struct TRangeResult {
    std::deque<std::shared_ptr<RowStore>> Blocks;
    bool Done = false;
    bool Failed = false;
    QString Error;
    bool Stalled = false;
};

// Appends the rows of `block` to `store` (the same columns).
void AppendBlock(RowStore& store, const RowStore& block) {
    for (int c = 0; c < block.ColumnCount(); ++c) {
        const TColumnData& from = block.Column(c);
        TColumnData& to = store.Column(c);
        for (std::size_t r = 0; r < block.RowCount(); ++r) {
            if (from.IsNull(r))
                to.AppendNull();
            else if (c == 0 || c == 2)
                to.AppendInt(from.Int(r));
            else
                to.AppendReal(from.Real(r));
        }
    }
}

// Raised in a range's reading when the query is being given up.
struct TRangeStopped {};

// Held while a query reads on several connections, so that two such
// queries do not share out the pool's free threads between them.
std::mutex ParallelReading;

} // namespace

void TSqlLedgerDatabase::SetReadConnections(int count, qint64 minimumRows) {
    FReadConnections = count;
    FParallelMinimumRows = minimumRows;
}

int TSqlLedgerDatabase::ReadConnections() const {
    if (FReadConnections > 0)
        return FReadConnections;
    // On a server the backends share the work of the rows among them
    // (measured at 10^6 rows on a private server, 15 cores: the query 0.70 s
    // on one connection, 0.44 s on 2, 3 or 4, where the one thread writing
    // the answer is what waits). Beyond a few connections that thread waits
    // all the more, and each worker thread's malloc arena keeps memory of
    // its own (the F5 peak rises above its bound at 8 and more).
    return std::clamp(QThread::idealThreadCount(), 1, MaxReadConnections);
}

std::shared_ptr<RowStore> TSqlLedgerDatabase::QueryLedger(const TLedgerQuery& request) {
    return ReadLedger(request, nullptr);
}

std::shared_ptr<RowStore> TSqlLedgerDatabase::ReadLedger(const TLedgerQuery& request,
                                                         const TLedgerBlockSink* sink) {
    QList<int> numbers = request.AccountSets;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::shared_ptr<RowStore> store;
    Reading([&]() {
        store = NewLedgerRowStore();
        bool restart = true; // each reading starts the blocks again
        // A full block goes to the sink (QueryLedgerBlocks) or joins the
        // one answer (QueryLedger).
        const auto handBlock = [&](const std::shared_ptr<RowStore>& block) {
            block->CommitRows();
            if (sink) {
                (*sink)(block, restart);
                restart = false;
            } else if (block != store) {
                AppendBlock(*store, *block);
            }
        };
        // Every statement of the query reads the same state of the ledger.
        TReadSnapshot snapshot(*this);
        const TLedgerHandles main = Handles();
        const int connections = ReadConnections();
        // Another query reading on several connections at once (another
        // thread's): this one reads on one.
        std::unique_lock<std::mutex> alone(ParallelReading, std::defer_lock);
        const QString shared = connections > 1 && numbers.size() > 1 && alone.try_lock()
                                   ? SharedState(numbers.size())
                                   : QString();
        if (shared.isNull()) {
            std::shared_ptr<RowStore> current = store;
            const TNativeRowSink rows{[&]() -> RowStore& { return *current; },
                                      [&] {
                                          if (sink &&
                                              current->Column(0).Count() >= LedgerBlockRows) {
                                              handBlock(current);
                                              current = NewLedgerRowStore();
                                          }
                                      }};
            int statement = 0;
            for (qsizetype first = 0; first < numbers.size(); first += QueryGroupSize) {
                const qsizetype count = std::min<qsizetype>(QueryGroupSize, numbers.size() - first);
                try {
                    ReadLedgerRange(main, numbers.mid(first, count), request, rows);
                } catch (const ENativeStatementError& error) {
                    FStalled = error.Kind == ENativeStatementError::Stalled;
                    Fail(QStringLiteral("ledger query"), NativeReason(error));
                }
                if (FStatementObserver)
                    FStatementObserver(statement);
                ++statement;
            }
            snapshot.End();
            if (sink)
                handBlock(current);
            else
                store->CommitRows();
            return;
        }
        if (FStatementObserver)
            FStatementObserver(-1);
        // The ranges' blocks go to the sink as they come (each of fewer rows
        // than LedgerBlockRows): gathering them into larger blocks took a
        // copy of every cell and a large block made and freed (mapped and
        // unmapped) on this thread for each LedgerBlockRows rows.
        bool handed = false;
        ReadInParallel(main, shared, connections, numbers, request,
                       [&](const std::shared_ptr<RowStore>& block) {
                           if (!sink) {
                               AppendBlock(*store, *block);
                               return;
                           }
                           handBlock(block);
                           handed = true;
                       });
        snapshot.End();
        if (!sink)
            store->CommitRows();
        else if (!handed)
            handBlock(store); // no rows: the sink still hears of the reading
    });
    return store;
}

QString TSqlLedgerDatabase::SharedState(qsizetype accountSets) {
    const QString what = QStringLiteral("ledger query");
    // Small answers read on one connection: no start-up cost. The estimate
    // is the ledger's rows in the share of the account sets asked; on SQLite
    // it is also the first read, which takes the shared lock all the
    // connections' reads rest on.
    const auto scalar = [&](const char* sql) {
        QSqlQuery query = Prepared(QString::fromLatin1(sql));
        if (!query.exec() || !query.next())
            Fail(what, query);
        const QVariant value = query.value(0);
        query.finish();
        return value;
    };
    double rows = 0;
    if (FDialect.Server) {
        rows = scalar("SELECT CASE WHEN reltuples >= 0 THEN reltuples "
                      "ELSE pg_relation_size(oid) / 100 END FROM pg_class "
                      "WHERE oid = 'lw_fxjjthbtz'::regclass")
                   .toDouble();
    } else {
        // A file written ahead of a reader (WAL) gives each reader the state
        // of its own first read: one connection only.
        if (scalar("PRAGMA journal_mode")
                .toString()
                .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return QString();
        rows = scalar("SELECT max(rowid) FROM lw_fxjjthbtz").toDouble();
    }
    const double sets = std::max(1.0, scalar("SELECT count(*) FROM lw_account_set").toDouble());
    FEstimatedRows = rows * std::min(1.0, static_cast<double>(accountSets) / sets);
    if (FEstimatedRows < static_cast<double>(FParallelMinimumRows))
        return QString();
    if (!FDialect.Server)
        return FDatabase.databaseName();
    // The others take the first connection's snapshot.
    const QString name = scalar("SELECT pg_export_snapshot()").toString();
    if (!TLedgerReadConnection::IsSnapshotName(name))
        Fail(what, QStringLiteral("the server's snapshot name is malformed"));
    return name;
}

void TSqlLedgerDatabase::ReadInParallel(
    const TLedgerHandles& main, const QString& shared, int connections, const QList<int>& numbers,
    const TLedgerQuery& request,
    const std::function<void(const std::shared_ptr<RowStore>&)>& handBlock) {
    // Ranges of the key, in its order: several per connection, so that one
    // slow range does not leave the others idle, each within a statement's
    // group size.
    const qsizetype wanted = std::max<qsizetype>(
        (numbers.size() + QueryGroupSize - 1) / QueryGroupSize, 16 * connections);
    const qsizetype ranges = std::min<qsizetype>(wanted, numbers.size());
    const qsizetype per = (numbers.size() + ranges - 1) / ranges;
    std::vector<QList<int>> keys;
    for (qsizetype first = 0; first < numbers.size(); first += per)
        keys.push_back(numbers.mid(first, std::min(per, numbers.size() - first)));
    const std::size_t count = keys.size();
    // At most this many ranges are read ahead of the one being handed on,
    // so that the rows held stay a bounded share of the answer.
    const std::size_t window = static_cast<std::size_t>(connections) + 1;
    // The blocks the ranges fill are made (and freed) on this thread and
    // handed round: a worker thread's own allocations would stay with its
    // malloc arena after the block is freed here. A fixed number circulate,
    // which also bounds the rows read ahead; the range to be handed on next
    // never waits for one.
    constexpr std::size_t blockRows = 8192;
    const std::size_t spareBlocks = 4 * static_cast<std::size_t>(connections) + 2;
    const auto newBlock = [] {
        std::shared_ptr<RowStore> block = NewLedgerRowStore();
        block->Reserve(blockRows);
        return block;
    };
    std::vector<std::shared_ptr<RowStore>> spare;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<TRangeResult> results(count);
    std::size_t consumed = 0; // ranges handed on
    bool stop = false;        // the answer is given up
    int running = 0;          // workers not yet ended
    std::size_t next = 0;     // the first range no worker has taken
    std::atomic<bool> stopping{false};

    // One worker per connection: the first on the query's own connection,
    // the others on connections of their own. Each takes the next range in
    // key order as soon as its connection is open (the first at once, while
    // the others still open theirs: on a server that takes a new session
    // and its authentication); one that cannot be opened takes none.
    const auto work = [&, this](int worker) {
        std::unique_ptr<TLedgerReadConnection> own;
        TLedgerHandles handles = main;
        if (worker > 0) {
            try {
                own = FDialect.Server ? TLedgerReadConnection::OpenPostgres(FLocation, shared)
                                      : TLedgerReadConnection::OpenSqlite(shared, SqliteBusyMs);
                handles = {own->Sqlite(), own->Postgres()};
            } catch (...) {
                own.reset();
            }
        }
        if (worker == 0 || own) {
            for (;;) {
                std::size_t range = 0;
                {
                    // Ranges are taken in order, so the one to be handed on
                    // next is always being read (or is the next taken).
                    std::unique_lock<std::mutex> guard(lock);
                    if (stop || next == count)
                        break;
                    range = next++;
                    changed.wait(guard, [&] { return stop || range < consumed + window; });
                    if (stop)
                        break;
                }
                const auto take = [&] {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard,
                                 [&] { return stop || !spare.empty() || range == consumed; });
                    if (spare.empty()) {
                        guard.unlock();
                        return newBlock();
                    }
                    std::shared_ptr<RowStore> block = std::move(spare.back());
                    spare.pop_back();
                    return block;
                };
                std::shared_ptr<RowStore> block;
                const auto publish = [&] {
                    block->CommitRows();
                    std::lock_guard<std::mutex> guard(lock);
                    results[range].Blocks.push_back(std::move(block));
                    changed.notify_all();
                };
                const TNativeRowSink rows{[&]() -> RowStore& { return *block; },
                                          [&] {
                                              if (stopping.load(std::memory_order_relaxed))
                                                  throw TRangeStopped{};
                                              if (block->Column(0).Count() >= blockRows) {
                                                  publish();
                                                  block = take();
                                              }
                                          }};
                TRangeResult failure;
                try {
                    block = take();
                    ReadLedgerRange(handles, keys[range], request, rows);
                    if (block->Column(0).Count() > 0)
                        publish();
                } catch (const TRangeStopped&) {
                } catch (const ENativeStatementError& error) {
                    failure.Failed = true;
                    failure.Error = NativeReason(error);
                    failure.Stalled = error.Kind == ENativeStatementError::Stalled;
                } catch (const Exception& error) {
                    failure.Failed = true;
                    failure.Error = error.Message();
                } catch (const std::bad_alloc&) {
                    failure.Failed = true;
                    failure.Error = QStringLiteral("out of memory");
                } catch (...) {
                    failure.Failed = true;
                    failure.Error = QStringLiteral("the range could not be read");
                }
                std::lock_guard<std::mutex> guard(lock);
                TRangeResult& result = results[range];
                result.Done = true;
                if (failure.Failed) {
                    result.Failed = true;
                    result.Error = failure.Error;
                    result.Stalled = failure.Stalled;
                    stop = true;
                    stopping = true;
                }
                changed.notify_all();
                if (stop)
                    break;
            }
        }
        own.reset();
        std::lock_guard<std::mutex> guard(lock);
        --running;
        changed.notify_all();
    };
    // Tops the spare blocks up (made outside the lock).
    const auto topUp = [&] {
        std::size_t missing = 0;
        {
            std::lock_guard<std::mutex> guard(lock);
            missing = spareBlocks > spare.size() ? spareBlocks - spare.size() : 0;
        }
        for (; missing > 0; --missing) {
            std::shared_ptr<RowStore> block = newBlock();
            std::lock_guard<std::mutex> guard(lock);
            spare.push_back(std::move(block));
            changed.notify_all();
        }
    };
    topUp();
    // A worker waits on this thread (for the window and the spare blocks),
    // so it starts only on a thread free now: it never sits queued behind
    // work this thread waits for, and no wait takes it back. The first that
    // finds none ends the starting, so that worker 0 (on the query's own
    // connection) is always among those started.
    const int starting = static_cast<int>(std::min<std::size_t>(connections, count));
    std::vector<std::unique_ptr<TPooledTask>> workers;
    for (int w = 0; w < starting; ++w) {
        {
            std::lock_guard<std::mutex> guard(lock);
            ++running;
        }
        std::unique_ptr<TPooledTask> worker =
            TPooledTask::TryStart(WorkPool(), [&work, w] { work(w); });
        if (!worker) {
            std::lock_guard<std::mutex> guard(lock);
            --running;
            break;
        }
        workers.push_back(std::move(worker));
    }
    if (workers.empty()) {
        // No thread free: the ranges in order here, on the query's connection.
        std::shared_ptr<RowStore> block = newBlock();
        const auto hand = [&] {
            block->CommitRows();
            handBlock(block);
            block = newBlock();
        };
        const TNativeRowSink rows{[&]() -> RowStore& { return *block; },
                                  [&] {
                                      if (block->Column(0).Count() >= blockRows)
                                          hand();
                                  }};
        for (std::size_t range = 0; range < count; ++range) {
            try {
                ReadLedgerRange(main, keys[range], request, rows);
            } catch (const ENativeStatementError& error) {
                FStalled = error.Kind == ENativeStatementError::Stalled;
                Fail(QStringLiteral("ledger query"), NativeReason(error));
            }
            if (FStatementObserver)
                FStatementObserver(static_cast<int>(range));
        }
        if (block->Column(0).Count() > 0)
            hand();
        return;
    }

    // Every way out waits for the workers first: they use this object's
    // connection and the locals above.
    const auto giveUp = [&] {
        std::unique_lock<std::mutex> guard(lock);
        stop = true;
        stopping = true;
        changed.notify_all();
        changed.wait(guard, [&] { return running == 0; });
    };
    try {
        for (std::size_t range = 0; range < count; ++range) {
            for (;;) {
                topUp();
                std::shared_ptr<RowStore> block;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    // A failed range ends the answer, whichever it is; a
                    // worker's end may leave this range unread when no
                    // worker is left.
                    changed.wait(guard, [&] {
                        return !results[range].Blocks.empty() || results[range].Done || stop ||
                               running == 0;
                    });
                    if (!results[range].Blocks.empty()) {
                        block = std::move(results[range].Blocks.front());
                        results[range].Blocks.pop_front();
                    } else if (stop || (!results[range].Done && running == 0)) {
                        break;
                    } else {
                        break; // done
                    }
                }
                handBlock(block);
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (stop || !results[range].Done)
                    break;
                ++consumed;
                changed.notify_all();
            }
            if (FStatementObserver)
                FStatementObserver(static_cast<int>(range));
        }
    } catch (...) {
        giveUp();
        throw;
    }
    giveUp();
    for (const TRangeResult& result : results)
        if (result.Failed) {
            FStalled = result.Stalled;
            Fail(QStringLiteral("ledger query"), result.Error);
        }
    if (consumed != count)
        Fail(QStringLiteral("ledger query"), QStringLiteral("a range of the answer was not read"));
}

TSqlLedgerDatabase::TLedgerHandles TSqlLedgerDatabase::Handles() const {
    const QVariant handle =
        FDatabase.isValid() && FDatabase.driver() ? FDatabase.driver()->handle() : QVariant();
    TLedgerHandles handles;
    if (!handle.isValid())
        return handles;
    if (FDialect.Server &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        handles.Postgres = *static_cast<PGconn* const*>(handle.constData());
    if (!FDialect.Server && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        handles.Sqlite = *static_cast<sqlite3* const*>(handle.constData());
    if (!handles.Postgres && !handles.Sqlite)
        Fail(QStringLiteral("ledger query"),
             QStringLiteral("the driver gives no connection of its C interface"));
    return handles;
}

void TSqlLedgerDatabase::ReadLedgerRange(const TLedgerHandles& on, const QList<int>& numbers,
                                         const TLedgerQuery& request,
                                         const TNativeRowSink& rows) const {
    const bool oneKind = request.Kind != 0;
    // A date the driver would bind as NULL (an invalid one) is NULL here too.
    const auto day = [](const QDate& date) {
        return date.isValid() ? TStatementValue::Of(date.toString(Qt::ISODate).toUtf8())
                              : TStatementValue();
    };
    const TStatementValue user = TStatementValue::Of(FHostUser.toUtf8());
    // The row the check finds (if any) only gives its refusal.
    const std::shared_ptr<RowStore> found = NewLedgerRowStore();
    const TNativeRowSink check{[&]() -> RowStore& { return *found; },
                               [] {
                               }};
    const auto run = [&](const QByteArray& sql, const TStatementValues& values,
                         const TNativeRowSink& sink) {
        if (on.Postgres)
            ReadPostgresLedgerRows(on.Postgres, sql, values, FStallTimeout, sink);
        else
            ReadSqliteLedgerRows(on.Sqlite, sql, values, sink);
    };
    const qsizetype count = numbers.size();
    if (FDialect.Server) {
        // The group as one bound array.
        QByteArray list = "{";
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                list += ',';
            list += QByteArray::number(numbers[i]);
        }
        list += '}';
        TStatementValues values = {TStatementValue::Of(list), user,
                                   TStatementValue::Of(QByteArray(FDialect.FirstDay)),
                                   TStatementValue::Of(QByteArray(FDialect.PastLastDay))};
        if (oneKind)
            values.push_back(TStatementValue::Of(request.Kind));
        const QByteArray kind = oneKind ? QByteArray(PgLedgerKindCondition) : QByteArray();
        run(QByteArray(PgSelectLedgerBadDay).replace("%1", kind), values, check);
        values[2] = day(request.From);
        values[3] = day(request.To);
        run(QByteArray(PgSelectLedger).replace("%1", kind), values, rows);
        return;
    }
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    const QString list = marks.join(QStringLiteral(", "));
    const QString kindCondition = oneKind ? QString::fromLatin1(LedgerKindCondition) : QString();
    TStatementValues values;
    for (qsizetype i = 0; i < count; ++i)
        values.push_back(TStatementValue::Of(numbers[i]));
    values.push_back(user);
    const std::size_t common = values.size();
    if (oneKind)
        values.push_back(TStatementValue::Of(request.Kind));
    values.push_back(TStatementValue::Of(QByteArray(FDialect.FirstDay)));
    values.push_back(TStatementValue::Of(QByteArray(FDialect.PastLastDay)));
    run(QString::fromLatin1(SelectLedgerBadDay)
            .arg(list, kindCondition, QString::fromLatin1(FDialect.BadDayCondition))
            .toUtf8(),
        values, check);
    values.resize(common);
    values.push_back(day(request.From));
    values.push_back(day(request.To));
    if (oneKind)
        values.push_back(TStatementValue::Of(request.Kind));
    run(QString::fromLatin1(SelectLedger).arg(list, kindCondition).toUtf8(), values, rows);
}

QString TSqlLedgerDatabase::NativeReason(const ENativeStatementError& error) const {
    switch (error.Kind) {
    case ENativeStatementError::Refused:
        return error.Text;
    case ENativeStatementError::Stalled:
        return QStringLiteral("the server sent nothing for %1 s: the link to it stalled "
                              "(stall_timeout in the URL)")
            .arg(FStallTimeout);
    case ENativeStatementError::Failed:
        break;
    }
    return Reason(error.Code, error.Text, QString(), error.SystemError);
}

void TSqlLedgerDatabase::QueryLedgerBlocks(const TLedgerQuery& query,
                                           const TLedgerBlockSink& sink) {
    ReadLedger(query, &sink);
}

std::optional<TDictionaryEntries> TSqlLedgerDatabase::Dictionary(const QString& name) {
    std::optional<TDictionaryEntries> result;
    Reading([&]() {
        result.reset();
        QSqlQuery known = Prepared(QString::fromLatin1(SelectDictionaryKnown));
        known.addBindValue(name);
        if (!known.exec() || !known.next())
            Fail(QStringLiteral("dictionary"), known);
        if (known.value(0).toLongLong() == 0)
            return;

        QSqlQuery query = Prepared(QString::fromLatin1(SelectDictionary));
        query.addBindValue(name);
        if (!query.exec())
            Fail(QStringLiteral("dictionary"), query);
        TDictionaryEntries entries;
        while (query.next())
            entries << TDictionaryEntry{query.value(0).toString(), query.value(1).toString()};
        if (query.lastError().isValid())
            Fail(QStringLiteral("dictionary"), query);
        result = entries;
    });
    return result;
}

TDateTime TSqlLedgerDatabase::DatabaseDate() {
    TDateTime result = 0;
    Reading([&]() {
        QSqlQuery query(FDatabase);
        if (!query.exec(QString::fromLatin1(FDialect.CurrentDateTime)) || !query.next())
            Fail(QStringLiteral("current date"), query);
        // Text in both dialects, so that no driver's time-zone handling
        // shifts the database's local time.
        QString text = query.value(0).toString();
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid())
            Fail(QStringLiteral("current date"),
                 QStringLiteral("\"%1\" is not a date and time").arg(query.value(0).toString()));
        result = QDateTimeToDateTime(moment);
    });
    return result;
}

qint64 TSqlLedgerDatabase::LedgerRowCount() {
    qint64 count = 0;
    Reading([&]() {
        QSqlQuery query(FDatabase);
        if (!query.exec(QString::fromLatin1(SelectLedgerCount)) || !query.next())
            Fail(QStringLiteral("ledger rows"), query);
        count = query.value(0).toLongLong();
    });
    return count;
}
