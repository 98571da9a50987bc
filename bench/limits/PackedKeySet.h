#pragma once
// The limit of bulk selection with totals: the selection's work written
// without the product, straight over raw columns. Each row's key (account
// set, date, kind) is packed into 64 bits and put into an open-addressing
// hash set; the amounts are summed in the same pass as exact integers of
// cents (all rows, kind 1 minus kind 2). Rows are `rows[0..count)`, or the
// first `count` stored rows without `rows`.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lwlimits {

struct TPackedKeyTotals {
    std::size_t Keys = 0; // distinct keys in the set
    std::int64_t All = 0; // sum of the amounts, in cents
    std::int64_t Net = 0; // kind 1 minus kind 2, in cents
};

class TPackedKeySet {
public:
    // Fills the set from the rows and answers the totals.
    TPackedKeyTotals Build(const std::int64_t* books, const double* dates,
                           const std::int64_t* kinds, const double* amounts,
                           const std::uint32_t* rows, std::size_t count);
    bool Contains(std::uint64_t key) const;
    static std::uint64_t Pack(std::int64_t book, double date, std::int64_t kind);

private:
    std::vector<std::uint64_t> FSlots; // 0: empty (a packed key is never 0)
};

} // namespace lwlimits
