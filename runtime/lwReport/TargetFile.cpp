/*
 * Keeps one temporary file at a time and swaps it in for the target by renaming. FActive ties the
 * steps together: a successful Create sets it, and Commit or Discard clears it, so the
 * destructor's Discard does nothing once the file has been moved. After a failed Create, Commit
 * only answers false.
 */
#include "TargetFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace lwreport {

namespace {

// Moves from over to, replacing to; the system's reason on failure.
bool ReplaceFile(const QString& from, const QString& to, QString& reason) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    reason = qt_error_string(static_cast<int>(GetLastError()));
    return false;
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    reason = qt_error_string(errno);
    return false;
#endif
}

} // namespace

bool WriteFully(QIODevice& device, const char* data, qint64 size, QString& reason) {
    while (size > 0) {
        // A short write moves on by what was taken: 6 of 10 bytes leaves 4 for the next pass. Zero
        // counts as failure, or the loop would never end.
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

TargetFile::~TargetFile() {
    Discard();
}

QString TargetFile::WriteError(const QString& reason) const {
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(FTarget), reason);
}

bool TargetFile::Create(const QString& fileName, QString& error) {
    Discard();
    FTarget = fileName;
    const QFileInfo target(fileName);
    if (fileName.isEmpty() || target.fileName().isEmpty()) {
        error = QStringLiteral("没有给出要写入的文件名。");
        return false;
    }
    if (target.exists()) {
        if (target.isDir()) {
            error = WriteError(QStringLiteral("这是一个文件夹"));
            return false;
        }
        // Renaming over a file needs rights on the folder rather than on the file on POSIX
        // systems, so a read-only target has to be turned down here.
        if (!target.isWritable()) {
            error = WriteError(QStringLiteral("文件是只读的"));
            return false;
        }
    }
    // Staying in the target's folder keeps the rename within one volume; "/a/b.xls" gives
    // "/a/.b.xls.", a random base-36 number and ".tmp".
    const QString base = target.absolutePath() + u'/' + u'.' + target.fileName() + u'.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        FFile.setFileName(base + QString::number(QRandomGenerator::global()->generate(), 36) +
                          QStringLiteral(".tmp"));
        if (FFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            FActive = true;
            if (target.exists())
                FFile.setPermissions(QFile::permissions(fileName));
            return true;
        }
        // Only a name already taken is worth another random number; a missing folder, say, ends
        // the loop at once.
        if (FFile.error() != QFileDevice::OpenError || !FFile.exists())
            break;
    }
    error = WriteError(FFile.errorString());
    return false;
}

bool TargetFile::Commit(QString& error) {
    if (!FActive) {
        error = WriteError(QStringLiteral("临时文件不存在"));
        return false;
    }
    if (FFile.isOpen()) {
        FFile.flush();
        // Error and text are read before close(), which resets them.
        const bool failed = FFile.error() != QFileDevice::NoError;
        const QString reason = FFile.errorString();
        FFile.close();
        if (failed) {
            error = WriteError(reason);
            Discard();
            return false;
        }
    }
    QString reason;
    if (!ReplaceFile(FFile.fileName(), FTarget, reason)) {
        error =
            QStringLiteral("无法替换文件“%1”：%2").arg(QDir::toNativeSeparators(FTarget), reason);
        Discard();
        return false;
    }
    FActive = false;
    return true;
}

void TargetFile::Discard() {
    if (!FActive)
        return;
    FActive = false;
    // Windows does not delete a file that this QFile still holds open.
    if (FFile.isOpen())
        FFile.close();
    QFile::remove(FFile.fileName());
}

} // namespace lwreport
