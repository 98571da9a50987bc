// The host's business service over a real SQLite sample: the ledger query's
// answer read back by the data layer, the strict checks of the parameter
// document (refused before the database is asked, which stays unchanged),
// database failures, unknown methods, and the two methods of the common
// run-time library.
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "LedgerDatabaseFixture.h"
#include "data/AdoXml.h"
#include "data/AdoXmlWriter.h"
#include "host/LedgerBusinessService.h"
#include "host/SqlLedgerDatabase.h"
#include "lwfalib/lwBusiness.h"
#include "lwfalib/lwCommonProtocol.h"
#include "lwfalib/lwXmlToRecordSet.h"
#include "lwfalib/psADOData.h"
#include "rtl/PooledTask.h"
#include "rtl/WorkPool.h"

namespace {

// Builds the parameter document the ledger query reads. A null argument leaves its element out,
// while an empty but non-null one writes an empty element, and the refusal cases need both. The
// values go in unescaped. Param("1", null, "2024-01-01", "0") gives
// <param><ztbh>1</ztbh><enddate>2024-01-01</enddate><l_tzlb>0</l_tzlb></param>.
QString Param(const QString& books, const QString& begin, const QString& end, const QString& kind) {
    QString xml = QStringLiteral("<param>");
    if (!books.isNull())
        xml += QStringLiteral("<ztbh>%1</ztbh>").arg(books);
    if (!begin.isNull())
        xml += QStringLiteral("<begindate>%1</begindate>").arg(begin);
    if (!end.isNull())
        xml += QStringLiteral("<enddate>%1</enddate>").arg(end);
    if (!kind.isNull())
        xml += QStringLiteral("<l_tzlb>%1</l_tzlb>").arg(kind);
    return xml + QStringLiteral("</param>");
}

// Puts a business service over the database the base fixture prepares. Tests call the service
// directly through Call and Query, or register it and go through BussinessMethod. FResult and
// FError hold the outcome of the latest direct call.
class LedgerBusinessServiceTest : public LedgerDatabaseFixture {
protected:
    void SetUp() override {
        LedgerDatabaseFixture::SetUp();
        FService = std::make_unique<TLedgerBusinessService>(*FDatabase);
    }
    // Takes things down in the reverse order of their use: first the registry's link to the
    // service, which one test sets up, then the service, then what the base set up beneath it.
    // Another order would leave the registry or the service pointing at something already
    // destroyed.
    void TearDown() override {
        ClearHostServices();
        FService.reset();
        LedgerDatabaseFixture::TearDown();
    }

    // Clears both outputs first, so a check that the result is empty after a refusal speaks of
    // this call and not of an earlier successful one.
    int Call(const QString& method, const QString& param) {
        FResult.clear();
        FError.clear();
        return FService->Call(method, param, FResult, FError);
    }
    int Query(const QString& param) { return Call(QString::fromLatin1(LedgerQueryMethod), param); }

    std::unique_ptr<TLedgerBusinessService> FService;
    QString FResult;
    QString FError;
};

// The order the answer's rows must have. The defaulted comparison goes through the members as they
// are declared, so moving a member changes the order under test. {1, 45000, 2} comes before {1,
// 45001, 1}, since the day decides before the kind, and both come before {3, 44000, 1}.
struct TRowKey {
    int Book;
    double Day;
    int Kind;
    auto operator<=>(const TRowKey&) const = default;
};

} // namespace

TEST_F(LedgerBusinessServiceTest, QueryAnswersTheRowsSortedWithTheLedgerFields) {
    // The range runs from the ledger's first day to its last, so the dates exclude no row and the
    // expected count below needs no date condition.
    const QString from = Check(QStringLiteral("SELECT MIN(d_rq) FROM lw_fxjjthbtz")).toString();
    const QString to = Check(QStringLiteral("SELECT MAX(d_rq) FROM lw_fxjjthbtz")).toString();
    for (const QString& kind : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}) {
        SCOPED_TRACE(kind.toStdString());
        // The picker's order need not be the numbers' order; 6 is another
        // user's account set.
        ASSERT_EQ(Query(Param(QStringLiteral("3,1,6"), from, to, kind)), 0) << FError.toStdString();
        const RecordsetPtr rows = AdoXml::Read(FResult);

        // Kind "0" stands for every kind, so it adds no condition to the expected count; "1" and
        // "2" each pick out one kind.
        const QString kindCondition =
            kind == QStringLiteral("0") ? QString() : QStringLiteral(" AND l_tzlb = ") + kind;
        // Counts account sets 1 and 3 but not 6, although the query asked for all three. Rows of 6
        // in the answer would therefore break the count as well as the check of each row.
        const qint64 expected =
            Check(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz WHERE l_ztbh IN (1,3)") +
                  kindCondition)
                .toLongLong();
        // Without a fair number of rows the order check below would prove little, and with none it
        // would pass unseen.
        ASSERT_GT(expected, 10);
        EXPECT_EQ(rows->RecordCount(), expected);

        const ::Fields& f = rows->Fields();
        // The types must survive the trip through XML: whole numbers for the account set and the
        // kind, a timestamp for the day and doubles for the five amounts and rates.
        EXPECT_EQ(f.Item(QStringLiteral("l_ztbh")).Type(), adInteger);
        EXPECT_EQ(f.Item(QStringLiteral("d_rq")).Type(), adDBTimeStamp);
        EXPECT_EQ(f.Item(QStringLiteral("l_tzlb")).Type(), adInteger);
        for (const char* name : {"en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"})
            EXPECT_EQ(f.Item(QString::fromLatin1(name)).Type(), adDouble) << name;

        std::optional<TRowKey> previous;
        for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext()) {
            // The names are in capitals here and in small letters above, so this also relies on
            // the recordset finding fields without regard to case.
            const TRowKey key{rows->Collect(QStringLiteral("L_ZTBH")).AsInteger(),
                              rows->Collect(QStringLiteral("D_RQ")).AsDate(),
                              rows->Collect(QStringLiteral("L_TZLB")).AsInteger()};
            EXPECT_TRUE(key.Book == 1 || key.Book == 3) << key.Book;
            if (kind != QStringLiteral("0")) {
                EXPECT_EQ(key.Kind, kind.toInt());
            }
            // The first row has nothing to be compared with. From then on the comparison is
            // strict, so a repeated key fails just as a misplaced one does.
            if (previous) {
                EXPECT_LT(*previous, key) << "rows out of order or twice";
            }
            previous = key;
        }
    }
}

