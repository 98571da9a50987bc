#include "LedgerDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "SqlLedgerDatabase.h"
#include "rtl/SysUtils.h"

namespace {

TColumnInfo LedgerColumn(const char* name, DataTypeEnum type, bool key) {
    TColumnInfo info;
    info.Name = QString::fromLatin1(name);
    info.Type = type;
    if (type == adInteger) {
        info.DefinedSize = 4;
        info.Precision = 10;
    } else if (type == adDouble) {
        info.DefinedSize = 8;
        info.Precision = 15;
    } else {
        info.DefinedSize = 16;
        info.Precision = 19;
    }
    info.KeyColumn = key;
    info.Attributes = key ? adFldFixed : (adFldFixed | adFldIsNullable | adFldMayBeNull);
    info.BaseTable = QStringLiteral("lw_fxjjthbtz");
    info.BaseColumn = info.Name;
    return info;
}

} // namespace

std::shared_ptr<RowStore> NewLedgerRowStore() {
    auto store = std::make_shared<RowStore>();
    store->AddColumn(LedgerColumn("l_ztbh", adInteger, true));
    store->AddColumn(LedgerColumn("d_rq", adDBTimeStamp, true));
    store->AddColumn(LedgerColumn("l_tzlb", adInteger, true));
    for (const char* name : {"en_jtqdwjz", "en_jtjz", "en_zcfe", "en_jtbl", "en_je"})
        store->AddColumn(LedgerColumn(name, adDouble, false));
    return store;
}

QString RedactedDatabaseUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.password().isEmpty())
        return parsed.toDisplayString(QUrl::RemovePassword);
    // Not a URL Qt reads: cut anything between "//user:" and "@".
    QString shown = url;
    const int scheme = shown.indexOf(QLatin1String("://"));
    const int at = shown.indexOf(QLatin1Char('@'), scheme + 3);
    if (scheme >= 0 && at > 0) {
        const int colon = shown.indexOf(QLatin1Char(':'), scheme + 3);
        if (colon > 0 && colon < at)
            shown.remove(colon, at - colon);
    }
    return shown;
}

bool ParseDatabaseUrl(const QString& url, TDatabaseLocation& location, QString& error) {
    const QString sqlite = QStringLiteral("sqlite:");
    if (url.startsWith(QLatin1String("postgresql:")) ||
        url.startsWith(QLatin1String("postgres:"))) {
        error = QStringLiteral("--database: PostgreSQL databases (%1) are not supported yet; "
                               "use sqlite:PATH")
                    .arg(RedactedDatabaseUrl(url));
        return false;
    }
    if (!url.startsWith(sqlite)) {
        error = QStringLiteral("--database: unsupported database \"%1\" (expected sqlite:PATH)")
                    .arg(RedactedDatabaseUrl(url));
        return false;
    }
    const QString path = url.mid(sqlite.size());
    if (path.isEmpty()) {
        error = QStringLiteral("--database: sqlite: needs a file path");
        return false;
    }
    if (path.contains(QChar(0))) {
        error = QStringLiteral("--database: the file path holds a NUL character");
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("--database: \"%1\" is a directory, not a database file").arg(path);
        return false;
    }
    location.Kind = TDatabaseLocation::SQLite;
    location.Path = info.absoluteFilePath();
    return true;
}

QString DefaultDatabaseFile() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QString();
    return QDir(dir).filePath(QStringLiteral("ledger.sqlite"));
}

std::unique_ptr<TLedgerDatabase> OpenLedgerDatabase(const TDatabaseLocation& location,
                                                    qint64 seedRows) {
    QString file = location.Path;
    if (location.Kind == TDatabaseLocation::Default) {
        file = DefaultDatabaseFile();
        if (file.isEmpty())
            throw EDatabaseError(
                QStringLiteral("The user's data folder cannot be created for the database"));
    }
    return TSqlLedgerDatabase::OpenSqlite(file, seedRows);
}
