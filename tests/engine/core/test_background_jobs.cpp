#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/core/BackgroundJobs.h"

namespace prelude {
namespace {

TEST(BackgroundJobs, WaitingUntilIdleWaitsForTheJobsInFlightAndNotForOneThatIsHeld) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> heldDone = false;
    auto held = BackgroundJobs::Run([released, &heldDone] {
        released.wait();
        heldDone = true;
        return 1;
    });
    // A held job keeps the count above zero: the wait gives up after its bound.
    BackgroundJobs::WaitUntilIdle(0.01);
    EXPECT_FALSE(heldDone);

    release.set_value();
    BackgroundJobs::WaitUntilIdle(60);
    EXPECT_TRUE(heldDone) << "idle comes only once the job's work is done";
    EXPECT_EQ(held.get(), 1);
}

}  // namespace
}  // namespace prelude