TEST_F(LedgerBusinessServiceTest, QueryValuesEqualTheStoredOnesAndTheRangeIsInclusive) {
    // Takes the earliest day on which account set 2 has a row of kind 2. Used as both begin and
    // end, it finds that row only if both bounds belong to the range.
    const QString day =
        Check(QStringLiteral("SELECT d_rq FROM lw_fxjjthbtz WHERE l_ztbh = 2 AND l_tzlb = 2 "
                             "ORDER BY d_rq LIMIT 1"))
            .toString();
    ASSERT_FALSE(day.isEmpty());
    ASSERT_EQ(Query(Param(QStringLiteral("2"), day, day, QStringLiteral("2"))), 0)
        << FError.toStdString();
    RecordsetPtr rows;
    XmlToRecordSet(FResult, rows);
    // One row at most can match, as account set, day and kind together identify a ledger row.
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(DateToISO(rows->Collect(QStringLiteral("d_rq")).AsDate()), day);
    for (const char* name : {"en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"}) {
        const double stored =
            Check(QStringLiteral("SELECT %1 FROM lw_fxjjthbtz WHERE l_ztbh = 2 AND l_tzlb = 2 "
                                 "AND d_rq = '%2'")
                      .arg(QString::fromLatin1(name), day))
                .toDouble();
        // Compares the doubles exactly, with no tolerance: a value written as text in the answer
        // and read back must be the very number SQLite stored. Fewer digits in the writer would
        // show up here.
        EXPECT_EQ(
            TpsADOData::GetFieldValue(rows->Fields().Item(QString::fromLatin1(name))).AsDouble(),
            stored)
            << name;
    }

    // A begin after the end is not refused: no rows.
    ASSERT_EQ(Query(Param(QStringLiteral("2"), QStringLiteral("2030-01-01"),
                          QStringLiteral("2020-01-01"), QStringLiteral("0"))),
              0);
    // The answer is still a complete document that can be read, with its fields and no rows,
    // rather than an empty text.
    EXPECT_EQ(AdoXml::Read(FResult)->RecordCount(), 0);
}

