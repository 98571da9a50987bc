#include "rtl/TargetFile.h"

#include "rtl/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A named file is created without permissions, locked, and only then given
// its mode: one still without permissions and younger than this may belong
// to a writer between those steps.
constexpr qint64 FreshSeconds = 10;

QString RandomPart() {
    return QString::number(QRandomGenerator::global()->generate(), 36);
}

// ".NAME." : what the named temporary files of a target begin with.
QString NamedPrefix(const QFileInfo& target) {
    return u'.' + target.fileName() + u'.';
}

// Moves from over to, replacing to; the system's reason on failure.
bool ReplaceFile(const QString& from, const QString& to, QString& reason) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = qt_error_string(errno);
    return false;
}

// Whether open() refused O_TMPFILE itself (the kernel or the file system
// lacks it), rather than the folder.
bool TmpFileRefused(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// An unnamed file in `folder`; -1 with errno.
int OpenUnnamed(const QString& folder, int access, mode_t mode) {
#ifdef O_TMPFILE
    return ::open(QFile::encodeName(folder).constData(), O_TMPFILE | access | O_CLOEXEC, mode);
#else
    Q_UNUSED(folder);
    Q_UNUSED(access);
    Q_UNUSED(mode);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A new named file "<prefix><random>.tmp" in `folder`, locked, with `mode`;
// -1 with errno. It has no permissions until it is locked, so that a
// cleaner never takes it for a stale one; one that cannot be locked (a file
// system without flock) is removed again and refused, since a cleaner could
// take it while it is written.
int OpenNamed(const QString& folder, const QString& prefix, int access, mode_t mode,
              QString& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + u'/' + prefix + RandomPart() + QStringLiteral(".tmp");
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_NOFOLLOW | access | O_CLOEXEC, 0);
        if (fd >= 0) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int code = errno;
                ::unlink(QFile::encodeName(path).constData());
                ::close(fd);
                errno = code;
                return -1;
            }
            ::fchmod(fd, mode);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The mode of a new file: `mode` less the process's umask.
mode_t LessUmask(mode_t mode) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mode & ~mask;
}

