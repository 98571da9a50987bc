// TSortOrder's permutation (a radix sort of packed key codes) against
// std::stable_sort with a comparator of the same order: nulls first when
// ascending and last when descending, numbers by value (-0 equal to 0),
// texts without regard to case, equal keys in row order. Keys of several
// fields, wide ranges that need more than one word, and constant keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "DataFixtures.h"
#include "data/RowStore.h"
#include "data/SortOrder.h"

namespace {

// I: integers of a wide range with nulls; S: small integers; D: doubles with
// negatives, -0 and nulls; T: texts in mixed case; K: one constant.
std::shared_ptr<RowStore> Store(std::size_t rows) {
    auto store = std::make_shared<RowStore>();
    const auto add = [&](const char* name, DataTypeEnum type) {
        AddTestColumn(*store, name, type);
    };
    add("I", adBigInt);
    add("S", adInteger);
    add("D", adDouble);
    add("T", adVarWChar);
    add("K", adInteger);
    std::mt19937_64 random(7);
    const QString words[] = {QStringLiteral("alpha"), QStringLiteral("Alpha"),
                             QStringLiteral("beta"),  QStringLiteral("BETA"),
                             QStringLiteral("账套"),  QString()};
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t x = random();
        if (x % 17 == 0)
            store->Column(0).AppendNull();
        else
            store->Column(0).AppendInt(static_cast<std::int64_t>(random()) >> (x % 40));
        store->Column(1).AppendInt(static_cast<std::int64_t>(x % 5) - 2);
        if (x % 13 == 0)
            store->Column(2).AppendNull();
        else if (x % 11 == 0)
            store->Column(2).AppendReal(-0.0);
        else
            store->Column(2).AppendReal(
                static_cast<double>(static_cast<std::int64_t>(x % 2001) - 1000) / (1 + x % 7));
        store->Column(3).AppendText(words[x % 6]);
        store->Column(4).AppendInt(42);
    }
    store->CommitRows();
    return store;
}

struct Key {
    int column;
    bool desc;
};

// -1, 0 or 1 for rows a and b by one key, ascending.
int CompareCells(const TColumnData& c, std::size_t a, std::size_t b) {
    const bool na = c.IsNull(a), nb = c.IsNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    switch (c.Storage()) {
    case TColumnStorage::Integer:
        return c.Int(a) < c.Int(b) ? -1 : (c.Int(b) < c.Int(a) ? 1 : 0);
    case TColumnStorage::Float:
        return c.Real(a) < c.Real(b) ? -1 : (c.Real(b) < c.Real(a) ? 1 : 0);
    default: {
        const int t = c.Text(a).compare(c.Text(b), Qt::CaseInsensitive);
        return t < 0 ? -1 : (t > 0 ? 1 : 0);
    }
    }
}

} // namespace

TEST(SortOrder, PermutationIsTheStableOrderOfTheKeys) {
    const std::size_t rows = 20000;
    const auto store = Store(rows);
    const struct {
        const char* sort;
        std::vector<Key> keys;
    } cases[] = {
        {"S", {{1, false}}},
        {"S DESC, D", {{1, true}, {2, false}}},
        {"I", {{0, false}}},
        {"I DESC, S", {{0, true}, {1, false}}},
        {"S, I, D DESC", {{1, false}, {0, false}, {2, true}}},
        {"T, S DESC", {{3, false}, {1, true}}},
        {"K, S", {{4, false}, {1, false}}},
        {"K", {{4, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        const std::vector<std::uint32_t> perm =
            TSortOrder(QLatin1String(c.sort), *store).Permutation(*store);
        std::vector<std::uint32_t> expected(rows);
        std::iota(expected.begin(), expected.end(), 0U);
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const Key& k : c.keys) {
                const int s = CompareCells(store->Column(k.column), a, b);
                if (s != 0)
                    return k.desc ? s > 0 : s < 0;
            }
            return false;
        });
        ASSERT_EQ(perm, expected);
    }
}