TEST_F(LedgerBusinessServiceTest, BadParametersAreRefusedAndTheDatabaseStaysAsItWas) {
    const qint64 before = LedgerRows();
    const QString ok = QStringLiteral("2024-01-01");
    // One refused document and the word its error text must contain: the element at fault, or
    // "XML" where the text cannot be parsed at all.
    struct TCase {
        QString Param;
        const char* Names; // what the error text must name
    };
    // A null string, which Param leaves out of the document. The cases with "" instead send the
    // element with nothing in it, and both forms must be refused.
    const QString none; // an absent element
    // The account sets must be a plain list of whole numbers: no empty entry ("1,,2"), sign,
    // fraction, hexadecimal form or number beyond 32 bits (99999999999 is more than 2147483647).
    // Dates need the full yyyy-MM-dd form and must exist, which rules out 2024-1-1 and 2024-02-30.
    // The last entries break the document itself: an element given twice, one holding another
    // element, a wrong root and text that is not XML.
    const QList<TCase> cases = {
        {Param(QStringLiteral("1;DROP TABLE lw_fxjjthbtz"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1;DROP TABLE ledger"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1 OR 1=1"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1) OR (1=1"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral(""), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1,,2"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1,"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("-1"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1.5"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("0x10"), ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("99999999999"), ok, ok, "0"), "ztbh"},
        {Param(none, ok, ok, "0"), "ztbh"},
        {Param(QStringLiteral("1"), none, ok, "0"), "begindate"},
        {Param(QStringLiteral("1"), QStringLiteral(""), ok, "0"), "begindate"},
        {Param(QStringLiteral("1"), QStringLiteral("2024-02-30"), ok, "0"), "begindate"},
        {Param(QStringLiteral("1"), QStringLiteral("2024-1-1"), ok, "0"), "begindate"},
        {Param(QStringLiteral("1"), QStringLiteral("2024-01-01' OR '1'='1"), ok, "0"), "begindate"},
        {Param(QStringLiteral("1"), ok, QStringLiteral("01/02/2024"), "0"), "enddate"},
        {Param(QStringLiteral("1"), ok, none, "0"), "enddate"},
        {Param(QStringLiteral("1"), ok, ok, "3"), "l_tzlb"},
        {Param(QStringLiteral("1"), ok, ok, "1 OR 1=1"), "l_tzlb"},
        {Param(QStringLiteral("1"), ok, ok, ""), "l_tzlb"},
        {Param(QStringLiteral("1"), ok, ok, none), "l_tzlb"},
        {QStringLiteral("<param><ztbh>1</ztbh><ztbh>2</ztbh><begindate>2024-01-01</begindate>"
                        "<enddate>2024-01-01</enddate><l_tzlb>0</l_tzlb></param>"),
         "ztbh"},
        {QStringLiteral("<param><ztbh><b>1</b></ztbh></param>"), "ztbh"},
        {QStringLiteral("<params/>"), "param"},
        {QStringLiteral("<param>"), "XML"},
        {QStringLiteral(""), "XML"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Param.toStdString());
        EXPECT_EQ(Query(c.Param), TLedgerBusinessService::BadParameters);
        EXPECT_TRUE(FResult.isEmpty());
        // A refusal must say which method refused, name the culprit and stay on one line, whatever
        // the parameter contained.
        EXPECT_TRUE(FError.startsWith(QString::fromLatin1(LedgerQueryMethod)))
            << FError.toStdString();
        EXPECT_TRUE(FError.contains(QString::fromLatin1(c.Names))) << FError.toStdString();
        EXPECT_FALSE(FError.contains(QLatin1Char('\n'))) << FError.toStdString();
    }
    EXPECT_EQ(LedgerRows(), before);
    // The row count alone would miss a table that was created or dropped elsewhere in the
    // database, so the tables are counted too.
    EXPECT_EQ(
        Check(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")).toInt(),
        7);
}

TEST_F(LedgerBusinessServiceTest, DatabaseFailuresAndUnknownMethodsAreNegative) {
    EXPECT_EQ(Call(QStringLiteral("lwFxjjthbtz_delete"), QStringLiteral("<param/>")),
              TLedgerBusinessService::UnknownMethod);
    EXPECT_TRUE(FError.startsWith(QStringLiteral("unknown business method \"lwFxjjthbtz_delete\"")))
        << FError.toStdString();
    EXPECT_TRUE(FResult.isEmpty());

    // With the table gone, a query whose parameters are all in order fails in the database. That
    // gives it a code of its own, apart from bad parameters, and SQLite's own words must reach the
    // error text.
    Check(QStringLiteral("DROP TABLE lw_fxjjthbtz"));
    EXPECT_EQ(Query(Param(QStringLiteral("1"), QStringLiteral("2024-01-01"),
                          QStringLiteral("2024-12-31"), QStringLiteral("0"))),
              TLedgerBusinessService::DatabaseFailed);
    EXPECT_TRUE(FError.contains(QStringLiteral("no such table"))) << FError.toStdString();
    EXPECT_TRUE(FResult.isEmpty());
}

// A refused answer ends its read transaction: the next query reads again
// and a writer is not kept out.
TEST_F(LedgerBusinessServiceTest, ARefusedAnswerLeavesNoReadTransactionOpen) {
    // The wide range takes in all rows of account set 1, including whichever one is damaged below.
    // The first query must succeed, so that the later refusals can only come from the damage.
    const QString param = Param(QStringLiteral("1"), QStringLiteral("1900-01-01"),
                                QStringLiteral("2100-01-01"), QStringLiteral("0"));
    ASSERT_EQ(Query(param), 0) << FError.toStdString();
    // SQLite columns accept values of another type, so these updates go through and only the
    // reading finds them out. The first puts text in the amount of every row of account set 1, the
    // second a number in place of one row's day. The first damage is still there when the second
    // is made.
    for (const QString& damage :
         {QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = 'abc' WHERE l_ztbh = 1"),
          QStringLiteral("UPDATE lw_fxjjthbtz SET d_rq = 45000 WHERE rowid = (SELECT MIN(rowid) "
                         "FROM lw_fxjjthbtz WHERE l_ztbh = 1)")}) {
        SCOPED_TRACE(damage.toStdString());
        // Committed, so that the service's next query meets the damaged rows. In the second round
        // this write comes straight after a refused answer.
        Check(QStringLiteral("BEGIN"));
        Check(damage);
        Check(QStringLiteral("COMMIT"));
        EXPECT_EQ(Query(param), TLedgerBusinessService::DatabaseFailed);
        EXPECT_TRUE(FError.contains(QStringLiteral("台账中账套 \"1\""))) << FError.toStdString();
        // The writer commits at once: no shared lock is left behind.
        Check(QStringLiteral("BEGIN IMMEDIATE"));
        // The delete shows that the writer can really write, and the rollback undoes it. The
        // second round needs the rows of account set 1 to be there, as it damages one of them.
        Check(QStringLiteral("DELETE FROM lw_fxjjthbtz WHERE l_ztbh = 1"));
        Check(QStringLiteral("ROLLBACK"));
    }
}

TEST_F(LedgerBusinessServiceTest, ManyAccountSetsAreQueriedInGroupsInOrder) {
    // Account sets beyond one statement's group of numbers, with rows of
    // the host's user in three groups.
    for (int n : {2, 501, 1000, 1001}) {
        // The sample already has the low numbers. The higher ones need an account set and a grant
        // to the host's user, or their rows would not count as that user's and would be missing
        // from the answer.
        if (n > 6) {
            Check(QStringLiteral("INSERT INTO lw_account_set VALUES (%1, 'x', %1)").arg(n));
            Check(QStringLiteral("INSERT INTO lw_user_grant VALUES ('1001', %1, 3)").arg(n));
        }
        Check(QStringLiteral("INSERT INTO lw_fxjjthbtz VALUES (%1, '1999-05-31', 1, 1, 2, 2, 1, "
                             "0.02)")
                  .arg(n));
    }
    // The numbers are sent from 1200 down to 1 while the answer must rise, so the order has to
    // hold across the groups and not just within each statement.
    QStringList books;
    for (int n = 1200; n >= 1; --n)
        books << QString::number(n);
    ASSERT_EQ(Query(Param(books.join(QLatin1Char(',')), QStringLiteral("1999-05-31"),
                          QStringLiteral("1999-05-31"), QStringLiteral("1"))),
              0)
        << FError.toStdString();
    const RecordsetPtr rows = AdoXml::Read(FResult);
    QList<int> found;
    for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext())
        found << rows->Collect(QStringLiteral("l_ztbh")).AsInteger();
    // Comparing the whole list checks three things at once: no group is lost, none is read twice,
    // and the rows of later groups follow those of earlier ones.
    EXPECT_EQ(found, (QList<int>{2, 501, 1000, 1001}));
}

TEST_F(LedgerBusinessServiceTest, AnswerRoundTripsThroughXmlToRecordSetAndTheRegistry) {
    // From here the calls go by method name through the registry, as a caller of the library makes
    // them. TearDown clears the entry before the service is destroyed.
    RegisterBusinessService(FService->AsService());
    Variant result;
    QString error;
    const QString param = Param(QStringLiteral("1,2,3,4,5"), QStringLiteral("2000-01-01"),
                                QStringLiteral("2100-01-01"), QStringLiteral("0"));
    // The registry hands the result over as a Variant, whereas the fixture's Call uses a QString,
    // so this covers the other way out of the service.
    ASSERT_EQ(BussinessMethod(QString::fromLatin1(LedgerQueryMethod), param, result, error), 0)
        << error.toStdString();
    RecordsetPtr rows;
    XmlToRecordSet(result.AsString(), rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(
        rows->RecordCount(),
        Check(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz WHERE l_ztbh <= 5")).toLongLong());
    // Written again, the recordset gives the same document.
    EXPECT_EQ(AdoXml::WriteText(*rows), result.AsString());

    // A malformed answer raises and leaves the recordset as it was.
    RecordsetPtr kept = rows;
    // kept starts as a second handle on the recordset in rows. If it still equals rows afterwards,
    // the failed reading has put neither a new nor an empty recordset in its place.
    EXPECT_THROW(XmlToRecordSet(QStringLiteral("<xml><rs:data>"), kept), EDatabaseError);
    EXPECT_EQ(kept, rows);

    // The failure's text reaches the caller through the registry.
    EXPECT_LT(BussinessMethod(QString::fromLatin1(LedgerQueryMethod),
                              Param(QStringLiteral("1;DROP TABLE ledger"), QStringLiteral("x"),
                                    QStringLiteral("y"), QStringLiteral("0")),
                              result, error),
              0);
    EXPECT_TRUE(error.contains(QStringLiteral("ztbh"))) << error.toStdString();
}

TEST_F(LedgerBusinessServiceTest, CommonLibraryMethodsAnswerDictionariesAndTheDate) {
    // Asks for a dictionary by name. It goes through the fixture's Call, so the answer and any
    // error text are left in FResult and FError for the checks that follow.
    const auto dictionary = [this](const QString& name) {
        return Call(QString::fromLatin1(LwCommonDictionaryMethod),
                    QStringLiteral("<param><dictname>%1</dictname></param>").arg(name));
    };
    ASSERT_EQ(dictionary(QStringLiteral("用户账套")), 0) << FError.toStdString();
    RecordsetPtr rows = AdoXml::Read(FResult);
    QStringList entries;
    for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext())
        entries << rows->Collect(QStringLiteral("code")).AsString() + QLatin1Char('=') +
                       rows->Collect(QStringLiteral("text")).AsString();
    // Five entries and not six: the dictionary lists the account sets of the host's user and
    // leaves out number 6, which belongs to another.
    ASSERT_EQ(entries.size(), 5) << entries.join(' ').toStdString();
    EXPECT_EQ(entries[0], QStringLiteral("1=鑫盛稳健1号集合资金信托计划"));

    // A known dictionary with no entries succeeds with no rows, while an unknown name further down
    // is a failure that quotes the name. Callers can tell the two apart by the code.
    ASSERT_EQ(dictionary(QStringLiteral("管理账套")), 0);
    EXPECT_EQ(AdoXml::Read(FResult)->RecordCount(), 0);
    ASSERT_EQ(dictionary(QStringLiteral("用户列表")), 0);
    EXPECT_EQ(AdoXml::Read(FResult)->RecordCount(), 5);
    EXPECT_LT(dictionary(QStringLiteral("没有的字典")), 0);
    EXPECT_TRUE(FError.contains(QStringLiteral("没有的字典")));
    EXPECT_LT(Call(QString::fromLatin1(LwCommonDictionaryMethod), QStringLiteral("<param/>")), 0);

    ASSERT_EQ(Call(QString::fromLatin1(LwCommonDatabaseDateMethod), QStringLiteral("<param/>")), 0);
    rows = AdoXml::Read(FResult);
    ASSERT_EQ(rows->RecordCount(), 1);
    const QDateTime now =
        DateTimeToQDateTime(rows->Collect(QString::fromLatin1(LwCommonDatabaseDateField)).AsDate());
    // The difference may have either sign, hence the absolute value. Two minutes leave room for a
    // slow machine and still catch an answer that is an hour off or carries the day without its
    // time.
    EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 120);
}

namespace {

// A database that hands its rows in blocks, asked again after the first.
class TBlockDatabase : public TLedgerDatabase {
public:
    // Each row depends on i alone, so blocks made separately join up: Rows(1, 2) and Rows(3, 3)
    // hold the same rows as Rows(1, 5). Nulls, negative numbers and whole numbers among the
    // amounts are mixed in. For i = 3 the row is 3, day 45003, 2, 1.5, null, 1.25, -3, null; for i
    // = 4 the last value is 0.1 instead.
    static std::shared_ptr<RowStore> Rows(int from, int count) {
        auto rows = NewLedgerRowStore();
        for (int i = from; i < from + count; ++i)
            rows->AppendRow({i, Variant::FromDate(45000 + i), 1 + i % 2, i * 0.5, Null(), 1.25, -i,
                             i % 3 ? Variant(0.1) : Null()});
        return rows;
    }
    TAccountBooks AccountSets() override { return {}; }
    std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery&) override { return Rows(1, 5); }
    // The flag given to the sink marks the first block of a reading, and whatever was written
    // before it must be dropped. Here rows 100 to 102 go when the second block arrives, the empty
    // block adds nothing, and rows 1 to 5 remain, the same as QueryLedger gives.
    void QueryLedgerBlocks(const TLedgerQuery&, const TLedgerBlockSink& sink) override {
        sink(Rows(100, 3), true); // lost with the connection
        sink(Rows(1, 2), true);
        sink(Rows(3, 0), false);
        sink(Rows(3, 3), false);
    }
    std::optional<TDictionaryEntries> Dictionary(const QString&) override { return {}; }
    TDateTime DatabaseDate() override { return 0; }
    qint64 LedgerRowCount() override { return 5; }
};

TEST(LedgerBusinessServiceBlocks, TheAnswerIsWrittenFromTheBlocksOfTheLastReading) {
    TBlockDatabase database;
    TLedgerBusinessService service(database);
    Variant result;
    QString error;
    ASSERT_EQ(service.Call(QString::fromLatin1(LedgerQueryMethod),
                           Param(QStringLiteral("1"), QStringLiteral("2000-01-01"),
                                 QStringLiteral("2100-01-01"), QStringLiteral("0")),
                           result, error),
              0)
        << error.toStdString();
    // The answer travels as UTF-8 bytes, not as a UTF-16 string, which would take about twice the
    // memory for mostly ASCII markup.
    EXPECT_EQ(VarType(result), varUTF8String);
    // The same bytes as the rows written at once.
    EXPECT_EQ(result.AsUtf8(), AdoXml::WriteRows(*database.QueryLedger({})));
}

// A database whose rows no longer fit the address space after two blocks
// (as a 32-bit host meets it), the second time through a writer's size
// bound.
class TExhaustedDatabase : public TBlockDatabase {
public:
    explicit TExhaustedDatabase(bool lengthError) : FLengthError(lengthError) {}
    void QueryLedgerBlocks(const TLedgerQuery&, const TLedgerBlockSink& sink) override {
        // Three rows and then two are handed over before the failure, which is where the 5 in the
        // expected error text comes from.
        sink(Rows(1, 3), true);
        sink(Rows(4, 2), false);
        // Memory can run out in two ways, the allocator giving up or a size limit being hit. The
        // service must report both with the same code and text.
        if (FLengthError)
            throw std::length_error("the document exceeds the largest buffer");
        throw std::bad_alloc();
    }

private:
    bool FLengthError;
};

TEST(LedgerBusinessServiceBlocks, AnAnswerBeyondTheAddressSpaceSaysSoWithItsRowCount) {
    for (const bool lengthError : {false, true}) {
        SCOPED_TRACE(lengthError ? "length" : "allocation");
        TExhaustedDatabase database(lengthError);
        TLedgerBusinessService service(database);
        // The caller's variable holds a value beforehand and must still hold it after the failure:
        // no half-written answer may be left in it.
        Variant result = Variant(QStringLiteral("before"));
        QString error;
        EXPECT_EQ(service.Call(QString::fromLatin1(LedgerQueryMethod),
                               Param(QStringLiteral("1"), QStringLiteral("2000-01-01"),
                                     QStringLiteral("2100-01-01"), QStringLiteral("0")),
                               result, error),
                  TLedgerBusinessService::DatabaseFailed);
        EXPECT_TRUE(error.startsWith(QStringLiteral("账套数据过大：答复写入 5 行后")))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
        EXPECT_EQ(result.AsString(), QStringLiteral("before"));
    }
}

// A large answer written a block at a time: the memory it holds (the C
// library's mapped blocks) never runs far beyond what is written (a 32 MiB
// growth step and a little; a growth by half would be 100 MiB beyond at the
// end), it is handed back without spare room, and it is the document of its
// rows.
TEST(LedgerBusinessServiceBlocks, ALargeAnswerIsNeverReservedFarBeyondWhatIsWritten) {
    const std::shared_ptr<RowStore> first = TBlockDatabase::Rows(1, 10);
    // Starts at 11, where the ten rows of the first block end. The test then appends this same
    // block again and again, so its size needs to be measured just once.
    const std::shared_ptr<RowStore> block =
        TBlockDatabase::Rows(11, static_cast<int>(LedgerBlockRows));
    const QByteArray head = AdoXml::WriteRows(*first);
    const QByteArray blockRows = AdoXml::WriteRows(*block);
    // Cuts out the row elements alone, from the first row's tabs up to the closing tag of the
    // data. These are the bytes that one appended block should add to the document.
    const qsizetype blockData = blockRows.indexOf("\t\t<z:row");
    const qsizetype blockEnd = blockRows.lastIndexOf("\t</rs:data>");
    const auto blockBytes = static_cast<std::size_t>(blockEnd - blockData);
    ASSERT_GT(blockBytes, std::size_t{4} << 20);
    // As many whole blocks as fit in 200 MiB; blocks of 5 MiB, for example, would make 40. The
    // length matters because growth in proportion to the size shows its waste only when the answer
    // is large.
    const int blocks = static_cast<int>((std::size_t{200} << 20) / blockBytes);

    // Counts the bytes the C library has obtained through mmap, which is how it serves large
    // requests. What was mapped before the writer started is subtracted from the later readings.
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    std::size_t mostBeyond = 0;
    bool measured = false;
    QByteArray answer;
    {
        // The first block is given to the constructor and then appended as well. The expected
        // document holds its rows once, so the constructor alone must not write them.
        AdoXml::TBlockWriter writer(*first);
        writer.Append(*first);
        for (int i = 0; i < blocks; ++i) {
            writer.Append(*block);
            // Worked out from the sizes measured above, without asking the writer. The closing
            // tags counted in head make it a few bytes too high, which does not matter beside a
            // limit in MiB.
            const std::size_t written = static_cast<std::size_t>(head.size()) +
                                        static_cast<std::size_t>(i + 1) * blockBytes;
            const std::size_t mapped = mallinfo2().hblkhd - mappedBefore;
            // Stays false if the counter never reaches half of what was written. The counter then
            // says nothing about this allocator, and the test is skipped instead of passing on a
            // meaningless zero.
            measured = measured || mapped > written / 2;
            // The sizes are unsigned, so subtracting while less is mapped than written would wrap
            // round to a huge number.
            if (mapped > written)
                mostBeyond = std::max(mostBeyond, mapped - written);
        }
        answer = writer.Finish();
    }
    if (!measured)
        GTEST_SKIP() << "the C library's allocator does not count mapped blocks (sanitizers)";
    EXPECT_LE(mostBeyond, std::size_t{34} << 20);
    EXPECT_LE(answer.capacity() - answer.size(), 4096) << answer.capacity();
    // Puts the document together by hand: the first block's text without its closing tags, the row
    // bytes once per appended block, then the closing tags.
    QByteArray expected = head.left(head.lastIndexOf("\t</rs:data>"));
    for (int i = 0; i < blocks; ++i)
        expected += blockRows.mid(blockData, blockEnd - blockData);
    expected += "\t</rs:data>\n</xml>\n";
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of some 200 MiB.
    EXPECT_TRUE(answer == expected);
}

} // namespace

TEST(LedgerBusinessServiceBlocks, AnAnswerOfManyBlocksIsTheDocumentOfItsRows) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Two full blocks and part of a third, so the service has to join blocks of a real database,
    // the last of them not full.
    const int seeded = static_cast<int>(LedgerBlockRows) * 2 + 1000;
    const std::unique_ptr<TLedgerDatabase> database = OpenLedgerDatabase(
        TDatabaseLocation(TDatabaseLocation::SQLite, folder.filePath(QStringLiteral("l.sqlite"))),
        seeded);
    TLedgerQuery query;
    // The query and the parameter document built from it name the same account sets and the same
    // days, so the direct reading and the service's answer cover the same rows.
    for (const TAccountBook& book : database->AccountSets())
        query.AccountSets << book.Number;
    query.From = QDate(1900, 1, 1);
    query.To = QDate(2100, 12, 31);
    const std::shared_ptr<RowStore> rows = database->QueryLedger(query);
    ASSERT_GT(rows->RowCount(), 2 * LedgerBlockRows);
    QStringList books;
    for (const int n : query.AccountSets)
        books << QString::number(n);
    TLedgerBusinessService service(*database);
    Variant result;
    QString error;
    ASSERT_EQ(service.Call(QString::fromLatin1(LedgerQueryMethod),
                           Param(books.join(QLatin1Char(',')), QStringLiteral("1900-01-01"),
                                 QStringLiteral("2100-12-31"), QStringLiteral("0")),
                           result, error),
              0)
        << error.toStdString();
    EXPECT_TRUE(result.AsUtf8() == AdoXml::WriteRows(*rows));
}

