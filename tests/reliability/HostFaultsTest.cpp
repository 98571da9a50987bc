// lwhost's database and export faults, run as a script runs it: a corrupt or
// truncated database file, a database another process holds locked, an
// export killed while it writes, an export that meets a full disk (a file
// size limit). Each gives a clear message on standard error, and no file that
// was there is changed. (A missing database file and a missing export folder
// are covered by tests/host: HostProgramTest.NewSqliteFileIsCreatedAndFilledOnce,
// SampleDatabaseTest.FilesThatAreNoLedgerDatabaseAreRefusedUntouched,
// LedgerHostTest.ExportFailuresSayWhy.)
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The files of `folder` that process `pid` has open, as their descriptors'
// links read with the folder left off: "#<inode> (deleted)" for an unnamed
// (O_TMPFILE) file, "<name> (deleted)" for one unlinked after it was opened.
QStringList OpenFilesIn(qint64 pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    QStringList open;
    for (const QString& fd :
         QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray link(target, static_cast<int>(n));
        if (link.startsWith(prefix) && link.indexOf('/', prefix.size()) < 0)
            open << QFile::decodeName(link.mid(prefix.size()));
    }
    return open;
}

bool IsUnlinked(const QString& open) {
    return open.endsWith(QStringLiteral(" (deleted)"));
}

