#include "SqlLedgerDatabase.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <functional>

#include "SampleLedger.h"
#include "rtl/SysUtils.h"

namespace {

// The SQL, all of it. Plain SQL that SQLite and PostgreSQL both accept.

const char* const CreateStatements[] = {
    "CREATE TABLE lw_info (vc_key VARCHAR(40) NOT NULL PRIMARY KEY, "
    "vc_value VARCHAR(200) NOT NULL)",
    "CREATE TABLE lw_account_set (l_ztbh INTEGER NOT NULL PRIMARY KEY, "
    "vc_name VARCHAR(200) NOT NULL, l_order INTEGER NOT NULL)",
    "CREATE TABLE lw_user (vc_code VARCHAR(32) NOT NULL PRIMARY KEY, "
    "vc_name VARCHAR(100) NOT NULL, l_order INTEGER NOT NULL)",
    "CREATE TABLE lw_user_grant (vc_user VARCHAR(32) NOT NULL, l_ztbh INTEGER NOT NULL, "
    "l_grant INTEGER NOT NULL, PRIMARY KEY (vc_user, l_ztbh))",
    "CREATE TABLE lw_dictionary_name (vc_name VARCHAR(50) NOT NULL PRIMARY KEY)",
    "CREATE TABLE lw_dictionary (vc_name VARCHAR(50) NOT NULL, vc_code VARCHAR(50) NOT NULL, "
    "vc_text VARCHAR(200) NOT NULL, l_order INTEGER NOT NULL, PRIMARY KEY (vc_name, vc_code))",
    "CREATE TABLE lw_fxjjthbtz (l_ztbh INTEGER NOT NULL, d_rq DATE NOT NULL, "
    "l_tzlb INTEGER NOT NULL, en_jtqdwjz NUMERIC(20,10), en_jtjz NUMERIC(20,4), "
    "en_zcfe NUMERIC(20,8), en_jtbl NUMERIC(20,10), en_je NUMERIC(20,8), "
    "PRIMARY KEY (l_ztbh, d_rq, l_tzlb))",
};
// In the order that drops them safely.
const char* const Tables[] = {"lw_fxjjthbtz",  "lw_dictionary", "lw_dictionary_name",
                              "lw_user_grant", "lw_user",       "lw_account_set",
                              "lw_info"};

const char* const InsertInfo = "INSERT INTO lw_info (vc_key, vc_value) VALUES (?, ?)";
const char* const InsertAccountSet =
    "INSERT INTO lw_account_set (l_ztbh, vc_name, l_order) VALUES (?, ?, ?)";
const char* const InsertUser = "INSERT INTO lw_user (vc_code, vc_name, l_order) VALUES (?, ?, ?)";
const char* const InsertGrant =
    "INSERT INTO lw_user_grant (vc_user, l_ztbh, l_grant) VALUES (?, ?, ?)";
const char* const InsertDictionaryName = "INSERT INTO lw_dictionary_name (vc_name) VALUES (?)";
const char* const InsertDictionaryEntry =
    "INSERT INTO lw_dictionary (vc_name, vc_code, vc_text, l_order) VALUES (?, ?, ?, ?)";
const char* const InsertLedgerRow =
    "INSERT INTO lw_fxjjthbtz (l_ztbh, d_rq, l_tzlb, en_jtqdwjz, en_jtjz, en_zcfe, en_jtbl, "
    "en_je) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

const char* const SelectInfo = "SELECT vc_value FROM lw_info WHERE vc_key = ?";
const char* const SelectAccountSets =
    "SELECT a.l_ztbh, a.vc_name, g.l_grant FROM lw_account_set a "
    "JOIN lw_user_grant g ON g.l_ztbh = a.l_ztbh WHERE g.vc_user = ? "
    "ORDER BY a.l_order, a.l_ztbh";
const char* const SelectDictionaryKnown =
    "SELECT COUNT(*) FROM lw_dictionary_name WHERE vc_name = ?";
const char* const SelectDictionary = "SELECT vc_code, vc_text FROM lw_dictionary "
                                     "WHERE vc_name = ? ORDER BY l_order, vc_code";
const char* const SelectLedgerCount = "SELECT COUNT(*) FROM lw_fxjjthbtz";
// The ledger query: the placeholder list of the account sets goes where %1
// stands; the user, the two dates and (with a kind) the kind are bound after
// the account sets.
const char* const SelectLedger =
    "SELECT f.l_ztbh, f.d_rq, f.l_tzlb, f.en_jtqdwjz, f.en_jtjz, f.en_zcfe, f.en_jtbl, f.en_je "
    "FROM lw_fxjjthbtz f JOIN lw_user_grant g ON g.l_ztbh = f.l_ztbh "
    "WHERE f.l_ztbh IN (%1) AND g.vc_user = ? AND f.d_rq >= ? AND f.d_rq <= ?%2 "
    "ORDER BY f.l_ztbh, f.d_rq, f.l_tzlb";
const char* const LedgerKindCondition = " AND f.l_tzlb = ?";

const TSqlDialect SqliteDialect = {"QSQLITE", "SELECT datetime('now', 'localtime')"};

const char* const VersionKey = "schema_version";
const char* const HostUserKey = "host_user";

// TDateTime of a date: days since 1899-12-30.
constexpr qint64 DayZeroJulian = 2415019;

// The day of "yyyy-mm-dd" (what SQLite holds for a DATE) or of a QDate (a
// server's answer); false when it is neither.
bool ReadDay(const QVariant& value, qint64& day) {
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        day = d.toJulianDay() - DayZeroJulian;
        return true;
    }
    const QString text = value.toString();
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    const auto digits = [&text](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    day = date.toJulianDay() - DayZeroJulian;
    return true;
}

} // namespace

