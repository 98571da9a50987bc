#pragma once
// The file a writer produces, written safely: the content goes to a new
// temporary file in the target's folder, and only a complete file is moved
// over the target (one rename, which replaces an existing file at once). A
// failure, or a TargetFile destroyed without Commit, removes the temporary
// file and leaves an existing target as it was. Like QSaveFile (which needs a
// QIODevice, where libxlsxwriter wants a file name), but for both kinds of
// writer.
//
// The temporary file gets the permissions of the file it replaces, or the
// usual ones for a new file. An existing target that the user may not write
// is refused, not replaced.
//
// Failure texts name the file and give the system's reason, e.g.
// 无法写入文件“/a/b.xls”：No such file or directory

#include <QFile>
#include <QString>

namespace lwreport {

// Writes all of data to device, carrying on after a short write so that a
// failure (a full disk) reports the system's reason; false with that reason.
bool WriteFully(QIODevice& device, const char* data, qint64 size, QString& reason);

class TargetFile {
public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // Creates the temporary file, open for writing without a buffer (the
    // writers buffer themselves; see WriteFully).
    bool Create(const QString& fileName, QString& error);
    // The temporary file; close it to let another library write it by name.
    QFile& File() { return FFile; }
    QString TempPath() const { return FFile.fileName(); }
    const QString& FileName() const { return FTarget; }

    // Closes the temporary file and moves it over the target.
    bool Commit(QString& error);
    // Removes the temporary file.
    void Discard();

    // "无法写入文件“<target>”：<reason>"
    QString WriteError(const QString& reason) const;

private:
    QString FTarget;
    QFile FFile;
    bool FActive = false;
};

} // namespace lwreport
