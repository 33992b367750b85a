/*
 * Holds two process-wide totals that start at zero and rise by one with each call that counts.
 */
#include "engine/gles/GlesCounters.h"

namespace prelude {
namespace {
std::uint64_t drawCallCount = 0;
std::uint64_t swapCount = 0;
}  // namespace

std::uint64_t GlesCounters::drawCalls() { return drawCallCount; }
std::uint64_t GlesCounters::swaps() { return swapCount; }
void GlesCounters::CountDraw() { ++drawCallCount; }
void GlesCounters::CountSwap() { ++swapCount; }

}  // namespace prelude
