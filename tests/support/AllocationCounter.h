#pragma once
// Counts every allocation the program's main thread makes (the thread that runs the frames; a
// test's servers and the network thread run beside it at the scheduler's whim): include it from
// exactly one source file of a test or benchmark program, as it replaces the global operator new
// and delete.
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace prelude::test {
inline std::atomic<long> allocationCount{0};
inline std::atomic<long> allocationBytes{0};
// Static initialisation runs on the main thread.
inline const std::thread::id allocationCountingThread = std::this_thread::get_id();
}  // namespace prelude::test

void* operator new(std::size_t size) {
    if (std::this_thread::get_id() == prelude::test::allocationCountingThread) {
        prelude::test::allocationCount.fetch_add(1, std::memory_order_relaxed);
        prelude::test::allocationBytes.fetch_add(long(size), std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
