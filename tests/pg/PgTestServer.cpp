/*
 * Gives the tests one shared PostgreSQL server and clears away what they made on it. Unavailable
 * has to run first, since it fills in the host, port and administrator that the other methods
 * build on. Tests then create databases, form URLs for a role and run SQL through Admin, which
 * keeps one named Qt connection for each database. The names of databases and connections are
 * collected in two lists, which TearDown works through after the last test.
 */
#include "PgTestServer.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "host/SqlLedgerDatabase.h"

namespace {

class TPgEnvironment : public ::testing::Environment {
public:
    // Before the application goes: the connections and the databases.
    void TearDown() override { PgTestServer::Instance().TearDown(); }
};

// Registered during static initialization, so linking this code in is enough. GoogleTest owns the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TPgEnvironment);

} // namespace

PgTestServer& PgTestServer::Instance() {
    static PgTestServer server;
    return server;
}

// The server is tried once and the answer kept, so an unreachable server costs one connection
// attempt rather than one for each test.
QString PgTestServer::Unavailable(bool& fatal) {
    if (!FChecked) {
        FChecked = true;
        const QString url = qEnvironmentVariable("LW_PG_URL");
        if (url.isEmpty()) {
            FProblem = QStringLiteral("LW_PG_URL is not set: no PostgreSQL server to test with "
                                      "(make test starts one with scripts/pg-test-server)");
            // Any non-empty value counts, even 0.
            FFatal = !qEnvironmentVariableIsEmpty("LW_PG_REQUIRED");
        } else {
            TDatabaseLocation admin;
            QString error;
            if (!ParseDatabaseUrl(url, admin, error)) {
                FProblem = QStringLiteral("LW_PG_URL: ") + error;
                FFatal = true;
            } else {
                // These must be set before the probe below, because AdminConnection reads them.
                FHost = admin.Host;
                FPort = admin.Port;
                FAdminUser = admin.User;
                FAdminDatabase = admin.DatabaseName;
                QString problem;
                // Taking the error here keeps Admin from recording a test failure; the caller
                // decides between failing and skipping.
                Admin(QString(), QStringLiteral("SELECT 1"), &problem);
                if (!problem.isEmpty()) {
                    FProblem = QStringLiteral("the server of LW_PG_URL (%1) cannot be used: %2")
                                   .arg(admin.Shown, problem);
                    FFatal = true;
                }
            }
        }
    }
    fatal = FFatal;
    return FProblem;
}

// The process id keeps test programs running at the same time apart, and the count separates
// databases within one: the third call in process 4711 gives lwpg_4711_3.
QString PgTestServer::NewDatabase() {
    const QString name = QStringLiteral("lwpg_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(FDatabases.size() + 1);
    // Made of digits and letters only: no quoting needed.
    Admin(QString(), QStringLiteral("CREATE DATABASE %1").arg(name));
    // Noted even if the creation failed; the drop uses IF EXISTS and copes with that.
    FDatabases << name;
    return name;
}

QString PgTestServer::Url(const QString& user, const QString& database,
                          const QString& password) const {
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(FHost);
    url.setPort(FPort);
    url.setUserName(user);
    if (!password.isEmpty())
        url.setPassword(password);
    // The slash is required: QUrl treats a URL with a host and a relative path as invalid and
    // would return an empty string.
    url.setPath(QLatin1Char('/') + database);
    return url.toString(QUrl::FullyEncoded);
}

TDatabaseLocation PgTestServer::Location(const QString& user, const QString& database,
                                         const QString& password) const {
    TDatabaseLocation location;
    QString error;
    // Goes through the host's own URL parser, so a location here equals what the same URL gives on
    // the command line.
    EXPECT_TRUE(ParseDatabaseUrl(Url(user, database, password), location, error))
        << error.toStdString();
    return location;
}

TDatabaseLocation PgTestServer::ReaderLocation(const QString& database) const {
    return Location(QString::fromLatin1(TSqlLedgerDatabase::ReaderRole), database);
}

// The connection returned may be closed if opening failed, so the caller has to check isOpen.
QSqlDatabase PgTestServer::AdminConnection(const QString& database) {
    const QString name = QStringLiteral("pg-test-admin-") + database;
    if (QSqlDatabase::contains(name)) {
        // The false keeps Qt from opening the connection by itself; a closed one is reopened
        // below.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        db.open();
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    FConnections << name;
    db.setHostName(FHost);
    db.setPort(FPort);
    db.setUserName(FAdminUser);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    db.open();
    return db;
}

// The value is invalid when the statement fails or returns no row, as BEGIN does.
QVariant PgTestServer::Admin(const QString& database, const QString& sql, QString* error) {
    QSqlDatabase db = AdminConnection(database.isEmpty() ? FAdminDatabase : database);
    QString problem;
    QVariant value;
    if (!db.isOpen()) {
        problem = db.lastError().text();
    } else {
        QSqlQuery query(db);
        if (!query.exec(sql))
            problem = sql + QStringLiteral(": ") + query.lastError().text();
        else if (query.next())
            value = query.value(0);
    }
    if (error)
        *error = problem;
    else
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    return value;
}

void PgTestServer::TearDown() {
    // The databases' own connections first, then the drops from the
    // administrator's database.
    const QString adminName = QStringLiteral("pg-test-admin-") + FAdminDatabase;
    for (const QString& name : FConnections)
        if (name != adminName) {
            // The temporary handle is gone at the end of this statement; removeDatabase warns if
            // one is still in use.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    if (FChecked && FProblem.isEmpty())
        for (const QString& database : FDatabases) {
            // Taken and ignored, so a failed drop does not fail the tests. FORCE ends sessions
            // still connected to the database, which would otherwise block the drop.
            QString error;
            Admin(QString(),
                  QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database), &error);
        }
    FDatabases.clear();
    if (QSqlDatabase::contains(adminName)) {
        QSqlDatabase::database(adminName, false).close();
        QSqlDatabase::removeDatabase(adminName);
    }
    FConnections.clear();
}
