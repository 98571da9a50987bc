/*
 * Keeps totals of scaled 128-bit integers in step with a selection. Declare stores the sums and
 * passes the rows to Rebind, which finds the columns and zeroes the totals; from then on Apply
 * (one row) and AddRows (many) add each amount times its sign. Both scale a given amount to the
 * same integer, so a removal cancels its addition exactly. Doubles come back only in Rounded.
 * Column indexes and totals belong to the bound rows, so new rows need Rebind first.
 */
#include "listframe/SelectionTotals.h"

#include <algorithm>
#include <cmath>

#include "data/RowStore.h"
#include "rtl/NearbyInt.h"

namespace {

bool HoldsNumbers(TColumnStorage s) {
    return s == TColumnStorage::Integer || s == TColumnStorage::Float;
}

} // namespace

namespace {

// The placeholders after the first section's decimal point, quoted and
// escaped characters aside. With `fixedOnly`, -1 for a mask that shows a
// number without fixed decimals (an exponent, sections) or scales it (a
// percent, a thousands comma before the point or at the end).
int MaskDecimals(const QString& mask, bool fixedOnly) {
    int decimals = 0;
    bool afterPoint = false;
    QChar quote;
    QChar last;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u';' || c == u'E' || c == u'e') {
            if (fixedOnly)
                return -1;
            break;
        } else if (c == u'%') {
            if (fixedOnly)
                return -1;
        } else if (c == u'.') {
            if (fixedOnly && last == u',')
                return -1;
            afterPoint = true;
        } else if (afterPoint && (c == u'0' || c == u'#')) {
            ++decimals;
        }
        // A grouping comma is overwritten here by the placeholder after it, so in "#,##0.00" the
        // point sees '0' as the last character, while in "0,.00" it sees the comma and the mask
        // counts as scaling.
        last = c;
    }
    return fixedOnly && last == u',' ? -1 : decimals;
}

} // namespace

int TSelectionTotals::ShownDecimals(const QString& mask) {
    return MaskDecimals(mask, false);
}

int TSelectionTotals::FixedDecimals(const QString& mask) {
    return MaskDecimals(mask, true);
}

void TSelectionTotals::Declare(std::shared_ptr<const RowStore> rows, std::vector<TAmountSum> sums) {
    FSums.clear();
    for (TAmountSum& sum : sums) {
        TState s;
        // The clamped value is stored back into the sum, because Rounded later divides by this
        // same number of decimals.
        sum.Decimals = std::clamp(sum.Decimals, 0, 18);
        s.Sum = std::move(sum);
        s.Scale = TScale(s.Sum.Decimals);
        FSums.push_back(std::move(s));
    }
    Rebind(std::move(rows));
}

void TSelectionTotals::Rebind(std::shared_ptr<const RowStore> rows) {
    FRows = std::move(rows);
    for (TState& s : FSums) {
        // Both indexes are reset before any check, and Column is set again only at the end of the
        // loop body. Every early continue thus leaves the sum unusable, and Apply and AddRows pass
        // over it.
        s.Column = s.SignColumn = -1;
        s.Fast.clear();
        if (!FRows)
            continue;
        const int column = FRows->IndexOf(s.Sum.Field);
        if (column < 0 || !HoldsNumbers(FRows->Column(column).Storage()))
            continue;
        if (!s.Sum.SignField.isEmpty()) {
            const int sign = FRows->IndexOf(s.Sum.SignField);
            if (sign < 0 || FRows->Column(sign).Storage() != TColumnStorage::Integer ||
                FRows->Column(sign).Scaled())
                continue;
            s.SignColumn = sign;
            // Small sign values (the usual kinds 1, 2, ...) by position.
            for (const auto& [value, by] : s.Sum.Signs)
                if (value >= 0 && value < 64) {
                    // Gaps are filled with 0, the sign of an unlisted value: signs 1 -> 1 and 2 ->
                    // -1 give Fast = {0, 1, -1}.
                    if (s.Fast.size() <= static_cast<std::size_t>(value))
                        s.Fast.resize(static_cast<std::size_t>(value) + 1, 0);
                    s.Fast[static_cast<std::size_t>(value)] = by;
                }
        }
        s.Column = column;
    }
    Clear();
}

void TSelectionTotals::Forget() {
    FRows.reset();
    FSums.clear();
    FRowCount = 0;
    FValid = false;
}

void TSelectionTotals::Clear() {
    for (TState& s : FSums)
        s.Total = 0;
    FRowCount = 0;
    // Without rows the totals stay invalid, even after a Rebind to null.
    FValid = Declared();
}

TSelectionTotals::TScale::TScale(int decimals)
    : FDecimals(std::clamp(decimals, 0, 18)), FDirect(std::pow(10.0, 15 - FDecimals)),
      FFactor(std::pow(10.0, FDecimals)) {}

TInt128 TSelectionTotals::TScale::Real(double d) const {
    if (!std::isfinite(d))
        return 0;
    const double magnitude = std::fabs(d);
    // There the product stays below 10^15, within 0.125 of the exact one.
    if (magnitude < FDirect)
        return static_cast<std::int64_t>(NearbyInt(d * FFactor));
    if (!(magnitude < 1e30))
        return 0;
    // At 6 decimals, 123456789012.34 has whole = 12, so kept = 3: it is rounded to 123456789012340
    // and then multiplied by 10^3, giving 123456789012340000. For small amounts whole can be zero
    // or negative, which leaves more decimals to keep.
    const int whole = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int kept = std::clamp(15 - whole, 0, FDecimals);
    const TInt128 rounded = TInt128::FromLongDouble(
        static_cast<long double>(d) * static_cast<long double>(TInt128::PowerOfTen(kept)));
    return rounded * TInt128::PowerOfTen(FDecimals - kept);
}

