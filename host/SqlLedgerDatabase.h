#pragma once
// TSqlLedgerDatabase: the host's database over Qt SQL (QSqlDatabase,
// QSqlQuery). Today the back end is the embedded SQLite file (driver
// QSQLITE); the SQL is plain and portable (no driver-specific syntax beyond
// the current-time query, which the dialect holds), every value is a bound
// parameter, and a server back end adds its dialect and its way to connect.
//
// Schema (created on first use of an empty database, with the sample ledger
// of SampleLedger.h, in one transaction):
//   lw_info            (vc_key, vc_value): schema version, the host's user
//   lw_account_set     (l_ztbh, vc_name, l_order)
//   lw_user            (vc_code, vc_name, l_order)
//   lw_user_grant      (vc_user, l_ztbh, l_grant): which user sees which
//                      account set, with which grant bits
//   lw_dictionary_name (vc_name): the dictionaries the database knows
//   lw_dictionary      (vc_name, vc_code, vc_text, l_order)
//   lw_fxjjthbtz       (l_ztbh, d_rq, l_tzlb, en_jtqdwjz, en_jtjz, en_zcfe,
//                      en_jtbl, en_je), primary key (l_ztbh, d_rq, l_tzlb)
//
// Ledger queries list the account sets as "IN (?, ?, ...)" with one bound
// placeholder per number, in groups of at most QueryGroupSize numbers taken
// in ascending order, so the groups' sorted answers follow each other in the
// final order; no value is ever part of the statement's text, and a query
// writes nothing.
//
// Not thread-safe; one connection per object, closed and removed with it.

#include <QSqlDatabase>
#include <QString>
#include <memory>

#include "LedgerDatabase.h"

class QSqlQuery;
class TSampleLedger;

// What differs between back ends.
struct TSqlDialect {
    const char* Driver;
    // One row, one column: the server's current local date and time.
    const char* CurrentDateTime;
};

class TSqlLedgerDatabase : public TLedgerDatabase {
public:
    // Account-set numbers per ledger statement.
    static constexpr int QueryGroupSize = 500;
    // The schema version this host reads and writes.
    static constexpr int SchemaVersion = 1;

    // Opens (and creates) the SQLite file; see OpenLedgerDatabase.
    static std::unique_ptr<TSqlLedgerDatabase> OpenSqlite(const QString& file, qint64 seedRows);
    ~TSqlLedgerDatabase() override;
    TSqlLedgerDatabase(const TSqlLedgerDatabase&) = delete;
    TSqlLedgerDatabase& operator=(const TSqlLedgerDatabase&) = delete;

    TAccountBooks AccountSets() override;
    std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery& query) override;
    std::optional<TDictionaryEntries> Dictionary(const QString& name) override;
    TDateTime DatabaseDate() override;
    qint64 LedgerRowCount() override;

    // The host's user, as the database names it.
    QString HostUser() const { return FHostUser; }
    // Replaces the whole content by `sample`, in one transaction.
    void WriteSample(const TSampleLedger& sample);

private:
    TSqlLedgerDatabase(const TSqlDialect& dialect, const QString& description);

    void Open(const QString& databaseName);
    // Creates and fills an empty database; checks the version of a filled one.
    void Prepare(qint64 seedRows);
    void ReadHostUser();
    QSqlQuery Prepared(const QString& statement);
    [[noreturn]] void Fail(const QString& what, const QString& reason) const;

    TSqlDialect FDialect;
    QString FDescription; // names the database in messages
    QString FConnection;
    QSqlDatabase FDatabase;
    QString FHostUser;
};
