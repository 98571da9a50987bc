#pragma once
// The file a writer produces, written safely: the content goes to a
// temporary file in the target's folder, and only a complete file takes the
// target's name (one rename, which replaces an existing file at once). A
// failure, Discard, or a TargetFile destroyed without Commit leaves no file
// behind and an existing target as it was. Like QSaveFile (which needs a
// QIODevice, where libxlsxwriter wants a file name), but for both kinds of
// writer.
//
// On Linux the temporary file is unnamed (O_TMPFILE): a writer that is
// killed leaves nothing at all. Commit gives it a name only when it is
// complete (linkat through /proc/self/fd, then the rename). Where the file
// system refuses O_TMPFILE, a named file ".NAME.XXXX.tmp" beside the target
// stands in; its writer holds an exclusive lock (flock) on it for the whole
// write (it creates the file without permissions and gives them once it
// holds the lock). Create removes the stale named files of the same target,
// those no live writer holds (one still without permissions only when it is
// older than a few seconds), so a killed writer's file goes with the next
// export, and never another export's file in progress.
//
// The temporary file gets the permissions of the file it replaces, or the
// usual ones for a new file. An existing target that the user may not write
// is refused, not replaced.
//
// Which targets are taken follows rtl/RegularFile.h: a new file or a
// regular one; a symlink stays a link, and the file it names is replaced,
// from its own folder. /dev/null (or a link to it) takes the write: the
// writer writes into a temporary file in the temporary folder as ever, and
// Commit drops it. A device, FIFO, socket, directory, a link to one or a
// link that leads nowhere is refused by Create with one message and left as
// it is.
//
// Failure texts name the file and give the system's reason, e.g.
// 无法写入文件“/a/b.xls”：No such file or directory

#include <QFile>
#include <QString>

// Writes all of data to device, carrying on after a short write so that a
// failure (a full disk) reports the system's reason; false with that reason.
bool WriteFully(QIODevice& device, const char* data, qint64 size, QString& reason);

// Writes `bytes` as the whole of `fileName` through a TargetFile; false with
// the one message (naming the file and the reason) in `error`.
bool WriteTargetFile(const QString& fileName, const QByteArray& bytes, QString& error);

class TargetFile {
public:
    TargetFile() = default;
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    ~TargetFile();

    // Creates the temporary file, open for writing without a buffer (the
    // writers buffer themselves; see WriteFully).
    bool Create(const QString& fileName, QString& error);
    // The temporary file. Another library may write it by the name
    // TempPath gives while it stays open.
    QFile& File() { return FFile; }
    // A name that opens the temporary file: /proc/self/fd/N for an unnamed
    // one.
    QString TempPath() const { return FPath; }
    const QString& FileName() const { return FTarget; }
    // The folder the temporary files lie in, the one a writer's other
    // scratch files belong in: that of the file replaced (links followed),
    // the temporary folder for /dev/null. Set by Create.
    const QString& Folder() const { return FFolder; }
    // Whether the temporary file is unnamed.
    bool Unnamed() const { return FUnnamed; }

    // Opens `scratch` on a new unnamed read-write file beside the target
    // (Create first), for a writer's intermediate data; it goes when closed.
    // Where O_TMPFILE is refused, a named file is made and unlinked at once.
    // False with a message naming the folder and the reason.
    bool CreateScratch(QFile& scratch, QString& error) const;

    // Closes the temporary file and moves it over the target.
    bool Commit(QString& error);
    // Drops the temporary file: nothing of it stays. A writer that gives up
    // (a failure, a cancel) calls this, or lets the object go.
    void Discard();

    // "无法写入文件“<target>”：<reason>"
    QString WriteError(const QString& reason) const;

private:
    QString FTarget;
    QString FResolved; // the file the rename replaces: FTarget with links followed
    QString FFolder;   // FResolved's folder
    QString FPath;     // the temporary file's name (TempPath)
    QString FNamed;    // the named stand-in, when there is one
    QFile FFile;
    int FHandle = -1;
    bool FActive = false;
    bool FUnnamed = false;
    bool FNullTarget = false; // /dev/null: Commit keeps nothing
};
