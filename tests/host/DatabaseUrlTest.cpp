// The --database URL: SQLite paths, PostgreSQL URLs with the parts libpq is
// given (and the ones left to its defaults), the few parameters that are
// understood, and texts that never show a password.
#include <gtest/gtest.h>

#include <QDir>

#include "host/LedgerDatabase.h"

namespace {

struct TUrlCase {
    const char* Url;
    const char* Host;
    int Port;
    const char* User;
    const char* Password;
    const char* Name;
    const char* Options;
    const char* Shown;
};

} // namespace

TEST(DatabaseUrlTest, PostgresUrlsGiveTheirPartsAndLeaveTheRestToLibpq) {
    const TUrlCase cases[] = {
        {"postgresql://lwhost_reader@db.example:6543/ledger", "db.example", 6543, "lwhost_reader",
         "", "ledger", "connect_timeout=10;application_name=lwhost",
         "postgresql://lwhost_reader@db.example:6543/ledger"},
        {"postgres://ann:pa%40ss%2Fw@10.0.0.5/ledger?sslmode=require&connect_timeout=3", "10.0.0.5",
         -1, "ann", "pa@ss/w", "ledger",
         "sslmode=require;connect_timeout=3;application_name=lwhost",
         "postgres://ann@10.0.0.5/ledger?sslmode=require&connect_timeout=3"},
        {"postgresql://", "", -1, "", "", "", "connect_timeout=10;application_name=lwhost",
         "postgresql://"},
        {"postgresql:///ledger", "", -1, "", "", "ledger",
         "connect_timeout=10;application_name=lwhost", "postgresql:///ledger"},
        {"postgresql://[::1]:5432/%E8%B4%A6", "::1", 5432, "", "", "账",
         "connect_timeout=10;application_name=lwhost", "postgresql://[::1]:5432/%E8%B4%A6"},
    };
    for (const TUrlCase& c : cases) {
        SCOPED_TRACE(c.Url);
        TDatabaseLocation location;
        QString error;
        ASSERT_TRUE(ParseDatabaseUrl(QString::fromUtf8(c.Url), location, error))
            << error.toStdString();
        EXPECT_EQ(location.Kind, TDatabaseLocation::PostgreSQL);
        EXPECT_EQ(location.Host, QString::fromUtf8(c.Host));
        EXPECT_EQ(location.Port, c.Port);
        EXPECT_EQ(location.User, QString::fromUtf8(c.User));
        EXPECT_EQ(location.Password, QString::fromUtf8(c.Password));
        EXPECT_EQ(location.DatabaseName, QString::fromUtf8(c.Name));
        EXPECT_EQ(location.ConnectOptions, QString::fromUtf8(c.Options));
        EXPECT_EQ(location.Shown, QString::fromUtf8(c.Shown));
    }
}

TEST(DatabaseUrlTest, BadUrlsAreRefusedWithoutTheirPassword) {
    const char* const cases[] = {
        "postgresql://u:s3cret@h:99999/db",
        "postgresql://u:s3cret@h:0/db",
        "postgresql://u:s3cret@h/db?options=-c%20default_transaction_read_only%3Doff",
        "postgresql://u:s3cret@h/db?sslmode=require&sslmode=disable",
        "postgresql://u:s3cret@h/db?sslmode=sometimes",
        "postgresql://u:s3cret@h/db?connect_timeout=5x",
        "postgresql://u:s3cret@h/db?stall_timeout=0",
        "postgresql://u:s3cret@h/db?host=/tmp",
        "postgresql://u:s3cret@h/a/b",
        "postgresql://u:s3cret@h/db#part",
        "postgresql://u:s3cret@h/d%0Ab",
        "postgresql://u:s3c ret@h:1x/db",
        "postgresql://u:s3cret/@x@h:1x/db",
        "postgresql:u:s3cret@h/db",
        "mysql://u:s3cret@h/db",
    };
    for (const char* url : cases) {
        SCOPED_TRACE(url);
        TDatabaseLocation location;
        QString error;
        EXPECT_FALSE(ParseDatabaseUrl(QString::fromLatin1(url), location, error, "--x"));
        EXPECT_TRUE(error.startsWith(QStringLiteral("--x: "))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3c"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
        EXPECT_EQ(location.Kind, TDatabaseLocation::Default) << "refused, yet changed";
    }
}

TEST(DatabaseUrlTest, SqlitePathsAreMadeAbsolute) {
    TDatabaseLocation location;
    QString error;
    ASSERT_TRUE(ParseDatabaseUrl(QStringLiteral("sqlite:some/ledger.db"), location, error));
    EXPECT_EQ(location.Kind, TDatabaseLocation::SQLite);
    EXPECT_EQ(location.Path, QDir::current().absoluteFilePath(QStringLiteral("some/ledger.db")));
    EXPECT_EQ(location.Shown, QStringLiteral("sqlite:some/ledger.db"));
    EXPECT_TRUE(location.Password.isEmpty());
}

TEST(DatabaseUrlTest, RedactionRemovesPasswordsFromAnyUrlText) {
    EXPECT_EQ(RedactedDatabaseUrl(QStringLiteral("postgresql://u:pw@h:5/db")),
              QStringLiteral("postgresql://u@h:5/db"));
    EXPECT_EQ(RedactedDatabaseUrl(QStringLiteral("postgresql://u:p@w/x@h:5x/db")),
              QStringLiteral("postgresql://u@h:5x/db"));
    EXPECT_EQ(RedactedDatabaseUrl(QStringLiteral("postgresql://u@h/db")),
              QStringLiteral("postgresql://u@h/db"));
    EXPECT_EQ(RedactedDatabaseUrl(QStringLiteral("sqlite:/tmp/a:b@c.db")),
              QStringLiteral("sqlite:/tmp/a:b@c.db"));
}
