#pragma once
// The sample ledger a new database is filled with: fictional trust products
// as account sets, the users, the grants of the host's user, three
// dictionaries beside the account sets, and the ledger rows. Plain data, no
// SQL: TSqlLedgerDatabase writes it (SqlLedgerDatabase.h).
//
// The standard sample (rowCount 0): six account sets, of which the host's
// user sees the first five with grant bits 3, 1, 2, 0 and 3 (so that every
// enabling of edit and delete can be seen); the sixth belongs to another
// user. Each account set has a month-end accrual (kind 1) for each of the 24
// month ends of the two years up to `today` and a write-back (kind 2) at each
// quarter end among them.
//
// A sample of a given size (rowCount N > 0, for benchmarks): daily accruals
// over the same two years and a write-back at each month end, account set
// after account set, until exactly N rows are made (the last account set
// stops early). Account sets beyond the sixth get generated names; the
// host's user sees all but the sixth.
//
// The amounts follow one rule, exact up to the rounding of each stored value:
//   en_jtjz (base)   = en_jtqdwjz (unit net value, 4 decimals)
//                      x en_zcfe (trust units, 2 decimals), rounded to cents;
//   en_je (amount)   = en_jtjz x en_jtbl (ratio, percent) / 100, rounded to
//                      cents.
// Unit net values grow by a few tenths of a percent a month, trust units
// change with subscriptions and redemptions, ratios are a few hundredths of
// a percent per month (a thirtieth of that per day). Every value comes from
// a pseudo-random generator seeded by the account-set number, so one date
// always gives one sample.

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

#include "LedgerDatabase.h"

struct TSampleAccountSet {
    int Number = 0;
    QString Name;
    // The host's user sees it, with these grant bits.
    bool Visible = true;
    unsigned Grant = 0;
};

struct TSampleUser {
    QString Code;
    QString Name;
};

struct TSampleLedgerRow {
    int AccountSet = 0;
    QDate Date;
    int Kind = 1;
    double UnitValue = 0; // en_jtqdwjz
    double Base = 0;      // en_jtjz
    double Units = 0;     // en_zcfe
    double Ratio = 0;     // en_jtbl, percent
    double Amount = 0;    // en_je
};

// The names of the dictionaries the sample defines.
inline const QString UserBooksDictionary = QStringLiteral("用户账套");
inline const QString FundBooksDictionary = QStringLiteral("基金账套");
inline const QString ManagementBooksDictionary = QStringLiteral("管理账套");
inline const QString UserListDictionary = QStringLiteral("用户列表");

class TSampleLedger {
public:
    TSampleLedger(const QDate& today, qint64 rowCount);

    QDate Today() const { return FToday; }
    // The host's user (a code of Users()).
    QString HostUser() const { return FHostUser; }
    const QList<TSampleUser>& Users() const { return FUsers; }
    const QList<TSampleAccountSet>& AccountSets() const { return FAccountSets; }
    // Every dictionary by name, in the order of its entries; "用户账套" holds
    // the account sets the host's user sees.
    QList<QPair<QString, TDictionaryEntries>> Dictionaries() const;
    // Grants of users other than the host's: user code, account set, bits.
    struct TGrant {
        QString User;
        int AccountSet = 0;
        unsigned Grant = 0;
    };
    QList<TGrant> Grants() const;

    // Makes the rows, sorted by account set, date and kind.
    void ForEachRow(const std::function<void(const TSampleLedgerRow&)>& row) const;
    qint64 RowCount() const;

    // Cents, and the other stored precisions.
    static double RoundTo(double value, int decimals);

private:
    QList<QDate> AccrualDates() const;
    bool IsWriteBackDate(const QDate& date) const;

    QDate FToday;
    qint64 FRowCount;
    QString FHostUser;
    QList<TSampleUser> FUsers;
    QList<TSampleAccountSet> FAccountSets;
};
