// The footer's exact-sum passes: per key of another column (one to four
// keys a pass) and over all rows, over every stored row or a list of rows,
// with counts odd and even, agreeing with the exact sums where a plain sum
// loses the small amounts, and to the bit with the two-lane additions on
// every processor and build.
#include <gtest/gtest.h>

#include <bit>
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

// The sums of the two-lane passes written out one addition at a time: lane 0
// adds the rows at even places, lane 1 those at odd places (0 where the key
// differs), and the result takes both lanes' sums, then both lanes' errors.
TExactSumEh TwoLaneSum(const std::vector<double>& values, const std::vector<std::int64_t>& keys,
                       std::int64_t wanted, const std::vector<std::uint32_t>& rows) {
    const std::size_t count = rows.empty() ? values.size() : rows.size();
    const auto row = [&](std::size_t i) {
        return rows.empty() ? i : rows[i];
    };
    TExactSumEh lanes[2];
    std::size_t i = 0;
    for (; i + 1 < count; i += 2)
        for (int lane = 0; lane < 2; ++lane) {
            const std::size_t r = row(i + static_cast<std::size_t>(lane));
            lanes[lane].Add(keys[r] == wanted ? values[r] : 0.0);
        }
    TExactSumEh out;
    out.Add(lanes[0].S);
    out.Add(lanes[1].S);
    out.Add(lanes[0].C);
    out.Add(lanes[1].C);
    if (i < count && keys[row(i)] == wanted)
        out.Add(values[row(i)]);
    return out;
}

TEST(DBGridEhExactSum, EveryKeyCountSumsToTheBitAsTwoLanes) {
    // Amounts of every size, so that the errors are not zero; keys 1 to 5.
    std::vector<double> values;
    std::vector<std::int64_t> keys;
    std::uint64_t seed = 7;
    for (int i = 0; i < 10001; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
        values.push_back((unit - 0.3) * (i % 3 == 0 ? 1e12 : (i % 3 == 1 ? 1 : 1e-6)));
        keys.push_back(static_cast<std::int64_t>(1 + (seed >> 40) % 5));
    }
    std::vector<std::uint32_t> someRows;
    for (std::uint32_t r = 0; r < values.size(); r += 3)
        someRows.push_back(static_cast<std::uint32_t>(values.size()) - 1 - r);
    const std::vector<std::int64_t> wanted[] = {{2}, {1, 2}, {3, 1, 5}, {5, 4, 2, 1}, {2, 9}};
    for (const bool indexed : {false, true})
        for (const auto& w : wanted)
            for (const std::size_t cut : {std::size_t{0}, std::size_t{1}}) {
                SCOPED_TRACE(testing::Message() << "keys " << w.size() << (indexed ? ", rows" : "")
                                                << (cut ? ", one row less" : ""));
                std::vector<std::uint32_t> rows = indexed ? someRows : std::vector<std::uint32_t>{};
                std::vector<double> v = values;
                if (cut && indexed)
                    rows.pop_back();
                else if (cut)
                    v.pop_back();
                const std::size_t count = indexed ? rows.size() : v.size();
                std::vector<TExactSumEh> sums(w.size());
                ExactSumByKey(static_cast<int>(w.size()), v.data(), keys.data(), w.data(),
                              indexed ? rows.data() : nullptr, count, sums.data());
                for (std::size_t j = 0; j < w.size(); ++j) {
                    const TExactSumEh expected = TwoLaneSum(v, keys, w[j], rows);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(sums[j].S),
                              std::bit_cast<std::uint64_t>(expected.S))
                        << "key " << w[j];
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(sums[j].C),
                              std::bit_cast<std::uint64_t>(expected.C))
                        << "key " << w[j];
                }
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
