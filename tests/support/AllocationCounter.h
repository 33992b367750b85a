#pragma once
// Counts every allocation of the program: include it from exactly one source file of a test or
// benchmark program, as it replaces the global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace prelude::test {
inline std::atomic<long> allocationCount{0};
}  // namespace prelude::test

void* operator new(std::size_t size) {
    prelude::test::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
