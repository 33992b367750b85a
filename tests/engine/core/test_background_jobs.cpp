#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A loop that steps frames until the jobs are idle then polls their results without waiting: the
// results must be there by then, however the job threads are scheduled.
TEST(BackgroundJobs, AfterWaitingUntilIdleEveryResultIsReady) {
    int late = 0;
    for (int i = 0; i < 2000; ++i) {
        auto job = BackgroundJobs::Run([i] { return i; });
        ASSERT_TRUE(BackgroundJobs::WaitUntilIdle(60));
        late += job.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        EXPECT_EQ(job.get(), i);
    }
    EXPECT_EQ(late, 0) << "results that came after the jobs counted as finished";
}

}  // namespace
}  // namespace prelude
