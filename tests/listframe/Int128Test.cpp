// TInt128 against known values: carries across the halves, signs,
// multiplication, rounding division by powers of ten, order and conversion.
#include <gtest/gtest.h>

#include "listframe/Int128.h"

// Sums and products are compared as decimal text, which shows an error in either half of the
// number.
TEST(Int128, ArithmeticAcrossTheHalvesAndSigns) {
    const TInt128 max64 = TInt128(-1) + TInt128(1) - TInt128(1); // -1
    EXPECT_EQ(max64.ToString(), "-1");
    // Twice 9223372036854775807 plus 2 is 2^64, the first value whose low 64 bits are all zero
    // with a carry in the high half.
    TInt128 two64 = TInt128(INT64_MAX) + TInt128(INT64_MAX) + TInt128(2);
    EXPECT_EQ(two64.ToString(), "18446744073709551616");
    EXPECT_EQ((-two64).ToString(), "-18446744073709551616");
    // Has to borrow from the high half and leaves the low 64 bits all ones.
    EXPECT_EQ((two64 - TInt128(1)).ToString(), "18446744073709551615");
    const TInt128 e36 = TInt128(TInt128::PowerOfTen(18)) * TInt128::PowerOfTen(18);
    EXPECT_EQ(e36.ToString(), "1000000000000000000000000000000000000");
    EXPECT_EQ((-e36 * -3).ToString(), "3000000000000000000000000000000000000");
    EXPECT_EQ((e36 * -1 + e36).ToString(), "0");
    EXPECT_TRUE(TInt128(-1) < TInt128(0));
    EXPECT_TRUE(TInt128(INT64_MAX) < two64);
    EXPECT_TRUE(-two64 < TInt128(INT64_MIN));
    EXPECT_FALSE(two64 < two64);
}

// Halves round away from zero: 125 / 10 is 12.5 and gives 13, -125 gives -13, while 149999 / 10^5
// stays at 1.
TEST(Int128, RoundingDivisionAndConversions) {
    const struct {
        std::int64_t value;
        int power;
        const char* expected;
    } cases[] = {{125, 1, "13"},   {-125, 1, "-13"}, {124, 1, "12"},     {-124, 1, "-12"},
                 {149999, 5, "1"}, {150000, 5, "2"}, {-150000, 5, "-2"}, {7, 0, "7"},
                 {499, 3, "0"},    {-500, 3, "-1"}};
    for (const auto& c : cases)
        EXPECT_EQ(TInt128(c.value).DividedByPowerOfTen(c.power).ToString(), c.expected)
            << c.value << " / 10^" << c.power;
    const TInt128 e36 = TInt128(TInt128::PowerOfTen(18)) * TInt128::PowerOfTen(18);
    EXPECT_EQ(e36.DividedByPowerOfTen(18).ToString(), "1000000000000000000");

    // A power of two is exact in a long double, so the text must match to the last digit and the
    // negative value must come back unchanged.
    const long double two100 = std::ldexp(1.0L, 100);
    EXPECT_EQ(TInt128::FromLongDouble(two100).ToString(), "1267650600228229401496703205376");
    EXPECT_EQ(TInt128::FromLongDouble(-two100).ToLongDouble(), -two100);
    EXPECT_EQ(TInt128::FromLongDouble(-2.5L).ToString(), "-2"); // to even, as nearbyint
    EXPECT_EQ(TInt128::FromLongDouble(1e39L).ToString(), "0");  // beyond the range
}
