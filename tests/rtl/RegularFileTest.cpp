// The one rule for the files the program reads and writes, over every kind
// of target: ReadRegularFile reads only a regular file within its bound (and
// /dev/null as empty); TargetFile replaces only a regular file (a link stays
// a link, its file is replaced with its mode), takes /dev/null's write, and
// refuses the rest with one message, leaving it as it is. Nothing hangs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "FileKinds.h"
#include "rtl/RegularFile.h"
#include "rtl/TargetFile.h"

namespace {

// Two rows sit on its edge: 1024 bytes are read, 1025 are refused. The expected message spells
// this bound as 1 KiB, so the two must change together.
constexpr qint64 Bound = 1024;

// The file name as bytes for the POSIX calls. The returned array lives until the end of the
// calling expression, so its constData() may be passed on directly but not kept.
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ASSERT macros need a function returning void, and leave only this helper, not the test that
// called it.
void WriteAll(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    // Set explicitly, because the mode a file is created with is cut down by the process's umask.
    ASSERT_EQ(::chmod(Native(path).constData(), mode), 0);
}

// The target is stored as given. A relative one is resolved from the folder of the link, so
// real/target.ini works for a link lying directly in the test folder.
void Link(const QString& target, const QString& link) {
    ASSERT_EQ(::symlink(Native(target).constData(), Native(link).constData()), 0);
}

QString LinkTarget(const QString& link) {
    char buffer[4096];
    // readlink writes no terminating zero; the returned length marks the end.
    const ssize_t n = ::readlink(Native(link).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
}

// What lies at `path` (not followed), and its permissions.
struct TEntry {
    // Stays 0 when nothing lies at the path, which keeps a missing entry distinct from any
    // existing one.
    mode_t Type = 0;
    mode_t Mode = 0;
    // Empty for anything but a link.
    QString LinkTo;
    bool operator==(const TEntry&) const = default;
};

TEntry EntryAt(const QString& path) {
    // lstat looks at the link itself, where stat would report the file behind it. Content and
    // inode are not compared, so a file replaced with the same type and mode counts as equal.
    struct stat st {};
    if (::lstat(Native(path).constData(), &st) != 0)
        return {};
    return {st.st_mode & S_IFMT, st.st_mode & 07777,
            S_ISLNK(st.st_mode) ? LinkTarget(path) : QString()};
}

// Hidden and System are needed to see leftover dot files, FIFOs, devices and broken links. Sorting
// by name makes two listings comparable.
QStringList Names(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class RegularFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QDir().mkpath(Path("real")));
        ASSERT_TRUE(QDir().mkpath(Path("tmp")));
        // /dev/null's write goes to the temporary folder: one of the test's
        // own, to see that nothing stays there.
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Path("tmp")));
    }
    void TearDown() override {
        // A null array means the variable was not set, which differs from set but empty. It is put
        // back because the environment belongs to the whole process and later tests would inherit
        // the change.
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
    }
    QString Path(const char* name) const { return FDir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir FDir;
    QByteArray FOldTmp;
};

