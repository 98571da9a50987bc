// lwhost on a PostgreSQL server, from the outside: --init-database prepares
// the database once; the host, reading as the reading role, dumps the same
// grid as over an SQLite file with the same sample, also when two hosts run
// at once; failures to connect are one line on stderr without the password.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "HostProcess.h"
#include "PgTestServer.h"
#include "host/SqlLedgerDatabase.h"

namespace {

using TRun = THostRun;

class PgHostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The macro returns from the function it stands in, so it belongs directly in SetUp.
        // GoogleTest does not run the test body after a skip or a fatal failure here.
        LW_REQUIRE_PG_SERVER();
        ASSERT_TRUE(FHome.isValid());
    }

    // The user's folders lie in the test's temporary folder; the server's
    // settings (LW_PG_URL, PGPASSFILE, the reader's password) come along.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = HostEnvironment(FHome.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FHome.path());
        return env;
    }

    void Start(QProcess& process, const QStringList& arguments) const {
        StartHost(process, QStringLiteral(LW_HOST_EXE), arguments, Environment());
    }
    static TRun Finish(QProcess& process) { return FinishHost(process); }
    TRun Run(const QStringList& arguments) const {
        QProcess process;
        Start(process, arguments);
        return Finish(process);
    }

    // Without a password the URL carries none, and the client library takes it from the password
    // file named in the inherited environment.
    QString ReaderUrl(const QString& database, const QString& password = QString()) const {
        return PgTestServer::Instance().Url(QString::fromLatin1(TSqlLedgerDatabase::ReaderRole),
                                            database, password);
    }

    QTemporaryDir FHome;
};

// Every line of stderr but Qt's own notes about the user's folders.
QStringList ErrorLines(const QString& err) {
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("QStandardPaths:")))
            lines << line;
    return lines;
}

} // namespace

TEST_F(PgHostProgramTest, InitThenDumpShowsWhatTheSqliteFileShows) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    const QString admin = server.Url(server.AdminUser(), database);

    // The administrator's URL is used because preparing a database creates tables in it, and the
    // reading role is only meant to read.
    TRun run = Run({QStringLiteral("--init-database"), admin});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith(
        QStringLiteral("lwhost: %1: schema and sample written, 192 ledger rows; hosts read it "
                       "as lwhost_reader")
            .arg(admin)))
        << run.Out.toStdString();
    // The same command again must succeed and leave the ledger alone: still 192 rows, not 384.
    run = Run({QStringLiteral("--init-database"), admin});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("the ledger is in place, 192 ledger rows")))
        << run.Out.toStdString();

    // The home folder is new, so this file does not exist yet and the host fills it with its
    // sample on the first run.
    const QString file = FHome.filePath(QStringLiteral("ledger.sqlite"));
    const QStringList filters = {QStringLiteral("--dump"), QStringLiteral("--kind"),
                                 QStringLiteral("0")};
    const TRun sqlite =
        Run(QStringList{QStringLiteral("--database"), QStringLiteral("sqlite:") + file} + filters);
    // The filters are the same as for SQLite, so a difference in the output can only come from the
    // database behind it.
    const QStringList pgArguments =
        QStringList{QStringLiteral("--database"), ReaderUrl(database)} + filters;
    const TRun pg = Run(pgArguments);

    // Until the module's window shows its grid, both say so alike; then
    // both print the same grid.
    ASSERT_EQ(pg.ExitCode, sqlite.ExitCode) << pg.Err.toStdString() << sqlite.Err.toStdString();
    EXPECT_EQ(ErrorLines(pg.Err), ErrorLines(sqlite.Err));
    // Exit code 1 is accepted for one cause alone, the missing grid. Another error fails here even
    // when both databases give it alike.
    if (sqlite.ExitCode == 1) {
        EXPECT_EQ(ErrorLines(sqlite.Err),
                  QStringList{QStringLiteral("lwhost: --dump: the window shows no grid")});
    } else {
        ASSERT_EQ(sqlite.ExitCode, 0) << sqlite.Err.toStdString();
        // Two empty outputs would also compare equal below, so a grid of more than 50 lines is
        // required first.
        EXPECT_GT(sqlite.Out.count(QLatin1Char('\n')), 50) << sqlite.Out.toStdString();
    }
    EXPECT_EQ(pg.Out, sqlite.Out);

    // Two hosts on one server at once: the same answer for both.
    QProcess first, second;
    // Both are started before either is waited for; calling Run twice would put them one after the
    // other.
    Start(first, pgArguments);
    Start(second, pgArguments);
    const TRun a = Finish(first);
    const TRun b = Finish(second);
    EXPECT_EQ(a.ExitCode, pg.ExitCode) << a.Err.toStdString();
    EXPECT_EQ(b.ExitCode, pg.ExitCode) << b.Err.toStdString();
    EXPECT_EQ(a.Out, pg.Out);
    EXPECT_EQ(b.Out, pg.Out);
}