// Whether an export writing into `folder` is past making its files: it has
// its scratch file open (the .xls writer's sheets, libxlsxwriter's sheet
// data), unlinked, beside the workbook's temporary file, so that no file
// of its is still between being created and being unlinked or locked.
// `workbook`: the temporary file's name, or empty for an unnamed one.
bool WritesWorkbookAndScratch(qint64 pid, const QString& folder, const QString& workbook) {
    const QStringList open = OpenFilesIn(pid, folder);
    const auto unnamed = [](const QString& file) {
        return file.startsWith(u'#') && IsUnlinked(file);
    };
    if (workbook.isEmpty()) {
        // The unnamed workbook, and a second unlinked file: the scratch.
        QStringList unlinked = open.filter(QStringLiteral(" (deleted)"));
        unlinked.removeDuplicates();
        return std::any_of(open.cbegin(), open.cend(), unnamed) && unlinked.size() >= 2;
    }
    return open.contains(workbook) && std::any_of(open.cbegin(), open.cend(), IsUnlinked);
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
// and nothing is left beside it (the workbook is written into an unnamed
// file); the next export writes the workbook and leaves nothing either.
TEST_F(HostFaultsTest, ExportKilledWhileWritingLeavesTheOldWorkbookAndNothingElse) {
    MakeDatabase(Path("small.db"), 50);
    const QString big = Path("big.db");
    MakeDatabase(big, 200000);
    const QStringList known = {QStringLiteral("small.db"), QStringLiteral("big.db"),
                               QStringLiteral("ledger.xlsx"), QStringLiteral("ledger.xls")};
    for (const char* name : {"ledger.xlsx", "ledger.xls"}) {
        SCOPED_TRACE(name);
        const QString target = Path(name);
        const QByteArray old = OldWorkbook(target);
        ASSERT_GT(old.size(), 1000);

        QProcess process;
        process.setProcessEnvironment(HostEnvironment(FHome.path()));
        process.start(QStringLiteral(LW_HOST_EXE),
                      {QStringLiteral("--database"), QStringLiteral("sqlite:") + big,
                       QStringLiteral("--export"), target});
        ASSERT_TRUE(process.waitForStarted(30000));
        // Killed while it writes the sheets: past making its files, whose
        // names stand in the folder for an instant.
        const bool writing =
            QTest::qWaitFor(
                [&] {
                    return WritesWorkbookAndScratch(process.processId(), FHome.path(), {}) ||
                           process.state() == QProcess::NotRunning;
                },
                60000) &&
            process.state() != QProcess::NotRunning;
        process.kill(); // SIGKILL
        process.waitForFinished(30000);
        std::printf("[ export killed: %s ] writing an unnamed file when killed: %s; files "
                    "left: %s\n",
                    name, writing ? "yes" : "no", qPrintable(Leftovers(known).join(' ')));
        EXPECT_TRUE(writing) << "the export ended before it could be killed";
        EXPECT_EQ(ReadAll(target), old) << "the old workbook was damaged";
        EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();
    }
}

// Named temporary files of an export (where the file system refuses unnamed
// ones): a stale one, that no writer holds, goes with the next export of the
// same workbook; one that a live writer holds locked stays, as do files of
// other names.
TEST_F(HostFaultsTest, StaleNamedExportFilesGoOnlyWhenNoWriterHoldsThem) {
    MakeDatabase(Path("small.db"), 50);
    const QString target = Path("ledger.xlsx");
    const QString stale = Path(".ledger.xlsx.k1l2m3.tmp");
    const QString emptyStale = Path(".ledger.xlsx.e0e0e0.tmp");
    const QString held = Path(".ledger.xlsx.h4e5l6.tmp");
    const QString other = Path(".other.xlsx.k1l2m3.tmp");
    // A writer creates its file without permissions and gives them once it
    // holds the lock: such a file stays while it is brand new.
    const QString creating = Path(".ledger.xlsx.c7r8e9.tmp");
    const QString killedCreating = Path(".ledger.xlsx.c0r0e0.tmp");
    for (const QString& file : {stale, held, other})
        ASSERT_TRUE(WriteAll(file, QByteArray("PK partial workbook").repeated(100)));
    for (const QString& file : {emptyStale, creating, killedCreating})
        ASSERT_TRUE(WriteAll(file, QByteArray()));
    const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
    for (const QString& file : {emptyStale, killedCreating}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    for (const QString& file : {creating, killedCreating})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // The file being created stays brand new however long the host takes to
    // start (a loaded machine): it is touched until the export is done.
    QProcess process;
    StartHost(process, QStringLiteral(LW_HOST_EXE),
              {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
               QStringLiteral("--export"), target},
              HostEnvironment(FHome.path()));
    ASSERT_TRUE(process.waitForStarted(30000));
    const QByteArray creatingName = QFile::encodeName(creating);
    const QDeadlineTimer deadline(120000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        ::utimensat(AT_FDCWD, creatingName.constData(), nullptr, 0);
        process.waitForFinished(50);
    }
    ::close(lock);
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "the export did not finish";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(ReadAll(target).startsWith("PK"));
    EXPECT_FALSE(QFile::exists(stale)) << "a stale file stayed";
    EXPECT_FALSE(QFile::exists(emptyStale)) << "a stale empty file stayed";
    EXPECT_TRUE(QFile::exists(held)) << "a file a live writer holds was removed";
    EXPECT_TRUE(QFile::exists(creating)) << "a file a writer is creating was removed";
    EXPECT_FALSE(QFile::exists(killedCreating)) << "an old file without permissions stayed";
    EXPECT_TRUE(QFile::exists(other)) << "another workbook's file was removed";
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
                                             // The signal as a shell leaves it: lwhost
                                             // itself must turn it into a failed write.
                                             std::signal(SIGXFSZ, SIG_DFL);
                                             const rlimit limit{64 * 1024, 64 * 1024};
                                             setrlimit(RLIMIT_FSIZE, &limit);
                                         });
                                     });
        const QString err = HostLine(run.Err);
        std::printf("[ export, full disk: %s ] exit %d: %s\n", name, run.ExitCode, qPrintable(err));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(err.startsWith(QStringLiteral("lwhost: 导出Excel: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("File too large"))) << err.toStdString();
        EXPECT_EQ(ReadAll(target), old) << "the old workbook was damaged";
        EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();
    }
}

// The screenshot is written whole or not at all, through the same target
// file as the workbooks: on a full disk (a file-size limit) the old picture
// stays, and one line names the file and the cause (no "libpng error"
// beside it), exit 1; a FIFO is refused and stays; a link keeps its place
// and its file gets the picture; hosts writing the same picture at once
// leave one whole picture.
TEST_F(HostFaultsTest, AScreenshotIsWrittenWholeOrNotAtAll) {
    MakeDatabase(Path("small.db"), 50);
    // No settings are kept: the file-size limit meets the picture alone.
    ASSERT_TRUE(QDir().mkpath(Path("data/lwhost")));
    ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(Path("data/lwhost/lwhost.ini")).constData()),
              0);
    const auto shoot = [&](const QString& file, const std::function<void(QProcess&)>& prepare) {
        return RunHost(FHome.path(),
                       {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
                        QStringLiteral("--screenshot"), file},
                       prepare);
    };
    const QString picture = Path("window.png");
    THostRun run = shoot(picture, {});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QByteArray old = ReadAll(picture);
    ASSERT_GT(old.size(), 8192);
    ASSERT_FALSE(QImage::fromData(old, "PNG").isNull());
    const QStringList known = {QStringLiteral("small.db"), QStringLiteral("window.png")};

    run = shoot(picture, [](QProcess& p) {
        p.setChildProcessModifier([] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    });
    std::printf("[ screenshot, full disk ] exit %d: %s\n", run.ExitCode, qPrintable(run.Err));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_FALSE(run.Err.contains(QStringLiteral("libpng"))) << run.Err.toStdString();
    EXPECT_EQ(HostLine(run.Err),
              QStringLiteral("lwhost: 无法写入文件“%1”：File too large").arg(picture));
    EXPECT_EQ(run.Err.count(QStringLiteral("lwhost: ")), 1) << run.Err.toStdString();
    EXPECT_EQ(ReadAll(picture), old) << "the old picture was damaged";
    EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();

    const QString fifo = Path("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    run = shoot(fifo, {});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(HostLine(run.Err),
              QStringLiteral("lwhost: 无法写入文件“%1”：这是一个命名管道（FIFO）").arg(fifo));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    ASSERT_TRUE(QFile::remove(fifo));

    const QString link = Path("link.png");
    ASSERT_EQ(::symlink("window.png", QFile::encodeName(link).constData()), 0);
    run = shoot(link, {});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), picture) << "the link was replaced";
    EXPECT_FALSE(QImage(picture, "PNG").isNull());
    ASSERT_TRUE(QFile::remove(link));

    std::vector<std::unique_ptr<QProcess>> hosts;
    for (int i = 0; i < 4; ++i) {
        hosts.push_back(std::make_unique<QProcess>());
        hosts.back()->setProcessEnvironment(HostEnvironment(FHome.path()));
        hosts.back()->start(QStringLiteral(LW_HOST_EXE),
                            {QStringLiteral("--database"),
                             QStringLiteral("sqlite:") + Path("small.db"),
                             QStringLiteral("--screenshot"), picture});
    }
    for (auto& host : hosts) {
        ASSERT_TRUE(host->waitForFinished(120000));
        EXPECT_EQ(host->exitCode(), 0) << host->readAllStandardError().toStdString();
    }
    const QImage together(picture, "PNG");
    EXPECT_FALSE(together.isNull()) << "hosts at once left a broken picture";
    EXPECT_EQ(together.size(), QImage::fromData(old, "PNG").size());
    EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();
}

