// The demo's login scene (its stage camera with bloom under the UI), drawn whole again, at a phone's
// 2400 × 1080 and at 1280 × 720: every iteration changes the key light, so the camera draws its
// stage and the UI is drawn over it afresh. Against the floor of any software frame at the same
// size (AgainstFloor.h: filling the framebuffer and copying a picture into it, on one thread). The
// stage camera alone is timed against one pass over a float picture of its size, its least memory
// traffic. The last argument is the number of threads the stage camera draws and blooms on (the
// row workers'); with more than one, the stage camera's pass is spread over as many threads in
// bands of rows, and the UI, which draws on one thread, still has the one-thread floor.
// Run from the source folder after a build (./run bench does), so that the demo content is found.
#include <benchmark/benchmark.h>

#include "bench/engine/core/Compare.h"
#include "bench/framework/LoginScene.h"
#include "bench/toolkit/AgainstFloor.h"
#include "engine/render/Camera.h"
#include "engine/render/RowWorkers.h"

using namespace prelude;

namespace {

using bench::LoginScene;

void BM_LoginSceneRedraw(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    rowworkers::SetThreads(int(state.range(2)));
    LoginScene scene(w, h);
    bench::AgainstFloor(state, w, h, [&] {
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.ui->Render().data());
    });
    state.counters["draw_threads"] = rowworkers::Threads();
}
BENCHMARK(BM_LoginSceneRedraw)
    ->ArgNames({"w", "h", "threads"})
    ->Args({2400, 1080, 1})
    ->Args({1280, 720, 1})
    ->Args({2400, 1080, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoginStageCamera(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    rowworkers::SetThreads(int(state.range(2)));
    LoginScene scene(w, h);
    RenderTexture floats(w, h, RenderTextureFormat::ARGBFloat);
    constexpr int kBandRows = 16;
    bench::Compare(
        state,
        [&] {
            scene.ChangeLight();
            benchmark::DoNotOptimize(scene.camera->Render(w, h));
        },
        [&] {
            rowworkers::RunRows(h, kBandRows, [&](int y0, int y1) { floats.ClearRows({0.1f, 0.2f, 0.3f, 1}, y0, y1); });
            benchmark::DoNotOptimize(floats.FloatRow(0));
        });
    state.counters["draw_threads"] = rowworkers::Threads();
}
BENCHMARK(BM_LoginStageCamera)
    ->ArgNames({"w", "h", "threads"})
    ->Args({2400, 1080, 1})
    ->Args({2400, 1080, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