TEST_F(PgHostProgramTest, ConnectionFailuresAreOneLineWithoutThePassword) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    const QString wrong = QStringLiteral("Wr0ng-s3cret");
    // One failing command line and a piece of text that its error line must contain.
    struct TCase {
        QStringList Arguments;
        const char* Says;
    };
    // In order: a wrong password for the reader, a port where no server is expected to listen, a
    // wrong password for the administrator, and a good login to a database that was created but
    // not prepared.
    const QList<TCase> cases = {
        {{QStringLiteral("--database"), ReaderUrl(database, wrong), QStringLiteral("--dump")},
         "password authentication failed"},
        {{QStringLiteral("--database"),
          QStringLiteral("postgresql://lwhost_reader:%1@127.0.0.1:1/%2").arg(wrong, database),
          QStringLiteral("--dump")},
         "refused"},
        {{QStringLiteral("--init-database"), server.Url(server.AdminUser(), database, wrong)},
         "password authentication failed"},
        // The database is there but holds no ledger: where to prepare it.
        {{QStringLiteral("--database"), ReaderUrl(database), QStringLiteral("--dump")},
         "--init-database"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const TRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        const QStringList lines = ErrorLines(run.Err);
        // An assertion rather than an expectation, because lines[0] below needs an element. A
        // failure here also ends the loop, so later cases do not run.
        ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("lwhost: Database postgresql://")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromLatin1(c.Says))) << lines[0].toStdString();
        // Searches the whole of stderr, including the Qt notes that ErrorLines leaves out.
        EXPECT_FALSE(run.Err.contains(wrong)) << run.Err.toStdString();
    }
    // Nothing was written by the failed runs.
    EXPECT_EQ(server
                  .Admin(database, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE "
                                                  "schemaname = 'public'"))
                  .toInt(),
              0);
}

// A second session holds the ledger locked: lwhost --dump gives up after the
// URL's lock timeout with one line that names the server, and exits 1.
TEST_F(PgHostProgramTest, ALockedLedgerEndsTheRunWithOneLineNamingTheServer) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    // The ledger has to exist first, since the lock below is taken on one of its tables.
    ASSERT_EQ(
        Run({QStringLiteral("--init-database"), server.Url(server.AdminUser(), database)}).ExitCode,
        0);
    const QString url = ReaderUrl(database) + QStringLiteral("?lock_timeout=1");
    // Admin keeps one connection for each database, so BEGIN, LOCK and ROLLBACK reach the same
    // session and the transaction stays open between the calls.
    server.Admin(database, QStringLiteral("BEGIN"));
    // This mode conflicts even with the lock a plain SELECT takes; a weaker one would let the host
    // read.
    server.Admin(database, QStringLiteral("LOCK TABLE lw_fxjjthbtz IN ACCESS EXCLUSIVE MODE"));
    const TRun locked = Run({QStringLiteral("--database"), url, QStringLiteral("--dump"),
                             QStringLiteral("--from"), QStringLiteral("2000-01-01")});
    // Released before the first assertion that could leave the test. The connection outlives the
    // test, so an open transaction would keep the table locked.
    server.Admin(database, QStringLiteral("ROLLBACK"));
    const QStringList lines = ErrorLines(locked.Err);
    EXPECT_EQ(locked.ExitCode, 1);
    ASSERT_EQ(lines.size(), 1) << locked.Err.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Database ") + ReaderUrl(database)))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("gave up after 1 s"))) << lines[0].toStdString();

    // The same arguments, timeout included, now succeed, which shows that the lock alone stopped
    // the first run.
    const TRun free = Run({QStringLiteral("--database"), url, QStringLiteral("--dump"),
                           QStringLiteral("--from"), QStringLiteral("2000-01-01")});
    EXPECT_EQ(free.ExitCode, 0) << free.Err.toStdString();
    EXPECT_GT(free.Out.count(QLatin1Char('\n')), 50);
}

// Two owners' ledgers on one server: the second is prepared with a reading
// role of its own (a name that needs its quotes: upper case), which reads
// it and not the first; the first's lwhost_reader does not read the second.
TEST_F(PgHostProgramTest, AReaderRoleOfItsOwnReadsOnlyItsOwnersLedger) {
    PgTestServer& server = PgTestServer::Instance();
    const QString first = server.NewDatabase();
    const QString second = server.NewDatabase();
    const QString role = QStringLiteral("Owner_B_%1").arg(QCoreApplication::applicationPid());
    const QString password = qEnvironmentVariable(ReaderPasswordVariable);
    ASSERT_FALSE(password.isEmpty()) << "the server hands over no reader password";

    TRun run = Run({QStringLiteral("--init-database"), server.Url(server.AdminUser(), first)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    run = Run({QStringLiteral("--init-database"), server.Url(server.AdminUser(), second),
               QStringLiteral("--reader-role"), role});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("hosts read it as %1 (password set").arg(role)))
        << run.Out.toStdString();
    EXPECT_EQ(server
                  .Admin(second, QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = "
                                                "'%1' AND NOT rolsuper AND rolcanlogin")
                                     .arg(role))
                  .toInt(),
              1);

    const auto dump = [&](const QString& user, const QString& database) {
        return Run({QStringLiteral("--database"), server.Url(user, database, password),
                    QStringLiteral("--dump")});
    };
    const QString reader = QString::fromLatin1(TSqlLedgerDatabase::ReaderRole);
    const TRun own = dump(role, second);
    EXPECT_EQ(own.ExitCode, 0) << own.Err.toStdString();
    EXPECT_GT(own.Out.count(QLatin1Char('\n')), 10) << own.Out.toStdString();
    EXPECT_EQ(dump(reader, first).Out, own.Out);
    for (const auto& [user, database] : {std::pair{role, first}, std::pair{reader, second}}) {
        SCOPED_TRACE((user + QLatin1Char('@') + database).toStdString());
        const TRun other = dump(user, database);
        EXPECT_NE(other.ExitCode, 0);
        EXPECT_TRUE(other.Err.contains(QStringLiteral("permission denied")))
            << other.Err.toStdString();
        EXPECT_TRUE(other.Out.isEmpty()) << other.Out.toStdString();
    }
}