// Removes the named temporary files of `prefix` in `folder` that no live
// writer holds.
void RemoveStale(const QString& folder, const QString& prefix) {
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*.tmp")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        // A file still without permissions: a writer between creating and
        // locking it, or one killed right there (then old).
        if ((named.st_mode & 07777) == 0) {
            if (now - named.st_mtime >= FreshSeconds)
                ::unlink(path.constData());
            continue;
        }
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        // Only a file that no writer locks, still under that name.
        if (::fstat(fd, &held) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The mode a new file gets: the permissions of the file it replaces, if any.
mode_t NewFileMode(const QFileInfo& target, bool replaces) {
    struct stat existing {};
    if (replaces &&
        ::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0666;
}

} // namespace

bool WriteFully(QIODevice& device, const char* data, qint64 size, QString& reason) {
    while (size > 0) {
        const qint64 n = device.write(data, size);
        if (n <= 0) {
            reason = device.errorString();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool WriteTargetFile(const QString& fileName, const QByteArray& bytes, QString& error) {
    TargetFile target;
    if (!target.Create(fileName, error))
        return false;
    QString reason;
    if (!WriteFully(target.File(), bytes.constData(), bytes.size(), reason)) {
        error = target.WriteError(reason);
        return false;
    }
    return target.Commit(error);
}

TargetFile::~TargetFile() {
    Discard();
}

QString TargetFile::WriteError(const QString& reason) const {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(FTarget), reason);
}

bool TargetFile::Create(const QString& fileName, QString& error) {
    Discard();
    FTarget = fileName;
    if (fileName.isEmpty() || QFileInfo(fileName).fileName().isEmpty()) {
        error = QStringLiteral("没有给出要写入的文件名。");
        return false;
    }
    const TFileTarget resolved = ResolveFileTarget(fileName);
    FResolved = resolved.Path;
    FNullTarget = resolved.Kind == TFileKind::Null;
    switch (resolved.Kind) {
    case TFileKind::Missing:
        if (resolved.Link) {
            error = WriteError(resolved.Reason);
            return false;
        }
        break;
    case TFileKind::Regular:
        if (!QFileInfo(FResolved).isWritable()) {
            error = WriteError(QStringLiteral("文件是只读的"));
            return false;
        }
        break;
    case TFileKind::Null:
        // Written like any other file, in the temporary folder, and dropped
        // at Commit: the writer meets the same file as always.
        FResolved = QDir(QDir::tempPath()).filePath(QStringLiteral("lw-discarded"));
        break;
    case TFileKind::Directory:
    case TFileKind::Other:
        error = WriteError(resolved.Reason);
        return false;
    }
    const QFileInfo target(FResolved);
    const bool replaces = resolved.Kind == TFileKind::Regular;
    FFolder = target.absolutePath();
    const QString& folder = FFolder;
    RemoveStale(folder, NamedPrefix(target));
    const mode_t mode = NewFileMode(target, replaces);
    int fd = OpenUnnamed(folder, O_RDWR, mode);
    // libxlsxwriter opens the file by name: an unnamed file needs a name
    // that reaches it.
    if (fd >= 0 &&
        ::access(QStringLiteral("/proc/self/fd/%1").arg(fd).toLatin1().constData(), W_OK) != 0) {
        ::close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    if (fd >= 0) {
        // Held as well once Commit names it, until the rename; refused like
        // a named file when it cannot be.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            FUnnamed = true;
            FPath = QStringLiteral("/proc/self/fd/%1").arg(fd);
        } else {
            const int code = errno;
            ::close(fd);
            fd = -1;
            errno = code;
        }
    } else if (TmpFileRefused(errno)) {
        FUnnamed = false;
        fd = OpenNamed(folder, NamedPrefix(target), O_RDWR, replaces ? mode : LessUmask(mode),
                       FNamed);
        FPath = FNamed;
    }
    if (fd < 0) {
        error = WriteError(qt_error_string(errno));
        FNamed.clear();
        FPath.clear();
        return false;
    }
    if (replaces)
        ::fchmod(fd, mode); // the umask must not narrow the replaced file's rights
    if (!FFile.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::DontCloseHandle)) {
        error = WriteError(FFile.errorString());
        if (!FNamed.isEmpty())
            ::unlink(QFile::encodeName(FNamed).constData());
        ::close(fd);
        FNamed.clear();
        return false;
    }
    FHandle = fd;
    FActive = true;
    return true;
}

bool TargetFile::CreateScratch(QFile& scratch, QString& error) const {
    const QFileInfo target(FResolved);
    const QString& folder = FFolder;
    const auto fail = [&](int code) {
        error = QStringLiteral("无法在文件夹“%1”中创建临时文件：%2")
                    .arg(QDir::toNativeSeparators(folder), qt_error_string(code));
        return false;
    };
    int fd = OpenUnnamed(folder, O_RDWR, 0600);
    if (fd < 0 && TmpFileRefused(errno)) {
        QString path;
        fd = OpenNamed(folder, NamedPrefix(target), O_RDWR, 0600, path);
        if (fd >= 0)
            ::unlink(QFile::encodeName(path).constData());
    }
    if (fd < 0)
        return fail(errno);
    if (!scratch.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    return true;
}

bool TargetFile::Commit(QString& error) {
    if (!FActive) {
        error = WriteError(QStringLiteral("临时文件不存在"));
        return false;
    }
    if (FFile.isOpen()) {
        FFile.flush();
        const bool failed = FFile.error() != QFileDevice::NoError;
        const QString reason = FFile.errorString();
        FFile.close();
        if (failed) {
            error = WriteError(reason);
            Discard();
            return false;
        }
    }
    if (FNullTarget) {
        Discard(); // /dev/null keeps nothing
        return true;
    }
    QString reason;
    if (FUnnamed) {
        // A name in the target's folder first (linkat does not replace), then
        // the rename over the target.
        const QString& folder = FFolder;
        const QString prefix = NamedPrefix(QFileInfo(FResolved));
        const QByteArray from = FPath.toLatin1();
        for (int attempt = 0; attempt < 100 && FNamed.isEmpty(); ++attempt) {
            const QString name = folder + u'/' + prefix + RandomPart() + QStringLiteral(".tmp");
            if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                         AT_SYMLINK_FOLLOW) == 0)
                FNamed = name;
            else if (errno != EEXIST)
                break;
        }
        if (FNamed.isEmpty()) {
            error = WriteError(qt_error_string(errno));
            Discard();
            return false;
        }
    }
    if (!ReplaceFile(FNamed, FResolved, reason)) {
        error =
            QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(FTarget), reason);
        Discard();
        return false;
    }
    FNamed.clear();
    Discard();
    return true;
}

void TargetFile::Discard() {
    if (!FActive)
        return;
    FActive = false;
    if (FFile.isOpen())
        FFile.close();
    // A named file goes while its lock is still held.
    if (!FNamed.isEmpty())
        QFile::remove(FNamed);
    FNamed.clear();
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
    FPath.clear();
    FUnnamed = false;
}
