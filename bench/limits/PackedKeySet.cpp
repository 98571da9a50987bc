/*
 * Collects the distinct keys of the rows and sums their amounts in cents in one pass. Build clears
 * the slot table, then packs, hashes and probes for each row; Contains walks the same probe path
 * from the same hash, so the two must change together. It expects a key made by Pack.
 */
#include "PackedKeySet.h"

#include <cmath>

namespace lwlimits {

namespace {

// The caller's mask keeps just the low bits, so the high half is folded down before and after the
// multiplication.
std::uint64_t Mix(std::uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    return k;
}

} // namespace

std::uint64_t TPackedKeySet::Pack(std::int64_t book, double date, std::int64_t kind) {
    // 24 bits of account set, 32 of day number, 8 of kind; the top bit set
    // so that no key is 0.
    const auto day = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(date)));
    return (1ull << 63) | ((static_cast<std::uint64_t>(book) & 0xFFFFFF) << 40) |
           ((day & 0xFFFFFFFF) << 8) | (static_cast<std::uint64_t>(kind) & 0xFF);
}

TPackedKeyTotals TPackedKeySet::Build(const std::int64_t* books, const double* dates,
                                      const std::int64_t* kinds, const double* amounts,
                                      const std::uint32_t* rows, std::size_t count) {
    std::size_t size = 16;
    // A power of two lets size - 1 serve as the mask, and at least twice the row count leaves
    // empty slots to end every probe: 100 rows give 256.
    while (size < 2 * count)
        size *= 2;
    FSlots.assign(size, 0);
    const std::size_t mask = size - 1;
    TPackedKeyTotals totals;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = rows ? rows[i] : i;
        const std::uint64_t key = Pack(books[r], dates[r], kinds[r]);
        std::size_t s = Mix(key) & mask;
        while (FSlots[s] != 0 && FSlots[s] != key)
            s = (s + 1) & mask;
        if (FSlots[s] == 0) {
            FSlots[s] = key;
            ++totals.Keys;
        }
        // Rounded, not cut: 0.29 * 100 is 28.999999999999996 as a double and must count as 29.
        const std::int64_t cents = std::llround(amounts[r] * 100);
        totals.All += cents;
        totals.Net += kinds[r] == 1 ? cents : (kinds[r] == 2 ? -cents : 0);
    }
    return totals;
}

bool TPackedKeySet::Contains(std::uint64_t key) const {
    if (FSlots.empty())
        return false;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t s = Mix(key) & mask; FSlots[s] != 0; s = (s + 1) & mask)
        if (FSlots[s] == key)
            return true;
    return false;
}

} // namespace lwlimits
