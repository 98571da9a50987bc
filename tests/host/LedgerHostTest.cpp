// lwhost with the ledger: the dump of real rows under the filters given, the
// window a person gets without arguments (and without a display), and the
// export of the shown grid into a workbook through the window's export
// action.
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "HostRun.h"

namespace {

using TLedgerRun = THostRun;

// gtest builds a fresh fixture for each test, so every test has its own temporary home, while the
// runs inside one test share that home and the ledger file in it.
class LedgerHostTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no host is started over a missing
    // folder.
    void SetUp() override { ASSERT_TRUE(FHome.isValid()); }

    // The database option goes in front of the caller's arguments, so every run reads this test's
    // own ledger. With `display` false the child loses the variables that lead Qt to a screen;
    // QT_QPA_PLATFORM goes too, because it would choose a platform by itself.
    TLedgerRun Run(const QStringList& arguments, bool display = true) const {
        QProcessEnvironment env = HostEnvironment(FHome.path());
        // LC_ALL outranks LANG and the other LC_ variables, so the tester's locale does not reach
        // the host.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        if (!display) {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(QString::fromLatin1(name));
        }
        return RunHostProgram(
            QStringLiteral(LW_HOST_EXE),
            QStringList{QStringLiteral("--database"), QStringLiteral("sqlite:") + Db()} + arguments,
            env);
    }

    QString Db() const { return FHome.filePath(QStringLiteral("ledger.db")); }

    QTemporaryDir FHome;
};

double Number(const QString& shown) {
    return QString(shown).remove(QLatin1Char(',')).toDouble();
}

// The row lines of a dump (the titles dropped), each cell checked against
// the ledger's display rules.
QList<QStringList> Rows(const QString& out) {
    QStringList lines = WithoutFooter(out.trimmed().split(QLatin1Char('\n')));
    QList<QStringList> rows;
    // A function that returns a value cannot use ASSERT_, so the failure is added by hand and the
    // empty list lets callers stop at their own check.
    if (lines.isEmpty() || !lines[0].startsWith(QStringLiteral("账套\t日期\t类型\t"))) {
        ADD_FAILURE() << "no titles: " << out.toStdString();
        return rows;
    }
    // Thousands must be grouped and at least two decimals shown: "1,234.50" passes, "1234.50" and
    // "1,234.5" do not.
    static const QRegularExpression amount(
        QStringLiteral("^-?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2,10}$"));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        EXPECT_EQ(cells.size(), 8) << lines[i].toStdString();
        // EXPECT_EQ does not stop the loop. Skipping the row keeps the indexes below in range and
        // promises callers eight cells in every row.
        if (cells.size() != 8)
            continue;
        for (int c = 3; c < 8; ++c)
            EXPECT_TRUE(amount.match(cells[c]).hasMatch()) << cells[c].toStdString();
        rows << cells;
    }
    return rows;
}

