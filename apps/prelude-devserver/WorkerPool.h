#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace prelude::devserver {

// Threads for requests that have arrived whole. A new thread starts whenever every one is busy,
// up to `maxThreads`; beyond that jobs wait their turn. Answers that take long on purpose (the
// "delay", "never" and "stall" faults) each hold one thread, so the others keep answering.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t maxThreads) : maxThreads_(maxThreads) {}
    ~WorkerPool() { Stop(); }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Run(std::function<void()> job);
    // Runs what is queued, then ends every thread.
    void Stop();

private:
    void Work();

    std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace prelude::devserver
