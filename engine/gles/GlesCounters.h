#pragma once
#include <cstdint>

namespace prelude {

// What the GLES back end has asked of the driver since the process started: draw calls and
// buffer swaps. Tests and benchmarks read them (a still screen costs neither); every draw and
// swap of the back end goes through these counts.
struct GlesCounters {
    static std::uint64_t drawCalls();
    static std::uint64_t swaps();
    static void CountDraw();
    static void CountSwap();
};

}  // namespace prelude
