#pragma once
// lwLibLoader: GetLibProcAddress, the look-up of a run-time library's routine
// by library file name and routine name (dlopen/dlsym).
//
// The module names its libraries as Windows files ("lwReport.dll"); the name
// is mapped to the platform's file name (LibraryFileName) and looked up only
// in the run-time library directory that the host registered
// (RegisterLibraryDir, lwHostServices.h), always through an absolute path, so
// neither the current directory nor the loader's search path (LD_LIBRARY_PATH,
// the cache, RUNPATH) can supply a library. Refused without loading anything:
// an empty name, a name holding "/", "\" or "..", or a NUL character, and any
// look-up while no directory is registered.
//
// A library once loaded stays loaded for the life of the process (routines
// handed out stay valid; nothing is ever unloaded); its handle is kept per
// file and reused. A library that fails to load is not remembered, so a later
// look-up tries again.
//
// Answers nullptr when the library or the routine is missing; never raises.
// A library file that exists but fails to load (not a shared object, a
// missing dependency) answers as a missing one; the loader's reason is kept
// (LastLibraryLoadError) and written once to the Qt message log (qWarning,
// the host's standard error unless the host installs its own handler).

#include <QString>

// The platform's file name of a library named as a Windows file: a final
// ".dll" (any case) is dropped, "lib" put in front and ".so" appended
// ("lwReport.dll" gives "liblwReport.so", "lwCommon" gives "liblwCommon.so").
// A name that already ends in ".so" is kept as it is. The rest of the name
// keeps its case.
QString LibraryFileName(const QString& library);

// The loader's reason for the last library file that exists but did not
// load ("…: invalid ELF header"); empty while none failed.
QString LastLibraryLoadError();

// The routine's address, or nullptr.
void* GetLibProcAddress(const QString& library, const QString& routine);

// Typed form: GetLibProcAddress<TGetDatabaseDate>("lwCommon.dll", "GetDatabaseDate").
template <typename F> F GetLibProcAddress(const QString& library, const QString& routine) {
    return reinterpret_cast<F>(GetLibProcAddress(library, routine));
}
