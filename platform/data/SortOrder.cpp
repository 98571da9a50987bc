#include "SortOrder.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>

#include "RowStore.h"
#include "rtl/SysUtils.h"

TSortOrder::TSortOrder(const QString& text, const RowStore& store) {
    if (text.trimmed().isEmpty())
        return;
    const auto fail = [&](const QString& what) {
        throw EDatabaseError(QStringLiteral("Sort \"%1\": %2").arg(text, what));
    };
    for (const QString& rawItem : text.split(u',')) {
        QString item = rawItem.trimmed();
        if (item.isEmpty())
            fail(QStringLiteral("a field name is missing"));
        TSortKey key;
        const qsizetype blank = item.lastIndexOf(u' ');
        if (blank > 0) {
            const QString word = item.mid(blank + 1);
            if (word.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
                key.Descending = true;
                item = item.left(blank).trimmed();
            } else if (word.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0) {
                item = item.left(blank).trimmed();
            }
        }
        if (item.startsWith(u'[') && item.endsWith(u']') && item.size() >= 2)
            item = item.mid(1, item.size() - 2);
        if (item.isEmpty())
            fail(QStringLiteral("a field name is missing"));
        key.Column = store.IndexOf(item);
        if (key.Column < 0)
            fail(QStringLiteral("field '%1' not found").arg(item));
        FKeys.push_back(key);
    }
}

namespace {

constexpr std::uint64_t kSign = 1ULL << 63;

inline std::uint64_t DoubleCode(double d) {
    if (d == 0)
        d = 0; // -0 and +0 are one value
    const auto bits = std::bit_cast<std::uint64_t>(d);
    return (bits & kSign) ? ~bits : (bits | kSign);
}

// Ranks of the cells of a text or binary column: equal cells (texts without
// regard to case) share a rank; null cells rank 0, values from 1.
std::vector<std::uint64_t> Ranks(const TColumnData& c, std::size_t n) {
    std::vector<std::uint32_t> rows;
    rows.reserve(n);
    for (std::size_t r = 0; r < n; ++r)
        if (!c.IsNull(r))
            rows.push_back(static_cast<std::uint32_t>(r));
    const bool text = c.Storage() == TColumnStorage::Text;
    const auto cmp = [&](std::uint32_t a, std::uint32_t b) {
        if (text)
            return c.Text(a).compare(c.Text(b), Qt::CaseInsensitive);
        const QByteArray x = c.Bytes(a), y = c.Bytes(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    };
    std::sort(rows.begin(), rows.end(),
              [&](std::uint32_t a, std::uint32_t b) { return cmp(a, b) < 0; });
    std::vector<std::uint64_t> rank(n, 0);
    std::uint64_t current = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || cmp(rows[i - 1], rows[i]) != 0)
            ++current;
        rank[rows[i]] = current;
    }
    return rank;
}

// The order-preserving codes of one key column, one or two keySlots (a null
// slot before integers that have nulls), inverted for a descending key.
struct SlotCodes {
    std::vector<std::uint64_t> Codes;
};

void AddCodes(const TColumnData& c, std::size_t n, bool desc, std::vector<SlotCodes>& out) {
    const auto slot = [&]() -> std::vector<std::uint64_t>& {
        out.emplace_back();
        out.back().Codes.resize(n);
        return out.back().Codes;
    };
    const std::uint64_t flip = desc ? ~0ULL : 0ULL;
    switch (c.Storage()) {
    case TColumnStorage::Integer:
        if (c.HasNulls()) {
            // Both slots first: adding the second may move the first.
            slot();
            auto& values = slot();
            auto& nulls = out[out.size() - 2].Codes;
            for (std::size_t r = 0; r < n; ++r) {
                const bool null = c.IsNull(r);
                nulls[r] = (null ? 0 : 1) ^ flip;
                values[r] = (null ? 0 : static_cast<std::uint64_t>(c.Int(r)) ^ kSign) ^ flip;
            }
        } else {
            auto& values = slot();
            const auto& v = c.Ints();
            for (std::size_t r = 0; r < n; ++r)
                values[r] = (static_cast<std::uint64_t>(v[r]) ^ kSign) ^ flip;
        }
        break;
    case TColumnStorage::Float:
    case TColumnStorage::Date: {
        // Every double's code is above 0, which null takes.
        auto& values = slot();
        const auto& v = c.Reals();
        for (std::size_t r = 0; r < n; ++r)
            values[r] = (c.IsNull(r) ? 0 : DoubleCode(v[r])) ^ flip;
        break;
    }
    case TColumnStorage::Boolean: {
        auto& values = slot();
        for (std::size_t r = 0; r < n; ++r)
            values[r] = static_cast<std::uint64_t>(c.IsNull(r) ? 0 : (c.Bool(r) ? 2 : 1)) ^ flip;
        break;
    }
    case TColumnStorage::Text:
    case TColumnStorage::Binary: {
        auto& values = slot();
        values = Ranks(c, n);
        if (desc)
            for (auto& v : values)
                v = ~v;
        break;
    }
    }
}

