// The stage through OpenGL ES 3 beside the software raster, in the same run: the demo's login
// stage (sky, town, moon, bloom) drawn whole again at 1280 × 720 and 2400 × 1080, and the bloom's
// five passes alone over a half-float picture. Each iteration times the GLES path (up to the
// driver having drawn it all) against the software one; "drawCalls" is what one GLES picture
// costs in draw calls. On Mesa's llvmpipe the GPU is this CPU, so the times say little about a
// phone; the draw calls carry over.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/engine/core/Compare.h"
#include "bench/framework/LoginSceneFixture.h"
#include "engine/gles/GlesBloom.h"
#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesStage.h"
#include "engine/render/BloomShader.h"
#include "framework/stage/BloomEffect.h"

using namespace prelude;

namespace {

// The headless context of the run, made on first use.
GlesContext& Context() {
    static const std::unique_ptr<GlesContext> context = [] {
        std::string error;
        auto made = GlesContext::Headless(error);
        if (!made) {
            std::fprintf(stderr, "no GLES context: %s\n", error.c_str());
            std::exit(1);
        }
        return made;
    }();
    return *context;
}

GlesColorFormats Formats() {
    return GlesColorFormats([](std::string_view name) { return Context().HasExtension(name); });
}

void BM_LoginStageGlesAgainstSoftware(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Context();
    bench::LoginScene scene(w, h);
    std::string error;
    std::shared_ptr<GlesStage> stage = GlesStage::Create(Formats(), error);
    if (!stage) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto drawOnce = [&](std::shared_ptr<StageBackend> backend) {
        StageBackend::Install(std::move(backend));
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.camera->Render(w, h));
    };
    drawOnce(stage);
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::Compare(
        state,
        [&] {
            drawOnce(stage);
            GlesFinish();
        },
        [&] { drawOnce(nullptr); });
    state.counters["drawCalls"] = benchmark::Counter(double(GlesCounters::drawCalls() - before) / double(state.iterations()));
    StageBackend::Install(nullptr);
}
BENCHMARK(BM_LoginStageGlesAgainstSoftware)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

// A dark picture with a bright patch, as the stage camera draws it.
RenderTexture Picture(int width, int height) {
    RenderTexture t(width, height, RenderTextureFormat::ARGBFloat);
    t.Clear({0.1f, 0.1f, 0.2f, 1});
    for (int y = height / 7; y < height / 7 + height / 6; ++y)
        for (int x = width * 3 / 4; x < width * 3 / 4 + height / 6; ++x)
            for (int c = 0; c < 3; ++c) t.FloatRow(y)[4 * x + c] = 2.5f;
    return t;
}

void BM_BloomGlesAgainstSoftware(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Context();
    World world;
    auto* effect = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    effect->bloomShader = BloomShader();
    effect->iterations = 5;  // as the login stage has it
    effect->intensity = 1.2f;
    const RenderTexture source = Picture(w, h);
    RenderTexture destination(w, h);

    GlesFramebufferPool pool;
    std::string error;
    const auto bloom = GlesBloom::Create(BuiltInGlesShader, pool, error);
    if (!bloom) {
        state.SkipWithError(error.c_str());
        return;
    }
    GlesFramebuffer gpuSource(w, h, GlesColorFormat::Rgba16F), gpuDestination(w, h, GlesColorFormat::Rgba8);
    gpuSource.Write(source.FloatRow(0));
    BloomSettings settings;
    effect->DescribeBloom(w, h, settings);
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::Compare(
        state,
        [&] {
            bloom->Run(settings, gpuSource, gpuDestination);
            GlesFinish();
        },
        [&] { effect->OnRenderImage(source, destination); });
    state.counters["drawCalls"] = benchmark::Counter(double(GlesCounters::drawCalls() - before) / double(state.iterations()));
}
BENCHMARK(BM_BloomGlesAgainstSoftware)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
