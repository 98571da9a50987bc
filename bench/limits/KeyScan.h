#pragma once
// The limit of the list refresh's re-positioning: what a refresh of the
// ledger list must do over its rows at least, written on plain arrays. One
// pass finds the first row of a three-part key (account set, date, kind;
// typed comparisons, a null never equal) and sums the amounts by kind as
// the ledger's footer shows them (rows, the 计提 and 回补 totals, the net).

#include <cstddef>
#include <cstdint>

namespace lwlimits {

// A column of a key or of the amounts: its values and, where it has any,
// its null flags (one per row, nonzero for null).
template <typename T> struct TColumn {
    const T* Values = nullptr;
    const std::uint8_t* Nulls = nullptr;

    bool IsNull(std::size_t row) const { return Nulls && Nulls[row] != 0; }
};

struct TKeyScan {
    std::size_t Row = 0; // the key's first row, or the row count when absent
    std::size_t Rows = 0;
    double Accrued = 0, WrittenBack = 0, Net = 0;
};

// Kind 1 accrues, kind 2 writes back; the net is the first less the second.
inline TKeyScan ScanKeyAndTotals(std::size_t rows, TColumn<std::int64_t> book, TColumn<double> date,
                                 TColumn<std::int64_t> kind, TColumn<double> amount,
                                 std::int64_t keyBook, double keyDate, std::int64_t keyKind) {
    TKeyScan out;
    out.Row = rows;
    out.Rows = rows;
    for (std::size_t r = 0; r < rows; ++r) {
        const bool kindNull = kind.IsNull(r);
        const std::int64_t k = kind.Values[r];
        if (out.Row == rows && !book.IsNull(r) && !date.IsNull(r) && !kindNull &&
            book.Values[r] == keyBook && date.Values[r] == keyDate && k == keyKind)
            out.Row = r;
        if (kindNull || amount.IsNull(r))
            continue;
        const double a = amount.Values[r];
        if (k == 1)
            out.Accrued += a;
        else if (k == 2)
            out.WrittenBack += a;
    }
    out.Net = out.Accrued - out.WrittenBack;
    return out;
}

} // namespace lwlimits
