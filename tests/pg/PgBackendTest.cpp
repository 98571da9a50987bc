// The business service on PostgreSQL beside SQLite, in process: the same
// sample in both gives the same ADO XML for every query and dictionary; the
// host's connection reads as the reading role and cannot write; the
// preparation step repeats safely; connection failures say one line without
// a password; a dropped connection is made again on the next call; two
// connections at once answer alike.
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PgTestServer.h"
#include "StallingProxy.h"
#include "data/AdoXml.h"
#include "data/Recordset.h"
#include "host/LedgerBusinessService.h"
#include "host/PostgresPassword.h"
#include "host/SqlLedgerDatabase.h"
#include "lwfalib/lwCommonProtocol.h"
#include "rtl/SysUtils.h"

namespace {

// The day both samples end on: a leap day, so month ends include 02-29.
const QDate SampleDay(2024, 2, 29);

// The four-argument arg() fills all the places in one pass, so a percent sign inside one value is
// not taken for a place of the next. The values go in without XML escaping, so callers must pass
// text free of markup characters.
QString LedgerParam(const QString& books, const QString& from, const QString& to,
                    const QString& kind) {
    return QStringLiteral("<param><ztbh>%1</ztbh><begindate>%2</begindate><enddate>%3</enddate>"
                          "<l_tzlb>%4</l_tzlb></param>")
        .arg(books, from, to, kind);
}

QString DictionaryParam(const QString& name) {
    return QStringLiteral("<param><dictname>%1</dictname></param>").arg(name);
}

// What one service call gave back. Code 0 is success; the tests then read Result, and otherwise
// Error with Result expected empty.
struct TAnswer {
    int Code = 0;
    QString Result;
    QString Error;
};

// Makes a new service object for each call, so whatever lasts from one call to the next, such as a
// lost connection, lasts in the database object. The method names are Latin-1 constants, while the
// parameter may hold any Unicode text.
TAnswer Ask(TLedgerDatabase& database, const char* method, const QString& param) {
    TLedgerBusinessService service(database);
    TAnswer answer;
    answer.Code = service.Call(QString::fromLatin1(method), param, answer.Result, answer.Error);
    return answer;
}

// The first line where two documents differ, for a readable failure.
std::string FirstDifference(const QString& a, const QString& b) {
    // The answers are one long run of XML, so a line break is put between neighbouring tags first.
    // replace() changes its string in place, hence the copies of both arguments.
    const QStringList left =
        QString(a).replace(QStringLiteral("><"), QStringLiteral(">\n<")).split(QLatin1Char('\n'));
    const QStringList right =
        QString(b).replace(QStringLiteral("><"), QStringLiteral(">\n<")).split(QLatin1Char('\n'));
    // Runs to the end of the longer document: when one is a prefix of the other, the first surplus
    // line is reported against "(end)".
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString l = i < left.size() ? left[i] : QStringLiteral("(end)");
        const QString r = i < right.size() ? right[i] : QStringLiteral("(end)");
        if (l != r)
            return ("SQLite:     " + l + "\nPostgreSQL: " + r).toStdString();
    }
    return "no difference";
}

