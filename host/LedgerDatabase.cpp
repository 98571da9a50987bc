/*
 * Turns a database URL into a checked TDatabaseLocation and sends that location to the SQLite or
 * the PostgreSQL side of TSqlLedgerDatabase. ParseDatabaseUrl chooses the form by the scheme and
 * fills in the location only when the whole URL has passed; a refusal gives a reason instead.
 * OpenLedgerDatabase and InitializeLedgerDatabase then act on the location's kind, and the default
 * SQLite file is looked up only at that point. The column layout that ledger rows are stored in is
 * also defined here.
 */
#include "LedgerDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include "SqlLedgerDatabase.h"
#include "rtl/SysUtils.h"

namespace {

TColumnInfo LedgerColumn(const char* name, DataTypeEnum type, bool key) {
    TColumnInfo info;
    info.Name = QString::fromLatin1(name);
    info.Type = type;
    if (type == adInteger) {
        info.DefinedSize = 4;
        info.Precision = 10;
    } else if (type == adDouble) {
        info.DefinedSize = 8;
        info.Precision = 15;
    } else {
        info.DefinedSize = 16;
        info.Precision = 19;
    }
    info.KeyColumn = key;
    // Only the amounts may be null. This agrees with TLedgerCells::AppendTo, which refuses a row
    // with a NULL key cell and appends NULL to amount columns alone.
    info.Attributes = key ? adFldFixed : (adFldFixed | adFldIsNullable | adFldMayBeNull);
    info.BaseTable = QStringLiteral("lw_fxjjthbtz");
    info.BaseColumn = info.Name;
    return info;
}

} // namespace

// The order of the columns is a contract: TLedgerCells::AppendTo addresses them by number, with
// the keys at 0 to 2 and the amounts at 3 to 7. A column moved here must move there too.
std::shared_ptr<RowStore> NewLedgerRowStore() {
    auto store = std::make_shared<RowStore>();
    store->AddColumn(LedgerColumn("l_ztbh", adInteger, true));
    store->AddColumn(LedgerColumn("d_rq", adDBTimeStamp, true));
    store->AddColumn(LedgerColumn("l_tzlb", adInteger, true));
    for (const char* name : {"en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"})
        store->AddColumn(LedgerColumn(name, adDouble, false));
    return store;
}

QString RedactedDatabaseUrl(const QString& url) {
    // A file path holds no password.
    if (url.startsWith(QLatin1String("sqlite:")))
        return url;
    // Everything between the user's ":" and the last "@" goes. Done on the
    // text rather than through QUrl: a password often holds characters a
    // URL would have to encode ("/", "@", "#", "?"), and then the URL reads
    // differently (or not at all) but the password must still not show.
    QString shown = url;
    const int separator = shown.indexOf(QLatin1Char(':'));
    if (separator < 0)
        return shown;
    // The search for the user's colon starts behind the scheme's own ":" and "//", or the scheme's
    // colon would be taken for it.
    int start = separator + 1;
    if (shown.mid(start, 2) == QLatin1String("//"))
        start += 2;
    const int at = shown.lastIndexOf(QLatin1Char('@'));
    const int colon = shown.indexOf(QLatin1Char(':'), start);
    if (at > start && colon >= 0 && colon < at)
        shown.remove(colon, at - colon);
    return shown;
}

