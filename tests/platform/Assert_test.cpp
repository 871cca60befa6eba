// The contract check: active in the sanitizer build, not evaluated elsewhere.
#include "platform/Assert.h"

#include <gtest/gtest.h>

namespace {

TEST(Assert, HoldingConditionIsEvaluatedAtMostOnceAndPasses)
{
    int calls = 0;
    auto holds = [&] {
        ++calls;
        return true;
    };
    QV_ASSERT(holds());
#if defined(QV_ASSERTIONS)
    EXPECT_EQ(calls, 1);
#else
    EXPECT_EQ(calls, 0);
#endif
}

#if defined(QV_ASSERTIONS)
TEST(AssertDeathTest, BrokenConditionAbortsNamingItsPlace)
{
    const int* nothing = nullptr;
    EXPECT_DEATH(QV_ASSERT(nothing != nullptr), "assertion failed: nothing != nullptr at .*Assert_test.cpp:[0-9]+");
}
#endif

} // namespace
