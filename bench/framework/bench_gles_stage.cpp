// The stage through OpenGL ES 3 beside the software raster, in the same run: the demo's login
// stage (sky, town, moon, bloom) drawn whole again at 1280 × 720 and 2400 × 1080, and the bloom's
// five passes alone over a half-float picture. Each iteration times the GLES path (up to the
// driver having drawn it all) against the software one; "drawCalls" is what one GLES picture
// costs in draw calls. On Mesa's llvmpipe the GPU is this CPU, so the times say little about a
// phone; the draw calls carry over.
#include <benchmark/benchmark.h>

#include "bench/engine/core/Compare.h"
#include "bench/framework/LoginSceneFixture.h"
#include "engine/gles/GlesBloom.h"
#include "engine/gles/GlesStage.h"
#include "engine/render/BloomShader.h"
#include "framework/stage/BloomEffect.h"
#include "tests/engine/gles/HeadlessGles.h"

using namespace prelude;

namespace {

void BM_LoginStageGlesAgainstSoftware(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    test::HeadlessGles gles;
    bench::LoginScene scene(w, h);
    auto stage = std::make_shared<GlesStage>();
    const auto drawOnce = [&](std::shared_ptr<StageBackend> backend) {
        StageBackend::Install(std::move(backend));
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.camera->Render(w, h));
    };
    drawOnce(stage);
    const std::uint64_t before = stage->drawCalls();
    bench::Compare(
        state,
        [&] {
            drawOnce(stage);
            GlesFinish();
        },
        [&] { drawOnce(nullptr); });
    state.counters["drawCalls"] = benchmark::Counter(double(stage->drawCalls() - before) / double(state.iterations()));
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
    test::HeadlessGles gles;
    World world;
    auto* effect = world.CreateObject("Camera")->AddComponent<BloomEffect>();
    effect->bloomShader = BloomShader();
    effect->iterations = 5;  // as the login stage has it
    effect->intensity = 1.2f;
    const RenderTexture source = Picture(w, h);
    RenderTexture destination(w, h);

    GlesFramebufferPool pool;
    GlesBloom bloom(BuiltInGlesShader, pool);
    GlesFramebuffer gpuSource(w, h, GlesColorFormat::Rgba16F), gpuDestination(w, h, GlesColorFormat::Rgba8);
    gpuSource.Write(source.FloatRow(0));
    BloomSettings settings;
    effect->DescribeBloom(w, h, settings);
    int drawCalls = 0;
    bench::Compare(
        state,
        [&] {
            drawCalls = bloom.Run(settings, gpuSource, gpuDestination);
            GlesFinish();
        },
        [&] { effect->OnRenderImage(source, destination); });
    state.counters["drawCalls"] = benchmark::Counter(drawCalls);
}
BENCHMARK(BM_BloomGlesAgainstSoftware)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