TSqlLedgerDatabase::TSqlLedgerDatabase(const TSqlDialect& dialect, const QString& description)
    : FDialect(dialect), FDescription(description) {
    static int serial = 0;
    FConnection = QStringLiteral("lwhost-ledger-%1").arg(++serial);
}

TSqlLedgerDatabase::~TSqlLedgerDatabase() {
    if (FDatabase.isValid()) {
        FDatabase.close();
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnection);
    }
}

void TSqlLedgerDatabase::Fail(const QString& what, const QString& reason) const {
    throw EDatabaseError(QStringLiteral("Database %1: %2: %3").arg(FDescription, what, reason));
}

std::unique_ptr<TSqlLedgerDatabase> TSqlLedgerDatabase::OpenSqlite(const QString& file,
                                                                   qint64 seedRows) {
    std::unique_ptr<TSqlLedgerDatabase> db(new TSqlLedgerDatabase(SqliteDialect, file));
    db->Open(file);
    db->Prepare(seedRows);
    return db;
}

void TSqlLedgerDatabase::Open(const QString& databaseName) {
    if (!QSqlDatabase::isDriverAvailable(QString::fromLatin1(FDialect.Driver)))
        Fail(QStringLiteral("cannot be opened"),
             QStringLiteral("the Qt SQL driver %1 is not installed")
                 .arg(QString::fromLatin1(FDialect.Driver)));
    FDatabase = QSqlDatabase::addDatabase(QString::fromLatin1(FDialect.Driver), FConnection);
    FDatabase.setDatabaseName(databaseName);
    if (!FDatabase.open())
        Fail(QStringLiteral("cannot be opened"), FDatabase.lastError().text());
}

QSqlQuery TSqlLedgerDatabase::Prepared(const QString& statement) {
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        Fail(QStringLiteral("cannot prepare a statement"), query.lastError().text());
    return query;
}

namespace {

void Exec(QSqlQuery& query, const QString& what, const std::function<void(const QString&)>& fail) {
    if (!query.exec())
        fail(what + QStringLiteral(": ") + query.lastError().text());
}

} // namespace

void TSqlLedgerDatabase::Prepare(qint64 seedRows) {
    // tables() also reads the file, so a file that is no database fails here.
    QSqlQuery probe(FDatabase);
    if (!probe.exec(QStringLiteral("SELECT 1")))
        Fail(QStringLiteral("cannot be read"), probe.lastError().text());
    const QStringList tables = FDatabase.tables(QSql::Tables);
    if (FDatabase.lastError().isValid())
        Fail(QStringLiteral("cannot be read"), FDatabase.lastError().text());

    const bool empty = tables.isEmpty();
    if (!empty && !tables.contains(QStringLiteral("lw_info"), Qt::CaseInsensitive))
        Fail(QStringLiteral("cannot be used"),
             QStringLiteral("it holds tables but is no lwhost ledger database"));

    if (empty || seedRows > 0) {
        const TDateTime now = DatabaseDate();
        WriteSample(TSampleLedger(DateTimeToQDate(now), seedRows));
        return;
    }

    QSqlQuery version = Prepared(QString::fromLatin1(SelectInfo));
    version.addBindValue(QString::fromLatin1(VersionKey));
    if (!version.exec())
        Fail(QStringLiteral("cannot be read"), version.lastError().text());
    const QString found = version.next() ? version.value(0).toString() : QString();
    if (found != QString::number(SchemaVersion))
        Fail(QStringLiteral("cannot be used"),
             QStringLiteral("its schema version is \"%1\", this host reads version %2")
                 .arg(found)
                 .arg(SchemaVersion));
    ReadHostUser();
}

