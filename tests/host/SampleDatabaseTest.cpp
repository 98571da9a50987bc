// The sample database the host creates: consistent amounts, both kinds,
// two years of month ends, grants from 0 to 3, the account sets and
// dictionaries the user sees; a sample of a given size; and files that are
// no ledger database are refused and left as they were.
#include <QDate>
#include <QFile>
#include <QSet>
#include <cmath>

#include "LedgerDatabaseFixture.h"
#include "host/SampleLedger.h"
#include "rtl/SysUtils.h"

namespace {

// A file that cannot be opened gives an empty array, so a file that has vanished also differs from
// the non-empty bytes read earlier.
QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT ends this helper, not the test that called it. The file is closed on return, so
// a later reader sees all the bytes.
void WriteAll(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

using SampleDatabaseTest = LedgerDatabaseFixture;

TEST_F(SampleDatabaseTest, AmountsFollowTheRuleWithinRounding) {
    // Opened here because the test walks through rows, while Check answers a single value. Under
    // the name CheckConnection it is used again by the Check calls below and closed by TearDown.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), CheckConnection);
    db.setDatabaseName(FFile);
    ASSERT_TRUE(db.open());
    QSqlQuery rows(db);
    // The values are read below by their position in this list, so a change of the column order
    // must be made in both places.
    ASSERT_TRUE(rows.exec(
        QStringLiteral("SELECT l_ztbh, d_rq, l_tzlb, en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, en_je "
                       "FROM lw_fxjjthbtz")));
    int count = 0;
    QSet<QPair<int, int>> kinds;
    while (rows.next()) {
        ++count;
        const double unit = rows.value(3).toDouble(), base = rows.value(4).toDouble(),
                     units = rows.value(5).toDouble(), ratio = rows.value(6).toDouble(),
                     amount = rows.value(7).toDouble();
        SCOPED_TRACE(rows.value(0).toString().toStdString() + " " +
                     rows.value(1).toString().toStdString());
        // 0.005 is half of the last of two decimals, the most that rounding can move a value. The
        // relative part leaves room for floating-point error in large values: a base of 50,000,000
        // adds 0.05.
        EXPECT_NEAR(base, unit * units, 0.005 + 1e-9 * base);
        EXPECT_NEAR(amount, base * ratio / 100.0, 0.005 + 1e-9 * amount);
        // Realistic magnitudes: net values near 1, tens of millions of units
        // and more, ratios of hundredths of a percent, amounts above zero.
        EXPECT_GT(unit, 0.9);
        EXPECT_LT(unit, 1.5);
        EXPECT_GT(units, 1e7);
        EXPECT_GT(ratio, 0.0);
        EXPECT_LT(ratio, 1.0);
        EXPECT_GT(amount, 0.0);
        const QDate day = QDate::fromString(rows.value(1).toString(), Qt::ISODate);
        ASSERT_TRUE(day.isValid());
        EXPECT_EQ(day.day(), day.daysInMonth()) << "not a month end";
        // Pairs of account set and kind: the 192 rows come down to the 12 pairs that the loop
        // below looks for.
        kinds.insert({rows.value(0).toInt(), rows.value(2).toInt()});
    }
    // Six account sets, each with 24 month-end accruals and 8 quarter-end
    // write-backs.
    EXPECT_EQ(count, 6 * (24 + 8));
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(kinds.contains({n, 1})) << n;
        EXPECT_TRUE(kinds.contains({n, 2})) << n;
    }
    // Counted over all account sets together: if the sets had different accrual dates, there would
    // be more than 24.
    EXPECT_EQ(
        Check(QStringLiteral("SELECT COUNT(DISTINCT d_rq) FROM lw_fxjjthbtz WHERE l_tzlb = 1"))
            .toInt(),
        24);
    // The last month end is at most a month before the database's date.
    const QDate last = QDate::fromString(
        Check(QStringLiteral("SELECT MAX(d_rq) FROM lw_fxjjthbtz")).toString(), Qt::ISODate);
    // Compared with the database's own date, not the test's clock. The extra day matters when the
    // last month end is exactly one month back: for 2024-03-30 the month before gives 2024-02-29,
    // which must still pass, so the limit is 2024-02-28.
    const QDate today = DateTimeToQDate(FDatabase->DatabaseDate());
    EXPECT_LE(last, today);
    EXPECT_GT(last, today.addMonths(-1).addDays(-1));
}

TEST_F(SampleDatabaseTest, TheUserSeesFiveAccountSetsWithEveryGrant) {
    const TAccountBooks books = FDatabase->AccountSets();
    // The sample holds six account sets, so one of them is not shown to this user.
    ASSERT_EQ(books.size(), 5);
    QSet<unsigned> grants;
    for (int i = 0; i < books.size(); ++i) {
        EXPECT_EQ(books[i].Number, i + 1);
        EXPECT_FALSE(books[i].Name.isEmpty());
        grants.insert(books[i].Grant);
    }
    // Five sets share four grant values, so one value occurs twice; the set only asks that each is
    // present.
    EXPECT_EQ(grants, (QSet<unsigned>{0, 1, 2, 3}));

    // The dictionary must list the same sets in the same order, with the number as text for its
    // key.
    const auto userBooks = FDatabase->Dictionary(QStringLiteral("用户账套"));
    ASSERT_TRUE(userBooks);
    ASSERT_EQ(userBooks->size(), books.size());
    for (int i = 0; i < books.size(); ++i)
        EXPECT_EQ((*userBooks)[i],
                  (TDictionaryEntry{QString::number(books[i].Number), books[i].Name}));
    EXPECT_TRUE(FDatabase->Dictionary(QStringLiteral("基金账套")));
    EXPECT_TRUE(FDatabase->Dictionary(QStringLiteral("管理账套")));
    EXPECT_EQ(FDatabase->Dictionary(QStringLiteral("用户列表"))->size(), 5);
    // The trailing space is deliberate: a dictionary is found only by its exact name.
    EXPECT_FALSE(FDatabase->Dictionary(QStringLiteral("用户账套 ")));
}

TEST_F(SampleDatabaseTest, SeedRowsReplacesTheSampleWithThatManyRows) {
    // SetUp has already filled this file with the standard sample. That database is closed first,
    // so the file is not open twice while its rows are replaced.
    FDatabase.reset();
    TDatabaseLocation location{TDatabaseLocation::SQLite, FFile};
    FDatabase = OpenLedgerDatabase(location, 2000);
    // At about 755 rows for an account set, 2000 rows fill two sets and part of a third, hence the
    // three sets below.
    EXPECT_EQ(FDatabase->LedgerRowCount(), 2000);
    // Daily accruals and month-end write-backs, account set after account
    // set: about 755 rows each.
    EXPECT_EQ(Check(QStringLiteral("SELECT COUNT(*) FROM lw_account_set")).toInt(), 3);
    EXPECT_GT(Check(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz WHERE l_tzlb = 2")).toInt(),
              40);
    EXPECT_EQ(FDatabase->AccountSets().size(), 3);

    // Opening again keeps it.
    FDatabase.reset();
    // Without a row count an existing ledger must stay as it is, not go back to the 192 rows of
    // the standard sample.
    FDatabase = OpenLedgerDatabase(location);
    EXPECT_EQ(FDatabase->LedgerRowCount(), 2000);
}

TEST_F(SampleDatabaseTest, FilesThatAreNoLedgerDatabaseAreRefusedUntouched) {
    const QString text = FDir.filePath(QStringLiteral("notes.txt"));
    WriteAll(text, QByteArray("these are notes, not a database\n").repeated(200));
    const QByteArray before = ReadAll(text);
    TDatabaseLocation location{TDatabaseLocation::SQLite, text};
    // A try block instead of EXPECT_THROW, because the message is checked too: it has to name the
    // file.
    try {
        OpenLedgerDatabase(location);
        ADD_FAILURE() << "a text file was opened as a database";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(text)) << e.Message().toStdString();
    }
    EXPECT_EQ(ReadAll(text), before);

    // Another program's SQLite database.
    const QString other = FDir.filePath(QStringLiteral("other.sqlite"));
    {
        // The inner block destroys the connection object before removeDatabase, which Qt requires;
        // otherwise it warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("o"));
        db.setDatabaseName(other);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("o"));
    // Read only after the connection is closed, so that these are the file's final bytes.
    const QByteArray otherBefore = ReadAll(other);
    location.Path = other;
    EXPECT_THROW(OpenLedgerDatabase(location), EDatabaseError);
    EXPECT_EQ(ReadAll(other), otherBefore);

    // SQLite creates a missing file but no missing folders, and the host must report that as an
    // error as well.
    location.Path = FDir.filePath(QStringLiteral("missing/folder/ledger.sqlite"));
    EXPECT_THROW(OpenLedgerDatabase(location), EDatabaseError);
}

TEST(SampleLedgerTest, OneDateGivesOneSampleAndLeapDaysWork) {
    // A leap day, the last day of a year and the first, where month and year steps go wrong most
    // easily.
    for (const QDate today : {QDate(2024, 2, 29), QDate(2023, 12, 31), QDate(2025, 1, 1)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        const TSampleLedger a(today, 0), b(today, 0);
        QList<double> first, second;
        QList<QDate> dates;
        a.ForEachRow([&](const TSampleLedgerRow& r) {
            first << r.Amount;
            // One account set and one kind, so that each month end is collected once.
            if (r.AccountSet == 1 && r.Kind == 1)
                dates << r.Date;
        });
        b.ForEachRow([&](const TSampleLedgerRow& r) { second << r.Amount; });
        // Compared exactly, without a tolerance: the same date must give the same amounts in the
        // same order.
        EXPECT_EQ(first, second);
        ASSERT_EQ(dates.size(), 24);
        EXPECT_LE(dates.last(), today);
        // Two years before 2024-02-29 is 2022-02-28, so 24 month ends in a row have to run from
        // 2022-03-31 to 2024-02-29, the day itself included.
        EXPECT_GT(dates.first(), today.addYears(-2));
    }
    // The count asked for is kept exactly, even when it ends partway through an account set.
    EXPECT_EQ(TSampleLedger(QDate(2024, 2, 29), 12345).RowCount(), 12345);
}