// Gives the process number of the server session behind the connection, by which tests tell
// sessions apart and end them. The object must be a TSqlLedgerDatabase, as the cast's result is
// used unchecked. A failed query, as on SQLite which has no such function, gives -1, a value the
// terminating step refuses.
int Backend(TLedgerDatabase& database) {
    auto* sql = dynamic_cast<TSqlLedgerDatabase*>(&database);
    QSqlQuery query(sql->Connection());
    if (!query.exec(QStringLiteral("SELECT pg_backend_pid()")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// A port of 127.0.0.1 where nothing listens: one the system hands out,
// given back at once.
int ClosedPort() {
    // The zeroed address asks bind() for port 0, which means any free port, and getsockname() then
    // tells which one was given. The socket is bound but does not listen, so a connection attempt
    // after the close is refused at once instead of timing out. If a step fails, port 1 is
    // returned.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 1;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0)
        ::close(s);
    return port;
}

// Qt's own messages (on stderr in the host) while it lives.
class TQtMessages {
public:
    TQtMessages() {
        Caught().clear();
        FPrevious = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { Caught() << text; });
    }
    ~TQtMessages() { qInstallMessageHandler(FPrevious); }
    QStringList Take() { return std::exchange(Caught(), {}); }

private:
    static QStringList& Caught() {
        static QStringList caught;
        return caught;
    }
    QtMessageHandler FPrevious = nullptr;
};

// Checks the form that database errors share: a fixed start, no line break or tab, and none of the
// given secrets. Each secret must be non-empty, because contains() is true for an empty string.
// EXPECT rather than ASSERT lets one run show all the violations.
void ExpectOneCleanLine(const QString& text, const QStringList& secrets) {
    EXPECT_TRUE(text.startsWith(QStringLiteral("Database postgresql://"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\t'))) << text.toStdString();
    for (const QString& secret : secrets)
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}

class PgBackendTest : public ::testing::Test {
protected:
    // The server check has to come first, since preparing the samples already connects to the
    // server.
    void SetUp() override {
        LW_REQUIRE_PG_SERVER();
        PrepareSamples();
    }

    // Once per program: the fixed sample in a PostgreSQL database and in an
    // SQLite file.
    static void PrepareSamples() {
        // The database name doubles as the mark that the samples exist. SetUp runs before each
        // test, but only the first run gets past this line, so tests that use the shared sample
        // must leave its rows as they found them.
        if (!SampleDatabase.isEmpty())
            return;
        PgTestServer& server = PgTestServer::Instance();
        SampleDatabase = server.NewDatabase();
        // The 0 asks for the fixed sample instead of a number of rows, and SampleDay pins its last
        // date. Both back ends get the same two values; with differing days the dates, and so the
        // XML, would not match.
        const TLedgerInitialization done =
            InitializeLedgerDatabase(server.AdminLocation(SampleDatabase), 0, SampleDay);
        ASSERT_TRUE(done.SampleWritten);
        ASSERT_EQ(done.ReaderRole, QString::fromLatin1(TSqlLedgerDatabase::ReaderRole));
        // The directory object has to stay alive as long as tests open the file, because its
        // destructor deletes the directory with everything in it.
        SqliteDir = std::make_unique<QTemporaryDir>();
        SqliteFile = SqliteDir->filePath(QStringLiteral("ledger.sqlite"));
        InitializeLedgerDatabase(TDatabaseLocation(TDatabaseLocation::SQLite, SqliteFile), 0,
                                 SampleDay);
    }
    // Removes the SQLite file together with its directory once the last test of the suite has
    // ended and closed its connections.
    static void TearDownTestSuite() { SqliteDir.reset(); }

    std::unique_ptr<TLedgerDatabase> OpenSqlite() {
        return OpenLedgerDatabase(TDatabaseLocation(TDatabaseLocation::SQLite, SqliteFile));
    }
    // Opens a database as the host does, with the reading role. It throws EDatabaseError when that
    // fails, which tests use both as a check of the role's rights and as an expected refusal.
    std::unique_ptr<TLedgerDatabase> OpenReader(const QString& database) {
        return OpenLedgerDatabase(PgTestServer::Instance().ReaderLocation(database));
    }

    // Static, because the fixture object is made anew for each test while the samples are shared.
    // PrepareSamples fills all three.
    static inline QString SampleDatabase;
    static inline std::unique_ptr<QTemporaryDir> SqliteDir;
    static inline QString SqliteFile;
};

} // namespace

TEST_F(PgBackendTest, BothBackEndsAnswerByteIdenticalXml) {
    const std::unique_ptr<TLedgerDatabase> sqlite = OpenSqlite();
    const std::unique_ptr<TLedgerDatabase> pg = OpenReader(SampleDatabase);

    // MinimumRows is a lower bound, except that 0 demands exactly no rows. The bound keeps two
    // equally empty answers from passing as agreement.
    struct TCase {
        QString Param;
        int MinimumRows;
    };
    const QString all = QStringLiteral("1,2,3,4,5,6");
    // The numbers follow from the sample: each account set has 24 month-end rows and 8 quarter-end
    // rows, and the reader sees five sets. Kind 0 takes both, 5 * 32 = 160. Kind 1 takes months, 3
    // sets * 24 = 72. Kind 2 takes quarters, 5 sets * 4 in 2023 = 20. On 2024-02-29 only the month
    // rows exist, so 5. The blank in "5, 3,1" checks that the list is read leniently.
    const QList<TCase> cases = {
        {LedgerParam(all, QStringLiteral("2000-01-01"), QStringLiteral("2100-12-31"), "0"), 160},
        {LedgerParam(QStringLiteral("5, 3,1"), QStringLiteral("2022-03-01"),
                     QStringLiteral("2024-02-29"), "1"),
         72},
        {LedgerParam(all, QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31"), "2"), 20},
        // One day, both ends included; the leap day itself.
        {LedgerParam(all, QStringLiteral("2024-02-29"), QStringLiteral("2024-02-29"), "0"), 5},
        {LedgerParam(all, QStringLiteral("2023-12-31"), QStringLiteral("2023-12-31"), "2"), 5},
        // Another user's account set, a begin after the end: no rows.
        {LedgerParam(QStringLiteral("6"), QStringLiteral("2000-01-01"),
                     QStringLiteral("2100-12-31"), "0"),
         0},
        {LedgerParam(all, QStringLiteral("2024-01-01"), QStringLiteral("2023-01-01"), "0"), 0},
    };
    // The codes are asserted before the texts are compared, so two failed calls with equal empty
    // results cannot count as a match.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Param.toStdString());
        const TAnswer a = Ask(*sqlite, LedgerQueryMethod, c.Param);
        const TAnswer b = Ask(*pg, LedgerQueryMethod, c.Param);
        ASSERT_EQ(a.Code, 0) << a.Error.toStdString();
        ASSERT_EQ(b.Code, 0) << b.Error.toStdString();
        EXPECT_EQ(a.Result, b.Result) << FirstDifference(a.Result, b.Result);
        // Parsing one of the two answers is enough here, as the line before has compared the
        // texts.
        const RecordsetPtr rows = AdoXml::Read(b.Result);
        EXPECT_GE(rows->RecordCount(), c.MinimumRows);
        if (c.MinimumRows == 0) {
            EXPECT_EQ(rows->RecordCount(), 0);
        }
    }

    // Row by row through the data layer too: the same typed values.
    const QString param =
        LedgerParam(all, QStringLiteral("2000-01-01"), QStringLiteral("2100-12-31"), "0");
    const RecordsetPtr left = AdoXml::Read(Ask(*sqlite, LedgerQueryMethod, param).Result);
    const RecordsetPtr right = AdoXml::Read(Ask(*pg, LedgerQueryMethod, param).Result);
    // The loop below tests only the left set for its end and moves both, so equal counts must be
    // certain before it starts.
    ASSERT_EQ(left->RecordCount(), right->RecordCount());
    ASSERT_EQ(left->RecordCount(), 5 * (24 + 8));
    left->MoveFirst();
    right->MoveFirst();
    for (int row = 0; !left->adoEOF(); ++row, left->MoveNext(), right->MoveNext())
        for (const char* name :
             {"l_ztbh", "d_rq", "l_tzlb", "en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"}) {
            const Variant l = left->Collect(QString::fromLatin1(name));
            const Variant r = right->Collect(QString::fromLatin1(name));
            // The type is compared before the text, since a number and a string holding the same
            // digits would give equal text.
            ASSERT_EQ(l.Type(), r.Type()) << row << " " << name;
            ASSERT_EQ(l.AsString(), r.AsString()) << row << " " << name;
        }

    // The last name reads "a dictionary that does not exist". For it the back ends have to agree
    // on the code and the error text, which is why the code is compared between them and not
    // required to be 0.
    for (const QString& name :
         {QStringLiteral("用户账套"), QStringLiteral("基金账套"), QStringLiteral("管理账套"),
          QStringLiteral("用户列表"), QStringLiteral("没有的字典")}) {
        SCOPED_TRACE(name.toStdString());
        const TAnswer a = Ask(*sqlite, LwCommonDictionaryMethod, DictionaryParam(name));
        const TAnswer b = Ask(*pg, LwCommonDictionaryMethod, DictionaryParam(name));
        EXPECT_EQ(a.Code, b.Code);
        EXPECT_EQ(a.Result, b.Result) << FirstDifference(a.Result, b.Result);
        EXPECT_EQ(a.Error, b.Error);
    }

    // Five of the sample's six account sets: the sixth is granted to another user, in line with
    // the query for set 6 that returned no rows.
    const TAccountBooks books = pg->AccountSets();
    ASSERT_EQ(books.size(), 5);
    const TAccountBooks sqliteBooks = sqlite->AccountSets();
    for (int i = 0; i < books.size(); ++i) {
        EXPECT_EQ(books[i].Number, sqliteBooks[i].Number);
        EXPECT_EQ(books[i].Name, sqliteBooks[i].Name);
        EXPECT_EQ(books[i].Grant, sqliteBooks[i].Grant);
    }
    EXPECT_EQ(pg->LedgerRowCount(), sqlite->LedgerRowCount());

    // The database date: the server's local time as the same TDateTime.
    const TAnswer date = Ask(*pg, LwCommonDatabaseDateMethod, QStringLiteral("<param/>"));
    ASSERT_EQ(date.Code, 0) << date.Error.toStdString();
    const RecordsetPtr now = AdoXml::Read(date.Result);
    ASSERT_EQ(now->RecordCount(), 1);
    const TDateTime pgNow = now->Collect(QString::fromLatin1(LwCommonDatabaseDateField)).AsDate();
    // A TDateTime counts days, so the difference times 86400 is in seconds. Up to a minute is
    // allowed for the time between the two readings; a time zone mix-up of one hour would show as
    // 3600 and fail.
    EXPECT_LT(std::abs(pgNow - sqlite->DatabaseDate()) * 86400.0, 60.0);
}

TEST_F(PgBackendTest, TheHostsConnectionReadsAsTheReaderAndCannotWrite) {
    const std::unique_ptr<TLedgerDatabase> pg = OpenReader(SampleDatabase);
    // A QSqlDatabase copy refers to the same connection, so the statements below run in the very
    // session the host reads with, including its read-only setting.
    QSqlDatabase connection = dynamic_cast<TSqlLedgerDatabase&>(*pg).Connection();
    QSqlQuery query(connection);
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT current_user")) && query.next());
    EXPECT_EQ(query.value(0).toString(), QString::fromLatin1(TSqlLedgerDatabase::ReaderRole));

    PgTestServer& server = PgTestServer::Instance();
    // Counted over the administrator's connection, so the comparison at the end does not depend on
    // the session under test.
    const qint64 before =
        server.Admin(SampleDatabase, QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz"))
            .toLongLong();
    // Changes of rows come first, then changes of tables. The kinds matter in the second pass,
    // where the server words its refusals differently: a missing grant is "permission denied",
    // dropping or altering another role's table is "must be owner".
    const QStringList writes = {
        QStringLiteral(
            "INSERT INTO lw_fxjjthbtz (l_ztbh, d_rq, l_tzlb) VALUES (1, '1999-01-31', 1)"),
        QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = 0"),
        QStringLiteral("DELETE FROM lw_user_grant"),
        QStringLiteral("CREATE TABLE lw_extra (x INTEGER)"),
        QStringLiteral("DROP TABLE lw_info"),
        QStringLiteral("ALTER TABLE lw_info ADD COLUMN x INTEGER"),
    };
    // Read-only by its session, and without the rights when the session
    // is switched to writing.
    for (const bool switched : {false, true}) {
        if (switched) {
            ASSERT_TRUE(query.exec(
                QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")));
        }
        for (const QString& sql : writes) {
            SCOPED_TRACE(sql.toStdString());
            QSqlQuery write(connection);
            EXPECT_FALSE(write.exec(sql));
            const QString error = write.lastError().databaseText();
            // The expected wording tells which of the two barriers stopped the statement. A bare
            // failure could as well come from a misspelt table name.
            EXPECT_TRUE(switched ? (error.contains(QStringLiteral("permission denied")) ||
                                    error.contains(QStringLiteral("must be owner")))
                                 : error.contains(QStringLiteral("read-only transaction")))
                << error.toStdString();
        }
    }
    EXPECT_EQ(server.Admin(SampleDatabase, QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz"))
                  .toLongLong(),
              before);
    EXPECT_EQ(server.Admin(SampleDatabase, QStringLiteral("SELECT COUNT(*) FROM lw_user_grant"))
                  .toLongLong(),
              server.Admin(SampleDatabase, QStringLiteral("SELECT COUNT(*) FROM lw_user_grant"))
                  .toLongLong());
    // Looks in the server's catalogue for the table that the CREATE statement would have left
    // behind.
    EXPECT_EQ(
        server
            .Admin(SampleDatabase,
                   QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'lw_extra'"))
            .toInt(),
        0);
    // The role has no rights beyond reading.
    EXPECT_FALSE(
        server
            .Admin(SampleDatabase, QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb "
                                                  "FROM pg_roles WHERE rolname = 'lwhost_reader'"))
            .toBool());

    // Neither a sample size nor an empty database makes the host write.
    EXPECT_THROW(OpenLedgerDatabase(server.ReaderLocation(SampleDatabase), 100), EDatabaseError);
    const QString empty = server.NewDatabase();
    // The refusal must tell the user what to do, so the message is examined and not only the type
    // of the exception. Without an exception, ADD_FAILURE records the error and the test goes on.
    try {
        OpenReader(empty);
        ADD_FAILURE() << "an empty database was opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("--init-database")))
            << e.Message().toStdString();
    }
    // The refused opening must not have created any tables on its way.
    EXPECT_EQ(server
                  .Admin(empty, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE "
                                               "schemaname = 'public'"))
                  .toInt(),
              0);
}

TEST_F(PgBackendTest, InitializationRepeatsSafelyAndKeepsTheReadersRights) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    TLedgerInitialization done = InitializeLedgerDatabase(server.AdminLocation(database));
    EXPECT_TRUE(done.SampleWritten);
    // All six account sets count here, 6 * 32 = 192, one set more than the reader is granted.
    EXPECT_EQ(done.LedgerRows, 6 * (24 + 8));
    // The preparation reports a password as set just when the environment variable holds one, so
    // this holds on servers with either way of logging in.
    EXPECT_EQ(done.ReaderPasswordSet, !qEnvironmentVariableIsEmpty(ReaderPasswordVariable));
    // The result is dropped on purpose: opening throws if the reading role lacks what it needs,
    // and the exception fails the test.
    OpenReader(database);

    // Again: the ledger stays as it is.
    server.Admin(database, QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = 1 WHERE l_ztbh = 1"));
    // The update before marks the 24 + 8 = 32 rows of set 1. Finding all 32 marks after the second
    // run shows that the rows were kept, where a count alone would not tell them from rows written
    // anew.
    done = InitializeLedgerDatabase(server.AdminLocation(database));
    EXPECT_FALSE(done.SampleWritten);
    EXPECT_EQ(server
                  .Admin(database, QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz WHERE "
                                                  "l_ztbh = 1 AND en_je = 1"))
                  .toInt(),
              32);

    // A sample of a given size replaces it, in tables made anew, which the
    // reader may read as well.
    done = InitializeLedgerDatabase(server.AdminLocation(database), 1234);
    EXPECT_TRUE(done.SampleWritten);
    EXPECT_EQ(done.LedgerRows, 1234);
    // Grants belong to a table and vanish when it is dropped. Reading 1234 rows as the reader
    // therefore shows that the new tables were granted again.
    EXPECT_EQ(OpenReader(database)->LedgerRowCount(), 1234);

    // A database of another program is left alone.
    const QString other = server.NewDatabase();
    server.Admin(other, QStringLiteral("CREATE TABLE notes (x INTEGER)"));
    EXPECT_THROW(InitializeLedgerDatabase(server.AdminLocation(other)), EDatabaseError);
    // Exactly one table, the foreign one: the preparation neither removed it nor added its own
    // beside it.
    EXPECT_EQ(server
                  .Admin(other, QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE "
                                               "schemaname = 'public'"))
                  .toInt(),
              1);
}

// libpq makes the verifier the server expects, for passwords of any
// characters: a role given it logs in with the password, also a non-ASCII
// one, and the reading role prepared with such a password reads.
TEST_F(PgBackendTest, PasswordVerifiersComeFromLibpqAndTakeAnyCharacters) {
    PgTestServer& server = PgTestServer::Instance();
    // Roles belong to the whole server and not to one database, so the process number keeps test
    // programs running side by side from using the same name.
    const QString role = QStringLiteral("lwpg_verifier_%1").arg(QCoreApplication::applicationPid());
    const QString sample = SampleDatabase;
    server.Admin(QString(), QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
    server.Admin(sample, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(sample, role));
    // One password with blanks and punctuation, one beyond ASCII, one with the characters that
    // matter in SQL and escapes. The full-width letters count because SCRAM normalizes passwords
    // first, turning them into plain ones; both sides of the login must do so alike.
    const QStringList passwords = {QStringLiteral("Pencil-4096 ~!$x"),
                                   QStringLiteral("Pässwört-密码-ｆｕｌｌ"),
                                   QStringLiteral("quote' and \\ back")};
    {
        // The verifier is made through an open connection. The enclosing block closes this one
        // before the role is dropped and the reading role's password is changed.
        std::unique_ptr<TLedgerDatabase> admin = OpenLedgerDatabase(server.AdminLocation(sample));
        const QSqlDatabase connection = dynamic_cast<TSqlLedgerDatabase&>(*admin).Connection();
        for (const QString& password : passwords) {
            SCOPED_TRACE(password.toStdString());
            QString error;
            const QString verifier = PostgresPasswordVerifier(connection, role, password, error);
            ASSERT_FALSE(verifier.isEmpty()) << error.toStdString();
            EXPECT_TRUE(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$")))
                << verifier.toStdString();
            EXPECT_FALSE(verifier.contains(password));
            // A second verifier for the same password must differ, since each carries its own
            // random salt. The error text is handed over again only because the function needs the
            // argument.
            EXPECT_NE(verifier, PostgresPasswordVerifier(connection, role, password, error))
                << "salt not random";
            // The server recognizes a finished SCRAM verifier and stores it as it is, so the
            // password itself does not appear in the statement. A verifier consists of Base64
            // text, digits and a few separators without a quote, so it fits between the quotes
            // unescaped.
            server.Admin(QString(),
                         QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, verifier));
            // Logs in through a separate named connection with nothing but the role and password,
            // so success depends on the stored verifier alone.
            QSqlDatabase login =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("verifier"));
            login.setHostName(server.Host());
            login.setPort(server.Port());
            login.setDatabaseName(sample);
            login.setUserName(role);
            login.setPassword(password);
            EXPECT_TRUE(login.open()) << login.lastError().text().toStdString();
            login.close();
            // The counter-check: on a server that admits everyone without a password, the login
            // above would succeed as well and prove nothing.
            login.setPassword(password + QStringLiteral("x"));
            EXPECT_FALSE(login.open()) << "a wrong password logs in";
            // The handle must let go of the connection before removeDatabase, or Qt warns that it
            // is still in use. The removal in turn frees the name for the next password.
            login = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("verifier"));
        }
        QString error;
        // Without a usable connection the function reports the failure by an empty verifier and a
        // filled error text.
        EXPECT_TRUE(PostgresPasswordVerifier(QSqlDatabase(), role, passwords[0], error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    // The grant has to go first: PostgreSQL refuses to drop a role that still holds rights on a
    // database.
    server.Admin(sample, QStringLiteral("REVOKE CONNECT ON DATABASE %1 FROM %2").arg(sample, role));
    server.Admin(QString(), QStringLiteral("DROP ROLE %1").arg(role));

    // The reading role with a non-ASCII password reads; then its own
    // password again, for the other tests.
    const QByteArray saved = qgetenv(ReaderPasswordVariable);
    // The preparation takes the reader's password from this variable, so setting it and preparing
    // again changes the role's password on the server.
    qputenv(ReaderPasswordVariable, passwords[1].toUtf8());
    const TLedgerInitialization done = InitializeLedgerDatabase(server.AdminLocation(sample));
    EXPECT_TRUE(done.ReaderPasswordSet);
    const QString reader = QString::fromLatin1(TSqlLedgerDatabase::ReaderRole);
    // The exception is caught so that a failed login does not skip the restoring below; the other
    // tests would then all fail with the changed password.
    try {
        std::unique_ptr<TLedgerDatabase> database =
            OpenLedgerDatabase(server.Location(reader, sample, passwords[1]));
        EXPECT_GT(database->LedgerRowCount(), 0);
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
    // Putting back the variable is not enough, as the server still holds the other password. The
    // second preparation sets it back, and the count shows that the normal login works again.
    qputenv(ReaderPasswordVariable, saved);
    InitializeLedgerDatabase(server.AdminLocation(sample));
    EXPECT_GT(OpenReader(sample)->LedgerRowCount(), 0);
}

// Another session holds the ledger locked: the reading call gives up after
// the URL's lock_timeout with one message naming the server, and reads
// again once the lock is gone.
TEST_F(PgBackendTest, ALockHeldElsewhereEndsTheCallAfterTheLockTimeout) {
    PgTestServer& server = PgTestServer::Instance();
    TDatabaseLocation location;
    QString error;
    ASSERT_TRUE(ParseDatabaseUrl(
        server.Url(QString::fromLatin1(TSqlLedgerDatabase::ReaderRole), SampleDatabase) +
            QStringLiteral("?lock_timeout=1"),
        location, error))
        << error.toStdString();
    EXPECT_EQ(location.LockTimeoutSeconds, 1);
    // Giving one timeout in the URL must leave the other at its default.
    EXPECT_EQ(location.StatementTimeoutSeconds, DefaultStatementTimeoutSeconds);
    std::unique_ptr<TLedgerDatabase> database = OpenLedgerDatabase(location);
    // The lambda ends the query before the lock test begins, so no open result is left on the
    // connection. pg_settings gives the bare number in milliseconds, where SHOW would add a unit
    // to the text. A failed query gives an empty value, which reads as 0 and fails the comparison.
    const QVariant seconds = [&]() {
        QSqlQuery query(dynamic_cast<TSqlLedgerDatabase&>(*database).Connection());
        return query.exec(QStringLiteral(
                   "SELECT setting FROM pg_settings WHERE name = 'statement_timeout'")) &&
                       query.next()
                   ? query.value(0)
                   : QVariant();
    }();
    EXPECT_EQ(seconds.toInt(), DefaultStatementTimeoutSeconds * 1000); // milliseconds

    // The lock lives as long as its transaction, so BEGIN, LOCK and ROLLBACK have to reach the
    // server in one session. ACCESS EXCLUSIVE is the one table lock that also blocks a plain
    // SELECT.
    server.Admin(SampleDatabase, QStringLiteral("BEGIN"));
    server.Admin(SampleDatabase,
                 QStringLiteral("LOCK TABLE lw_fxjjthbtz IN ACCESS EXCLUSIVE MODE"));
    QElapsedTimer clock;
    clock.start();
    QString message;
    // If the call returns normally, the message stays empty and the check of its start fails, so a
    // missing exception does not go unnoticed.
    try {
        database->LedgerRowCount();
    } catch (const EDatabaseError& e) {
        message = e.Message();
    }
    const qint64 waited = clock.elapsed();
    // Ends the lock before the last count, which would otherwise run into the same timeout.
    server.Admin(SampleDatabase, QStringLiteral("ROLLBACK"));
    ExpectOneCleanLine(message, {});
    EXPECT_TRUE(message.contains(location.Shown)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("gave up after 1 s"))) << message.toStdString();
    // Far above the timeout of 1 s, to allow for a slow machine, yet low enough to catch a call
    // that hangs.
    EXPECT_LT(waited, 30000) << "waited for the lock";
    // The same object reads again: giving up on a lock must not leave its connection unusable.
    EXPECT_GT(database->LedgerRowCount(), 0);
}

TEST_F(PgBackendTest, ConnectionFailuresGiveOneLineWithoutThePassword) {
    PgTestServer& server = PgTestServer::Instance();
    const QString reader = QString::fromLatin1(TSqlLedgerDatabase::ReaderRole);
    const QString wrong = QStringLiteral("Wr0ng-s3cret");
    struct TCase {
        QString Url;
        const char* Says;
    };
    // Four ways to fail: nobody listening, a wrong password, an unknown role and an unknown
    // database. The server answers for the unknown role as for a wrong password. For the last one
    // only the database's name is looked for, not the server's reason.
    const QList<TCase> cases = {
        {QStringLiteral("postgresql://%1:%2@127.0.0.1:%3/%4")
             .arg(reader, wrong)
             .arg(ClosedPort())
             .arg(SampleDatabase),
         "refused"},
        {server.Url(reader, SampleDatabase, wrong), "password authentication failed"},
        {server.Url(QStringLiteral("lwpg_nobody"), SampleDatabase, wrong),
         "password authentication failed"},
        {server.Url(reader, QStringLiteral("lwpg_missing"), wrong), "lwpg_missing"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Url.toStdString());
        TDatabaseLocation location;
        QString error;
        // Each URL must parse, so that the failure examined below comes from opening the database
        // and not from reading the URL.
        ASSERT_TRUE(ParseDatabaseUrl(c.Url, location, error)) << error.toStdString();
        try {
            OpenLedgerDatabase(location);
            ADD_FAILURE() << "opened";
        } catch (const EDatabaseError& e) {
            ExpectOneCleanLine(e.Message(), {wrong});
            EXPECT_TRUE(e.Message().contains(QStringLiteral("cannot be opened")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Says)))
                << e.Message().toStdString();
        }
    }

    // A wrong password from the environment overrides the password file,
    // and does not show either.
    const QByteArray saved = qgetenv("PGPASSWORD");
    qputenv("PGPASSWORD", wrong.toLatin1());
    try {
        OpenReader(SampleDatabase);
        ADD_FAILURE() << "opened with a wrong PGPASSWORD";
    } catch (const EDatabaseError& e) {
        ExpectOneCleanLine(e.Message(), {wrong});
    }
    if (saved.isNull())
        qunsetenv("PGPASSWORD");
    else
        qputenv("PGPASSWORD", saved);
}

TEST_F(PgBackendTest, ADroppedConnectionIsMadeAgainOnTheNextCall) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    InitializeLedgerDatabase(server.AdminLocation(database), 0, SampleDay);
    // The reader's password in the URL itself, to see that it never shows.
    const QString password = qEnvironmentVariable(ReaderPasswordVariable);
    TDatabaseLocation location =
        server.Location(QString::fromLatin1(TSqlLedgerDatabase::ReaderRole), database, password);
    const std::unique_ptr<TLedgerDatabase> pg = OpenLedgerDatabase(location);
    const QString param = LedgerParam(QStringLiteral("1,2,3"), QStringLiteral("2000-01-01"),
                                      QStringLiteral("2100-01-01"), "0");
    const TAnswer first = Ask(*pg, LedgerQueryMethod, param);
    ASSERT_EQ(first.Code, 0) << first.Error.toStdString();
    // The call's answer is the one message: the driver adds none of its own
    // (once: "Unable to free statement" for each statement of the lost
    // connection).
    TQtMessages qt;

    const auto terminate = [&](int pid) {
        ASSERT_GT(pid, 0);
        server.Admin(QString(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return server
                           .Admin(QString(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                            "WHERE pid = %1")
                                                 .arg(pid))
                           .toInt() == 0;
            },
            10000));
    };

    // The server ended the host's backend: the next call opens a new
    // connection and answers as before.
    const int backend = Backend(*pg);
    terminate(backend);
    const TAnswer again = Ask(*pg, LedgerQueryMethod, param);
    ASSERT_EQ(again.Code, 0) << again.Error.toStdString();
    EXPECT_EQ(again.Result, first.Result);
    EXPECT_NE(Backend(*pg), backend);
    EXPECT_EQ(qt.Take(), QStringList());

    // Gone and not to be reached: one negative answer with one line, and
    // again on the call after; once it is back, the next call works.
    server.Admin(QString(),
                 QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(database));
    terminate(Backend(*pg));
    const TAnswer lost = Ask(*pg, LedgerQueryMethod, param);
    EXPECT_EQ(lost.Code, TLedgerBusinessService::DatabaseFailed);
    EXPECT_TRUE(lost.Result.isEmpty());
    ExpectOneCleanLine(lost.Error, {password});
    EXPECT_TRUE(lost.Error.contains(QStringLiteral("connection to the server was lost")))
        << lost.Error.toStdString();
    const TAnswer still = Ask(*pg, LwCommonDictionaryMethod, DictionaryParam("用户账套"));
    EXPECT_EQ(still.Code, TLedgerBusinessService::DatabaseFailed);
    ExpectOneCleanLine(still.Error, {password});
    EXPECT_TRUE(still.Error.contains(QStringLiteral("cannot be opened")))
        << still.Error.toStdString();
    EXPECT_EQ(qt.Take(), QStringList());

    server.Admin(QString(),
                 QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS true").arg(database));
    const TAnswer back = Ask(*pg, LedgerQueryMethod, param);
    ASSERT_EQ(back.Code, 0) << back.Error.toStdString();
    EXPECT_EQ(back.Result, first.Result);
    EXPECT_EQ(qt.Take(), QStringList());
}

// The connection cut by the server while the rows come (after the first
// block): with the server reachable the call reads again and answers; with
// it unreachable the call ends with its one message. Either way the driver
// says nothing of its own (once: "Unable to free statement", for the
// statement of the lost connection).
TEST_F(PgBackendTest, AConnectionCutWhileTheRowsComeGivesOneMessage) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    const qint64 seeded = 3 * static_cast<qint64>(LedgerBlockRows);
    InitializeLedgerDatabase(server.AdminLocation(database), seeded, SampleDay);
    const std::unique_ptr<TLedgerDatabase> reader = OpenReader(database);
    TLedgerQuery query;
    for (const TAccountBook& book : reader->AccountSets())
        query.AccountSets << book.Number;
    query.From = QDate(1900, 1, 1);
    query.To = QDate(9999, 12, 31);
    const qint64 all = static_cast<qint64>(reader->QueryLedger(query)->RowCount());
    ASSERT_GT(all, 2 * static_cast<qint64>(LedgerBlockRows));
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "reachable" : "unreachable");
        const int backend = Backend(*reader);
        ASSERT_GT(backend, 0);
        TQtMessages qt;
        qint64 rows = 0;
        bool cut = false;
        const auto read = [&] {
            reader->QueryLedgerBlocks(query, [&](const std::shared_ptr<const RowStore>& block,
                                                 bool restart) {
                if (restart)
                    rows = 0;
                rows += static_cast<qint64>(block->RowCount());
                if (cut)
                    return;
                cut = true;
                if (!reachable)
                    server.Admin(QString(),
                                 QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false")
                                     .arg(database));
                server.Admin(QString(),
                             QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend));
            });
        };
        if (reachable) {
            read();
            EXPECT_EQ(rows, all);
        } else {
            try {
                read();
                ADD_FAILURE() << "the call answered";
            } catch (const EDatabaseError& e) {
                ExpectOneCleanLine(e.Message(), {});
                EXPECT_TRUE(
                    e.Message().contains(QStringLiteral("connection to the server was lost")))
                    << e.Message().toStdString();
            }
            server.Admin(
                QString(),
                QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS true").arg(database));
        }
        EXPECT_TRUE(cut);
        EXPECT_EQ(qt.Take().join(QStringLiteral(" | ")).toStdString(), "");
    }
}

// A transfer of 1,000.00 committed on the server after the first of the
// query's three statements (1,200 account sets), or, read on four
// connections, once the first has taken its snapshot and before the others
// start: the answer is one committed state, the amount counted once (the
// others read the exported snapshot, not the state they start in).
TEST_F(PgBackendTest, AWriterCommittingBetweenTheStatementsIsNotSeenHalf) {
    PgTestServer& server = PgTestServer::Instance();
    for (const int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        const QString database = server.NewDatabase();
        InitializeLedgerDatabase(server.AdminLocation(database), 0, SampleDay);
        for (const char* sql :
             {"INSERT INTO lw_account_set VALUES (1001, 'x', 1001)",
              "INSERT INTO lw_user_grant SELECT vc_value, 1001, 3 FROM lw_info WHERE vc_key = "
              "'host_user'",
              "INSERT INTO lw_fxjjthbtz VALUES (2, '1999-05-31', 1, 1, 2, 2, 1, 1000)",
              "INSERT INTO lw_fxjjthbtz VALUES (1001, '1999-05-31', 1, 1, 2, 2, 1, 0)"})
            server.Admin(database, QString::fromLatin1(sql));
        const std::unique_ptr<TLedgerDatabase> reader = OpenReader(database);
        auto* pg = dynamic_cast<TSqlLedgerDatabase*>(reader.get());
        ASSERT_TRUE(pg);
        pg->SetReadConnections(connections, 0);
        const QString transfer = QStringLiteral(
            "UPDATE lw_fxjjthbtz SET en_je = CASE WHEN l_ztbh = 2 THEN en_je - 1000 ELSE en_je "
            "+ 1000 END WHERE d_rq = '1999-05-31' AND l_ztbh IN (2, 1001)");
        int statements = 0;
        int first = 0;
        pg->SetStatementObserver([&](int statement) {
            if (statements++ == 0) {
                first = statement;
                server.Admin(database, transfer);
            }
        });
        TLedgerQuery query;
        for (int n = 1; n <= 1200; ++n)
            query.AccountSets << n;
        query.From = query.To = QDate(1999, 5, 31);
        query.Kind = 1;
        const auto amounts = [&] {
            const std::shared_ptr<RowStore> rows = pg->QueryLedger(query);
            QList<double> found;
            for (std::uint32_t i = 0; i < rows->RowCount(); ++i)
                found << rows->Column(7).Real(i);
            return found;
        };
        EXPECT_EQ(amounts(), (QList<double>{1000, 0}));
        EXPECT_GE(statements, 3);
        EXPECT_EQ(first, connections == 1 ? 0 : -1);
        EXPECT_EQ(server
                      .Admin(database, QStringLiteral("SELECT SUM(en_je) FROM lw_fxjjthbtz WHERE "
                                                      "l_ztbh = 1001"))
                      .toDouble(),
                  1000.0)
            << "the writer did not commit";
        pg->SetStatementObserver({});
        EXPECT_EQ(amounts(), (QList<double>{0, 1000}));
    }
}

// A link that stops forwarding the server's bytes (after 256 KiB, the
// socket kept open) while the rows come: the query ends after the URL's
// stall_timeout with one message naming the server and the stall, no rows,
// and nothing from the driver; the next call makes a new connection and
// answers.
TEST_F(PgBackendTest, AStalledLinkEndsTheQueryWithOneMessageNamingTheServer) {
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    InitializeLedgerDatabase(server.AdminLocation(database), 20000, SampleDay);
    const TStallingProxy proxy(server.Port(), 256 * 1024);
    ASSERT_GT(proxy.Port(), 0);
    // The password in the URL: the password file names the server's port.
    const QString password = qEnvironmentVariable(ReaderPasswordVariable);
    QUrl url(server.Url(QString::fromLatin1(TSqlLedgerDatabase::ReaderRole), database, password));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(proxy.Port());
    url.setQuery(QStringLiteral("stall_timeout=1"));
    TDatabaseLocation location;
    QString error;
    ASSERT_TRUE(ParseDatabaseUrl(url.toString(QUrl::FullyEncoded), location, error))
        << error.toStdString();
    EXPECT_EQ(location.StallTimeoutSeconds, 1);
    const std::unique_ptr<TLedgerDatabase> pg = OpenLedgerDatabase(location);
    QStringList books;
    for (const TAccountBook& book : pg->AccountSets())
        books << QString::number(book.Number);
    ASSERT_GT(books.size(), 2);
    TQtMessages qt;

    const TAnswer stalled =
        Ask(*pg, LedgerQueryMethod,
            LedgerParam(books.join(QLatin1Char(',')), QStringLiteral("1900-01-01"),
                        QStringLiteral("9999-12-31"), QStringLiteral("0")));
    EXPECT_EQ(stalled.Code, TLedgerBusinessService::DatabaseFailed);
    EXPECT_TRUE(stalled.Result.isEmpty());
    ExpectOneCleanLine(stalled.Error, {password});
    EXPECT_TRUE(stalled.Error.contains(QStringLiteral("@127.0.0.1:%1/").arg(proxy.Port())))
        << stalled.Error.toStdString();
    EXPECT_TRUE(stalled.Error.contains(QStringLiteral("stall_timeout")))
        << stalled.Error.toStdString();
    EXPECT_EQ(proxy.Stalled(), 1);

    // One account set's rows stay within the allowance of a new connection.
    const TAnswer next = Ask(*pg, LedgerQueryMethod,
                             LedgerParam(books.first(), QStringLiteral("1900-01-01"),
                                         QStringLiteral("9999-12-31"), QStringLiteral("0")));
    ASSERT_EQ(next.Code, 0) << next.Error.toStdString();
    EXPECT_GT(AdoXml::Read(next.Result)->RecordCount(), 0);
    EXPECT_EQ(proxy.Stalled(), 1);
    EXPECT_EQ(qt.Take(), QStringList());
}

TEST_F(PgBackendTest, TwoConnectionsAtOnceAnswerAlike) {
    const std::unique_ptr<TLedgerDatabase> a = OpenReader(SampleDatabase);
    const std::unique_ptr<TLedgerDatabase> b = OpenReader(SampleDatabase);
    // Two different sessions, so the agreement below is not that of one connection with itself.
    EXPECT_NE(Backend(*a), Backend(*b));
    const QStringList kinds = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    // Interleaved: a query on one while the other's answer is read.
    for (int round = 0; round < 6; ++round) {
        const QString param = LedgerParam(QStringLiteral("1,2,3,4,5"), QStringLiteral("2022-01-01"),
                                          QStringLiteral("2024-12-31"), kinds[round % 3]);
        const TAnswer x = Ask(round % 2 ? *a : *b, LedgerQueryMethod, param);
        const TAnswer y = Ask(round % 2 ? *b : *a, LedgerQueryMethod, param);
        ASSERT_EQ(x.Code, 0) << x.Error.toStdString();
        ASSERT_EQ(y.Code, 0) << y.Error.toStdString();
        EXPECT_EQ(x.Result, y.Result);
        // Equal answers without rows would satisfy the comparison before, so there must be some.
        EXPECT_GT(AdoXml::Read(x.Result)->RecordCount(), 0);
    }
}

// A large query left to the default reads on several connections (ranges
// of the account sets) and answers the bytes one connection answers, for
// every kind and for a part of the dates. A day the ledger cannot hold, in
// a late account set, refuses the whole answer with the message one
// connection gives, and no rows; a query for another kind takes the rest.
TEST_F(PgBackendTest, ByDefaultALargeQueryReadsOnSeveralConnectionsAndAnswersTheBytesOfOne) {
    if (QThread::idealThreadCount() < 2)
        GTEST_SKIP() << "one core: the default reads on one connection";
    PgTestServer& server = PgTestServer::Instance();
    const QString database = server.NewDatabase();
    InitializeLedgerDatabase(server.AdminLocation(database),
                             TSqlLedgerDatabase::ParallelMinimumRows + 10000, SampleDay);
    // The estimate the default rests on: the table's counted rows.
    server.Admin(database, QStringLiteral("ANALYZE lw_fxjjthbtz"));
    const std::unique_ptr<TLedgerDatabase> one = OpenReader(database);
    dynamic_cast<TSqlLedgerDatabase&>(*one).SetReadConnections(1);
    const std::unique_ptr<TLedgerDatabase> several = OpenReader(database);
    auto& pg = dynamic_cast<TSqlLedgerDatabase&>(*several);
    QList<int> firstStatements;
    pg.SetStatementObserver([&](int statement) {
        if (statement <= 0)
            firstStatements << statement;
    });
    QStringList books;
    for (const TAccountBook& book : one->AccountSets())
        books << QString::number(book.Number);
    ASSERT_GT(books.size(), 16);
    const QString all = books.join(QLatin1Char(','));
    const auto answers = [&](const QString& param, bool succeed) {
        firstStatements.clear();
        const TAnswer a = Ask(*one, LedgerQueryMethod, param);
        const TAnswer b = Ask(*several, LedgerQueryMethod, param);
        EXPECT_EQ(firstStatements.value(0), -1) << "read on one connection";
        EXPECT_EQ(a.Code, succeed ? 0 : TLedgerBusinessService::DatabaseFailed)
            << a.Error.toStdString();
        EXPECT_EQ(b.Code, a.Code) << b.Error.toStdString();
        EXPECT_EQ(b.Error, a.Error);
        EXPECT_TRUE(a.Result == b.Result) << FirstDifference(a.Result, b.Result);
        return a;
    };
    for (const char* kind : {"0", "1", "2"}) {
        SCOPED_TRACE(kind);
        const TAnswer whole =
            answers(LedgerParam(all, QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"),
                                QString::fromLatin1(kind)),
                    true);
        EXPECT_GT(AdoXml::Read(whole.Result)->RecordCount(), 1000);
    }
    answers(LedgerParam(all, QStringLiteral("2023-03-01"), QStringLiteral("2023-09-30"),
                        QStringLiteral("1")),
            true);

    server.Admin(database, QStringLiteral("UPDATE lw_fxjjthbtz SET d_rq = '0099-12-31' WHERE "
                                          "(l_ztbh, d_rq, l_tzlb) = (SELECT l_ztbh, d_rq, l_tzlb "
                                          "FROM lw_fxjjthbtz WHERE l_tzlb = 1 ORDER BY l_ztbh "
                                          "DESC, d_rq LIMIT 1)"));
    const TAnswer refused = answers(LedgerParam(all, QStringLiteral("1900-01-01"),
                                                QStringLiteral("9999-12-31"), QStringLiteral("0")),
                                    false);
    EXPECT_TRUE(refused.Error.contains(QStringLiteral("日期 [d_rq] 为 \"0099-12-31\"")))
        << refused.Error.toStdString();
    EXPECT_TRUE(refused.Result.isEmpty());
    answers(LedgerParam(all, QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"),
                        QStringLiteral("2")),
            true);
    answers(LedgerParam(all, QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"),
                        QStringLiteral("1")),
            false);
}

// The cells of a server's answer are checked as those of the SQLite file: a
// NaN amount or a kind that does not exist refuses the answer with one
// message naming the row, the column and the value; a value with more
// digits than a double holds is rounded.
TEST_F(PgBackendTest, BadCellsOnTheServerRefuseTheAnswerByName) {
    PgTestServer& server = PgTestServer::Instance();
    const QString first = QStringLiteral(
        "UPDATE lw_fxjjthbtz SET %1 WHERE (l_ztbh, d_rq, l_tzlb) = (SELECT l_ztbh, d_rq, l_tzlb "
        "FROM lw_fxjjthbtz ORDER BY l_ztbh, d_rq, l_tzlb LIMIT 1)");
    const QString everything =
        LedgerParam(QStringLiteral("1,2,3,4,5"), QStringLiteral("1900-01-01"),
                    QStringLiteral("9999-12-31"), QStringLiteral("0"));
    struct TCase {
        QString Set;
        const char* Says; // empty: taken
    };
    const TCase cases[] = {
        {QStringLiteral("en_je = 'NaN'"), "金额 [en_je] 为 \"NaN\""},
        {QStringLiteral("l_tzlb = 7"), "类型 [l_tzlb] 为 \"7\""},
        {QStringLiteral("en_je = 123456789012.12345678"), ""},
        // Outside every range the window can ask for: once the row vanished.
        {QStringLiteral("d_rq = '10000-01-01'"), "日期 [d_rq] 为"},
        {QStringLiteral("d_rq = '0099-12-31'"), "日期 [d_rq] 为 \"0099-12-31\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Set.toStdString());
        const QString database = server.NewDatabase();
        InitializeLedgerDatabase(server.AdminLocation(database), 0, SampleDay);
        server.Admin(database, first.arg(c.Set));
        std::unique_ptr<TLedgerDatabase> reader = OpenReader(database);
        const TAnswer answer = Ask(*reader, LedgerQueryMethod, everything);
        if (*c.Says == 0) {
            EXPECT_EQ(answer.Code, 0) << answer.Error.toStdString();
            EXPECT_TRUE(answer.Result.contains(QStringLiteral("123456789012.12346")) ||
                        answer.Result.contains(QStringLiteral("123456789012.1234")))
                << "the rounded amount is missing";
            continue;
        }
        EXPECT_EQ(answer.Code, TLedgerBusinessService::DatabaseFailed);
        ExpectOneCleanLine(answer.Error, {});
        // The driver reads NaN as the double, shown "nan".
        EXPECT_TRUE(answer.Error.contains(QString::fromUtf8(c.Says), Qt::CaseInsensitive))
            << answer.Error.toStdString();
        EXPECT_TRUE(answer.Error.contains(QStringLiteral("台账中账套 \"1\"")))
            << answer.Error.toStdString();
        EXPECT_TRUE(answer.Result.isEmpty());
    }
}
