#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/render/RowWorkers.h"

namespace prelude {
namespace {

class RowWorkers : public ::testing::Test {
protected:
    void SetUp() override { rowworkers::SetThreads(4); }
    void TearDown() override { rowworkers::SetThreads(threads_); }

private:
    int threads_ = rowworkers::Threads();
};

// Every job runs once, and more than one thread takes part (each job waits a moment for a second
// thread to show up, so a busy machine still gets there).
TEST_F(RowWorkers, RunEveryJobOnceOnSeveralThreads) {
    std::vector<std::atomic<int>> runs(500);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    rowworkers::Run(int(runs.size()), [&](int i) {
        ++runs[std::size_t(i)];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                if (threads.size() > 1) break;
            }
            if (std::chrono::steady_clock::now() > until) break;
            std::this_thread::yield();
        }
    });
    for (const auto& n : runs) EXPECT_EQ(n, 1);
    EXPECT_GT(threads.size(), 1u);
}

TEST_F(RowWorkers, AJobRunningJobsRunsThemOnItsOwnThread) {
    std::atomic<int> inner = 0;
    rowworkers::Run(8, [&](int) {
        const auto self = std::this_thread::get_id();
        rowworkers::Run(4, [&](int) { inner += std::this_thread::get_id() == self ? 1 : 1000; });
    });
    EXPECT_EQ(inner, 32);
}

// The exception reaches the caller once every thread has stopped, and the workers serve the next run.
TEST_F(RowWorkers, AJobsExceptionIsThrownByRunAndTheWorkersGoOn) {
    EXPECT_THROW(rowworkers::Run(64, [](int i) {
        if (i == 5) throw std::runtime_error("job 5");
    }),
                 std::runtime_error);
    std::atomic<int> done = 0;
    rowworkers::Run(64, [&](int) { ++done; });
    EXPECT_EQ(done, 64);
}

TEST(RowWorkerThreads, AreHeldBetweenOneAndFour) {
    const int threads = rowworkers::Threads();
    rowworkers::SetThreads(0);
    EXPECT_EQ(rowworkers::Threads(), 1);
    rowworkers::SetThreads(99);
    EXPECT_EQ(rowworkers::Threads(), 4);
    rowworkers::SetThreads(threads);
}

}  // namespace
}  // namespace prelude
