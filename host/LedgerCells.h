#pragma once
// TLedgerCells: the cells of one ledger row as a database answers them
// (QVariant per column, in the order l_ztbh, d_rq, l_tzlb, en_jtqdwjz,
// en_jtjz, en_zcfe, en_jtbl, en_je), checked against what each column holds
// before anything of the row is kept:
// - l_ztbh: a whole number that is an account-set number (32 bits);
// - d_rq: a calendar day from 0100-01-01 to 9999-12-31 ("yyyy-mm-dd" text
//   or a date), the days the ledger window can show; an integer, a number
//   or a day outside that range is refused;
// - l_tzlb: the kind, 1 (accrual) or 2 (write-back);
// - the amounts: NULL (kept as NULL) or a finite number; a value with more
//   digits than a double holds is rounded to the nearest double, one beyond
//   a double's range, NaN, Infinity or a text that is no number is refused.
// A refused cell gives one sentence in the ledger window's words: the row
// by its key, the column by its title with the field name in brackets for
// the administrator, the value and why it is refused, e.g.
//   台账中账套 "1"、日期 "2024-01-31"、类型 "1" 的一行，金额 [en_je] 为
//   "abc"，不是有限的数值
// Values in messages are cut to 40 characters (the length is then given).

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

class RowStore;

// The first and the last day a ledger row may have (0100-01-01 and
// 9999-12-31), as days since 1899-12-30.
inline constexpr std::int64_t FirstLedgerDay = -657434;
inline constexpr std::int64_t LastLedgerDay = 2958465;

class TLedgerCells {
public:
    static constexpr int Count = 8;

    std::array<QVariant, Count> Values;

    // Checks every cell and appends the row to `store` (columns as
    // NewLedgerRowStore makes them); false with the sentence in `error`, and
    // nothing appended.
    bool AppendTo(RowStore& store, QString& error) const;

private:
    QString Refused(int column, const char* why) const;
};

// The whole number of `value` when it is one within the 32-bit range.
bool ReadLedgerInteger(const QVariant& value, std::int32_t& number);
// The finite number of `value` (a number or a number's text).
bool ReadLedgerAmount(const QVariant& value, double& number);
// The day of "yyyy-mm-dd" or of a date, as days since 1899-12-30, when it
// lies from FirstLedgerDay to LastLedgerDay.
bool ReadLedgerDay(const QVariant& value, std::int64_t& day);
