#pragma once
#include <cstdint>

// What a game-logic module and the host that loads it agree on. A module is a shared library
// built against the engine, toolkit and framework headers of one ABI version; it takes their
// symbols from the host executable when it is loaded, so it links none of them itself.
//
// A module defines its entry with PRELUDE_MODULE:
//
//   PRELUDE_MODULE(host) {
//       prelude::RegisterComponent<LoginScreen>("LoginScreen");
//       return true;
//   }

namespace prelude {

class World;

// Raised whenever a change to a header a module compiles against (a class layout, a virtual
// function, an inline function's behaviour) would break modules built before it.
inline constexpr std::uint32_t kModuleAbiVersion = 1;

// The C symbols a module exports: its ABI version (a const std::uint32_t) and its entry point.
inline constexpr const char* kModuleAbiSymbol = "PreludeModuleAbiVersion";
inline constexpr const char* kModuleEntrySymbol = "PreludeModuleEntry";

// What the host hands the entry point. The module registers its component types (engine/core/
// FieldCodecs.h RegisterComponent) and, when it carries scene documents of its own, adds a
// scene source to `world`; scenes from the scene bundle need only the component types.
struct ModuleHost {
    std::uint32_t abiVersion = kModuleAbiVersion;
    World* world = nullptr;
    const char* moduleName = "";  // the name the host loads the module under, for its log lines
};

// Answers false when the module cannot run in this host; the host then reports it as not loaded.
using ModuleEntry = bool (*)(ModuleHost* host);

}  // namespace prelude

#define PRELUDE_MODULE(host)                                                                                   \
    extern "C" __attribute__((visibility("default"))) const std::uint32_t PreludeModuleAbiVersion =             \
        prelude::kModuleAbiVersion;                                                                            \
    extern "C" __attribute__((visibility("default"))) bool PreludeModuleEntry(prelude::ModuleHost* host)
