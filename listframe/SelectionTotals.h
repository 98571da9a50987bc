#pragma once
// TSelectionTotals: running totals of amount columns over the selected rows,
// so that a footer under a multiple selection need not walk every row when a
// row is ticked.
//
// Each total sums one column of the rows (a number column: Integer, scaled
// Currency or Float storage), optionally with the sign another column's
// integer value gives each row (rows whose value is not listed count
// nothing), as the footer's signed sums do. Amounts are kept as exact
// integers at a fixed number of decimals (the shown decimals plus guard
// digits, at most 18) in 128 bits, so that removing a row takes away exactly
// what adding it put in, in any order; an amount with more decimals than
// kept is rounded to them (a tie to the even one, as nearbyint does). Null
// amounts count nothing but their row is counted in Rows().
//
// The totals follow the rows they are told of (AddRow, RemoveRow): a tick
// costs O(1), a range its length, a select-all one pass, select-none O(1).
// They stay valid while the selection changes only through its owner; a
// change made beside it (a host editing the selection list) marks them
// invalid until they are worked out again.

#include <QString>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "listframe/Int128.h"

class RowStore;

// One total: the amount field, the decimals kept and the signs.
struct TAmountSum {
    QString Field;     // the amount field (a column of the rows, by name)
    int Decimals = 2;  // decimals kept (the shown ones plus guard digits)
    QString SignField; // empty: every row counts +1
    std::vector<std::pair<std::int64_t, int>> Signs; // sign field value -> sign
};

class TSelectionTotals {
public:
    // The decimals a display mask shows ("#,##0.00" shows 2, "0" none): the
    // placeholders after the first section's decimal point.
    static int ShownDecimals(const QString& mask);
    // The same where the mask shows every number with those decimals and
    // unscaled; -1 for an exponent, sections, a percent or a thousands
    // comma that scales ("#,##0," or "0,.00").
    static int FixedDecimals(const QString& mask);
    // The guard digits kept beyond the shown decimals.
    static constexpr int kGuardDigits = 4;

    // How an amount becomes the exact integer at `decimals` decimals (0..18)
    // that the totals count.
    class TScale {
    public:
        explicit TScale(int decimals);
        int Decimals() const { return FDecimals; }

        // A double: below 10^(15 - decimals) scaled directly; a larger one
        // first rounded to its 15th significant digit (a double holds 15),
        // so that 123456789012.34 counts as written; 0 for a non-finite one
        // or one of 10^30 or more.
        TInt128 Real(double d) const;
        // The same where it fits 64 bits and the number of its whole digits
        // is plain (not at a hair from a power of ten): true with `out`.
        // Otherwise false, and Real answers. Inline: a pass over many rows
        // calls it once a row.
        bool RealFits(double d, std::int64_t& out) const;
        // An integer (a Currency's value x 10^4 when `currency`).
        TInt128 Integer(std::int64_t v, bool currency) const;

    private:
        int FDecimals = 0;
        double FDirect = 0; // amounts below it are scaled directly
        double FFactor = 1; // 10^decimals
    };

    // Sums over `rows`; zero totals, valid. A sum whose field is missing or
    // holds no numbers (or whose sign field holds no integers) stays 0 and
    // is not Usable.
    void Declare(std::shared_ptr<const RowStore> rows, std::vector<TAmountSum> sums);
    // The same sums over new rows (after a refresh), zero and valid.
    void Rebind(std::shared_ptr<const RowStore> rows);
    // No totals (nothing to keep up).
    void Forget();
    bool Declared() const { return FRows != nullptr; }
    // The rows the totals are over.
    const RowStore* Rows() const { return FRows.get(); }

    void AddRow(std::uint32_t row) { Apply(row, 1); }
    void RemoveRow(std::uint32_t row) { Apply(row, -1); }
    // AddRow for each of `rows[0..count)`, in one pass per sum.
    void AddRows(const std::uint32_t* rows, std::size_t count);
    // No row selected.
    void Clear();
    // The totals no longer match the selection (until Clear or Declare).
    void Invalidate() { FValid = false; }
    bool Valid() const { return Declared() && FValid; }

