// lwhost's database and export faults, run as a script runs it: a corrupt or
// truncated database file, a database another process holds locked, an
// export killed while it writes, an export that meets a full disk (a file
// size limit). Each gives a clear message on standard error, and no file that
// was there is changed. (A missing database file and a missing export folder
// are covered by tests/host: HostProgramTest.NewSqliteFileIsCreatedAndFilledOnce,
// SampleDatabaseTest.FilesThatAreNoLedgerDatabaseAreRefusedUntouched,
// LedgerHostTest.ExportFailuresSayWhy.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

#include "ReliabilityHost.h"

namespace {

// lwhost's own last line on standard error (Qt's warnings left out).
QString HostLine(const QString& err) {
    const QStringList lines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line)
        if (line->startsWith(QStringLiteral("lwhost: ")))
            return *line;
    return err.trimmed();
}

class HostFaultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FHome.isValid()); }

    QString Path(const char* name) const { return FHome.filePath(QString::fromLatin1(name)); }

    // A ledger database made by lwhost with `rows` rows.
    void MakeDatabase(const QString& file, int rows) {
        const THostRun run = RunHost(
            FHome.path(), {QStringLiteral("--init-database"), QStringLiteral("sqlite:") + file,
                           QStringLiteral("--seed-rows"), QString::number(rows)});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    }

    THostRun Dump(const QString& file) const {
        return RunHost(FHome.path(), {QStringLiteral("--database"),
                                      QStringLiteral("sqlite:") + file, QStringLiteral("--dump")});
    }

    // An existing workbook that a failed export must leave as it is.
    QByteArray OldWorkbook(const QString& file) {
        const THostRun run = RunHost(FHome.path(), {QStringLiteral("--database"),
                                                    QStringLiteral("sqlite:") + Path("small.db"),
                                                    QStringLiteral("--export"), file});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return ReadAll(file);
    }

    // Files in the home folder other than those named.
    QStringList Leftovers(const QStringList& known) const {
        QStringList left;
        for (const QString& name : QDir(FHome.path()).entryList(QDir::Files | QDir::Hidden))
            if (!known.contains(name))
                left << name;
        return left;
    }

    QTemporaryDir FHome;
};

TEST_F(HostFaultsTest, BadDatabaseFilesGiveAClearMessageAndStayAsTheyWere) {
    const QString good = Path("good.db");
    MakeDatabase(good, 500);
    const QByteArray bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 8192);
    struct TCase {
        const char* Name;
        QByteArray Content;
    };
    const TCase cases[] = {
        {"pages overwritten (header kept)",
         bytes.left(100) + QByteArray(bytes.size() - 100, '\x5a')},
        {"truncated to half", bytes.left(bytes.size() / 2 / 4096 * 4096 + 1000)},
        {"header only", bytes.left(100)},
        {"zero-filled", QByteArray(bytes.size(), '\0')},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Path("bad.db");
        ASSERT_TRUE(WriteAll(file, c.Content));
        const THostRun run = Dump(file);
        const QString err = HostLine(run.Err);
        std::printf("[ database: %s ] exit %d: %s\n", c.Name, run.ExitCode, qPrintable(err));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(file)) << "the file is not named: " << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("cannot be read"))) << err.toStdString();
        EXPECT_EQ(ReadAll(file), c.Content) << "the file was changed";
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    }
}

TEST_F(HostFaultsTest, DatabaseLockedByAnotherProcessGivesAClearMessage) {
    const QString file = Path("locked.db");
    MakeDatabase(file, 300);
    const QByteArray before = ReadAll(file);
    THostRun run;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lk"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            << query.lastError().text().toStdString();
        run = Dump(file);
        query.exec(QStringLiteral("ROLLBACK"));
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lk"));
    const QString err = HostLine(run.Err);
    std::printf("[ database locked ] exit %d: %s\n", run.ExitCode, qPrintable(err));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: "))) << err.toStdString();
    EXPECT_TRUE(err.contains(file)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("lock"), Qt::CaseInsensitive)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("cannot be read"))) << err.toStdString();
    EXPECT_EQ(ReadAll(file), before);
    // Free again, it reads.
    EXPECT_EQ(Dump(file).ExitCode, 0);
}