namespace {

// A transfer of 1,000.00 between account sets 2 and 1001, whose rows lie in
// the first and the third statement of a query of 1,200 account sets.
// The parameter: the journal mode, and the connections a query reads on
// (1, or 4 with no lower bound on the answer's size).
class OneStateTest : public ::testing::TestWithParam<std::tuple<const char*, int>> {
protected:
    // The first opening creates the file with its sample and is closed again before the journal
    // mode is changed. WAL mode is recorded in the file itself, so the database opened later by
    // the test finds it set. The two added rows hold 1000 and 0, a total that no transfer between
    // them changes.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("l.sqlite"));
        OpenSqlite().reset(); // the sample
        QSqlDatabase db = Writer();
        QSqlQuery query(db);
        for (const QString& sql :
             {QStringLiteral("PRAGMA journal_mode = %1").arg(QString::fromLatin1(Mode())),
              QStringLiteral("INSERT INTO lw_account_set VALUES (1001, 'x', 1001)"),
              QStringLiteral("INSERT INTO lw_user_grant VALUES ('1001', 1001, 3)"),
              QStringLiteral("INSERT INTO lw_fxjjthbtz VALUES (2, '1999-05-31', 1, 1, 2, 2, 1, "
                             "1000)"),
              QStringLiteral("INSERT INTO lw_fxjjthbtz VALUES (1001, '1999-05-31', 1, 1, 2, 2, "
                             "1, 0)")})
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    void TearDown() override {
        // Qt keeps connections by name for the whole process. Left in place, this one would be
        // handed to the next test by Writer, still pointing at the previous test's file.
        if (QSqlDatabase::contains(WriterConnection)) {
            QSqlDatabase::database(WriterConnection).close();
            QSqlDatabase::removeDatabase(WriterConnection);
        }
    }

