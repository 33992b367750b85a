#pragma once
#include <future>
#include <utility>

namespace prelude {

// Work that runs on a thread of its own while the frames go on: file reads, hashes and writes
// whose results the main thread polls for. Every job is counted, so that a loop stepping frames
// faster than the clock (the fast clock, tests) can give the jobs in flight a moment each frame
// instead of running its game time out before their results come.
class BackgroundJobs {
public:
    template <class Job>
    static auto Run(Job job) {
        Started();
        return std::async(std::launch::async, [job = std::move(job)]() mutable {
            // Counted out as the job's thread ends, which is after its result is in the future:
            // whoever waits until idle can take every result at once. Each job has a thread of
            // its own, so this object belongs to this job alone.
            thread_local struct Done {
                ~Done() { Finished(); }
            } done;
            (void)done;
            return job();
        });
    }

    // Waits up to `seconds` until no job runs; at once when none does. True when none runs.
    static bool WaitUntilIdle(double seconds);

private:
    static void Started();
    static void Finished();
};

}  // namespace prelude
