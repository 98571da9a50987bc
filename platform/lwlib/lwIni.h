#pragma once
// lwIni: the maker's INI access. Built on SimpleIni (CSimpleIniA, one value
// per key, no multi-line values, no quote parsing) for reading, on Qt's text
// codecs for the code page, and on the platform's file rule for the file
// itself (rtl/RegularFile.h, rtl/TargetFile.h).
//
// The file: only a regular file of at most IniFileMaxBytes is read (a link
// is followed); /dev/null reads as empty and takes a write without keeping
// it. A device, FIFO, directory or a larger file is never opened for its
// content and never replaced: a read finds nothing there, a write is refused.
//
// Code page: a file is read and written in code page 936 (GBK), as the host's
// settings files are; a file that starts with the UTF-8 byte-order mark is
// read as UTF-8 and written back as UTF-8 with the mark.
//
// Layout, as SimpleIni reads it: "[section]" lines, "key=value" lines (blanks
// around key and value are not part of them), comment lines starting with ";"
// or "#". Keys before the first section belong to the section "". Section and
// key names compare without regard to the case of A to Z. A key that occurs
// twice in a section reads as its last value.
//
// Writing changes only the lines of its own key: every other byte of the file
// (sections, keys, comments, blank lines, line endings, even lines that are
// not valid INI) stays as it was. An existing key gets its new value in place
// (every occurrence of it in the section); a new key goes after the last key
// of its section; a new section is added at the end of the file. New lines
// take the file's line ending. The result is read back with SimpleIni before
// it is stored, and stored only when every other section and key reads as
// before. The new file is written beside the target and renamed over it
// (TargetFile: a link stays a link), so a failure leaves the old file whole.
//
// Refused with EIniFileException, nothing written: an empty section or key; a
// line break or NUL in a section, key or value; blanks at either end of a
// section, key or value (the file could not give them back); a "]" in a
// section name; a key that starts with "[", ";" or "#" or holds "="; a text
// that the file's code page cannot represent; a file that is refused for
// reading, that cannot be written, or that would grow beyond the bound.
// "[" and "]" inside a value are kept as they are (a value runs to the end of
// its line).

#include <QString>

#include "rtl/SysUtils.h"
#include "rtl/Variants.h"

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// The largest INI file that is read: 1 MiB.
inline constexpr qint64 IniFileMaxBytes = 1 << 20;

// Whether `fileName` can serve as an INI file: missing, /dev/null, or a
// regular file within the bound. False with one message naming the file and
// the reason (for the caller's warning: reads then find nothing in it).
bool CheckIniFile(const QString& fileName, QString& error);

// The host's settings file for user settings; the host sets it at start-up.
QString IniFilename();
void SetIniFilename(const QString& fileName);

// Read a value. `value` keeps what the caller put in it when the file, the
// section or the key is missing (a name holding a NUL is always missing), or
// when the stored text does not read as the wanted type. Integers read as
// decimal ("-12") or hexadecimal ("$1F", "0x1F") in the 32-bit range;
// Booleans read "1"/"0", "true"/"false" (any case) or another whole number
// (non-zero is true). A file that cannot be read or is refused (see above)
// counts as missing.
void ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& value);
void ReadIniValue(const QString& fileName, const QString& section, const QString& key, bool& value);
void ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  QString& value);

// Store a value: Booleans as "1"/"0", Empty and Null as "", other variants as
// their text (VarToStr). A file that does not exist yet is created (GBK);
// its folder must exist.
void WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   const Variant& value);