    static const char* Mode() { return std::get<0>(GetParam()); }
    std::unique_ptr<TSqlLedgerDatabase> OpenSqlite() {
        std::unique_ptr<TSqlLedgerDatabase> database = TSqlLedgerDatabase::OpenSqlite(FFile, 0);
        database->SetReadConnections(std::get<1>(GetParam()), 0);
        return database;
    }
    // A connection of its own that never waits for a lock.
    QSqlDatabase Writer() {
        if (QSqlDatabase::contains(WriterConnection))
            return QSqlDatabase::database(WriterConnection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), WriterConnection);
        db.setDatabaseName(FFile);
        // The transfer is attempted from within the running query, which cannot go on until the
        // attempt returns. Waiting for the query's lock would therefore only use up the timeout,
        // so a locked database must fail at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        EXPECT_TRUE(db.open());
        return db;
    }
    // Moves 1,000.00 from account set 2 to 1001 in one transaction; answers
    // whether it was committed.
    bool Transfer() {
        QSqlDatabase db = Writer();
        QSqlQuery query(db);
        // The chain stops at the first statement that fails. In rollback-journal mode that is the
        // COMMIT, which leaves the transaction open in SQLite, so the rollback is needed before a
        // later Transfer can begin anew.
        const bool done =
            query.exec(QStringLiteral("BEGIN")) &&
            query.exec(QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = en_je - 1000 "
                                      "WHERE l_ztbh = 2 AND d_rq = '1999-05-31'")) &&
            query.exec(QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = en_je + 1000 "
                                      "WHERE l_ztbh = 1001 AND d_rq = '1999-05-31'")) &&
            query.exec(QStringLiteral("COMMIT"));
        if (!done)
            query.exec(QStringLiteral("ROLLBACK"));
        return done;
    }
    // Asks for 1,200 account sets on one day and for one kind. The two rows added in SetUp are all
    // that match, so the total below is made up of the transferred amounts alone.
    static TLedgerQuery Query() {
        TLedgerQuery query;
        for (int n = 1; n <= 1200; ++n)
            query.AccountSets << n;
        query.From = QDate(1999, 5, 31);
        query.To = QDate(1999, 5, 31);
        query.Kind = 1;
        return query;
    }
    // Column 7 is the eighth and last ledger column, the amount that Transfer changes.
    static double Total(const RowStore& rows) {
        double total = 0;
        for (std::uint32_t i = 0; i < rows.RowCount(); ++i)
            total += rows.Column(7).Real(i);
        return total;
    }

    static inline const QString WriterConnection = QStringLiteral("test-writer");
    QTemporaryDir FDir;
    QString FFile;
};

} // namespace