TInt128 TSelectionTotals::TScale::Integer(std::int64_t v, bool currency) const {
    const TInt128 value(v);
    if (!currency)
        return value * TInt128::PowerOfTen(FDecimals);
    // The value already carries 4 decimals, so only the difference is scaled: 12345 (1.2345)
    // becomes 1234500 at 6 decimals and 123 at 2. The two branches keep the exponent from going
    // negative.
    return FDecimals >= 4 ? value * TInt128::PowerOfTen(FDecimals - 4)
                          : value.DividedByPowerOfTen(4 - FDecimals);
}

TInt128 TSelectionTotals::Amount(const TState& s, std::uint32_t row) const {
    const TColumnData& c = FRows->Column(s.Column);
    if (c.IsNull(row))
        return 0;
    if (c.Storage() == TColumnStorage::Integer)
        return s.Scale.Integer(c.Int(row), c.Scaled());
    const double d = c.Real(row);
    std::int64_t fits = 0;
    // RealFits answers for most sizes without a logarithm; where it declines, Real does the slower
    // work.
    return s.Scale.RealFits(d, fits) ? TInt128(fits) : s.Scale.Real(d);
}

int TSelectionTotals::SignOf(const TState& s, std::uint32_t row) const {
    if (s.SignColumn < 0)
        return 1;
    const TColumnData& c = FRows->Column(s.SignColumn);
    if (c.IsNull(row))
        return 0;
    const std::int64_t v = c.Int(row);
    // Fast answers for its whole range, unlisted values included; only negative values and those
    // past its end need the scan below.
    if (v >= 0 && static_cast<std::size_t>(v) < s.Fast.size())
        return s.Fast[static_cast<std::size_t>(v)];
    for (const auto& [value, by] : s.Sum.Signs)
        if (value == v)
            return by;
    return 0;
}

void TSelectionTotals::Apply(std::uint32_t row, int direction) {
    if (!FRows || row >= FRows->RowCount())
        return;
    // The row is counted once, before the sums, whatever its signs or amounts are and even if no
    // sum is usable.
    FRowCount += direction;
    for (TState& s : FSums) {
        if (s.Column < 0)
            continue;
        // Removal just flips the sign: a row that counted -1 now gives +1 and its amount is added
        // back. A sign of 0 skips reading the amount.
        const int sign = SignOf(s, row) * direction;
        if (sign == 1)
            s.Total += Amount(s, row);
        else if (sign == -1)
            s.Total -= Amount(s, row);
        else if (sign != 0)
            s.Total += Amount(s, row) * sign;
    }
}

void TSelectionTotals::AddRows(const std::uint32_t* rows, std::size_t count) {
    if (!FRows)
        return;
    const std::size_t size = FRows->RowCount();
    for (TState& s : FSums) {
        if (s.Column < 0)
            continue;
        const TColumnData& c = FRows->Column(s.Column);
        const bool floats = c.Storage() == TColumnStorage::Float;
        // Scaled amounts below 10^15 sum 4096 at a time in 64 bits, then go
        // into the 128-bit total; larger ones go there at once.
        constexpr std::int64_t PartBound = 1000000000000000;
        std::int64_t part = 0;
        int inPart = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t row = rows[i];
            if (row >= size)
                continue;
            const int sign = SignOf(s, row);
            if (sign == 0)
                continue;
            // Only non-null floats with a plain sign take the 64-bit path; the rest, and amounts
            // too large for it, go through Amount, which scales them the same way.
            if (floats && (sign == 1 || sign == -1) && !c.IsNull(row)) {
                std::int64_t v = 0;
                if (s.Scale.RealFits(c.Real(row), v) && v > -PartBound && v < PartBound) {
                    part += sign == 1 ? v : -v;
                    // 4096 amounts below 10^15 stay under 4.096 * 10^18, within the 64-bit limit
                    // of about 9.22 * 10^18. Raising either bound needs this checked again.
                    if (++inPart == 4096) {
                        s.Total += TInt128(part);
                        part = 0;
                        inPart = 0;
                    }
                    continue;
                }
            }
            if (sign == 1)
                s.Total += Amount(s, row);
            else if (sign == -1)
                s.Total -= Amount(s, row);
            else
                s.Total += Amount(s, row) * sign;
        }
        // Adds what is left of the last batch of fewer than 4096.
        s.Total += TInt128(part);
    }
    // Rows are counted apart from the sums, since the loop above runs once per usable sum and
    // skips rows with sign 0. A row listed twice counts twice, here as in the totals.
    for (std::size_t i = 0; i < count; ++i)
        FRowCount += rows[i] < size ? 1 : 0;
}

double TSelectionTotals::Rounded(int i, int decimals) const {
    const TState& s = FSums[static_cast<std::size_t>(i)];
    // Keeps the exponent below from going negative. A total of 1234567 at 6 decimals, asked for 2,
    // is divided by 10^4 to 123 and returned as 1.23.
    decimals = std::clamp(decimals, 0, s.Sum.Decimals);
    const TInt128 r = s.Total.DividedByPowerOfTen(s.Sum.Decimals - decimals);
    return static_cast<double>(r.ToLongDouble() /
                               static_cast<long double>(TInt128::PowerOfTen(decimals)));
}
