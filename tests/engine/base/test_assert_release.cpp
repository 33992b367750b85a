// Assertions off, as a release build has them.
#define PRELUDE_ASSERTIONS 0
#include "engine/base/Assert.h"

#include <gtest/gtest.h>

namespace prelude {
namespace {

bool CountedFalse(int& calls) {
    ++calls;
    return false;
}

TEST(AssertInRelease, TheConditionIsNeitherEvaluatedNorActedOn) {
    int calls = 0;
    PRELUDE_ASSERT(CountedFalse(calls), "never evaluated");
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace prelude