// Each row creates its target, records what lies in the folders, reads the target, then writes to
// it, and compares the folders with the record. The rows share one folder, so files of earlier
// rows are still there and every row needs its own names.
TEST_F(RegularFileTest, EveryKindOfTargetIsReadAndWrittenByTheOneRule) {
    const QByteArray old = "old content\n";
    const QByteArray fresh = "new content, longer than the old\n";
    enum TRead { Content, Empty, Missing, Refused };
    struct TCase {
        const char* Name;
        // Called in the loop, not while the table is built, so each target appears just before its
        // own checks.
        std::function<QString()> Make; // the path to read and write
        TRead Read;
        const char* ReadReason;  // in the message of a refused read
        const char* WriteReason; // null: the write is taken
        const char* Written;     // where the new content lands (null: nowhere)
        // An empty text means the test folder itself; null stands in the rows whose write is
        // refused, where it is never looked at.
        const char* Folder;      // where the temporary file lies
    };
    const TCase cases[] = {
        {"regular file",
         [&] {
             // 0640 here and 0604 below are unusual modes, so a replacement that falls back to a
             // default mode is noticed.
             WriteAll(Path("plain.ini"), old, 0640);
             return Path("plain.ini");
         },
         Content, nullptr, nullptr, "plain.ini", ""},
        {"symlink to a regular file",
         [&] {
             WriteAll(Path("real/target.ini"), old, 0604);
             Link(QStringLiteral("real/target.ini"), Path("link.ini"));
             return Path("link.ini");
         },
         Content, nullptr, nullptr, "real/target.ini", "real"},
        {"file of exactly the bound",
         [&] {
             WriteAll(Path("full.ini"), QByteArray(Bound, 'x'));
             return Path("full.ini");
         },
         Content, nullptr, nullptr, "full.ini", ""},
        {"new file", [&] { return Path("new.ini"); }, Missing, nullptr, nullptr, "new.ini", ""},
        {"/dev/null", [] { return QStringLiteral("/dev/null"); }, Empty, nullptr, nullptr, nullptr,
         "tmp"},
        {"symlink to /dev/null",
         [&] {
             Link(QStringLiteral("/dev/null"), Path("null.ini"));
             return Path("null.ini");
         },
         Empty, nullptr, nullptr, nullptr, "tmp"},
        {"larger than the bound",
         [&] {
             // The bound limits reading only: this file is refused as input, yet writing over it
             // succeeds.
             WriteAll(Path("big.ini"), QByteArray(Bound + 1, 'x'));
             return Path("big.ini");
         },
         Refused, "文件大于上限 1 KiB", nullptr, "big.ini", ""},
        {"device", [&] { return DeviceNode(Path("real")); }, Refused, "这是一个设备文件",
         "这是一个设备文件", nullptr, nullptr},
        {"symlink to a device",
         [&] {
             Link(DeviceNode(Path("real")), Path("zero.ini"));
             return Path("zero.ini");
         },
         Refused, "这是一个设备文件", "这是一个设备文件", nullptr, nullptr},
        {"FIFO",
         [&] {
             // Opening a FIFO normally blocks until the other end is opened, which is why the read
             // and the write below run through Bounded.
             EXPECT_EQ(::mkfifo(Native(Path("pipe.ini")).constData(), 0600), 0);
             return Path("pipe.ini");
         },
         Refused, "这是一个命名管道（FIFO）", "这是一个命名管道（FIFO）", nullptr, nullptr},
        {"symlink to a FIFO",
         [&] {
             EXPECT_EQ(::mkfifo(Native(Path("real/pipe")).constData(), 0600), 0);
             Link(Path("real/pipe"), Path("pipe-link.ini"));
             return Path("pipe-link.ini");
         },
         Refused, "这是一个命名管道（FIFO）", "这是一个命名管道（FIFO）", nullptr, nullptr},
        {"directory",
         [&] {
             EXPECT_TRUE(QDir().mkpath(Path("folder.ini")));
             return Path("folder.ini");
         },
         Refused, "这是一个文件夹", "这是一个文件夹", nullptr, nullptr},
        {"symlink to a directory",
         [&] {
             Link(QStringLiteral("real"), Path("folder-link.ini"));
             return Path("folder-link.ini");
         },
         Refused, "这是一个文件夹", "这是一个文件夹", nullptr, nullptr},
        {"symlink that leads nowhere",
         [&] {
             // Reading counts this as a missing file, but writing is refused and does not create
             // the file the link names.
             Link(QStringLiteral("real/nowhere.ini"), Path("dangling.ini"));
             return Path("dangling.ini");
         },
         Missing, nullptr, "链接指向的文件不存在", nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = c.Make();
        // Taken after Make, so the row's own files belong to the state before.
        const QStringList before = Names(FDir.path());
        const QStringList beforeReal = Names(Path("real"));
        const TEntry entry = EntryAt(path);
        const QString written = c.Written ? FDir.filePath(QString::fromLatin1(c.Written)) : path;
        const TEntry writtenEntry = EntryAt(written);
        const QByteArray content = c.Written ? ReadAll(written) : QByteArray();

        // Filled beforehand to show that an empty, missing or refused read clears the buffer.
        QByteArray bytes = "stale";
        QString error;
        TReadResult read = TReadResult::Read;
        Bounded(std::string(c.Name) + ": read",
                [&] { read = ReadRegularFile(path, Bound, bytes, error); });
        switch (c.Read) {
        case Content:
            EXPECT_EQ(read, TReadResult::Read) << error.toStdString();
            EXPECT_EQ(bytes, content);
            break;
        case Empty:
            EXPECT_EQ(read, TReadResult::Read) << error.toStdString();
            EXPECT_TRUE(bytes.isEmpty());
            break;
        case Missing:
            EXPECT_EQ(read, TReadResult::Missing) << error.toStdString();
            EXPECT_TRUE(bytes.isEmpty());
            break;
        case Refused:
            EXPECT_EQ(read, TReadResult::Refused);
            EXPECT_TRUE(bytes.isEmpty());
            // The message carries the path as the caller gave it, also for a link, not the file it
            // leads to.
            EXPECT_EQ(
                error,
                QStringLiteral("无法读取文件“%1”：%2").arg(path, QString::fromUtf8(c.ReadReason)));
            break;
        }

        bool wrote = false;
        QString folder;
        Bounded(std::string(c.Name) + ": write", [&] {
            TargetFile target;
            if (!target.Create(path, error))
                return;
            // Copied out here because target is destroyed when the lambda returns.
            folder = target.Folder();
            QString reason;
            // Commit is reached only once every byte is written, so a failed write never replaces
            // the old file.
            wrote = WriteFully(target.File(), fresh.constData(), fresh.size(), reason) &&
                    target.Commit(error);
        });
        if (c.WriteReason) {
            EXPECT_FALSE(wrote);
            EXPECT_EQ(
                error,
                QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromUtf8(c.WriteReason)));
            EXPECT_EQ(EntryAt(path), entry) << "a refused target was changed";
            EXPECT_EQ(Names(FDir.path()), before);
            EXPECT_EQ(Names(Path("real")), beforeReal);
            // The remaining checks are for writes that were taken.
            continue;
        }
        EXPECT_TRUE(wrote) << error.toStdString();
        // For /dev/null, and a link to it, the temporary file has to lie in tmp, not beside the
        // target.
        EXPECT_EQ(folder, *c.Folder ? FDir.filePath(QString::fromLatin1(c.Folder)) : FDir.path());
        if (entry.Type == S_IFLNK) {
            EXPECT_EQ(EntryAt(path), entry) << "the link itself was replaced";
        }
        if (c.Written) {
            EXPECT_EQ(ReadAll(written), fresh);
            const TEntry now = EntryAt(written);
            EXPECT_EQ(now.Type, mode_t(S_IFREG));
            // The new file had no earlier mode to keep, so only its type is checked.
            if (writtenEntry.Type == S_IFREG) {
                EXPECT_EQ(now.Mode, writtenEntry.Mode) << "the file lost its permissions";
            }
        }
        // Nothing else is left anywhere.
        QStringList expected = before;
        // Only the new file adds a name; the other writes replace a file already listed or leave
        // none.
        if (c.Read == Missing && c.Written)
            expected << QFileInfo(written).fileName();
        expected.sort();
        EXPECT_EQ(Names(FDir.path()), expected);
        EXPECT_EQ(Names(Path("real")), beforeReal);
        EXPECT_TRUE(Names(Path("tmp")).isEmpty()) << Names(Path("tmp")).join(' ').toStdString();
    }
    // Replacing the device by a renamed file would have left a regular file here.
    EXPECT_EQ(EntryAt(QStringLiteral("/dev/null")).Type, mode_t(S_IFCHR));
}

// WriteTargetFile, the writer of a whole buffer, on a full disk (a file-size
// limit): the old file stays, the message names the file and the cause.
TEST_F(RegularFileTest, AWholeBufferIsWrittenWholeOrNotAtAll) {
    const QString file = Path("picture.png");
    WriteAll(file, QByteArray(100, 'o'));
    QString error;
    ASSERT_TRUE(WriteTargetFile(file, QByteArray(3000, 'n'), error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), QByteArray(3000, 'n'));

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; ignored, the write past the limit fails with
    // an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard limit again. The 5000 bytes below cross 2048, so the write fails partway.
    small.rlim_cur = 2048;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = WriteTargetFile(file, QByteArray(5000, 'x'), error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are put back before the checks, so these run under normal conditions.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, QStringLiteral("无法写入文件“%1”：File too large").arg(file));
    EXPECT_EQ(ReadAll(file), QByteArray(3000, 'n'));
    // The half-written temporary file is gone too; real and tmp come from SetUp.
    EXPECT_EQ(Names(FDir.path()), (QStringList{"picture.png", "real", "tmp"}));
}

} // namespace
