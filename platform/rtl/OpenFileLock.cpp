/*
 * Probes the target's folder for two names derived from its file name and answers the first that
 * exists, without opening any file.
 */
#include "OpenFileLock.h"

#include <QDir>
#include <QFileInfo>

QString OpenFileLock(const QString& fileName) {
    const QFileInfo target(fileName);
    const QString name = target.fileName();
    // A path ending in a slash names no file, so there is nothing to probe.
    if (name.isEmpty())
        return {};
    const QDir folder = target.absoluteDir();
    for (const QString& lock :
         {QStringLiteral(".~lock.") + name + u'#', QStringLiteral("~$") + name}) {
        const QFileInfo info(folder.filePath(lock));
        // exists() follows a link; a dangling one counts too.
        if (info.exists() || info.isSymLink())
            return QDir::toNativeSeparators(info.filePath());
    }
    return {};
}
