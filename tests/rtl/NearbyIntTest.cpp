#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "rtl/NearbyInt.h"

namespace {

// Every value the same double as std::nearbyint, sign of zero included:
// ties to even, both sides of 2^52, the extremes and the values that are not
// numbers.
TEST(NearbyInt, EqualsStdNearbyIntBitForBit) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    const double two52 = 4503599627370496.0;
    const double cases[] = {
        0.0,
        -0.0,
        0.4,
        -0.4,
        0.5,
        -0.5,
        1.5,
        -1.5,
        2.5,
        -2.5,
        0.49999999999999994,
        -0.49999999999999994,
        123456789012.345,
        -123456789012.345,
        1e15 - 0.5,
        -(1e15 + 0.5),
        two52 - 0.5,
        -(two52 - 0.5),
        two52 - 1.5,
        two52,
        -two52,
        two52 + 1,
        2 * two52 + 2,
        1e300,
        -1e300,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (const double x : cases)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(NearbyInt(x)),
                  std::bit_cast<std::uint64_t>(std::nearbyint(x)))
            << x;
    EXPECT_TRUE(std::isnan(NearbyInt(std::numeric_limits<double>::quiet_NaN())));

    // Amounts scaled as the footer scales them: 10^6 of them, every tie and
    // every fraction in between.
    int differ = 0;
    for (int i = -500000; i < 500000; ++i) {
        const double x = i * 0.37 * 10000 + i / 8.0;
        differ += NearbyInt(x) != std::nearbyint(x);
    }
    EXPECT_EQ(differ, 0);
}

} // namespace
