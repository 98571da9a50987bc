// Damaged data and out-of-range settings, through lwhost as a script runs
// it: ledger cells that are not what their columns hold, an account set
// beyond 32 bits, a damaged dictionary table, an accounting-date step that
// leaves the date pickers' range, option values out of range. Each gives one
// message that names the value, a headless run that met it exits 1 after its
// output (2 for the command line), and nothing is shown as data that the
// database does not hold.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstring>

#include "ReliabilityHost.h"

namespace {

// lwhost's own lines on standard error (Qt's notes about the user's folders
// left out).
QStringList HostLines(const QString& err) {
    QStringList lines;
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QStringLiteral("QStandardPaths:")))
            lines << line;
    return lines;
}

class LedgerDataFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FHome.isValid());
        FGood = Path("good.db");
        const THostRun run = RunHost(
            FHome.path(), {QStringLiteral("--init-database"), QStringLiteral("sqlite:") + FGood,
                           QStringLiteral("--seed-rows"), QStringLiteral("40")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    }

    QString Path(const char* name) const { return FHome.filePath(QString::fromLatin1(name)); }

    // A copy of the good database changed by `statements`, with the ledger
    // table made again without column types or constraints first, so that
    // any value can go into any cell (as in a damaged or foreign-made file).
    QString Damaged(const QStringList& statements) {
        const QString file = Path("bad.db");
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(FGood, file));
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            for (const QString& statement :
                 QStringList{QStringLiteral("ALTER TABLE lw_fxjjthbtz RENAME TO old_rows"),
                             QStringLiteral("CREATE TABLE lw_fxjjthbtz (l_ztbh, d_rq, l_tzlb, "
                                            "en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, en_je)"),
                             QStringLiteral("INSERT INTO lw_fxjjthbtz SELECT * FROM old_rows"),
                             QStringLiteral("DROP TABLE old_rows")} +
                     statements)
                EXPECT_TRUE(query.exec(statement))
                    << statement.toStdString() << ": " << query.lastError().text().toStdString();
            query.clear();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        return file;
    }

    THostRun Dump(const QString& file, const QStringList& more = {}) const {
        return RunHost(FHome.path(),
                       QStringList{QStringLiteral("--database"), QStringLiteral("sqlite:") + file,
                                   QStringLiteral("--dump"), QStringLiteral("--from"),
                                   QStringLiteral("1900-01-01")} +
                           more);
    }

    QTemporaryDir FHome;
    QString FGood;
};

// The first ledger row (by rowid) gets `value` in `column`.
QString SetFirst(const char* column, const QString& value) {
    return QStringLiteral("UPDATE lw_fxjjthbtz SET %1 = %2 WHERE rowid = "
                          "(SELECT MIN(rowid) FROM lw_fxjjthbtz)")
        .arg(QString::fromLatin1(column), value);
}