// Workbook targets of every kind: a link keeps its place and the workbook
// it names is replaced with its permissions; /dev/null takes the export;
// a FIFO or a link to a device is refused with one message naming it, left
// as it is, and the run exits 1.
TEST_F(HostFaultsTest, ExportTargetsFollowTheOneFileRule) {
    MakeDatabase(Path("small.db"), 50);
    ASSERT_TRUE(QDir().mkpath(Path("real")));
    const auto symlink = [](const char* target, const QString& link) {
        ASSERT_EQ(::symlink(target, QFile::encodeName(link).constData()), 0);
    };
    const auto exportTo = [&](const QString& file) {
        return RunHost(FHome.path(),
                       {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
                        QStringLiteral("--export"), file});
    };
    for (const char* name : {"ledger.xlsx", "ledger.xls"}) {
        SCOPED_TRACE(name);
        const QString real = Path("real/") + QString::fromLatin1(name);
        ASSERT_TRUE(WriteAll(real, "an old workbook"));
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
        const QString link = Path("link-") + QString::fromLatin1(name);
        symlink(qPrintable(QStringLiteral("real/") + QString::fromLatin1(name)), link);
        THostRun run = exportTo(link);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), real) << "the link was replaced";
        EXPECT_GT(ReadAll(real).size(), 1000) << "the workbook was not written";
        EXPECT_EQ(QFileInfo(real).permissions() & 0x0777, QFileDevice::Permissions(0x0640));
        EXPECT_TRUE(QDir(Path("real"))
                        .entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                        .isEmpty())
            << "a temporary file was left";

        const QString null = Path("null-") + QString::fromLatin1(name);
        symlink("/dev/null", null);
        run = exportTo(null);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_EQ(QFileInfo(null).symLinkTarget(), QStringLiteral("/dev/null"));

        const QString fifo = Path("pipe-") + QString::fromLatin1(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString zero = Path("zero-") + QString::fromLatin1(name);
        symlink(qPrintable(DeviceNode(Path("real"))), zero);
        for (const auto& [file, reason] :
             {std::pair{fifo, QStringLiteral("这是一个命名管道（FIFO）")},
              std::pair{zero, QStringLiteral("这是一个设备文件")}}) {
            SCOPED_TRACE(file.toStdString());
            const QString before = QFileInfo(file).symLinkTarget();
            run = exportTo(file);
            EXPECT_EQ(run.ExitCode, 1);
            EXPECT_EQ(run.Err.count(QStringLiteral("lwhost: ")), 1) << run.Err.toStdString();
            EXPECT_TRUE(HostLine(run.Err).endsWith(
                QStringLiteral("无法写入文件“%1”：%2").arg(file, reason)))
                << HostLine(run.Err).toStdString();
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
            EXPECT_EQ(S_ISFIFO(st.st_mode), file == fifo) << "the target was replaced";
            EXPECT_EQ(QFileInfo(file).symLinkTarget(), before);
        }
    }
    EXPECT_TRUE(Leftovers({}).filter(QStringLiteral(".tmp")).isEmpty())
        << Leftovers({}).join(' ').toStdString();
}

