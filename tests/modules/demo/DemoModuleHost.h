#pragma once
// The demo module's code built into a test: its entry point run in the test's world as the
// launcher runs it, and the login scene read from the demo content's source folder.
#include <optional>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/module/ModuleAbi.h"
#include "tests/support/TempDir.h"

extern "C" bool PreludeModuleEntry(prelude::ModuleHost* host);

namespace prelude::test {

// False when the module refuses to run in this host.
inline bool EnterDemoModule(World& world) {
    ModuleHost host;
    host.world = &world;
    host.moduleName = "demo";
    return PreludeModuleEntry(&host);
}

inline void AddLoginSceneSource(World& world) {
    world.AddSceneSource([](const std::string& name, std::string& origin) -> std::optional<std::string> {
        if (name != "2_login") return std::nullopt;
        origin = SourcePath("content/demo/scenes/2_login.json").string();
        return ReadTextFile(origin);
    });
}

}  // namespace prelude::test
