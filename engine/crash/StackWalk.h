#pragma once
#include <cstdint>

namespace prelude {

// The return addresses of the calling thread's stack, innermost first, starting with the one in
// the caller of CaptureStack; at most `capacity`. Walks with the platform's unwinder
// (_Unwind_Backtrace), which every ELF platform has, and through a signal handler's frame into the
// interrupted code. It allocates nothing once WarmUpStackWalk has run, so a signal handler may
// call it.
int CaptureStack(std::uintptr_t* frames, int capacity);

// Walks a short stack once, so that the unwinder's lazy set-up is done outside any handler.
void WarmUpStackWalk();

}  // namespace prelude
