#include "engine/render/RowWorkers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace prelude::rowworkers {
namespace {

constexpr int kMostThreads = 4;

thread_local bool inJob = false;

int DefaultThreads() { return std::clamp(int(std::thread::hardware_concurrency()), 1, kMostThreads); }

std::atomic<int>& Setting() {
    static std::atomic<int> threads{DefaultThreads()};
    return threads;
}

// Workers started on first need, kept until the process ends. One batch of jobs at a time: a
// second caller waits for the first's batch to finish.
class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    void Run(int count, int threads, void (*job)(void*, int), void* context) {
        std::lock_guard batch(batch_);
        const int helpers = std::min(threads, count) - 1;
        {
            std::lock_guard lock(mutex_);
            // A worker started now takes part in this batch: it has seen only the ones before.
            while (int(workers_.size()) < helpers)
                workers_.emplace_back([this, index = int(workers_.size()), seen = generation_] { Work(index, seen); });
            job_ = job, context_ = context, count_ = count, helpers_ = helpers, busy_ = helpers;
            next_.store(0, std::memory_order_relaxed);
            ++generation_;
        }
        wake_.notify_all();
        TakeJobs();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return busy_ == 0; });
        // The first job that threw, on whichever thread, throws again here, once all have stopped.
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

private:
    void TakeJobs() {
        inJob = true;
        try {
            for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) job_(context_, i);
        } catch (...) {
            next_.store(count_, std::memory_order_relaxed);  // the jobs not yet taken are left
            std::lock_guard lock(failureMutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        inJob = false;
    }

    void Work(int index, std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
            if (index >= helpers_) continue;
            lock.unlock();
            TakeJobs();
            lock.lock();
            if (--busy_ == 0) finished_.notify_one();
        }
    }

    std::mutex batch_, mutex_, failureMutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    void (*job_)(void*, int) = nullptr;
    void* context_ = nullptr;
    int count_ = 0, helpers_ = 0, busy_ = 0;
    std::atomic<int> next_{0};
    std::uint64_t generation_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace

int Threads() { return Setting().load(std::memory_order_relaxed); }

void SetThreads(int threads) { Setting().store(std::clamp(threads, 1, kMostThreads), std::memory_order_relaxed); }

void Run(int count, void (*job)(void*, int), void* context) {
    const int threads = Threads();
    if (count <= 1 || threads <= 1 || inJob) {
        for (int i = 0; i < count; ++i) job(context, i);
        return;
    }
    static Pool pool;
    pool.Run(count, threads, job, context);
}

}  // namespace prelude::rowworkers