TEST_F(LedgerHostTest, DumpShowsTheRowsOfTheFiltersGiven) {
    const TLedgerRun all = Run({QStringLiteral("--dump")});
    ASSERT_EQ(all.ExitCode, 0) << all.Err.toStdString();
    const QList<QStringList> everything = Rows(all.Out);
    ASSERT_FALSE(everything.isEmpty());
    QSet<QString> kinds;
    for (const QStringList& row : everything)
        kinds << row[2];
    // Both kinds must occur in the unfiltered dump, or the --kind filter below would prove
    // nothing.
    EXPECT_EQ(kinds, (QSet<QString>{QStringLiteral("计提"), QStringLiteral("回补")}));
    const QDate last = QDate::fromString(everything.last()[1], Qt::ISODate);
    ASSERT_TRUE(last.isValid()) << everything.last()[1].toStdString();

    // The range hangs on the data, not on today's date. addMonths() falls back to the month's last
    // day where needed: 2026-08-31 gives 2026-02-28.
    const QDate from = last.addMonths(-6);
    const TLedgerRun run =
        Run({QStringLiteral("--dump"), QStringLiteral("--books"), QStringLiteral("3"),
             QStringLiteral("--kind"), QStringLiteral("1"), QStringLiteral("--from"),
             from.toString(Qt::ISODate), QStringLiteral("--to"), last.toString(Qt::ISODate)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QList<QStringList> rows = Rows(run.Out);
    ASSERT_FALSE(rows.isEmpty()) << run.Out.toStdString();
    // Fewer rows than the full dump shows that the filters really dropped some.
    EXPECT_LT(rows.size(), everything.size());
    QString previous;
    for (const QStringList& row : rows) {
        EXPECT_TRUE(row[0].startsWith(QStringLiteral("3_"))) << row[0].toStdString();
        // Something must follow the "3_" prefix.
        EXPECT_GT(row[0].size(), 2);
        EXPECT_EQ(row[2], QStringLiteral("计提"));
        const QDate day = QDate::fromString(row[1], Qt::ISODate);
        EXPECT_TRUE(day >= from && day <= last) << row[1].toStdString();
        // ISO dates sort as text just as they do as dates. The comparison is strict, so two rows
        // of the same day fail as well.
        EXPECT_GT(row[1], previous) << "rows out of date order";
        previous = row[1];
        // amount = base x ratio / 100, as shown (the amount to 2 decimals or more).
        EXPECT_NEAR(Number(row[7]), Number(row[4]) * Number(row[6]) / 100, 0.01)
            << row.join(' ').toStdString();
    }
}

TEST_F(LedgerHostTest, WithoutArgumentsTheWindowOpensOnRows) {
    const TLedgerRun run = Run({}, false);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList lines = run.Out.trimmed().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << run.Out.toStdString();
    // The first line says there is no display, the last names the picture;
    // between them the grid.
    lines.removeFirst();
    lines.removeLast();
    // Three lines of output pass the check above but leave one line here, which is at best the
    // titles, so Rows() comes back empty and the test fails.
    EXPECT_FALSE(Rows(lines.join(QLatin1Char('\n'))).isEmpty()) << run.Out.toStdString();
}

TEST_F(LedgerHostTest, ExportWritesTheWorkbook) {
    struct TCase {
        const char* Name;
        QByteArray Magic;
    };
    // The suffix of the name is all that differs between the two runs. Magic holds the bytes the
    // file has to begin with, two for the first and eight for the second, so reading eight serves
    // both.
    const TCase cases[] = {{"ledger.xlsx", QByteArray("PK")},
                           {"ledger.xls", QByteArray::fromHex("D0CF11E0A1B11AE1")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = FHome.filePath(QString::fromLatin1(c.Name));
        const TLedgerRun run = Run({QStringLiteral("--export"), file});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(8).startsWith(c.Magic));
        // The right first bytes alone are not enough; a bare header would fail here.
        EXPECT_GT(f.size(), 1000);
    }
}

TEST_F(LedgerHostTest, ExportFailuresSayWhy) {
    EXPECT_TRUE(Run({QStringLiteral("--help")}).Out.contains(QStringLiteral("--export FILE.xls")));
    // The library cannot write there: its own words, exit code 1.
    TLedgerRun run = Run({QStringLiteral("--export"), QStringLiteral("/proc/ledger.xlsx")});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("lwhost: 导出Excel: "))) << run.Err.toStdString();
    // A name that is no workbook, or a folder that is missing: exit code 2.
    for (const QString& file : {FHome.filePath(QStringLiteral("ledger.csv")),
                                FHome.filePath(QStringLiteral("missing/ledger.xls"))}) {
        run = Run({QStringLiteral("--export"), file});
        EXPECT_EQ(run.ExitCode, 2) << file.toStdString();
        // The message has to open the error output, a stricter check than the contains() above.
        EXPECT_TRUE(run.Err.trimmed().startsWith(QStringLiteral("lwhost: --export: ")))
            << run.Err.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

} // namespace
