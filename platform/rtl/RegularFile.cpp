/*
 * Classifies what a file name leads to and reads a regular file whole under a size bound.
 * ResolveFileTarget works from lstat and stat data alone and opens nothing, while ReadRegularFile
 * checks kind and size by name, opens, checks the kind again on the descriptor and then reads.
 * Both share the null device test and the reason texts, which the reader wraps together with the
 * file name. The only state kept between calls is the null device's number.
 */
#include "rtl/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares device numbers, not paths, so another node or a link for the same device matches too.
// The number is looked up once, on the first call; if that fails, dev_t(-1) stands in as a number
// no real device should have.
bool IsNullDevice(const struct stat& st) {
    static const dev_t nullDevice = [] {
        struct stat null {};
        return ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) ? null.st_rdev : dev_t(-1);
    }();
    return S_ISCHR(st.st_mode) && st.st_rdev == nullDevice;
}

TFileKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return TFileKind::Regular;
    // Must come before the fallback: the null device is a character device and would otherwise end
    // up as Other.
    if (IsNullDevice(st))
        return TFileKind::Null;
    if (S_ISDIR(st.st_mode))
        return TFileKind::Directory;
    return TFileKind::Other;
}

QString KindReason(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("这是一个文件夹");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("这是一个设备文件");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("这是一个命名管道（FIFO）");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("这是一个套接字");
    return QStringLiteral("这不是普通文件");
}

QString TooLarge(qint64 maxBytes) {
    // The C locale keeps the size text the same on every system: 1048576 gives "1 MiB".
    return QStringLiteral("文件大于上限 %1")
        .arg(QLocale::c().formattedDataSize(maxBytes, 0, QLocale::DataSizeIecFormat));
}

} // namespace

QString ReadFileError(const QString& fileName, const QString& reason) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is not
    // replaced.
    return QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(fileName), reason);
}

TFileTarget ResolveFileTarget(const QString& fileName) {
    TFileTarget target;
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    target.Path = absolute;
    const QByteArray native = QFile::encodeName(absolute);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return target; // Missing
    if (S_ISLNK(st.st_mode)) {
        target.Link = true;
        char resolved[PATH_MAX];
        // stat overwrites the link's own data in st, so KindOf below judges the file the link
        // leads to.
        if (::stat(native.constData(), &st) != 0 || !::realpath(native.constData(), resolved)) {
            target.Reason =
                errno == ENOENT ? QStringLiteral("链接指向的文件不存在") : qt_error_string(errno);
            return target; // Missing: a link that leads nowhere
        }
        target.Path = QFile::decodeName(resolved);
    }
    target.Kind = KindOf(st);
    if (target.Kind == TFileKind::Directory || target.Kind == TFileKind::Other)
        target.Reason = KindReason(st);
    return target;
}

TReadResult ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& bytes,
                            QString& error) {
    bytes.clear();
    error.clear();
    if (fileName.isEmpty())
        return TReadResult::Missing;
    const QByteArray native = QFile::encodeName(fileName);
    const auto refuse = [&](const QString& reason) {
        bytes.clear();
        error = ReadFileError(fileName, reason);
        return TReadResult::Refused;
    };
    // The kind before the file is opened: opening a device may itself do
    // something, opening a FIFO waits.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return errno == ENOENT ? TReadResult::Missing : refuse(qt_error_string(errno));
    if (IsNullDevice(st))
        return TReadResult::Read;
    if (!S_ISREG(st.st_mode))
        return refuse(KindReason(st));
    if (st.st_size > maxBytes)
        return refuse(TooLarge(maxBytes));

    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? TReadResult::Missing : refuse(qt_error_string(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // Saved first, since close may change errno.
        const int code = errno;
        ::close(fd);
        return refuse(qt_error_string(code));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refuse(KindReason(opened));
    }
    // One byte more than the bound tells a file that grew past it.
    bytes.resize(static_cast<qsizetype>(std::min<qint64>(opened.st_size, maxBytes) + 1));
    qint64 total = 0;
    for (;;) {
        // A full buffer is either past the bound, which ends the loop, or must grow. With maxBytes
        // 10, a file grown to 12 bytes fills the 11-byte buffer and stops there with total 11,
        // which is refused below.
        if (total == bytes.size()) {
            if (total > maxBytes)
                break;
            // The added 4096 keeps growth quick from a tiny buffer: a reported size of 0 starts at
            // 1 byte and goes to 4098, bound permitting.
            bytes.resize(static_cast<qsizetype>(std::min<qint64>(total * 2 + 4096, maxBytes + 1)));
        }
        const ssize_t n =
            ::read(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return refuse(qt_error_string(code));
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > maxBytes)
        return refuse(TooLarge(maxBytes));
    // Cuts off the spare byte and whatever a shrunken file left unfilled.
    bytes.resize(static_cast<qsizetype>(total));
    return TReadResult::Read;
}