// A file-size limit met by SQLite (the file being filled, or its own
// temporary file while a large query sorts): one message that names the
// cause, not "disk I/O error".
TEST_F(HostFaultsTest, AFileSizeLimitInSqliteIsSaidAsFileTooLarge) {
    const QString big = Path("big.db");
    // Below the size a query reads on several connections: on one, the
    // whole answer is sorted, beyond SQLite's memory for it.
    MakeDatabase(big, 45000);
    const QStringList cases[] = {
        {QStringLiteral("--init-database"), QStringLiteral("sqlite:") + Path("new.db"),
         QStringLiteral("--seed-rows"), QStringLiteral("20000")},
        // Few enough rows to stay in SQLite's page cache: the limit is met at
        // the COMMIT.
        {QStringLiteral("--init-database"), QStringLiteral("sqlite:") + Path("small.db"),
         QStringLiteral("--seed-rows"), QStringLiteral("2000")},
        {QStringLiteral("--database"), QStringLiteral("sqlite:") + big, QStringLiteral("--dump"),
         QStringLiteral("--from"), QStringLiteral("1900-01-01")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const THostRun run = RunHost(FHome.path(), arguments, [](QProcess& p) {
            p.setChildProcessModifier([] {
                std::signal(SIGXFSZ, SIG_DFL);
                const rlimit limit{64 * 1024, 64 * 1024};
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        });
        const QString err = HostLine(run.Err);
        std::printf("[ %s, file-size limit ] exit %d: %s\n", qPrintable(arguments[0]), run.ExitCode,
                    qPrintable(err));
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_TRUE(err.contains(QStringLiteral("File too large"))) << err.toStdString();
        EXPECT_FALSE(run.Err.contains(QStringLiteral("disk I/O error"))) << run.Err.toStdString();
    }
}

} // namespace

namespace {

// Six hosts started at once on a new database: one writes the sample under
// its write lock, the others wait for it and then read it; all show the same.
TEST_F(HostFaultsTest, SimultaneousFirstRunsWaitAndFindTheSample) {
    const QString file = Path("new.db");
    std::vector<std::unique_ptr<QProcess>> hosts;
    for (int i = 0; i < 6; ++i) {
        hosts.push_back(std::make_unique<QProcess>());
        hosts.back()->setProcessEnvironment(HostEnvironment(FHome.path()));
    }
    for (auto& host : hosts)
        host->start(QStringLiteral(LW_HOST_EXE),
                    {QStringLiteral("--database"), QStringLiteral("sqlite:") + file,
                     QStringLiteral("--dump")});
    QStringList outs;
    for (auto& host : hosts) {
        ASSERT_TRUE(host->waitForFinished(120000));
        const QString err = QString::fromUtf8(host->readAllStandardError());
        EXPECT_EQ(host->exitCode(), 0) << err.toStdString();
        outs << QString::fromUtf8(host->readAllStandardOutput());
    }
    EXPECT_GT(outs[0].count(QLatin1Char('\n')), 10);
    for (const QString& out : outs)
        EXPECT_EQ(out, outs[0]);
}

// Device files and other non-regular files are no database: refused on the
// command line, nothing created beside them.
TEST_F(HostFaultsTest, OnlyARegularFileIsADatabase) {
    const QString fifo = Path("pipe.db");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& file : {QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(file.toStdString());
        const THostRun run = Dump(file);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(HostLine(run.Err),
                  QStringLiteral("lwhost: --database: \"%1\" is not a regular file (see --help)")
                      .arg(file));
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    }
}

// The .xls writer's scratch file lies beside the workbook, unnamed: a
// TMPDIR that does not exist changes nothing, and nothing is left.
TEST_F(HostFaultsTest, XlsScratchFileLiesBesideTheWorkbook) {
    MakeDatabase(Path("small.db"), 500);
    const QString target = Path("ledger.xls");
    const THostRun run =
        RunHost(FHome.path(),
                {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
                 QStringLiteral("--export"), target},
                [](QProcess& p) {
                    QProcessEnvironment env = p.processEnvironment();
                    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/nonexistent/lw-tmp"));
                    p.setProcessEnvironment(env);
                });
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(ReadAll(target).startsWith("\xD0\xCF\x11\xE0")) << "no compound file";
    EXPECT_TRUE(Leftovers({QStringLiteral("small.db"), QStringLiteral("ledger.xls")}).isEmpty())
        << Leftovers({QStringLiteral("small.db"), QStringLiteral("ledger.xls")})
               .join(' ')
               .toStdString();
}

// One failure, one message: a ledger that cannot be read makes --export say
// that once (not also that there is nothing to export), and Qt's offscreen
// notices do not show, neither for the export nor for --sort.
TEST_F(HostFaultsTest, AFailedExportSaysItsCauseOnceAndNothingElse) {
    const QString file = Path("bad-cell.db");
    MakeDatabase(file, 50);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bc"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("UPDATE lw_fxjjthbtz SET en_je = 'abc'")))
            << query.lastError().text().toStdString();
        query.clear();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bc"));
    const auto lines = [](const QString& err) {
        QStringList kept;
        for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("QStandardPaths:")))
                kept << line;
        return kept;
    };
    const QString target = Path("ledger.xlsx");
    const THostRun failed =
        RunHost(FHome.path(), {QStringLiteral("--database"), QStringLiteral("sqlite:") + file,
                               QStringLiteral("--from"), QStringLiteral("1900-01-01"),
                               QStringLiteral("--export"), target});
    EXPECT_EQ(failed.ExitCode, 1);
    const QStringList failedLines = lines(failed.Err);
    ASSERT_EQ(failedLines.size(), 1) << failed.Err.toStdString();
    EXPECT_TRUE(failedLines[0].contains(QStringLiteral("金额 [en_je] 为 \"abc\"")))
        << failedLines[0].toStdString();
    EXPECT_FALSE(QFile::exists(target));

    MakeDatabase(Path("small.db"), 50);
    const THostRun sorted = RunHost(
        FHome.path(), {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
                       QStringLiteral("--sort"), QStringLiteral("d_rq DESC"),
                       QStringLiteral("--export"), target});
    EXPECT_EQ(sorted.ExitCode, 0) << sorted.Err.toStdString();
    EXPECT_TRUE(lines(sorted.Err).isEmpty()) << sorted.Err.toStdString();
    // Other Qt messages still pass: an unknown platform plugin is said.
    const THostRun badPlatform =
        RunHost(FHome.path(),
                {QStringLiteral("--database"), QStringLiteral("sqlite:") + Path("small.db"),
                 QStringLiteral("--dump")},
                [](QProcess& p) {
                    QProcessEnvironment env = p.processEnvironment();
                    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("lw-none"));
                    p.setProcessEnvironment(env);
                });
    EXPECT_TRUE(badPlatform.Err.contains(QStringLiteral("lw-none")))
        << badPlatform.Err.toStdString();
}

} // namespace

