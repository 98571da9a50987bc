#pragma once
// Loading the module library as the host does: from the host's own library
// directory through an absolute path (dlopen), never by a bare name that the
// loader would search for. The library stays loaded for the life of the
// process, since the window and its classes live in it.

#include <QString>

#include "lwfalib/lwModuleApi.h"

// The module library's file in `directory`.
QString ModuleLibraryFile(const QString& directory);

// Loads the library and finds Fxjjthbtz; answers nullptr with a one-line
// reason in `error` when either fails.
TFxjjthbtzProc LoadModuleEntry(const QString& file, QString& error);
