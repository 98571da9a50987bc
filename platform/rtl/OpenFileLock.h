#pragma once
// The lock file a spreadsheet program keeps beside a workbook it has open:
// LibreOffice's ".~lock.NAME#" and Excel's owner file "~$NAME", both in the
// workbook's folder. A workbook replaced while it is open is written back by
// the program when the user saves there, so an export first asks (or, run
// headless, refuses unless told to go on). A lock file left behind by a
// program that crashed reads the same; the caller lets the user overwrite
// anyway.

#include <QString>

// The path of the first lock file found beside fileName, LibreOffice's first;
// empty when there is none. Any kind of directory entry of that name counts.
QString OpenFileLock(const QString& fileName);
