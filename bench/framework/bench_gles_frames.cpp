// The demo's frames through OpenGL ES beside the software renderer. On this machine the GPU is
// Mesa's llvmpipe, itself running on the CPU, so the times say little about a phone; the draw
// calls a frame takes (draw_calls, how well quads batch) carry over.
//   BM_LoadingScreenFrame  the loading screen's draw list drawn whole through GLES (up to the
//                          driver's finish), against the software renderer drawing the same list
//                          in the same iteration: ratio is GLES over software.
//   BM_LoginSceneFrame     the login scene (its stage camera, bloom and UI) drawn afresh after a
//                          change of the key light, through each renderer (GLES: the UI and the
//                          stage), against the floor of any software frame (AgainstFloor.h); the
//                          two floor_ratio figures compare.
//   BM_GlesLoginStage      the login scene's stage camera alone (sky, town, moon, bloom) drawn
//                          again through GLES, against the software raster drawing it in the same
//                          iteration.
//   BM_GlesBloom           the bloom's five passes over a half-float picture through GLES, against
//                          BloomEffect over a float picture in the same iteration.
// Run from the source folder after a build (./run bench does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/engine/core/Compare.h"
#include "bench/framework/LoadingScreen.h"
#include "bench/framework/LoginScene.h"
#include "bench/toolkit/AgainstFloor.h"
#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesStage.h"
#include "engine/render/BloomShader.h"
#include "framework/stage/BloomEffect.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/render/GlesDrawTarget.h"
#include "toolkit/render/UIRenderer.h"

using namespace prelude;

namespace {

GlesContext& Context() {
    static std::unique_ptr<GlesContext> context = [] {
        auto made = GlesContext::Headless();
        if (!made) {
            std::fprintf(stderr, "no GLES context: %s\n", made.error().Text().c_str());
            std::abort();
        }
        return std::move(*made);
    }();
    return *context;
}

std::unique_ptr<GlesDrawTarget> Target(int width, int height) {
    auto target = GlesDrawTarget::Create(Context());
    auto resized = target ? (*target)->Resize(width, height) : Result<void>(target.error());
    if (!resized) {
        std::fprintf(stderr, "no GLES target: %s\n", resized.error().Text().c_str());
        std::abort();
    }
    return std::move(*target);
}

GlesColorFormats Formats() {
    return GlesColorFormats([](std::string_view name) { return Context().HasExtension(name); });
}

std::shared_ptr<GlesStage> Stage() {
    auto stage = GlesStage::Create(Formats());
    if (!stage) {
        std::fprintf(stderr, "no GLES stage: %s\n", stage.error().Text().c_str());
        std::abort();
    }
    return std::move(*stage);
}

void CountDrawCalls(benchmark::State& state, std::uint64_t before) {
    state.counters["draw_calls"] = double(GlesCounters::drawCalls() - before) / double(state.iterations());
}

void BM_LoadingScreenFrame(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    bench::LoadingScreen screen(w, h);
    auto target = Target(w, h);
    Image software(w, h);
    UIRenderer gles, cpu;
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::Compare(
        state,
        [&] {
            gles.Invalidate();
            gles.Render(screen.list, *target, {0, 0, 0, 1});
            Context().Finish();
        },
        [&] {
            cpu.Invalidate();
            cpu.Render(screen.list, software, {0, 0, 0, 1});
            benchmark::DoNotOptimize(software.data());
        });
    CountDrawCalls(state, before);
    state.counters["widgets"] = double(screen.list.items().size());
}
BENCHMARK(BM_LoadingScreenFrame)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

// range(2): 0 software, 1 GLES.
void BM_LoginSceneFrame(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    const bool throughGles = state.range(2) == 1;
    std::unique_ptr<GlesDrawTarget> target = throughGles ? Target(w, h) : nullptr;
    bench::LoginScene scene(w, h, {.gles = target.get()});
    if (throughGles) StageBackend::Install(Stage());
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::AgainstFloor(state, w, h, [&] {
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.ui->DrawFrame().size());
        if (throughGles) Context().Finish();
    });
    if (throughGles) CountDrawCalls(state, before);
    state.SetLabel(throughGles ? "gles" : "software");
    StageBackend::Install(nullptr);
}
BENCHMARK(BM_LoginSceneFrame)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({2400, 1080, 0})
    ->Args({2400, 1080, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_GlesLoginStage(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Context();
    bench::LoginScene scene(w, h);
    const std::shared_ptr<GlesStage> stage = Stage();
    // As the UI asks for it: the renderers inside the UI (the sparks) are the UI's to draw.
    const auto onStage = [](const Renderer& r) { return !UIRoot::Find(r.sceneObject()); };
    const auto drawOnce = [&](std::shared_ptr<StageBackend> backend) {
        StageBackend::Install(std::move(backend));
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.camera->Render(w, h, onStage));
    };
    drawOnce(stage);
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::Compare(
        state,
        [&] {
            drawOnce(stage);
            Context().Finish();
        },
        [&] { drawOnce(nullptr); });
    CountDrawCalls(state, before);
    StageBackend::Install(nullptr);
}
BENCHMARK(BM_GlesLoginStage)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

// A dark picture with a bright patch, as the stage camera draws it.
RenderTexture BrightPatch(int width, int height) {
    RenderTexture t(width, height, RenderTextureFormat::ARGBFloat);
    t.Clear({0.1f, 0.1f, 0.2f, 1});
    for (int y = height / 7; y < height / 7 + height / 6; ++y)
        for (int x = width * 3 / 4; x < width * 3 / 4 + height / 6; ++x)
            for (int c = 0; c < 3; ++c) t.FloatRow(y)[4 * x + c] = 2.5f;
    return t;
}

void BM_GlesBloom(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Context();
    World world;
    auto* effect = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    effect->bloomShader = BloomShader();
    effect->iterations = 5;  // as the login stage has it
    effect->intensity = 1.2f;
    const RenderTexture source = BrightPatch(w, h);
    RenderTexture destination(w, h);

    GlesFramebufferPool pool;
    const auto made = GlesBloom::Create(BuiltInGlesShader, pool);
    if (!made) {
        state.SkipWithError(made.error().Text().c_str());
        return;
    }
    const auto& bloom = *made;
    GlesFramebuffer gpuSource(w, h, GlesColorFormat::Rgba16F), gpuDestination(w, h, GlesColorFormat::Rgba8);
    gpuSource.Write(source.FloatRow(0));
    BloomSettings settings;
    effect->DescribeBloom(w, h, settings);
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::Compare(
        state,
        [&] {
            bloom->Run(settings, gpuSource, gpuDestination);
            Context().Finish();
        },
        [&] { effect->OnRenderImage(source, destination); });
    CountDrawCalls(state, before);
}
BENCHMARK(BM_GlesBloom)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
