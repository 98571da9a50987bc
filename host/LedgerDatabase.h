#pragma once
// TLedgerDatabase: everything the host reads from its database, behind one
// small interface, so that a second back end (a shared server) can be added
// beside the embedded SQLite file without touching the business service or
// the host's start-up. The one implementation today is TSqlLedgerDatabase
// (SqlLedgerDatabase.h) over Qt SQL.
//
// Every call answers the state of the database at that moment; failures of
// the database raise EDatabaseError with the database's own message.
//
// The database URL (the --database option): "sqlite:PATH" names an SQLite
// file (a relative path is taken from the current directory). Other schemes
// are refused for now; RedactedDatabaseUrl gives the text to show in messages,
// without a password.

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "data/RowStore.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/DateUtils.h"

// A validated ledger query: the account sets (at least one), the date range
// (both ends included; a begin after the end finds nothing) and the kind (0
// every kind, 1 accruals, 2 write-backs).
struct TLedgerQuery {
    QList<int> AccountSets;
    QDate From;
    QDate To;
    int Kind = 0;
};

// One dictionary entry: the stored code and the shown text.
struct TDictionaryEntry {
    QString Code;
    QString Text;

    friend bool operator==(const TDictionaryEntry&, const TDictionaryEntry&) = default;
};
using TDictionaryEntries = QList<TDictionaryEntry>;

class TLedgerDatabase {
public:
    virtual ~TLedgerDatabase() = default;

    // The account sets the host's user may see, with the user's grant bits,
    // in the order the picker shows them.
    virtual TAccountBooks AccountSets() = 0;
    // The ledger rows of the query, sorted by account set, date and kind,
    // as columns l_ztbh (integer), d_rq (date), l_tzlb (integer) and the
    // five amounts en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, en_je (floating
    // point). Only account sets the user may see give rows.
    virtual std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery& query) = 0;
    // The entries of a dictionary in its order; nullopt for a dictionary the
    // database does not know (a known one may be empty).
    virtual std::optional<TDictionaryEntries> Dictionary(const QString& name) = 0;
    // The database's current local date and time, from its own clock.
    virtual TDateTime DatabaseDate() = 0;
    // The number of ledger rows, every account set counted.
    virtual qint64 LedgerRowCount() = 0;
};

// An empty row store with the eight ledger columns, as every back end
// answers them: l_ztbh, l_tzlb adInteger; d_rq adDBTimeStamp (midnight of
// the day, shown as the date); the five amounts adDouble. The three key
// columns are marked as keys; all name the ledger table as their base.
std::shared_ptr<RowStore> NewLedgerRowStore();

// Where the database is.
struct TDatabaseLocation {
    enum TKind { Default, SQLite };
    TKind Kind = Default;
    QString Path; // the SQLite file, absolute
};

// Reads a --database URL. Answers false with a one-line reason (never the
// password of a URL) for anything but "sqlite:PATH".
bool ParseDatabaseUrl(const QString& url, TDatabaseLocation& location, QString& error);
// The URL as it may be shown: a password in it is removed.
QString RedactedDatabaseUrl(const QString& url);

// The default database file: ledger.sqlite in the user's application data
// folder (created when missing). Empty when no folder could be made.
QString DefaultDatabaseFile();

// Opens the database at `location` (the default file for Default). A new or
// empty database gets the schema and the sample ledger; with `seedRows`
// above 0 the database's sample is replaced by a new one of that many ledger
// rows (see SampleLedger.h). Raises EDatabaseError with a message naming the
// database when it cannot be opened, read or filled.
std::unique_ptr<TLedgerDatabase> OpenLedgerDatabase(const TDatabaseLocation& location,
                                                    qint64 seedRows = 0);
