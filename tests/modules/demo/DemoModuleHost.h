#pragma once
// The demo module's code built into a test: its entry point run in the test's world as the
// launcher runs it, and the login scene read from the demo content's source folder.
#include <optional>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/module/ModuleAbi.h"
#include "framework/Registration.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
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

// The login scene as the hand-over leaves it: the framework's components, the SDK's stand-in
// ready, the module entered and the scene loaded. False when a step failed.
inline bool EnterLoginScene(World& world) {
    RegisterFrameworkComponents();
    InstallSdkStandIn(world);
    ZefSDKCallback::InitCallback();
    ZefSDKInterface::Instance()->Init();
    if (!EnterDemoModule(world)) return false;
    AddLoginSceneSource(world);
    return true;
}

}  // namespace prelude::test