namespace {

// The URL parameters understood, each with the values it may take.
bool CheckPostgresParameter(const QString& key, const QString& value, QString& why) {
    if (key == QStringLiteral("sslmode")) {
        static const QStringList modes = {
            QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (modes.contains(value))
            return true;
        why = QStringLiteral("sslmode must be one of %1").arg(modes.join(QStringLiteral(", ")));
        return false;
    }
    // At most five digits, so toInt cannot overflow before the range is compared. 0 is refused
    // below because PostgreSQL and libpq take a zero timeout as no limit at all.
    static const QRegularExpression seconds(QStringLiteral("^[0-9]{1,5}$"));
    for (const auto& [name, most] :
         {std::pair{"connect_timeout", 3600}, std::pair{"lock_timeout", 3600},
          std::pair{"statement_timeout", 86400}, std::pair{"stall_timeout", 3600}}) {
        // A key that matches none of the four names leaves the loop and is refused as unsupported
        // at the end.
        if (key != QLatin1String(name))
            continue;
        if (seconds.match(value).hasMatch() && value.toInt() >= 1 && value.toInt() <= most)
            return true;
        why = QStringLiteral("%1 must be a number of seconds from 1 to %2, not \"%3\"")
                  .arg(key)
                  .arg(most)
                  .arg(value);
        return false;
    }
    why = QStringLiteral("the parameter \"%1\" is not supported (only sslmode, "
                         "connect_timeout, lock_timeout, statement_timeout and stall_timeout "
                         "are)")
              .arg(key);
    return false;
}

bool ParsePostgresUrl(const QString& url, TDatabaseLocation& location, QString& error,
                      const QString& option) {
    // The refusals quote this redacted text, not `url`.
    const QString shown = RedactedDatabaseUrl(url);
    const auto refuse = [&](const QString& why) {
        error = QStringLiteral("%1: \"%2\" is not a usable PostgreSQL URL "
                               "(postgresql://user@host:port/database): %3")
                    .arg(option, shown, why);
        return false;
    };
    // Strict mode refuses characters a URL may not hold, where QUrl's default mode would quietly
    // encode them and go on.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return refuse(QStringLiteral("it does not read as a URL"));
    if (parsed.hasFragment())
        return refuse(QStringLiteral("it holds a fragment (#...)"));
    // A URL without a port gives -1, which leaves the choice to libpq. An explicit 0 is refused
    // because TLedgerReadConnection::OpenPostgres passes on only ports above 0 and would silently
    // use the default instead.
    if (parsed.port() == 0)
        return refuse(QStringLiteral("port 0"));
    // The path comes decoded, so a "/" written as "%2F" is found by the check below as well. An
    // empty path leaves the name empty, and libpq then chooses the database.
    QString name = parsed.path(QUrl::FullyDecoded);
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("the database name holds \"/\""));
    const QString user = parsed.userName(QUrl::FullyDecoded);
    const QString password = parsed.password(QUrl::FullyDecoded);
    const QString host = parsed.host(QUrl::FullyDecoded);
    // Checked after decoding, so that a control character written as "%0A" is caught too.
    for (const QString& part : {name, user, password, host})
        for (const QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                return refuse(QStringLiteral("it holds a control character"));

    QStringList options;
    bool timeoutGiven = false;
    int lockTimeout = DefaultLockTimeoutSeconds;
    int statementTimeout = DefaultStatementTimeoutSeconds;
    int stallTimeout = DefaultStallTimeoutSeconds;
    QStringList seen;
    for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        QString why;
        // Without this check the last of two lock_timeout values would win unnoticed.
        if (seen.contains(key))
            return refuse(QStringLiteral("the parameter \"%1\" is given twice").arg(key));
        seen << key;
        if (!CheckPostgresParameter(key, value, why))
            return refuse(why);
        // The two session timeouts are set by the host once connected;
        // libpq does not know them as connection options.
        if (key == QStringLiteral("lock_timeout")) {
            lockTimeout = value.toInt();
            continue;
        }
        if (key == QStringLiteral("statement_timeout")) {
            statementTimeout = value.toInt();
            continue;
        }
        // The host's own bound on a link that stops delivering.
        if (key == QStringLiteral("stall_timeout")) {
            stallTimeout = value.toInt();
            continue;
        }
        // The options are joined with ";" and split at it again when a connection is opened. That
        // works because CheckPostgresParameter lets through only listed sslmode words and short
        // numbers, none of which holds a ";" or "=".
        options << key + QLatin1Char('=') + value;
        timeoutGiven = timeoutGiven || key == QStringLiteral("connect_timeout");
    }
    // A server that does not answer must not keep the host waiting long.
    if (!timeoutGiven)
        options << QStringLiteral("connect_timeout=10");
    options << QStringLiteral("application_name=lwhost");

    // Built aside and assigned at the end, so a refused URL leaves the caller's `location`
    // unchanged.
    TDatabaseLocation result(TDatabaseLocation::PostgreSQL);
    result.Host = host;
    result.Port = parsed.port();
    result.User = user;
    result.Password = password;
    result.DatabaseName = name;
    result.ConnectOptions = options.join(QLatin1Char(';'));
    result.LockTimeoutSeconds = lockTimeout;
    result.StatementTimeoutSeconds = statementTimeout;
    result.StallTimeoutSeconds = stallTimeout;
    result.Shown = shown;
    location = result;
    return true;
}

} // namespace

