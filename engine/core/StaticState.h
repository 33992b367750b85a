#pragma once
#include <functional>

namespace prelude {

// Process-wide state (static holders, singletons' bookkeeping) registers how to return to its
// starting values, so that each test, or each restart of the game inside one process, starts clean.
void RegisterStaticReset(std::function<void()> reset);
void ResetStaticState();

// Registers `reset` once, at static initialisation: `static StaticReset r([] { ... });`
struct StaticReset {
    explicit StaticReset(std::function<void()> reset) { RegisterStaticReset(std::move(reset)); }
};

}  // namespace prelude
