// The unwinder walk and the symbol lookup the crash reporter builds on, checked on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/crash/StackWalk.h"
#include "engine/crash/SymbolLookup.h"

using namespace prelude;

// An exported function with a known size, followed at once by code that no exported symbol
// covers. `ret` is one instruction on every architecture the engine builds for.
extern "C" void prelude_test_exported();
extern "C" void prelude_test_unexported();
asm(R"(
    .text
    .p2align 4
    .globl prelude_test_exported
    .type prelude_test_exported, %function
prelude_test_exported:
    ret
    .size prelude_test_exported, . - prelude_test_exported
    .p2align 2
    .globl prelude_test_unexported
    .hidden prelude_test_unexported
prelude_test_unexported:
    ret
)");

namespace {

std::uintptr_t Address(void (*function)()) { return reinterpret_cast<std::uintptr_t>(function); }

[[gnu::noinline]] int WalkFromHere(std::uintptr_t* frames, int capacity, std::uintptr_t& here) {
    here = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    int n = CaptureStack(frames, capacity);
    asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
    return n;
}

}  // namespace

TEST(StackWalk, StartsInTheCallerAndKeepsToTheCapacity) {
    std::uintptr_t frames[64] = {};
    std::uintptr_t callerReturn = 0;
    int n = WalkFromHere(frames, 64, callerReturn);
    ASSERT_GE(n, 3) << "the test, the test framework and the program's start";
    EXPECT_EQ(frames[1], callerReturn) << "frame 0 is in WalkFromHere, frame 1 where it returns to";
    for (int capacity : {0, 1, 2}) {
        std::uintptr_t few[3] = {0, 0, 0};
        std::uintptr_t ignored;
        EXPECT_EQ(WalkFromHere(few, capacity, ignored), capacity);
        EXPECT_EQ(few[capacity], 0u) << "nothing written past the capacity";
    }
}

TEST(SymbolLookup, NamesAnExportedFunctionAndNoCodePastItsEnd) {
    FoundSymbol found;
    ASSERT_TRUE(ExportedSymbolAt(Address(prelude_test_exported), found));
    EXPECT_STREQ(found.name, "prelude_test_exported");
    EXPECT_EQ(found.start, Address(prelude_test_exported));

    EXPECT_FALSE(ExportedSymbolAt(Address(prelude_test_unexported), found))
        << "the nearest exported symbol below ends before this code";

    auto abort = reinterpret_cast<std::uintptr_t>(&std::abort);
    ASSERT_TRUE(ExportedSymbolAt(abort + 1, found)) << "a function of the C library";
    EXPECT_EQ(found.start, abort);

    int onTheStack = 0;
    EXPECT_FALSE(ExportedSymbolAt(reinterpret_cast<std::uintptr_t>(&onTheStack), found)) << "not code of any module";
}
