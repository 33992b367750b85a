/*
 * Keeps a mutex-guarded list of reset callbacks and runs them in order of registration.
 */
#include "engine/core/StaticState.h"

#include <mutex>
#include <vector>

namespace prelude {
namespace {
// Function-local statics exist from the first call, so static initialisers elsewhere can register
// in any order.
std::mutex& Mutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace

void RegisterStaticReset(std::function<void()> reset) {
    std::lock_guard lock(Mutex());
    Resets().push_back(std::move(reset));
}

void ResetStaticState() {
    std::vector<std::function<void()>> resets;
    {
        std::lock_guard lock(Mutex());
        resets = Resets();
    }
    // Run on a copy without the lock, so a reset may itself register another.
    for (auto& r : resets) r();
}

}  // namespace prelude
