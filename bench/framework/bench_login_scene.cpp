// The demo's login scene (its stage camera with bloom under the UI), drawn whole again, at a phone's
// 2400 × 1080 and at 1280 × 720: every iteration changes the key light, so the camera draws its
// stage and the UI is drawn over it afresh. Against the floor of any software frame at the same
// size (AgainstFloor.h: filling the framebuffer and copying a picture into it). The stage camera
// alone is timed against one pass over a float picture of its size, its least memory traffic.
// Run from the source folder after a build (./run bench does), so that the demo content is found.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "bench/engine/core/Compare.h"
#include "bench/toolkit/AgainstFloor.h"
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

using namespace prelude;

namespace {

struct LoginScene {
    std::unique_ptr<World> world;
    UISystem* ui = nullptr;
    Camera* camera = nullptr;

    LoginScene(int width, int height) {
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
        ui = &UISystem::Install(*world);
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

void BM_LoginSceneRedraw(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoginScene scene(w, h);
    bench::AgainstFloor(state, w, h, [&] {
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.ui->Render().data());
    });
}
BENCHMARK(BM_LoginSceneRedraw)->Args({2400, 1080})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoginStageCamera(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoginScene scene(w, h);
    RenderTexture floats(w, h, RenderTextureFormat::ARGBFloat);
    bench::Compare(
        state,
        [&] {
            scene.ChangeLight();
            benchmark::DoNotOptimize(scene.camera->Render(w, h));
        },
        [&] {
            floats.Clear({0.1f, 0.2f, 0.3f, 1});
            benchmark::DoNotOptimize(floats.FloatRow(0));
        });
}
BENCHMARK(BM_LoginStageCamera)->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