void TSqlLedgerDatabase::ReadHostUser() {
    QSqlQuery user = Prepared(QString::fromLatin1(SelectInfo));
    user.addBindValue(QString::fromLatin1(HostUserKey));
    if (!user.exec() || !user.next())
        Fail(QStringLiteral("cannot be used"), QStringLiteral("it names no host user"));
    FHostUser = user.value(0).toString();
}

void TSqlLedgerDatabase::WriteSample(const TSampleLedger& sample) {
    if (!FDatabase.transaction())
        Fail(QStringLiteral("cannot start a transaction"), FDatabase.lastError().text());
    const auto fail = [](const QString& text) {
        throw EDatabaseError(text);
    };
    try {
        const QStringList existing = FDatabase.tables(QSql::Tables);
        for (const char* table : Tables) {
            if (!existing.contains(QString::fromLatin1(table), Qt::CaseInsensitive))
                continue;
            QSqlQuery drop(FDatabase);
            if (!drop.exec(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table)))
                fail(QStringLiteral("DROP TABLE: ") + drop.lastError().text());
        }
        for (const char* statement : CreateStatements) {
            QSqlQuery create(FDatabase);
            if (!create.exec(QString::fromLatin1(statement)))
                fail(QStringLiteral("CREATE TABLE: ") + create.lastError().text());
        }

        QSqlQuery info = Prepared(QString::fromLatin1(InsertInfo));
        for (const auto& [key, value] : {std::pair{VersionKey, QString::number(SchemaVersion)},
                                         std::pair{HostUserKey, sample.HostUser()}}) {
            info.addBindValue(QString::fromLatin1(key));
            info.addBindValue(value);
            Exec(info, QStringLiteral("lw_info"), fail);
        }

        QSqlQuery users = Prepared(QString::fromLatin1(InsertUser));
        int order = 0;
        for (const TSampleUser& user : sample.Users()) {
            users.addBindValue(user.Code);
            users.addBindValue(user.Name);
            users.addBindValue(++order);
            Exec(users, QStringLiteral("lw_user"), fail);
        }

        QSqlQuery sets = Prepared(QString::fromLatin1(InsertAccountSet));
        QSqlQuery grants = Prepared(QString::fromLatin1(InsertGrant));
        order = 0;
        for (const TSampleAccountSet& set : sample.AccountSets()) {
            sets.addBindValue(set.Number);
            sets.addBindValue(set.Name);
            sets.addBindValue(++order);
            Exec(sets, QStringLiteral("lw_account_set"), fail);
            if (set.Visible) {
                grants.addBindValue(sample.HostUser());
                grants.addBindValue(set.Number);
                grants.addBindValue(static_cast<int>(set.Grant));
                Exec(grants, QStringLiteral("lw_user_grant"), fail);
            }
        }
        for (const TSampleLedger::TGrant& grant : sample.Grants()) {
            grants.addBindValue(grant.User);
            grants.addBindValue(grant.AccountSet);
            grants.addBindValue(static_cast<int>(grant.Grant));
            Exec(grants, QStringLiteral("lw_user_grant"), fail);
        }

        QSqlQuery names = Prepared(QString::fromLatin1(InsertDictionaryName));
        QSqlQuery entries = Prepared(QString::fromLatin1(InsertDictionaryEntry));
        for (const auto& [name, list] : sample.Dictionaries()) {
            names.addBindValue(name);
            Exec(names, QStringLiteral("lw_dictionary_name"), fail);
            order = 0;
            for (const TDictionaryEntry& entry : list) {
                entries.addBindValue(name);
                entries.addBindValue(entry.Code);
                entries.addBindValue(entry.Text);
                entries.addBindValue(++order);
                Exec(entries, QStringLiteral("lw_dictionary"), fail);
            }
        }

        QSqlQuery rows = Prepared(QString::fromLatin1(InsertLedgerRow));
        sample.ForEachRow([&](const TSampleLedgerRow& row) {
            rows.bindValue(0, row.AccountSet);
            rows.bindValue(1, row.Date);
            rows.bindValue(2, row.Kind);
            rows.bindValue(3, row.UnitValue);
            rows.bindValue(4, row.Base);
            rows.bindValue(5, row.Units);
            rows.bindValue(6, row.Ratio);
            rows.bindValue(7, row.Amount);
            Exec(rows, QStringLiteral("lw_fxjjthbtz"), fail);
        });

        if (!FDatabase.commit())
            fail(QStringLiteral("COMMIT: ") + FDatabase.lastError().text());
    } catch (const EDatabaseError& e) {
        FDatabase.rollback();
        if (e.Message().startsWith(QStringLiteral("Database ")))
            throw;
        Fail(QStringLiteral("cannot be filled with the sample ledger"), e.Message());
    }
    ReadHostUser();
}