TEST_F(LedgerDataFaultsTest, CellsThatAreNotWhatTheirColumnHoldsRefuseTheWholeAnswer) {
    const THostRun good = Dump(FGood);
    ASSERT_EQ(good.ExitCode, 0) << good.Err.toStdString();
    const int goodLines = static_cast<int>(good.Out.count(QLatin1Char('\n')));
    ASSERT_GT(goodLines, 10);

    // The window's column titles: the message names a column by its title.
    const QStringList titles = good.Out.section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    struct TCase {
        const char* Column;
        QString Value; // SQL
        QString Shown; // how the message shows it (empty: the row is taken)
        const char* Title;
    };
    const QString manyDigits = QStringLiteral("'1%1'").arg(QString(1000, u'0'));
    const QString longFraction = QStringLiteral("'0.5%1'").arg(QString(400, u'3'));
    const TCase cases[] = {
        {"en_je", QStringLiteral("'abc'"), QStringLiteral("\"abc\""), "金额"},
        {"en_je", QStringLiteral("'Infinity'"), QStringLiteral("\"Infinity\""), "金额"},
        {"en_je", QStringLiteral("'NaN'"), QStringLiteral("\"NaN\""), "金额"},
        {"en_jtjz", manyDigits, QStringLiteral("（共 1001 个字符）"), "计提基准"},
        {"en_jtbl", QStringLiteral("''"), QStringLiteral("\"\""), "计提比例(%)"},
        {"en_jtbl", QStringLiteral("'12' || char(10) || '34'"), QStringLiteral("\"12?34\""),
         "计提比例(%)"},
        {"l_tzlb", QStringLiteral("7"), QStringLiteral("\"7\""), "类型"},
        {"l_tzlb", QStringLiteral("'accrual'"), QStringLiteral("\"accrual\""), "类型"},
        {"l_tzlb", QStringLiteral("NULL"), QStringLiteral("NULL"), "类型"},
        {"l_tzlb", QStringLiteral("1.5"), QStringLiteral("\"1.5\""), "类型"},
        {"d_rq", QStringLiteral("'2026-06-31'"), QStringLiteral("\"2026-06-31\""), "日期"},
        {"d_rq", QStringLiteral("'2024-02-30'"), QStringLiteral("\"2024-02-30\""), "日期"},
        // Days outside every range the window can ask for: once they
        // vanished from the grid and the totals.
        {"d_rq", QStringLiteral("45322"), QStringLiteral("\"45322\""), "日期"},
        {"d_rq", QStringLiteral("45322.5"), QStringLiteral("\"45322.5\""), "日期"},
        {"d_rq", QStringLiteral("'0099-12-31'"), QStringLiteral("\"0099-12-31\""), "日期"},
        {"d_rq", QStringLiteral("'10000-01-01'"), QStringLiteral("\"10000-01-01\""), "日期"},
        {"d_rq", QStringLiteral("'yesterday'"), QStringLiteral("\"yesterday\""), "日期"},
        {"d_rq", QStringLiteral("NULL"), QStringLiteral("NULL"), "日期"},
        {"d_rq", QStringLiteral("x'32303234'"), QStringLiteral("\"2024\""), "日期"},
        // Taken: a NULL amount shows empty, more digits than a double holds
        // are rounded, a day with a time of day is that day.
        {"en_je", QStringLiteral("NULL"), QString(), ""},
        {"en_zcfe", longFraction, QString(), ""},
        {"d_rq", QStringLiteral("'9999-12-31 10:00:00'"), QString(), ""},
        {"d_rq", QStringLiteral("'0100-01-01'"), QString(), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " = " + c.Value.left(40).toStdString());
        const THostRun run = Dump(Damaged({SetFirst(c.Column, c.Value)}));
        const QStringList lines = HostLines(run.Err);
        std::printf("[ %s = %s ] exit %d: %s\n", c.Column, qPrintable(c.Value.left(20)),
                    run.ExitCode, qPrintable(lines.join(QStringLiteral(" | ")).left(300)));
        if (c.Shown.isEmpty()) {
            EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            // A valid day outside the shown range is no row of the grid.
            const bool outside = std::strcmp(c.Column, "d_rq") == 0;
            EXPECT_EQ(run.Out.count(QLatin1Char('\n')), goodLines - (outside ? 1 : 0));
            continue;
        }
        EXPECT_EQ(run.ExitCode, 1);
        ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
        const QString& line = lines[0];
        EXPECT_TRUE(line.contains(Path("bad.db"))) << line.toStdString();
        // In the window's words: the row by its key's titles, the column by
        // its title with the field name in brackets, then the value.
        EXPECT_TRUE(line.contains(QStringLiteral("台账中账套 \""))) << line.toStdString();
        const QString title = QString::fromUtf8(c.Title);
        EXPECT_TRUE(titles.contains(title)) << c.Title << " is no column title of the window";
        EXPECT_TRUE(
            line.contains(QStringLiteral("%1 [%2] 为 ").arg(title, QString::fromLatin1(c.Column))))
            << line.toStdString();
        EXPECT_TRUE(line.contains(c.Shown)) << line.toStdString();
        // Only the titles: no row of the refused answer is shown.
        EXPECT_EQ(run.Out.count(QLatin1Char('\n')), 1) << run.Out.toStdString();
    }
}

// An account set whose number does not fit 32 bits is refused by name, not
// read as 0 with its rows gone.
TEST_F(LedgerDataFaultsTest, AnAccountSetBeyond32BitsIsRefusedByName) {
    const QString big = QStringLiteral("1099511627776");
    const QString file = Damaged(
        {QStringLiteral("UPDATE lw_fxjjthbtz SET l_ztbh = %1 WHERE l_ztbh = 1").arg(big),
         QStringLiteral("UPDATE lw_user_grant SET l_ztbh = %1 WHERE l_ztbh = 1").arg(big),
         QStringLiteral("UPDATE lw_account_set SET l_ztbh = %1 WHERE l_ztbh = 1").arg(big)});
    const THostRun run = Dump(file);
    const QStringList lines = HostLines(run.Err);
    EXPECT_EQ(run.ExitCode, 1);
    ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
    EXPECT_TRUE(lines[0].contains(big)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("l_ztbh"))) << lines[0].toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
}

