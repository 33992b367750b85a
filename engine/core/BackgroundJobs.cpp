#include "engine/core/BackgroundJobs.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace prelude {
namespace {

// Counts real threads, which outlive any one world: nothing here is reset between tests.
std::mutex mutex;
std::condition_variable idle;
int running = 0;

}  // namespace

void BackgroundJobs::Started() {
    std::lock_guard lock(mutex);
    ++running;
}

void BackgroundJobs::Finished() {
    std::lock_guard lock(mutex);
    --running;
    idle.notify_all();
}

bool BackgroundJobs::WaitUntilIdle(double seconds) {
    std::unique_lock lock(mutex);
    return idle.wait_for(lock, std::chrono::duration<double>(seconds), [] { return running == 0; });
}

}  // namespace prelude
