#pragma once
// The class library's file-name and file routines, on QFileInfo/QFile.
// SysUtils.h includes this header.
//
// Both "/" and "\" end a directory part, so names written either way are
// taken apart alike. The read-only attribute maps to the file's write
// permission: a file is read-only when its owner may not write it; making it
// read-only removes every write permission, clearing the attribute gives the
// owner write permission back.

#include <QString>

// Replaces the extension (from the last "." of the name part, inclusive) by
// Extension, or appends Extension when there is none. Extension includes its
// ".": ChangeFileExt("a/b.txt", ".xls") is "a/b.xls".
QString ChangeFileExt(const QString& FileName, const QString& Extension);
// The directory part including its final delimiter, "" when there is none.
QString ExtractFilePath(const QString& FileName);
// The name after the last delimiter.
QString ExtractFileName(const QString& FileName);
// The extension including its ".", "" when there is none.
QString ExtractFileExt(const QString& FileName);

// Whether a file (not a directory) of that name exists.
bool FileExists(const QString& FileName);
// Whether the file exists and is read-only.
bool FileIsReadOnly(const QString& FileName);
// Sets or clears the read-only attribute; answers whether it succeeded.
bool FileSetReadOnly(const QString& FileName, bool ReadOnly);