bool ParseDatabaseUrl(const QString& url, TDatabaseLocation& location, QString& error,
                      const QString& option) {
    const QString sqlite = QStringLiteral("sqlite:");
    if (url.startsWith(QLatin1String("postgresql://")) ||
        url.startsWith(QLatin1String("postgres://")))
        return ParsePostgresUrl(url, location, error, option);
    if (!url.startsWith(sqlite)) {
        error = QStringLiteral("%1: unsupported database \"%2\" (expected sqlite:PATH or "
                               "postgresql://user@host:port/database)")
                    .arg(option, RedactedDatabaseUrl(url));
        return false;
    }
    // The path is taken literally, without URL decoding: "sqlite:a%20b" names a file with "%20" in
    // its name.
    const QString path = url.mid(sqlite.size());
    if (path.isEmpty()) {
        error = option + QStringLiteral(": sqlite: needs a file path");
        return false;
    }
    if (path.contains(QChar(0))) {
        error = option + QStringLiteral(": the file path holds a NUL character");
        return false;
    }
    const QFileInfo info(path);
    // Directories are tested first to get a message of their own; the regular-file check below
    // would refuse them too, in vaguer words.
    if (info.isDir()) {
        error = QStringLiteral("%1: \"%2\" is a directory, not a database file").arg(option, path);
        return false;
    }
    // A database is a regular file (or a new one): never a device, a pipe
    // or a socket.
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("%1: \"%2\" is not a regular file").arg(option, path);
        return false;
    }
    // The path is made absolute now, so a later change of the current directory does not lead to
    // another file. A file that does not exist yet is accepted.
    location = TDatabaseLocation(TDatabaseLocation::SQLite, info.absoluteFilePath());
    location.Shown = url;
    return true;
}

QString DefaultDatabaseFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath also succeeds when the folder is already there. Only the folder is made here, not the
    // database file.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QString();
    return QDir(dir).filePath(QStringLiteral("ledger.sqlite"));
}

namespace {

// A Default location carries no path, so its file is worked out only on opening; merely holding
// such a location creates no folder. An empty name must not get through, since SQLite opens a
// temporary database for it that is gone once closed.
QString SqliteFile(const TDatabaseLocation& location) {
    if (location.Kind != TDatabaseLocation::Default)
        return location.Path;
    const QString file = DefaultDatabaseFile();
    if (file.isEmpty())
        throw EDatabaseError(
            QStringLiteral("The user's data folder cannot be created for the database"));
    return file;
}

} // namespace

std::unique_ptr<TLedgerDatabase> OpenLedgerDatabase(const TDatabaseLocation& location,
                                                    qint64 seedRows) {
    if (location.Kind == TDatabaseLocation::PostgreSQL) {
        // Refused before any connection is made: on this path the PostgreSQL side only reads, and
        // a sample size passed along would be ignored without a word.
        if (seedRows > 0)
            throw EDatabaseError(QStringLiteral("Database %1: the host's connection does not "
                                                "write; give the sample size to "
                                                "lwhost --init-database")
                                     .arg(location.Shown));
        return TSqlLedgerDatabase::OpenPostgres(location);
    }
    return TSqlLedgerDatabase::OpenSqlite(SqliteFile(location), seedRows);
}

// One leading character and up to 62 more make 63, the length at which PostgreSQL by default cuts
// identifiers; a longer name would end up meaning a different role. The "pg_" test ignores case,
// so "PG_x" is refused as well.
bool IsReaderRoleName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return form.match(name).hasMatch() &&
           !name.startsWith(QStringLiteral("pg_"), Qt::CaseInsensitive);
}

TLedgerInitialization InitializeLedgerDatabase(const TDatabaseLocation& location, qint64 seedRows,
                                               const QDate& sampleDate) {
    if (location.Kind == TDatabaseLocation::PostgreSQL)
        return TSqlLedgerDatabase::InitializePostgres(
            location, seedRows, qEnvironmentVariable(ReaderPasswordVariable), sampleDate);
    // Held as TSqlLedgerDatabase because SampleWritten is not part of the TLedgerDatabase
    // interface. SQLite has no roles, so the reader fields of the result keep their defaults and
    // the password variable is not read.
    const std::unique_ptr<TSqlLedgerDatabase> database =
        TSqlLedgerDatabase::OpenSqlite(SqliteFile(location), seedRows, sampleDate);
    TLedgerInitialization result;
    result.SampleWritten = database->SampleWritten();
    result.LedgerRows = database->LedgerRowCount();
    return result;
}
