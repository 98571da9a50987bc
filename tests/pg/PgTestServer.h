#pragma once
// The PostgreSQL server the pg tests run against, as scripts/pg-test-server
// hands it over: LW_PG_URL names a role that may create databases and roles
// (its password comes from PGPASSFILE), and the host's reading role gets
// the password LWHOST_READER_PASSWORD when a database is prepared (the
// password file holds it as well). Each test program makes databases of its
// own (lwpg_<process>_<n>) and drops them at its end.
//
// Without LW_PG_URL the tests skip and say why, unless LW_PG_REQUIRED is set
// (make test sets it): then they fail, as they do when LW_PG_URL is set but
// the server cannot be reached.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "host/LedgerDatabase.h"

class PgTestServer {
public:
    static PgTestServer& Instance();

    // Empty when the server can be used; otherwise why not. `fatal` says
    // whether that is a failure rather than a reason to skip.
    QString Unavailable(bool& fatal);

    QString Host() const { return FHost; }
    int Port() const { return FPort; }
    QString AdminUser() const { return FAdminUser; }
    // A new, empty database; answers its name.
    QString NewDatabase();
    // The URL of `database` for `user` (with `password` in it when given).
    QString Url(const QString& user, const QString& database,
                const QString& password = QString()) const;
    TDatabaseLocation Location(const QString& user, const QString& database,
                               const QString& password = QString()) const;
    TDatabaseLocation AdminLocation(const QString& database) const {
        return Location(FAdminUser, database);
    }
    TDatabaseLocation ReaderLocation(const QString& database) const;

    // Runs `sql` as the administrator in `database` (empty: the
    // administrator's own database); answers the first value of the first
    // row. A failure is a test failure unless `error` takes it.
    QVariant Admin(const QString& database, const QString& sql, QString* error = nullptr);

    // Closes every connection and drops every database made here.
    void TearDown();

private:
    QSqlDatabase AdminConnection(const QString& database);

    bool FChecked = false;
    QString FProblem;
    bool FFatal = false;
    QString FHost;
    int FPort = -1;
    QString FAdminUser;
    QString FAdminDatabase;
    QStringList FDatabases;
    QStringList FConnections;
};

// At the start of a test: skips or fails when the server cannot be used.
#define LW_REQUIRE_PG_SERVER()                                                                     \
    do {                                                                                           \
        bool fatal_ = false;                                                                       \
        const QString why_ = PgTestServer::Instance().Unavailable(fatal_);                         \
        if (!why_.isEmpty()) {                                                                     \
            if (fatal_)                                                                            \
                FAIL() << why_.toStdString();                                                      \
            GTEST_SKIP() << why_.toStdString();                                                    \
        }                                                                                          \
    } while (0)
