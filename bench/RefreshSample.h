#pragma once
// The sample database that bench_refresh_cycle and bench_refresh_memory
// share: refresh-cycle-<rows>.sqlite in the program's folder, kept between
// runs and made again only when it is missing or holds another number of
// rows.

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>
#include <memory>

#include "host/LedgerDatabase.h"

namespace lwbench {

// The ledger rows stored in `file`; -1 when it cannot be read.
inline qint64 StoredLedgerRows(const QString& file) {
    qint64 count = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-count"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz")) && query.next())
                count = query.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-count"));
    return count;
}

// The sample's file of `rows` rows.
inline QString RefreshSampleFile(int rows) {
    return QStringLiteral("%1/refresh-cycle-%2.sqlite")
        .arg(QCoreApplication::applicationDirPath())
        .arg(rows);
}

// Opens the sample of `rows` rows, making it first where needed.
inline std::unique_ptr<TLedgerDatabase> OpenRefreshSample(int rows) {
    const QString file = RefreshSampleFile(rows);
    const bool kept = QFileInfo::exists(file) && StoredLedgerRows(file) == rows;
    if (!kept)
        std::printf("making the sample of %d rows in %s\n", rows, file.toLocal8Bit().constData());
    return OpenLedgerDatabase(TDatabaseLocation(TDatabaseLocation::SQLite, file), kept ? 0 : rows);
}

} // namespace lwbench
