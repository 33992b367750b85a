// Assertions on, as a debug or sanitizer build has them.
#define PRELUDE_ASSERTIONS 1
#include "engine/base/Assert.h"

#include <gtest/gtest.h>

namespace prelude {
namespace {

int CountedTrue(int& calls) {
    ++calls;
    return true;
}

TEST(Assert, ABrokenInvariantStopsNamingTheFileLineFunctionAndCondition) {
    int depth = -1;
    // The line of the assertion is the one after this.
    const int line = __LINE__ + 1;
    auto fail = [&] { PRELUDE_ASSERT(depth >= 0, "a depth is allocated before it is used"); };
    EXPECT_DEATH(fail(), std::string("test_assert\\.cpp:") + std::to_string(line) +
                             ": operator\\(\\): assertion failed: depth >= 0 \\(a depth is allocated before it is used\\)");
    EXPECT_DEATH(PRELUDE_ASSERT(depth == 0), "assertion failed: depth == 0\n");
}

TEST(Assert, AHoldingConditionIsEvaluatedOnceAndGoesOn) {
    int calls = 0;
    PRELUDE_ASSERT(CountedTrue(calls));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace prelude
