/*
 * Collects return addresses by handing the platform's unwinder a callback that fills the caller's
 * array through a small state struct on the stack.
 */
#include "engine/crash/StackWalk.h"

#include <unwind.h>

namespace prelude {
namespace {

struct Walk {
    std::uintptr_t* frames;
    int capacity;
    int count;
    bool skippedSelf;
};

_Unwind_Reason_Code Collect(_Unwind_Context* context, void* data) {
    auto& walk = *static_cast<Walk*>(data);
    std::uintptr_t address = _Unwind_GetIP(context);
    if (!walk.skippedSelf) {
        walk.skippedSelf = true;  // the first frame is CaptureStack itself
        return _URC_NO_REASON;
    }
    // The capacity test comes before the store, so a full array ends the walk with count equal to
    // capacity. A zero address ends it too.
    if (address == 0 || walk.count >= walk.capacity) return _URC_END_OF_STACK;
    walk.frames[walk.count++] = address;
    return _URC_NO_REASON;
}

}  // namespace

// Not inlined: its own frame is the one skipped.
[[gnu::noinline]] int CaptureStack(std::uintptr_t* frames, int capacity) {
    Walk walk{frames, capacity, 0, false};
    if (capacity > 0) _Unwind_Backtrace(&Collect, &walk);
    return walk.count;
}

void WarmUpStackWalk() {
    std::uintptr_t frames[2];
    CaptureStack(frames, 2);
}

}  // namespace prelude
