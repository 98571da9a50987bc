// TargetFile holds its temporary file with flock for the whole write, so
// that another writer's cleaning never takes it for a stale one. A file
// system that refuses the lock makes Create fail with the reason and leave
// nothing behind, on the unnamed (O_TMPFILE) and on the named path.
//
// This executable stands in for the C library's flock and open (the
// dynamic linker binds lwvcl's calls to these definitions first); each
// passes to the real one unless the test refuses it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdarg>

#include "rtl/TargetFile.h"

namespace {
bool RefuseLocks = false;
bool RefuseTmpFile = false;

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int OpenThrough(const char* name, const char* path, int flags, va_list args) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = static_cast<mode_t>(va_arg(args, int));
    if (RefuseTmpFile && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using TOpen = int (*)(const char*, int, ...);
    return Next<TOpen>(name)(path, flags, mode);
}
} // namespace

extern "C" int flock(int fd, int operation) {
    if (RefuseLocks) {
        errno = ENOLCK;
        return -1;
    }
    using TFlock = int (*)(int, int);
    return Next<TFlock>("flock")(fd, operation);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenThrough("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = OpenThrough("open64", path, flags, args);
    va_end(args);
    return fd;
}

namespace {

class TargetFileLock : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { RefuseLocks = RefuseTmpFile = false; }
};

TEST_P(TargetFileLock, AFileThatCannotBeLockedIsRefusedAndLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("report.xls"));
    RefuseTmpFile = GetParam();

    // With locks the write goes through on this path.
    {
        TargetFile file;
        QString error;
        ASSERT_TRUE(file.Create(target, error)) << error.toStdString();
        EXPECT_EQ(file.Unnamed(), !GetParam());
        ASSERT_TRUE(WriteFully(file.File(), "old", 3, error));
        ASSERT_TRUE(file.Commit(error)) << error.toStdString();
    }

    RefuseLocks = true;
    TargetFile file;
    QString error;
    EXPECT_FALSE(file.Create(target, error));
    EXPECT_TRUE(error.contains(QStringLiteral("report.xls"))) << error.toStdString();
    EXPECT_TRUE(error.contains(qt_error_string(ENOLCK))) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.xls")});
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
}

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, TargetFileLock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

} // namespace
