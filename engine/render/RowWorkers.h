#pragma once
#include <type_traits>

namespace prelude::rowworkers {

// The stage raster's bands and the bloom's rows are independent of one another, so a picture is
// worked on by the calling thread and a few worker threads at once. Each job writes rows no other
// job touches and computes them exactly as one thread would, so the picture's bits do not depend
// on the number of threads.

// How many threads share the work: the caller and up to three more (phones have four to eight
// cores), no more than the processor has.
int Threads();
// 1 keeps every job on the calling thread; benchmarks and tests set it to compare.
void SetThreads(int threads);

// Runs job(i) for every i in [0, count), spread over the threads, and returns when all have run.
// Jobs run by a job run on its own thread. When a job throws, the jobs not yet begun are left and
// the exception is thrown here once the others have finished.
void Run(int count, void (*job)(void* context, int i), void* context);

template <class Job>
void Run(int count, Job&& job) {
    Run(count, [](void* context, int i) { (*static_cast<std::remove_reference_t<Job>*>(context))(i); }, &job);
}

// Rows [0, rows) in runs of `run` rows, job(y0, y1) for each run, spread as Run spreads jobs.
template <class Job>
void RunRows(int rows, int run, Job&& job) {
    Run((rows + run - 1) / run, [&](int i) { job(i * run, i * run + run < rows ? i * run + run : rows); });
}

}  // namespace prelude::rowworkers