// The writer commits (or, in rollback-journal mode, tries to commit) after
// the query's first statement, or, read on several connections, once the
// first connection has taken the state and before the others start: the
// answer is one committed state, with the 1,000.00 counted once.
TEST_P(OneStateTest, AWriterCommittingBetweenTheStatementsIsNotSeenHalf) {
    const std::unique_ptr<TSqlLedgerDatabase> database = OpenSqlite();
    int statements = 0;
    bool committed = false;
    // Only the first call attempts the transfer. The count goes on, so the test can check that the
    // query really took several statements and left the writer a gap to step into.
    database->SetStatementObserver([&](int) {
        if (statements++ == 0)
            committed = Transfer();
    });
    const std::shared_ptr<RowStore> rows = database->QueryLedger(Query());
    EXPECT_GE(statements, 3);
    ASSERT_EQ(rows->RowCount(), 2u);
    // Had the statements read different states, account set 2 could give its 1000 from before the
    // transfer and 1001 its 1000 from after it, making 2000.
    EXPECT_EQ(Total(*rows), 1000.0);
    // In WAL mode the writer commits beside the reader (which reads on one
    // connection); in rollback-journal mode the reader's shared lock keeps
    // it out until the query has ended.
    EXPECT_EQ(committed, std::strcmp(Mode(), "wal") == 0);
    // With the query over, its lock is gone and the writer gets through, so both journal modes
    // reach the same state for the last checks.
    if (!committed) {
        ASSERT_TRUE(Transfer());
    }

    // The next query reads the state after the transfer.
    database->SetStatementObserver({});
    const std::shared_ptr<RowStore> after = database->QueryLedger(Query());
    ASSERT_EQ(after->RowCount(), 2u);
    // The rows come in order of account set: the first is 2, now at 0, and the second 1001, now at
    // 1000.
    EXPECT_EQ(after->Column(7).Real(0), 0.0);
    EXPECT_EQ(after->Column(7).Real(1), 1000.0);
}