TAccountBooks TSqlLedgerDatabase::AccountSets() {
    QSqlQuery query = Prepared(QString::fromLatin1(SelectAccountSets));
    query.addBindValue(FHostUser);
    if (!query.exec())
        Fail(QStringLiteral("account sets"), query.lastError().text());
    TAccountBooks books;
    while (query.next())
        books << TAccountBook{query.value(0).toInt(), query.value(1).toString(),
                              query.value(2).toUInt()};
    return books;
}

std::shared_ptr<RowStore> TSqlLedgerDatabase::QueryLedger(const TLedgerQuery& request) {
    QList<int> numbers = request.AccountSets;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::shared_ptr<RowStore> store = NewLedgerRowStore();
    const bool oneKind = request.Kind != 0;
    for (qsizetype first = 0; first < numbers.size(); first += QueryGroupSize) {
        const qsizetype count = std::min<qsizetype>(QueryGroupSize, numbers.size() - first);
        QStringList marks;
        for (qsizetype i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        const QString statement =
            QString::fromLatin1(SelectLedger)
                .arg(marks.join(QStringLiteral(", ")),
                     oneKind ? QString::fromLatin1(LedgerKindCondition) : QString());
        QSqlQuery query = Prepared(statement);
        for (qsizetype i = 0; i < count; ++i)
            query.addBindValue(numbers[first + i]);
        query.addBindValue(FHostUser);
        query.addBindValue(request.From);
        query.addBindValue(request.To);
        if (oneKind)
            query.addBindValue(request.Kind);
        if (!query.exec())
            Fail(QStringLiteral("ledger query"), query.lastError().text());

        while (query.next()) {
            qint64 day = 0;
            if (!ReadDay(query.value(1), day))
                Fail(QStringLiteral("ledger query"),
                     QStringLiteral("the date \"%1\" of a row does not read")
                         .arg(query.value(1).toString()));
            store->Column(0).AppendInt(query.value(0).toLongLong());
            store->Column(1).AppendReal(static_cast<double>(day));
            store->Column(2).AppendInt(query.value(2).toLongLong());
            for (int c = 3; c < 8; ++c) {
                const QVariant v = query.value(c);
                if (v.isNull())
                    store->Column(c).AppendNull();
                else
                    store->Column(c).AppendReal(v.toDouble());
            }
        }
        if (query.lastError().isValid())
            Fail(QStringLiteral("ledger query"), query.lastError().text());
    }
    store->CommitRows();
    return store;
}

std::optional<TDictionaryEntries> TSqlLedgerDatabase::Dictionary(const QString& name) {
    QSqlQuery known = Prepared(QString::fromLatin1(SelectDictionaryKnown));
    known.addBindValue(name);
    if (!known.exec() || !known.next())
        Fail(QStringLiteral("dictionary"), known.lastError().text());
    if (known.value(0).toLongLong() == 0)
        return std::nullopt;

    QSqlQuery query = Prepared(QString::fromLatin1(SelectDictionary));
    query.addBindValue(name);
    if (!query.exec())
        Fail(QStringLiteral("dictionary"), query.lastError().text());
    TDictionaryEntries entries;
    while (query.next())
        entries << TDictionaryEntry{query.value(0).toString(), query.value(1).toString()};
    return entries;
}

TDateTime TSqlLedgerDatabase::DatabaseDate() {
    QSqlQuery query(FDatabase);
    if (!query.exec(QString::fromLatin1(FDialect.CurrentDateTime)) || !query.next())
        Fail(QStringLiteral("current date"), query.lastError().text());
    const QVariant value = query.value(0);
    QDateTime moment = value.toDateTime();
    if (value.typeId() == QMetaType::QString) {
        QString text = value.toString();
        text.replace(QLatin1Char(' '), QLatin1Char('T'));
        moment = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!moment.isValid())
        Fail(QStringLiteral("current date"),
             QStringLiteral("\"%1\" is not a date and time").arg(value.toString()));
    return QDateTimeToDateTime(moment);
}

qint64 TSqlLedgerDatabase::LedgerRowCount() {
    QSqlQuery query(FDatabase);
    if (!query.exec(QString::fromLatin1(SelectLedgerCount)) || !query.next())
        Fail(QStringLiteral("ledger rows"), query.lastError().text());
    return query.value(0).toLongLong();
}
