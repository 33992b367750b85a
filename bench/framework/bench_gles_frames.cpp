// The demo's frames through OpenGL ES beside the software renderer. On this machine the GPU is
// Mesa's llvmpipe, itself running on the CPU, so the times say little about a phone; the draw
// calls a frame takes (draw_calls, how well quads batch) carry over.
//   BM_LoadingScreenFrame  the loading screen's draw list drawn whole through GLES (up to the
//                          driver's finish), against the software renderer drawing the same list
//                          in the same iteration: ratio is GLES over software.
//   BM_LoginSceneFrame     the login scene (its stage camera, bloom and UI) drawn afresh after a
//                          change of the key light, through each renderer, against the floor of any
//                          software frame (AgainstFloor.h); the two floor_ratio figures compare.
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
#include "toolkit/render/GlesDrawTarget.h"
#include "toolkit/render/UIRenderer.h"

using namespace prelude;

namespace {

GlesContext& Context() {
    static std::unique_ptr<GlesContext> context = [] {
        std::string error;
        auto made = GlesContext::Headless(error);
        if (!made) {
            std::fprintf(stderr, "no GLES context: %s\n", error.c_str());
            std::abort();
        }
        return made;
    }();
    return *context;
}

std::unique_ptr<GlesDrawTarget> Target(int width, int height) {
    std::string error;
    auto target = GlesDrawTarget::Create(Context(), error);
    if (!target || !target->Resize(width, height, error)) {
        std::fprintf(stderr, "no GLES target: %s\n", error.c_str());
        std::abort();
    }
    return target;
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
    const std::uint64_t before = GlesCounters::drawCalls();
    bench::AgainstFloor(state, w, h, [&] {
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.ui->DrawFrame().size());
        if (throughGles) Context().Finish();
    });
    if (throughGles) CountDrawCalls(state, before);
    state.SetLabel(throughGles ? "gles" : "software");
}
BENCHMARK(BM_LoginSceneFrame)
    ->Args({1280, 720, 0})
    ->Args({1280, 720, 1})
    ->Args({2400, 1080, 0})
    ->Args({2400, 1080, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
