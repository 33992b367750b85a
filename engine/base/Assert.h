#pragma once
#include <cstdio>
#include <cstdlib>

// PRELUDE_ASSERT(condition) or PRELUDE_ASSERT(condition, "why it must hold") states what can only
// be false through a bug in our own code: a broken invariant, never outside input (a server's
// bytes, a file, a setting), which is answered with a Result instead.
//
// Debug and sanitizer builds check it: a false condition prints "<file>:<line>: <function>:
// assertion failed: <condition> (<why>)" to stderr and aborts, so a test run or a fuzzer stops at
// the fault. Release builds neither evaluate the condition nor pay for it, so a condition must
// have no effect the program relies on. PRELUDE_ASSERTIONS (1 or 0, set before this header)
// overrides the choice for one source file.
#ifndef PRELUDE_ASSERTIONS
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
#define PRELUDE_ASSERTIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRELUDE_ASSERTIONS 1
#endif
#endif
#endif
#ifndef PRELUDE_ASSERTIONS
#define PRELUDE_ASSERTIONS 0
#endif

namespace prelude::detail {

[[noreturn]] inline void AssertionFailed(const char* file, int line, const char* function, const char* condition,
                                         const char* why = nullptr) {
    std::fprintf(stderr, "%s:%d: %s: assertion failed: %s%s%s%s\n", file, line, function, condition, why ? " (" : "",
                 why ? why : "", why ? ")" : "");
    std::fflush(stderr);
    std::abort();
}

}  // namespace prelude::detail

#if PRELUDE_ASSERTIONS
#define PRELUDE_ASSERT(condition, ...)                                                                               \
    (static_cast<bool>(condition)                                                                                    \
         ? void(0)                                                                                                   \
         : ::prelude::detail::AssertionFailed(__FILE__, __LINE__, __func__, #condition __VA_OPT__(, ) __VA_ARGS__))
#else
// Still compiled, so a release build keeps the condition's names in use and its code valid.
#define PRELUDE_ASSERT(condition, ...) (true ? void(0) : void(static_cast<bool>(condition)))
#endif
