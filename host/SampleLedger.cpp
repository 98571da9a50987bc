/*
 * Generates the sample data in memory, repeatably for a given date and size. The constructor fixes
 * the users and works out how many account sets the wanted rows need; dictionaries and grants are
 * derived from those lists on request. Ledger rows are not stored: ForEachRow starts a new
 * TSetWalk for each account set, leads it through the dates in ascending order and hands each row
 * to the callback. FRowCount also selects the mode: 0 means month ends, above 0 means days.
 */
#include "SampleLedger.h"

#include <cmath>
#include <random>

namespace {

// The first six account sets: name and the host user's grant bits.
struct TNamedSet {
    const char* Name;
    unsigned Grant;
};
const TNamedSet NamedSets[] = {
    {"鑫盛稳健1号集合资金信托计划", 3}, {"瑞丰安享2号集合资金信托计划", 1},
    {"恒泰长盈3号单一资金信托", 2},     {"金穗优选4号集合资金信托计划", 0},
    {"汇鑫永泰5号财产权信托", 3},       {"弘远启航6号集合资金信托计划", 3},
};
// The sixth is another user's.
constexpr int OtherUsersSet = 6;

const char* const NamePrefixes[] = {"安盈", "嘉禾", "润泽", "华信", "锦程", "天禧",
                                    "盛世", "融通", "泰和", "鼎丰", "聚源", "宏达"};
const char* const NameKinds[] = {"集合资金信托计划", "单一资金信托", "财产权信托"};

// The prefix changes with each number and the kind with every seventh; the number itself keeps
// names distinct. Number 7 takes prefix 7 and kind 1: 融通7号单一资金信托.
QString GeneratedName(int number) {
    const int p = number % static_cast<int>(std::size(NamePrefixes));
    const int k = (number / 7) % static_cast<int>(std::size(NameKinds));
    return QString::fromUtf8(NamePrefixes[p]) + QString::number(number) + QStringLiteral("号") +
           QString::fromUtf8(NameKinds[k]);
}

QDate MonthEnd(const QDate& date) {
    return QDate(date.year(), date.month(), date.daysInMonth());
}

// The walk of one account set's values over its dates.
class TSetWalk {
public:
    // The product wraps modulo 2^32, which unsigned arithmetic allows. The order of the draws is
    // part of the sample: adding or moving one changes the values after it.
    TSetWalk(int number, bool daily)
        : FRandom(static_cast<std::uint32_t>(number) * 2654435761u + 17u), FDaily(daily) {
        FUnitValue = TSampleLedger::RoundTo(1.0 + Uniform(0.0, 0.08), 4);
        // Starts with a multiple of 10,000 units between 50 and 800 million.
        FUnits = TSampleLedger::RoundTo(std::round(Uniform(50e6, 800e6) / 1e4) * 1e4, 2);
        const double monthly[] = {0.03, 0.05, 0.08, 0.1};
        FMonthlyRatio = monthly[number % 4];
    }

    // Moves to the next date; answers that date's row of `kind` 1.
    TSampleLedgerRow Accrual(int number, const QDate& date) {
        // A daily walk splits the monthly ranges and ratio by 30: a ratio of 0.05 becomes 0.001667
        // a day.
        const double periods = FDaily ? 30.0 : 1.0;
        // The first date keeps the starting values; later ones move on from the rounded values, so
        // the walk continues from what the rows show.
        if (FStarted) {
            const double growth = Uniform(-0.001, 0.006) / periods;
            FUnitValue = TSampleLedger::RoundTo(FUnitValue * (1.0 + growth), 4);
            const double change = Uniform(-0.02, 0.02) / periods;
            FUnits = TSampleLedger::RoundTo(FUnits * (1.0 + change), 2);
        }
        FStarted = true;
        return Row(number, date, 1, TSampleLedger::RoundTo(FMonthlyRatio / periods, 6));
    }

    // The write-back of the same date.
    TSampleLedgerRow WriteBack(int number, const QDate& date) {
        // Uses the unit value and units that Accrual left for this date, so it must follow that
        // call. Its draw comes from the same generator and thus shifts the later accruals.
        return Row(number, date, 2, TSampleLedger::RoundTo(Uniform(0.01, 0.03), 4));
    }

private:
    double Uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(FRandom);
    }

    TSampleLedgerRow Row(int number, const QDate& date, int kind, double ratio) const {
        TSampleLedgerRow row;
        row.AccountSet = number;
        row.Date = date;
        row.Kind = kind;
        row.UnitValue = FUnitValue;
        row.Units = FUnits;
        // Built from the already rounded factors, so the row can be recalculated from its own
        // fields: 1.05 x 100,000,000 gives 105,000,000.00, and a ratio of 0.05 percent gives an
        // amount of 52,500.00.
        row.Base = TSampleLedger::RoundTo(FUnitValue * FUnits, 2);
        row.Ratio = ratio;
        row.Amount = TSampleLedger::RoundTo(row.Base * ratio / 100.0, 2);
        return row;
    }

    std::mt19937 FRandom;
    bool FDaily;
    bool FStarted = false;
    double FUnitValue = 1;
    double FUnits = 0;
    double FMonthlyRatio = 0.05;
};

} // namespace

