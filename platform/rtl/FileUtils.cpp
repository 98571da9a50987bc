/*
 * Splits file names as plain text at the last delimiter and the last dot, and reads or changes the
 * write permissions of files that exist on disk.
 */
#include "FileUtils.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Index just past the directory part.
qsizetype NameStart(const QString& FileName) {
    // lastIndexOf gives -1 when a delimiter is absent, so a bare name starts at index 0.
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    return slash + 1;
}

// Index of the extension's ".", or -1.
qsizetype ExtStart(const QString& FileName) {
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A dot in the directory part does not count: "a.b/c" has no extension. A dot that opens the
    // name does, so ".cfg" is all extension.
    return dot >= NameStart(FileName) ? dot : -1;
}

constexpr QFileDevice::Permissions WriteBits = QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther;

} // namespace

QString ChangeFileExt(const QString& FileName, const QString& Extension) {
    const qsizetype dot = ExtStart(FileName);
    return (dot < 0 ? FileName : FileName.left(dot)) + Extension;
}

QString ExtractFilePath(const QString& FileName) {
    return FileName.left(NameStart(FileName));
}

QString ExtractFileName(const QString& FileName) {
    return FileName.mid(NameStart(FileName));
}

QString ExtractFileExt(const QString& FileName) {
    const qsizetype dot = ExtStart(FileName);
    return dot < 0 ? QString() : FileName.mid(dot);
}

bool FileExists(const QString& FileName) {
    return !FileName.isEmpty() && QFileInfo(FileName).isFile();
}

bool FileIsReadOnly(const QString& FileName) {
    return FileExists(FileName) && !(QFile::permissions(FileName) & QFileDevice::WriteOwner);
}

bool FileSetReadOnly(const QString& FileName, bool ReadOnly) {
    if (!FileExists(FileName))
        return false;
    // Starts from the current permissions so that the read and execute bits survive. Clearing the
    // attribute gives write permission to the owner and user only, not to group or others.
    QFileDevice::Permissions p = QFile::permissions(FileName);
    if (ReadOnly)
        p &= ~WriteBits;
    else
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    return QFile::setPermissions(FileName, p);
}
