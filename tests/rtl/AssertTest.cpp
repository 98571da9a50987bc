// LW_ASSERT: on in Debug and sanitizer builds, where a false condition stops
// the process naming it; off in the other builds, where the condition is not
// evaluated.
#include <gtest/gtest.h>

#include "rtl/Assert.h"

namespace {

#if LW_ASSERTIONS_ON
TEST(LwAssert, AFalseConditionAbortsNamingItsFileLineAndText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int rows = 3;
    EXPECT_DEATH(LW_ASSERT(rows < 2), "AssertTest\\.cpp:[0-9]+: assertion failed: rows < 2");
}

TEST(LwAssert, ATrueConditionIsEvaluatedOnceAndPasses) {
    int evaluated = 0;
    LW_ASSERT(++evaluated == 1);
    EXPECT_EQ(evaluated, 1);
}
#else
TEST(LwAssert, OffTheConditionIsNotEvaluated) {
    int evaluated = 0;
    LW_ASSERT(++evaluated == 5);
    EXPECT_EQ(evaluated, 0);
}
#endif

} // namespace