constexpr unsigned kDigitBits = 11;
constexpr std::uint32_t kDigitMask = (1U << kDigitBits) - 1;

// A word of a row's code in two 32-bit halves beside its row: each pass
// reads its digit with 32-bit shifts, which i386 does in one instruction
// where a 64-bit shift by a variable count takes three and a branch.
struct TRadixItem {
    std::uint32_t Lo;
    std::uint32_t Hi;
    std::uint32_t Row;
};

// One stable counting pass of `items` into `spare` by the digit `digit`
// reads, `count` its buckets; false when every item has the same digit (the
// pass would move nothing and is skipped).
template <typename Digit>
bool RadixPass(const TRadixItem* items, std::size_t n, TRadixItem* spare,
               std::vector<std::size_t>& count, Digit digit) {
    std::fill(count.begin(), count.end(), 0);
    for (std::size_t i = 0; i < n; ++i)
        ++count[digit(items[i])];
    if (count[digit(items[0])] == n)
        return false;
    std::size_t at = 0;
    for (std::size_t& c : count)
        at += std::exchange(c, at);
    for (std::size_t i = 0; i < n; ++i)
        spare[count[digit(items[i])]++] = items[i];
    return true;
}

// The rows in the order of their packed codes (`words` per row, the most
// significant first; `used[w]` the low bits that word w uses), equal codes in
// row order: a stable LSD radix sort, 11 bits a pass, from the least
// significant word up. Each word's passes move (word, row) items; a pass
// where every row has the same digit is skipped. `base` comes off every code
// of the last word as it is read (0 where the codes are rebased already).
std::vector<std::uint32_t> RadixSort(const std::vector<std::uint64_t>& codes, std::size_t n,
                                     std::size_t words, const std::vector<unsigned>& used,
                                     std::uint64_t base) {
    const auto item = [](std::uint64_t code, std::uint32_t row) {
        return TRadixItem{static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code >> 32),
                          row};
    };
    std::vector<std::uint32_t> perm(n);
    // Written before they are read: not zeroed first, which would be one
    // more pass over memory the fill and the first pass touch anyway.
    auto items = std::make_unique_for_overwrite<TRadixItem[]>(n);
    auto spare = std::make_unique_for_overwrite<TRadixItem[]>(n);
    std::vector<std::size_t> count(std::size_t{1} << kDigitBits);
    for (std::size_t w = words; w-- > 0;) {
        // The least significant word starts from the rows in their order.
        if (w + 1 == words)
            for (std::size_t i = 0; i < n; ++i)
                items[i] = item(codes[i * words + w] - base, static_cast<std::uint32_t>(i));
        else
            for (std::size_t i = 0; i < n; ++i)
                items[i] = item(codes[std::size_t{perm[i]} * words + w], perm[i]);
        for (unsigned shift = 0; shift < used[w]; shift += kDigitBits) {
            bool moved = false;
            if (shift + kDigitBits <= 32)
                moved =
                    RadixPass(items.get(), n, spare.get(), count, [shift](const TRadixItem& it) {
                        return (it.Lo >> shift) & kDigitMask;
                    });
            else if (shift >= 32)
                moved = RadixPass(items.get(), n, spare.get(), count,
                                  [high = shift - 32](const TRadixItem& it) {
                                      return (it.Hi >> high) & kDigitMask;
                                  });
            else
                moved =
                    RadixPass(items.get(), n, spare.get(), count, [shift](const TRadixItem& it) {
                        return ((it.Lo >> shift) | (it.Hi << (32 - shift))) & kDigitMask;
                    });
            if (moved)
                items.swap(spare);
        }
        for (std::size_t i = 0; i < n; ++i)
            perm[i] = items[i].Row;
    }
    return perm;
}

} // namespace

