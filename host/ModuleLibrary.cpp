/*
 * Builds the module library's path and resolves its entry procedure, turning each failure into a
 * null result with a text. On success the handle is not kept, so nothing here can unload the
 * library under the returned pointer.
 */
#include "ModuleLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

QString ModuleLibraryFile(const QString& directory) {
    return QDir(directory).absoluteFilePath(QStringLiteral("liblwFxjjthbtz.so"));
}

TFxjjthbtzProc LoadModuleEntry(const QString& file, QString& error) {
    const QFileInfo info(file);
    if (!info.isAbsolute() || !info.isFile()) {
        error = QStringLiteral("the module library %1 is missing").arg(file);
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, with dlerror's text, instead of at its
    // first call.
    void* handle =
        dlopen(QFile::encodeName(info.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QStringLiteral("cannot load %1: %2").arg(file, QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    void* proc = dlsym(handle, FxjjthbtzProcName);
    if (!proc) {
        error = QStringLiteral("%1 does not export %2").arg(file, FxjjthbtzProcName);
        return nullptr;
    }
    return reinterpret_cast<TFxjjthbtzProc>(proc);
}
