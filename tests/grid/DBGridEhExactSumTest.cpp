// The footer's exact-sum passes: per key of another column (one to four
// keys a pass) and over all rows, over every stored row or a list of rows,
// with counts odd and even, agreeing with the exact sums where a plain sum
// loses the small amounts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "grid/DBGridEhExactSum.h"

namespace {

struct SumCase {
    const char* Name;
    std::vector<double> Values;
    std::vector<std::int64_t> Keys;
    std::vector<std::int64_t> Wanted;
    std::vector<std::uint32_t> Rows; // empty: every stored row in order
    std::vector<double> PerKey;      // the exact sum per wanted key
    double All;                      // the exact sum over the rows
};

TEST(DBGridEhExactSum, SumsPerKeyAndOverAllRowsAreExact) {
    const SumCase cases[] = {
        {"one key, even count", {1.5, 2.5, 3, 4}, {1, 2, 1, 2}, {1}, {}, {4.5}, 11},
        {"two keys, odd count", {1, 2, 4, 8, 16}, {1, 2, 1, 2, 1}, {2, 1}, {}, {10, 21}, 31},
        {"three keys, small amounts under large ones",
         {1e16, 1, -1e16, 1, 0.25, 3},
         {1, 1, 1, 2, 3, 3},
         {1, 2, 3},
         {},
         {1, 1, 3.25},
         5.25},
        {"four keys, a key no row has",
         {1e17, 7, 1, -1e17, 2, 5},
         {4, 3, 1, 4, 1, 3},
         {1, 3, 4, 9},
         {},
         {3, 12, 0, 0},
         15},
        {"three keys over a list of rows, some left out, one twice",
         {1e16, 1, -1e16, 2, 100, 3},
         {1, 1, 1, 2, 3, 2},
         {3, 2, 1},
         {5, 0, 1, 2, 3, 1, 4},
         {100, 5, 2},
         107},
        {"two keys over ten rows, a large amount cancelled a step later",
         {1e16, 1, 1, 1, -1e16, 1, 0.5, 1, 2, 0.25},
         {1, 1, 2, 1, 1, 2, 1, 1, 2, 1},
         {1, 2},
         {},
         {3.75, 4},
         7.75},
        {"one row", {0.1}, {2}, {2, 1}, {}, {0.1, 0}, 0.1},
        {"no rows", {}, {}, {1, 2, 3}, {}, {0, 0, 0}, 0},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::uint32_t* rows = c.Rows.empty() ? nullptr : c.Rows.data();
        const std::size_t count = c.Rows.empty() ? c.Values.size() : c.Rows.size();
        std::vector<TExactSumEh> sums(c.Wanted.size());
        ExactSumByKey(static_cast<int>(c.Wanted.size()), c.Values.data(), c.Keys.data(),
                      c.Wanted.data(), rows, count, sums.data());
        for (std::size_t j = 0; j < c.Wanted.size(); ++j)
            EXPECT_EQ(sums[j].Value(), c.PerKey[j]) << "key " << c.Wanted[j];
        TExactSumEh all;
        all.Add(123.0); // replaced, not added to
        ExactSumAll(c.Values.data(), rows, count, all);
        EXPECT_EQ(all.Value(), c.All);
    }
}

TEST(DBGridEhExactSum, AddingSumsKeepsTheirRoundingErrors) {
    TExactSumEh a;
    for (const double x : {1e16, 1.0, 1.0})
        a.Add(x);
    TExactSumEh b;
    for (const double x : {-1e16, 0.5})
        b.Add(x);
    a.Add(b);
    EXPECT_EQ(a.Value(), 2.5);
}

} // namespace