// Makes four runs, each journal mode with one connection and with four.
INSTANTIATE_TEST_SUITE_P(JournalModes, OneStateTest,
                         ::testing::Combine(::testing::Values("delete", "wal"),
                                            ::testing::Values(1, 4)));

// A query read on several connections at once (ranges of the account sets,
// joined in key order) answers the bytes it answers on one connection, for
// every kind and for a part of the dates; in WAL mode it reads on one. A
// bad cell in one range refuses the whole answer with the one message the
// single connection gives, and no rows.
TEST(ParallelLedgerQueryTest, SeveralConnectionsAnswerTheBytesOfOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("l.sqlite"));
    // Four blocks and more, so that ranges hand several blocks each.
    const std::unique_ptr<TSqlLedgerDatabase> one =
        TSqlLedgerDatabase::OpenSqlite(file, 4 * static_cast<qint64>(LedgerBlockRows) + 123);
    one->SetReadConnections(1);
    const std::unique_ptr<TSqlLedgerDatabase> several = TSqlLedgerDatabase::OpenSqlite(file, 0);
    several->SetReadConnections(4, 0);
    QStringList books;
    for (const TAccountBook& book : one->AccountSets())
        books << QString::number(book.Number);
    // Well more account sets than connections, so that there is something to divide into ranges.
    ASSERT_GT(books.size(), 16);
    // Uses a new service for each question and returns code, answer and error together, so the two
    // databases can be compared on all three.
    const auto ask = [](TLedgerDatabase& database, const QString& param) {
        TLedgerBusinessService service(database);
        QString result;
        QString error;
        const int code = service.Call(QString::fromLatin1(LedgerQueryMethod), param, result, error);
        return std::tuple{code, result, error};
    };
    int ranges = 0;
    // Keeps the highest range number seen, plus one, which tells how many ranges a query was split
    // into. It is set back to 0 before each query so that an earlier one cannot vouch for it.
    several->SetStatementObserver([&](int range) { ranges = std::max(ranges, range + 1); });
    const QString all = books.join(QLatin1Char(','));
    const QString cases[] = {
        Param(all, QStringLiteral("1900-01-01"), QStringLiteral("9999-12-31"), QStringLiteral("0")),
        Param(all, QStringLiteral("2020-03-01"), QStringLiteral("2023-08-31"), QStringLiteral("2")),
        Param(books.mid(3, 9).join(QLatin1Char(',')), QStringLiteral("1900-01-01"),
              QStringLiteral("9999-12-31"), QStringLiteral("1")),
    };
    for (const QString& param : cases) {
        SCOPED_TRACE(param.toStdString());
        const auto [code, expected, error] = ask(*one, param);
        ASSERT_EQ(code, 0) << error.toStdString();
        ranges = 0;
        const auto [parallelCode, answer, parallelError] = ask(*several, param);
        ASSERT_EQ(parallelCode, 0) << parallelError.toStdString();
        // Had the query run on one connection after all, equal answers would prove nothing about
        // joining ranges.
        EXPECT_GT(ranges, 1) << "read on one connection";
        EXPECT_TRUE(answer == expected) << "the answers differ";
    }
    {
        // Every thread of the work pool busy until the query has ended: no
        // worker can start, and the ranges are read in order on this thread.
        std::mutex lock;
        // Declared ahead of the holders, like the mutex and the flags, so that all of them outlive
        // the tasks that use them.
        std::condition_variable changed;
        int holding = 0;
        bool release = false;
        std::vector<std::unique_ptr<TPooledTask>> holders;
        // Ends before the holders, on every way out.
        struct TRelease {
            std::mutex& Lock;
            std::condition_variable& Changed;
            bool& Release;
            // The flag is set under the mutex. Otherwise a holder that had just found it false,
            // but was not yet asleep, could miss the notification and wait for good.
            ~TRelease() {
                {
                    const std::lock_guard<std::mutex> guard(Lock);
                    Release = true;
                }
                Changed.notify_all();
            }
        } releaseAtEnd{lock, changed, release};
        const int threads = WorkPool().maxThreadCount();
        for (int t = 0; t < threads; ++t)
            holders.push_back(std::make_unique<TPooledTask>(WorkPool(), [&] {
                // Waiting on the condition gives up the mutex, so the other holders can count
                // themselves while this one keeps its pool thread occupied.
                std::unique_lock<std::mutex> guard(lock);
                ++holding;
                changed.notify_all();
                changed.wait(guard, [&] { return release; });
            }));
        {
            std::unique_lock<std::mutex> guard(lock);
            // The queries may start only when every pool thread is known to be taken. The limit
            // turns a pool that cannot run all the holders into a failed test instead of a hang.
            ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(60),
                                         [&] { return holding == threads; }));
        }
        const auto [code, expected, error] = ask(*one, cases[0]);
        ranges = 0;
        const auto [parallelCode, answer, parallelError] = ask(*several, cases[0]);
        ASSERT_EQ(code, 0) << error.toStdString();
        ASSERT_EQ(parallelCode, 0) << parallelError.toStdString();
        // The query is still divided although no worker is free, so this run covers the ranges
        // being read one after another.
        EXPECT_GT(ranges, 1) << "read as one range";
        EXPECT_TRUE(answer == expected) << "the answers differ";
    }

    // A text amount in the last account set's first row.
    {
        // The connection and its query live in this block because Qt wants no object still using a
        // connection when removeDatabase is called.
        QSqlDatabase writer =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("parallel-writer"));
        writer.setDatabaseName(file);
        ASSERT_TRUE(writer.open());
        QSqlQuery update(writer);
        // Damages a single row, the earliest of the last account set, so the other ranges read
        // without trouble and have rows ready when the bad one is met.
        ASSERT_TRUE(update.exec(
            QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = 'abc' WHERE rowid = (SELECT rowid "
                           "FROM lw_fxjjthbtz WHERE l_ztbh = %1 ORDER BY d_rq LIMIT 1)")
                .arg(books.last())));
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("parallel-writer"));
    const auto [code, expected, error] = ask(*one, cases[0]);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(error.contains(QStringLiteral("[en_je] 为 \"abc\""))) << error.toStdString();
    const auto [parallelCode, answer, parallelError] = ask(*several, cases[0]);
    EXPECT_EQ(parallelCode, code);
    // The good rows of the other ranges must not come out as a partial answer, and the message
    // must be the same however many connections took part.
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(parallelError, error);
}
