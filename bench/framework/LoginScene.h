#pragma once
// The demo's login scene (its stage camera with bloom under the UI), built from the demo's
// sources and content as its tests build it. Run from the source folder (./run bench does), so
// that the demo content is found.
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/module/ModuleAbi.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "framework/Registration.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "modules/demo/LoginStage.h"
#include "toolkit/UISystem.h"

extern "C" bool PreludeModuleEntry(prelude::ModuleHost* host);

namespace prelude::bench {

struct LoginScene {
    std::unique_ptr<World> world;
    UISystem* ui = nullptr;
    Camera* camera = nullptr;

    explicit LoginScene(int width, int height, UISystemOptions uiOptions = {}) {
        ResetStaticState();
        Log::SetConsoleLevel(LogLevel::Warning);
        RegisterFrameworkComponents();
        WorldOptions options;
        options.clock = std::make_unique<FastClock>();
        options.packagePath = "content/demo/package";
        options.persistentDataPath = std::filesystem::temp_directory_path() / "prelude-bench-login-scene";
        std::filesystem::remove_all(options.persistentDataPath);
        world = std::make_unique<World>(std::move(options));
        world->screen().width = width;
        world->screen().height = height;
        InstallSdkStandIn(*world);
        ZefSDKCallback::InitCallback();
        ZefSDKInterface::Instance()->Init();
        ModuleHost host;
        host.world = world.get();
        host.moduleName = "demo";
        if (!PreludeModuleEntry(&host)) std::abort();
        world->AddSceneSource([](const std::string& name, std::string& origin) -> std::optional<std::string> {
            origin = "content/demo/scenes/" + name + ".json";
            return ReadTextFile(origin);
        });
        ui = &UISystem::Install(*world, uiOptions);
        if (!world->LoadScene(demo::LoginStage::kScene)) std::abort();
        for (int i = 0; i < 30; ++i) world->Step();
        camera = world->FindObjectOfType<demo::LoginStage>()->sceneObject()->GetComponent<Camera>();
        ui->Render();
    }

    // A new key light: what the stage shows changes, so it is drawn again.
    void ChangeLight() {
        static const int light = Shader::PropertyToID("_g_Stage_Light_Color");
        level_ = level_ > 0.9f ? 0.5f : level_ + 0.01f;
        Shader::SetGlobalColor(light, {level_, level_, level_, 1});
    }

private:
    float level_ = 0.5f;
};

}  // namespace prelude::bench