// The dictionary table damaged: the ledger still opens, with bare
// account-set numbers, after one warning that names the dictionary and the
// cause; the run exits 1 after its output.
TEST_F(LedgerDataFaultsTest, ADamagedDictionaryIsWarnedOnceAndTheLedgerStillShows) {
    struct TCase {
        const char* Name;
        QString Statement;
        const char* Cause;
    };
    const TCase cases[] = {
        {"table gone", QStringLiteral("DROP TABLE lw_dictionary"), "lw_dictionary"},
        {"name gone", QStringLiteral("DELETE FROM lw_dictionary_name"), "unknown dictionary"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const THostRun run = Dump(Damaged({c.Statement}));
        const QStringList lines = HostLines(run.Err);
        std::printf("[ dictionary: %s ] exit %d: %s\n", c.Name, run.ExitCode,
                    qPrintable(lines.join(QStringLiteral(" | "))));
        EXPECT_EQ(run.ExitCode, 1);
        ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("无法读取字典“用户账套”")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QString::fromLatin1(c.Cause))) << lines[0].toStdString();
        const QStringList rows = run.Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(rows.size(), 10);
        // The account-set column shows the bare number.
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("1\t"))) << rows[1].toStdString();
    }
}

// A bad AccountDateStep: one message naming the file's key and the value,
// the step taken as 0 (the window opens on today's date), exit 1 headless.
TEST_F(LedgerDataFaultsTest, AnAccountDateStepOutsideTheRangeIsSaidOnceAndTakenAsZero) {
    // The INI file lies beside the host executable: a copy of the host in a
    // folder of the test's own.
    const QString bin = FHome.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QDir built(QFileInfo(QStringLiteral(LW_HOST_EXE)).absolutePath());
    for (const QString& name :
         built.entryList({QStringLiteral("lwhost"), QStringLiteral("lib*.so*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(bin).filePath(name)));
    const QString host = QDir(bin).filePath(QStringLiteral("lwhost"));
    for (const char* step : {"2147483647", "-2147483648", "3000000", "-800000"}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(WriteAll(QDir(bin).filePath(QStringLiteral("lwhost.ini")),
                             QByteArray("[SysInfo]\r\nAccountDateStep=") + step + "\r\n"));
        const THostRun run =
            RunHost(FHome.path(),
                    {QStringLiteral("--database"), QStringLiteral("sqlite:") + FGood,
                     QStringLiteral("--screenshot"), FHome.filePath(QStringLiteral("w.png"))},
                    {}, host);
        const QStringList lines = HostLines(run.Err);
        std::printf("[ AccountDateStep=%s ] exit %d: %s\n", step, run.ExitCode,
                    qPrintable(lines.join(QStringLiteral(" | "))));
        EXPECT_EQ(run.ExitCode, 1);
        ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
        EXPECT_TRUE(
            lines[0].contains(QStringLiteral("AccountDateStep=") + QString::fromLatin1(step)))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("按 0 天处理"))) << lines[0].toStdString();
        EXPECT_TRUE(QFile::exists(FHome.filePath(QStringLiteral("w.png"))));
    }
    // A step inside the range is no error.
    ASSERT_TRUE(WriteAll(QDir(bin).filePath(QStringLiteral("lwhost.ini")),
                         QByteArray("[SysInfo]\r\nAccountDateStep=-1\r\n")));
    const THostRun fine = RunHost(
        FHome.path(),
        {QStringLiteral("--database"), QStringLiteral("sqlite:") + FGood, QStringLiteral("--dump")},
        {}, host);
    EXPECT_EQ(fine.ExitCode, 0) << fine.Err.toStdString();
}

// Option values outside what the host supports: exit 2, one line that names
// the option and the value.
TEST_F(LedgerDataFaultsTest, OptionValuesOutOfRangeExit2NamingTheOptionAndValue) {
    const QStringList cases[] = {
        {QStringLiteral("--from"), QStringLiteral("0099-12-31")},
        {QStringLiteral("--to"), QStringLiteral("0000-01-01")},
        {QStringLiteral("--from"), QStringLiteral("10000-01-01")},
        {QStringLiteral("--seed-rows"), QStringLiteral("99999999999")},
        {QStringLiteral("--kind"), QStringLiteral("7")},
        {QStringLiteral("--database"), QStringLiteral("postgresql://u@h/db?lock_timeout=0")},
        {QStringLiteral("--database"),
         QStringLiteral("postgresql://u@h/db?statement_timeout=999999")},
        {QStringLiteral("--database"), QStringLiteral("sqlite:/dev/null")},
    };
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(' ').toStdString());
        const THostRun run = RunHost(FHome.path(), c + QStringList{QStringLiteral("--dump")});
        const QStringList lines = HostLines(run.Err);
        EXPECT_EQ(run.ExitCode, 2);
        ASSERT_EQ(lines.size(), 1) << run.Err.toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("lwhost: ") + c[0] + QLatin1Char(':')))
            << lines[0].toStdString();
        const QString value = c[1].contains(QLatin1Char('=')) ? c[1].section(QLatin1Char('='), -1)
                                                              : c[1].section(QLatin1Char(':'), -1);
        EXPECT_TRUE(lines[0].contains(value)) << lines[0].toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/dev/null-journal")));
}

} // namespace