TSampleLedger::TSampleLedger(const QDate& today, qint64 rowCount)
    : FToday(today), FRowCount(rowCount > 0 ? rowCount : 0), FHostUser(QStringLiteral("1001")) {
    FUsers = {
        {QStringLiteral("0001"), QStringLiteral("系统管理员")},
        {QStringLiteral("1001"), QStringLiteral("王敏")},
        {QStringLiteral("1002"), QStringLiteral("李强")},
        {QStringLiteral("1003"), QStringLiteral("陈静")},
        {QStringLiteral("1004"), QStringLiteral("刘洋")},
    };

    int setCount = static_cast<int>(std::size(NamedSets));
    if (FRowCount > 0) {
        // AccrualDates and IsWriteBackDate read FToday and FRowCount, which the initializer list
        // has already set.
        const QList<QDate> dates = AccrualDates();
        qint64 perSet = dates.size();
        for (const QDate& d : dates)
            perSet += IsWriteBackDate(d) ? 1 : 0;
        // Rounds up, so the sets can hold all the rows. With 731 dates and 24 month ends a set
        // holds 755 rows: 1000 rows need two sets, and 100 rows need just one, fewer than the
        // named six.
        setCount = static_cast<int>((FRowCount + perSet - 1) / perSet);
    }
    for (int n = 1; n <= setCount; ++n) {
        TSampleAccountSet set;
        set.Number = n;
        if (n <= static_cast<int>(std::size(NamedSets))) {
            set.Name = QString::fromUtf8(NamedSets[n - 1].Name);
            set.Grant = NamedSets[n - 1].Grant;
        } else {
            set.Name = GeneratedName(n);
            const unsigned cycle[] = {3, 1, 2, 0};
            set.Grant = cycle[n % 4];
        }
        set.Visible = n != OtherUsersSet;
        FAccountSets << set;
    }
}

double TSampleLedger::RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QList<QPair<QString, TDictionaryEntries>> TSampleLedger::Dictionaries() const {
    TDictionaryEntries userBooks;
    for (const TSampleAccountSet& set : FAccountSets)
        if (set.Visible)
            userBooks << TDictionaryEntry{QString::number(set.Number), set.Name};
    TDictionaryEntries users;
    for (const TSampleUser& user : FUsers)
        users << TDictionaryEntry{user.Code, user.Name};
    const TDictionaryEntries fundBooks = {
        {QStringLiteral("101"), QStringLiteral("固有资金账套")},
        {QStringLiteral("102"), QStringLiteral("信托赔偿准备金账套")},
    };
    // Known, and empty in the sample.
    const TDictionaryEntries managementBooks;
    return {
        {UserBooksDictionary, userBooks},
        {FundBooksDictionary, fundBooks},
        {ManagementBooksDictionary, managementBooks},
        {UserListDictionary, users},
    };
}

// The host user's own bits are in the account sets. A sample of fewer than six sets has no entry
// for 1002.
QList<TSampleLedger::TGrant> TSampleLedger::Grants() const {
    QList<TGrant> grants;
    for (const TSampleAccountSet& set : FAccountSets) {
        // The administrator may do everything everywhere; 李强 keeps the
        // sixth account set.
        grants << TGrant{QStringLiteral("0001"), set.Number, 3};
        if (set.Number == OtherUsersSet)
            grants << TGrant{QStringLiteral("1002"), set.Number, 3};
    }
    return grants;
}

QList<QDate> TSampleLedger::AccrualDates() const {
    // Every date (or month end) after the day two years back, up to today.
    const QDate start = FToday.addYears(-2);
    QList<QDate> dates;
    if (FRowCount > 0) {
        for (QDate d = start.addDays(1); d <= FToday; d = d.addDays(1))
            dates << d;
        return dates;
    }
    // Stepping to the first of the next month and then to its end keeps true month ends; adding a
    // month to 30 June would give 30 July. When the start is itself a month end, the test below
    // drops it.
    for (QDate m = MonthEnd(start); m <= FToday; m = MonthEnd(m.addDays(1)))
        if (m > start)
            dates << m;
    return dates;
}

bool TSampleLedger::IsWriteBackDate(const QDate& date) const {
    if (date != MonthEnd(date))
        return false;
    // Daily samples write back every month end, the standard one every
    // quarter end.
    return FRowCount > 0 || date.month() % 3 == 0;
}

void TSampleLedger::ForEachRow(const std::function<void(const TSampleLedgerRow&)>& row) const {
    const QList<QDate> dates = AccrualDates();
    qint64 made = 0;
    for (const TSampleAccountSet& set : FAccountSets) {
        // A fresh walk restarts the generator from the set's seed, so repeated calls give the same
        // rows.
        TSetWalk walk(set.Number, FRowCount > 0);
        for (const QDate& date : dates) {
            if (FRowCount > 0 && made >= FRowCount)
                return;
            row(walk.Accrual(set.Number, date));
            ++made;
            // The limit is tested again because the accrual may have been the last row wanted; its
            // write-back is then left out.
            if (IsWriteBackDate(date) && (FRowCount == 0 || made < FRowCount)) {
                row(walk.WriteBack(set.Number, date));
                ++made;
            }
        }
    }
}

qint64 TSampleLedger::RowCount() const {
    qint64 count = 0;
    // Counts by generating each row, so the cost grows with the sample. Six sets with 24 month
    // ends, 8 of them quarter ends, give 6 x 32 = 192.
    ForEachRow([&count](const TSampleLedgerRow&) { ++count; });
    return count;
}