std::vector<std::uint32_t> TSortOrder::Permutation(const RowStore& store) const {
    const std::size_t n = store.RowCount();
    std::vector<SlotCodes> keySlots;
    for (const TSortKey& k : FKeys)
        AddCodes(store.Column(k.Column), n, k.Descending, keySlots);
    if (keySlots.empty() || n == 0) {
        std::vector<std::uint32_t> perm(n);
        std::iota(perm.begin(), perm.end(), 0U);
        return perm;
    }
    // Pack the keySlots into as few 64-bit words as their value ranges allow
    // (most significant key first): the ledger's account set, date and kind
    // fit into one word, so the sort compares one number per row.
    std::vector<std::uint64_t> mins(keySlots.size()), bits(keySlots.size());
    for (std::size_t s = 0; s < keySlots.size(); ++s) {
        // The smallest and largest values, not their places: no iterators
        // to keep beside two 64-bit values in i386's few registers.
        std::uint64_t lo = ~0ULL, hi = 0;
        for (const std::uint64_t c : keySlots[s].Codes) {
            lo = c < lo ? c : lo;
            hi = c > hi ? c : hi;
        }
        mins[s] = lo;
        bits[s] = static_cast<std::uint64_t>(std::bit_width(hi - lo));
    }
    std::vector<std::size_t> wordOf(keySlots.size());
    std::vector<unsigned> usedBits;
    std::size_t words = 0, used = 64;
    for (std::size_t s = 0; s < keySlots.size(); ++s) {
        if (bits[s] == 0) {
            wordOf[s] = SIZE_MAX; // a constant key orders nothing
            continue;
        }
        if (used + bits[s] > 64) {
            ++words;
            used = 0;
            usedBits.push_back(0);
        }
        wordOf[s] = words - 1;
        used += bits[s];
        usedBits.back() = static_cast<unsigned>(used);
    }
    if (words == 0) {
        std::vector<std::uint32_t> perm(n);
        std::iota(perm.begin(), perm.end(), 0U);
        return perm;
    }
    // One word: the first key's codes, less their smallest, become the words
    // in place, so that no second array of n codes is held beside them. A
    // key alone in it keeps its codes; the sort takes off the smallest as it
    // reads them.
    std::vector<std::uint64_t> codes;
    std::uint64_t base = 0;
    std::size_t first = 0;
    if (words == 1) {
        while (wordOf[first] == SIZE_MAX)
            ++first;
        codes = std::move(keySlots[first].Codes);
        const std::uint64_t lo = mins[first];
        ++first;
        if (std::all_of(wordOf.begin() + static_cast<std::ptrdiff_t>(first), wordOf.end(),
                        [](std::size_t w) { return w == SIZE_MAX; }))
            base = lo;
        else
            for (std::uint64_t& word : codes)
                word -= lo;
    } else {
        codes.assign(n * words, 0);
    }
    for (std::size_t s = first; s < keySlots.size(); ++s) {
        if (wordOf[s] == SIZE_MAX)
            continue;
        const std::size_t w = wordOf[s];
        const unsigned shift = static_cast<unsigned>(bits[s]);
        const std::uint64_t lo = mins[s];
        const std::vector<std::uint64_t>& c = keySlots[s].Codes;
        for (std::size_t r = 0; r < n; ++r) {
            std::uint64_t& word = codes[r * words + w];
            word = (shift == 64 ? 0 : word << shift) | (c[r] - lo);
        }
        std::vector<std::uint64_t>().swap(keySlots[s].Codes);
    }
    return RadixSort(codes, n, words, usedBits, base);
}
