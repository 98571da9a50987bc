#pragma once
// A temporary SQLite ledger database with the host's standard sample, and a
// second connection of its own for checks that must not go through the code
// under test.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "host/LedgerDatabase.h"

class LedgerDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("ledger.sqlite"));
        TDatabaseLocation location;
        location.Kind = TDatabaseLocation::SQLite;
        location.Path = FFile;
        FDatabase = OpenLedgerDatabase(location);
        ASSERT_TRUE(FDatabase);
    }
    void TearDown() override {
        FDatabase.reset();
        if (QSqlDatabase::contains(CheckConnection)) {
            QSqlDatabase::database(CheckConnection).close();
            QSqlDatabase::removeDatabase(CheckConnection);
        }
    }

    // Runs a statement on the check connection; answers the first column of
    // the first row.
    QVariant Check(const QString& sql) {
        QSqlDatabase db =
            QSqlDatabase::contains(CheckConnection)
                ? QSqlDatabase::database(CheckConnection)
                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), CheckConnection);
        if (!db.isOpen()) {
            db.setDatabaseName(FFile);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return query.next() ? query.value(0) : QVariant();
    }
    qint64 LedgerRows() {
        return Check(QStringLiteral("SELECT COUNT(*) FROM lw_fxjjthbtz")).toLongLong();
    }

    static inline const QString CheckConnection = QStringLiteral("test-check");
    QTemporaryDir FDir;
    QString FFile;
    std::unique_ptr<TLedgerDatabase> FDatabase;
};