namespace {

// Where the file system refuses unnamed files (a preloaded library makes
// open() refuse O_TMPFILE, as such a file system does): a named file beside
// the target stands in, its writer holds it locked for the whole write, a
// killed writer's file goes with the next export, and the .xls writer's
// scratch file is still nowhere to be seen.
TEST_F(HostFaultsTest, WithoutUnnamedFilesALockedNamedFileStandsIn) {
    MakeDatabase(Path("small.db"), 50);
    const QString big = Path("big.db");
    MakeDatabase(big, 200000);
    const auto noTmpFile = [](QProcess& p) {
        QProcessEnvironment env = p.processEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LW_NO_TMPFILE_LIB));
        // The sanitizers' run time would insist on being loaded first.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                       QStringLiteral(":verify_asan_link_order=0"));
        p.setProcessEnvironment(env);
    };
    const QStringList known = {QStringLiteral("small.db"), QStringLiteral("big.db"),
                               QStringLiteral("ledger.xlsx"), QStringLiteral("ledger.xls")};
    for (const char* name : {"ledger.xlsx", "ledger.xls"}) {
        SCOPED_TRACE(name);
        const QString target = Path(name);
        const QStringList small = {QStringLiteral("--database"),
                                   QStringLiteral("sqlite:") + Path("small.db"),
                                   QStringLiteral("--export"), target};
        THostRun run = RunHost(FHome.path(), small, noTmpFile);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QByteArray old = ReadAll(target);
        ASSERT_GT(old.size(), 1000);
        EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();

        QProcess process;
        process.setProcessEnvironment(HostEnvironment(FHome.path()));
        noTmpFile(process);
        process.start(QStringLiteral(LW_HOST_EXE),
                      {QStringLiteral("--database"), QStringLiteral("sqlite:") + big,
                       QStringLiteral("--export"), target});
        ASSERT_TRUE(process.waitForStarted(30000));
        // The writer's file is looked at once it has its permissions, which
        // the writer gives it only when it holds the lock (before, a probe's
        // lock would take the file from it), and once the writer is past
        // making its scratch file, whose name stands for an instant.
        QStringList left;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (process.state() == QProcess::NotRunning)
                    return true;
                left = Leftovers(known);
                struct stat st {};
                return left.size() == 1 &&
                       ::stat(QFile::encodeName(FHome.filePath(left[0])).constData(), &st) == 0 &&
                       (st.st_mode & 07777) != 0 &&
                       WritesWorkbookAndScratch(process.processId(), FHome.path(), left[0]);
            },
            60000));
        ASSERT_NE(process.state(), QProcess::NotRunning) << "the export ended too soon";
        EXPECT_EQ(Leftovers(known), left) << "the writer's files changed while it wrote";
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        EXPECT_TRUE(
            left[0].startsWith(QLatin1Char('.') + QString::fromLatin1(name) + QLatin1Char('.')) &&
            left[0].endsWith(QStringLiteral(".tmp")))
            << left[0].toStdString();
        // The live writer holds it.
        const int probe =
            ::open(QFile::encodeName(FHome.filePath(left[0])).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(probe, 0);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the writer does not hold its file";
        ::close(probe);
        process.kill(); // SIGKILL
        process.waitForFinished(30000);
        EXPECT_EQ(ReadAll(target), old) << "the old workbook was damaged";
        EXPECT_EQ(Leftovers(known), left) << "the killed writer's file is not what was seen";

        // The next export takes the killed writer's file away.
        run = RunHost(FHome.path(), small, noTmpFile);
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(Leftovers(known).isEmpty()) << Leftovers(known).join(' ').toStdString();
    }
}

} // namespace
