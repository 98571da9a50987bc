#include "lwLibLoader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QtGlobal>
#include <dlfcn.h>

#include "lwHostServices.h"

namespace {

// Handles of the libraries loaded so far, by absolute file path.
QHash<QString, void*>& LoadedLibraries() {
    static QHash<QString, void*> libraries;
    return libraries;
}

// The loader's reason for the last library that exists but did not load.
QString& LastLoadError() {
    static QString error;
    return error;
}

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")) &&
           !name.contains(QChar(0));
}

void* OpenLibrary(const QString& path) {
    QHash<QString, void*>& libraries = LoadedLibraries();
    const auto found = libraries.constFind(path);
    if (found != libraries.constEnd())
        return found.value();

    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    dlerror();
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // The file is there but is no loadable library (not a shared object,
        // a missing dependency): keep the loader's reason and put it in the
        // host's log once per reason; the caller answers as for a missing one.
        const char* reason = dlerror();
        const QString text = reason ? QString::fromLocal8Bit(reason) : path;
        if (text != LastLoadError())
            qWarning("lwLibLoader: cannot load %s", qUtf8Printable(text));
        LastLoadError() = text;
        return nullptr;
    }
    libraries.insert(path, handle);
    return handle;
}

} // namespace

QString LastLibraryLoadError() {
    return LastLoadError();
}

QString LibraryFileName(const QString& library) {
    if (library.endsWith(QLatin1String(".so")))
        return library;
    QString base = library;
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    return QLatin1String("lib") + base + QLatin1String(".so");
}

void* GetLibProcAddress(const QString& library, const QString& routine) {
    const QString directory = HostLibraryDir();
    if (directory.isEmpty() || !QFileInfo(directory).isAbsolute())
        return nullptr;
    if (!IsPlainFileName(library) || routine.isEmpty() || routine.contains(QChar(0)))
        return nullptr;
    const QString fileName = LibraryFileName(library);
    if (!IsPlainFileName(fileName))
        return nullptr;

    void* handle = OpenLibrary(QDir(directory).filePath(fileName));
    if (!handle)
        return nullptr;
    dlerror();
    void* address = dlsym(handle, routine.toUtf8().constData());
    dlerror();
    return address;
}
