#pragma once
// The one rule for the files the program reads and writes (settings,
// workbooks, screenshots, pictures): only a regular file is read or
// replaced. A symlink is followed to the file it names, which is then
// treated as that file; /dev/null (or a link to it) reads as empty and takes
// a write without keeping it, a user's way to keep nothing. Any other kind
// of file (a device, a FIFO, a socket, a directory, a link to one, a link
// that leads nowhere) is refused with one message and left as it is, before
// it is opened: opening a FIFO would wait for a writer, reading /dev/zero
// would never end.
//
// ReadRegularFile is the reading side, with a size bound; TargetFile
// (rtl/TargetFile.h) the writing side, built on ResolveFileTarget.
//
// Failure texts name the file and give the reason, e.g.
// 无法读取文件“/a/b.ini”：这是一个命名管道（FIFO）

#include <QByteArray>
#include <QString>

enum class TFileKind {
    Missing,   // nothing there (or, through a link, nothing where it leads)
    Regular,   // a regular file
    Null,      // /dev/null
    Directory, // a directory
    Other,     // a device, FIFO or socket
};

// What `fileName` names, links followed.
struct TFileTarget {
    TFileKind Kind = TFileKind::Missing;
    // The absolute name of the file itself: links resolved (the folder
    // a replacement goes in); `fileName` made absolute when it is no link.
    QString Path;
    bool Link = false;
    // Why a kind other than Missing, Regular or Null cannot be used, e.g.
    // "这是一个设备文件"; for a link that leads nowhere "链接指向的文件不存在".
    QString Reason;
};

TFileTarget ResolveFileTarget(const QString& fileName);

enum class TReadResult {
    Read,    // `bytes` hold the file (empty for /dev/null)
    Missing, // no such file (an empty name included); `bytes` empty
    Refused, // not a regular file, larger than the bound, or unreadable; `error` says which
};

// Reads the whole of `fileName` when it is a regular file of at most
// `maxBytes` bytes (one that grows past them while it is read is refused
// too). Opens without blocking and checks the opened file again, so a file
// that is swapped for a FIFO meanwhile does not hang the reader.
TReadResult ReadRegularFile(const QString& fileName, qint64 maxBytes, QByteArray& bytes,
                            QString& error);

// "无法读取文件“<file>”：<reason>"
QString ReadFileError(const QString& fileName, const QString& reason);