// The export killed while it writes: the workbook that was there is intact,
// no partial workbook takes its name.
TEST_F(HostFaultsTest, ExportKilledWhileWritingLeavesTheOldWorkbook) {
    MakeDatabase(Path("small.db"), 50);
    const QString target = Path("ledger.xlsx");
    const QByteArray old = OldWorkbook(target);
    ASSERT_TRUE(old.startsWith("PK"));
    const QString big = Path("big.db");
    MakeDatabase(big, 200000);

    QProcess process;
    process.setProcessEnvironment(HostEnvironment(FHome.path()));
    process.start(QStringLiteral(LW_HOST_EXE),
                  {QStringLiteral("--database"), QStringLiteral("sqlite:") + big,
                   QStringLiteral("--export"), target});
    ASSERT_TRUE(process.waitForStarted(30000));
    const QStringList known = {QStringLiteral("small.db"), QStringLiteral("big.db"),
                               QStringLiteral("ledger.xlsx")};
    const bool tempSeen = QTest::qWaitFor(
        [&] { return !Leftovers(known).isEmpty() || process.state() == QProcess::NotRunning; },
        60000);
    const bool wasWriting = tempSeen && process.state() != QProcess::NotRunning;
    process.kill(); // SIGKILL
    process.waitForFinished(30000);
    std::printf("[ export killed ] writing when killed: %s; files left: %s\n",
                wasWriting ? "yes" : "no", qPrintable(Leftovers(known).join(' ')));
    EXPECT_TRUE(wasWriting) << "the export ended before it could be killed";
    EXPECT_EQ(ReadAll(target), old) << "the old workbook was damaged";
    for (const QString& left : Leftovers(known))
        EXPECT_TRUE(left.startsWith(QStringLiteral(".ledger.xlsx.")) &&
                    left.endsWith(QStringLiteral(".tmp")))
            << "a partial file under another name: " << left.toStdString();
}

// A full disk, as a file-size limit of the lwhost process: a clear message,
// the old workbook intact, no partial file left.
TEST_F(HostFaultsTest, ExportOnAFullDiskLeavesTheOldWorkbookAndNoPartialFile) {
    MakeDatabase(Path("small.db"), 50);
    const QString big = Path("big.db");
    MakeDatabase(big, 20000);
    const QStringList known = {QStringLiteral("small.db"), QStringLiteral("big.db"),
                               QStringLiteral("ledger.xlsx"), QStringLiteral("ledger.xls")};
    for (const char* name : {"ledger.xlsx", "ledger.xls"}) {
        SCOPED_TRACE(name);
        const QString target = FHome.filePath(QString::fromLatin1(name));
        const QByteArray old = OldWorkbook(target);
        ASSERT_GT(old.size(), 1000);
        const THostRun run = RunHost(FHome.path(),
                                     {QStringLiteral("--database"), QStringLiteral("sqlite:") + big,
                                      QStringLiteral("--export"), target},
                                     [](QProcess& p) {
                                         p.setChildProcessModifier([] {
                                             // Writes beyond 64 KB fail with EFBIG instead of a
                                             // signal.
                                             std::signal(SIGXFSZ, SIG_IGN);
                                             const rlimit limit{64 * 1024, 64 * 1024};
                                             setrlimit(RLIMIT_FSIZE, &limit);
                                         });
                                     });
        const QString err = HostLine(run.Err);
        std::printf("[ export, full disk: %s ] exit %d: %s\n", name, run.ExitCode, qPrintable(err));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: 导出Excel: "))) << err.toStdString();
        EXPECT_EQ(ReadAll(target), old) << "the old workbook was damaged";
        EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();
    }
}

} // namespace