    int Count() const { return static_cast<int>(FSums.size()); }
    const TAmountSum& Sum(int i) const { return FSums[static_cast<std::size_t>(i)].Sum; }
    bool Usable(int i) const { return FSums[static_cast<std::size_t>(i)].Column >= 0; }
    // The total as an integer at Sum(i).Decimals decimals.
    TInt128 Scaled(int i) const { return FSums[static_cast<std::size_t>(i)].Total; }
    // The total rounded to `decimals` (at most Sum(i).Decimals), as a double
    // for display.
    double Rounded(int i, int decimals) const;
    // The number of selected rows counted.
    std::int64_t RowCount() const { return FRowCount; }

private:
    struct TState {
        TAmountSum Sum;
        int Column = -1;
        int SignColumn = -1;
        TInt128 Total;
        TScale Scale{0};
        // Signs by the sign column's value, for values 0..Fast.size()-1.
        std::vector<int> Fast;
    };
    void Apply(std::uint32_t row, int direction);
    TInt128 Amount(const TState& s, std::uint32_t row) const;
    int SignOf(const TState& s, std::uint32_t row) const;

    std::shared_ptr<const RowStore> FRows;
    std::vector<TState> FSums;
    std::int64_t FRowCount = 0;
    bool FValid = false;
};

inline bool TSelectionTotals::TScale::RealFits(double d, std::int64_t& out) const {
    const double m = std::fabs(d);
    // There the product stays below 10^15, within 0.125 of the exact one;
    // llrint rounds as nearbyint does, to an integer at once.
    if (m < FDirect) {
        out = std::llrint(d * FFactor);
        return true;
    }
    // Also false for a NaN or an infinity.
    if (!(m < 1e15))
        return false;
    // The whole digits: floor(log10(m)) + 1, from the binary exponent (m is
    // at least 10^-3, a normal number), where m lies clearly between two
    // powers of ten; at a hair from one, log10's own rounding decides (Real).
    struct TBand {
        double Low, High;
    };
    // Index w + 3: [10^(w-1) (1 + 10^-12), 10^w (1 - 10^-12)).
    static constexpr TBand Bands[] = {
        {1e-4 * (1 + 1e-12), 1e-3 * (1 - 1e-12)}, {1e-3 * (1 + 1e-12), 1e-2 * (1 - 1e-12)},
        {1e-2 * (1 + 1e-12), 1e-1 * (1 - 1e-12)}, {1e-1 * (1 + 1e-12), 1e0 * (1 - 1e-12)},
        {1e0 * (1 + 1e-12), 1e1 * (1 - 1e-12)},   {1e1 * (1 + 1e-12), 1e2 * (1 - 1e-12)},
        {1e2 * (1 + 1e-12), 1e3 * (1 - 1e-12)},   {1e3 * (1 + 1e-12), 1e4 * (1 - 1e-12)},
        {1e4 * (1 + 1e-12), 1e5 * (1 - 1e-12)},   {1e5 * (1 + 1e-12), 1e6 * (1 - 1e-12)},
        {1e6 * (1 + 1e-12), 1e7 * (1 - 1e-12)},   {1e7 * (1 + 1e-12), 1e8 * (1 - 1e-12)},
        {1e8 * (1 + 1e-12), 1e9 * (1 - 1e-12)},   {1e9 * (1 + 1e-12), 1e10 * (1 - 1e-12)},
        {1e10 * (1 + 1e-12), 1e11 * (1 - 1e-12)}, {1e11 * (1 + 1e-12), 1e12 * (1 - 1e-12)},
        {1e12 * (1 + 1e-12), 1e13 * (1 - 1e-12)}, {1e13 * (1 + 1e-12), 1e14 * (1 - 1e-12)},
        {1e14 * (1 + 1e-12), 1e15 * (1 - 1e-12)},
    };
    const int exponent = static_cast<int>((std::bit_cast<std::uint64_t>(m) >> 52) & 0x7FF) - 1023;
    // floor(exponent * log10(2)) is floor(log10(m)) or one less.
    int whole = ((exponent * 1233) >> 12) + 1;
    if (m >= Bands[whole + 3].High)
        ++whole;
    if (whole < -2 || whole > 15 || !(m >= Bands[whole + 3].Low && m < Bands[whole + 3].High))
        return false;
    const int kept = std::min(15 - whole, FDecimals);
    // The product below 10^15 + 1: the rounding nearbyint would do.
    const std::int64_t rounded = std::llrint(static_cast<long double>(d) *
                                             static_cast<long double>(TInt128::PowerOfTen(kept)));
    const int shift = FDecimals - kept;
    const std::int64_t factor = TInt128::PowerOfTen(shift);
    if ((rounded < 0 ? -rounded : rounded) > INT64_MAX / factor)
        return false;
    out = rounded * factor;
    return true;
}
