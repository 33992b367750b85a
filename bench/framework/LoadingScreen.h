#pragma once
// The demo's real loading screen, as a headless run of the client leaves it after 30 s of game
// time (its "end" screenshot). Run from the source folder after a build (./run bench does), or
// set PRELUDE_BINARY_DIR, so that the built package is found.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/Registration.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "framework/ui/DialogAutomation.h"
#include "toolkit/UISystem.h"
#include "toolkit/render/DrawList.h"

namespace prelude::bench {

inline std::filesystem::path BuiltPackage() {
    const char* build = std::getenv("PRELUDE_BINARY_DIR");
    return std::filesystem::path(build ? build : "build") / "package";
}

struct LoadingScreen {
    std::unique_ptr<World> world;
    DrawList list;

    LoadingScreen(int width, int height) {
        ResetStaticState();
        Log::SetConsoleLevel(LogLevel::Warning);
        RegisterFrameworkComponents();
        WorldOptions options;
        options.clock = std::make_unique<FastClock>();
        options.packagePath = BuiltPackage();
        options.persistentDataPath = std::filesystem::temp_directory_path() / "prelude-bench-loading-screen";
        std::filesystem::remove_all(options.persistentDataPath);
        world = std::make_unique<World>(std::move(options));
        world->screen().width = width;
        world->screen().height = height;
        UISystem::Install(*world);
        DialogAutomation::Install(*world);
        InstallSdkStandIn(*world);
        if (!world->LoadScene("0_preloading")) std::abort();
        while (world->time().time < 30) world->Step();
        list = DrawList::Build(*world);
    }
};

}  // namespace prelude::bench
