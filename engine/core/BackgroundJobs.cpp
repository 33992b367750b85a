#include "engine/core/BackgroundJobs.h"

#include <pthread.h>
#include <sched.h>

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

void BackgroundJobs::GiveWayToTheFrames() {
    // A batch thread is never woken in preference to the one running; where the policy is not
    // offered the thread simply keeps the ordinary one.
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

bool BackgroundJobs::WaitUntilIdle(double seconds) {
    std::unique_lock lock(mutex);
    return idle.wait_for(lock, std::chrono::duration<double>(seconds), [] { return running == 0; });
}

}  // namespace prelude
